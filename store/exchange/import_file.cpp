#include "store/exchange/import_file.h"

#include "store/exchange/loop_backup.h"
#include "store/exchange/sqlite_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ImportFile", text);
}

std::optional<ImportedList> read_database(const QString &path, QString *error)
{
    QString problem;
    std::unique_ptr<SqliteFile> database = SqliteFile::open(path, &problem);
    const bool loop = database && LoopBackup::is_one(*database, &problem);
    if (!problem.isEmpty()) {
        *error = tr("it is a database that can't be read: %1").arg(problem);
        return std::nullopt;
    }
    if (!loop) {
        *error = tr("it is a database, but not one of Loop Habit Tracker");
        return std::nullopt;
    }
    return LoopBackup::read(*database, error);
}

} // namespace

std::optional<ImportedList> ImportFile::read(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = tr("there is no such file");
        return std::nullopt;
    }
    if (!info.isFile()) {
        *error = tr("it is not a file");
        return std::nullopt;
    }
    if (info.size() > largest_file) {
        *error = tr("it is larger than %1 MB, more than any tracker's file of a lifetime")
                     .arg(largest_file / (1024 * 1024));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    const QByteArray start = file.read(16);
    if (start == QByteArray("SQLite format 3", 16))
        return read_database(path, error);
    *error = tr("it is not a file Tallyrow can import (a Loop backup)");
    return std::nullopt;
}
