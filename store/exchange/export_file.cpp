#include "store/exchange/export_file.h"

#include "store/exchange/loop_backup.h"
#include "store/exchange/loop_csv.h"
#include "store/exchange/zip_archive.h"

#include <QCoreApplication>
#include <QSaveFile>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ExportFile", text);
}

} // namespace

bool ExportFile::write(const QString &path, const TrackerList &list, const QDate &today,
                       QString *error)
{
    if (path.endsWith(u".zip", Qt::CaseInsensitive))
        return ZipArchive::write(path, LoopCsv::files_of(list, today), error);
    if (path.endsWith(u".db", Qt::CaseInsensitive))
        return LoopBackup::write(path, list, error);
    if (path.endsWith(u".csv", Qt::CaseInsensitive)) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(LoopCsv::table_of(list, today)) < 0 ||
            !file.commit()) {
            *error = file.errorString();
            return false;
        }
        return true;
    }
    *error = tr("its name ends in none of .zip, .db and .csv");
    return false;
}
