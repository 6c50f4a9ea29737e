/*
 * Writes a list in the format the path's ending selects. Loop's CSV export is built as a set of
 * files and zipped, a backup is left to its own writer, and the single table is written here. The
 * ending is settled first, so an unknown one fails before anything is written.
 */
#include "store/exchange/export_file.h"

#include "store/exchange/list_export.h"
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
    const std::optional<ExportKind> kind = export_kind_of(path);
    if (!kind) {
        *error = tr("its name ends in none of .zip, .db and .csv");
        return false;
    }
    switch (*kind) {
    case ExportKind::LoopCsv:
        return ZipArchive::write(path, LoopCsv::files_of(list, today), error);
    case ExportKind::LoopBackup:
        return LoopBackup::write(path, list, error);
    case ExportKind::Table: {
        // QSaveFile writes to a temporary file and replaces `path` only at commit(), so each early
        // return here leaves the old file in place.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(LoopCsv::table_of(list, today)) < 0 ||
            !file.commit()) {
            *error = file.errorString();
            return false;
        }
        return true;
    }
    }
    return false;
}
