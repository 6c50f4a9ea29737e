/*
 * Recognises a tracker's file by its content and passes it to the reader for that format. A folder
 * is taken as an unpacked Loop export; a file is first held to the size limit, then told apart by
 * its opening bytes as SQLite or zip, and otherwise tried as CSV text. Zip and folder both end up
 * as the same map of names to contents, so they share one reader.
 */
#include "store/exchange/import_file.h"

#include "store/exchange/loop_backup.h"
#include "store/exchange/loop_csv.h"
#include "store/exchange/other_trackers.h"
#include "store/exchange/sqlite_file.h"
#include "store/exchange/zip_archive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ImportFile", text);
}

// Opens the database and asks each known format in turn whether it is its own. Tickmate is asked
// only when Loop has said no.
std::optional<TrackerList> read_database(const QString &path, QString *error)
{
    QString problem;
    std::unique_ptr<SqliteFile> database = SqliteFile::open(path, &problem);
    const bool loop = database && LoopBackup::is_one(*database, &problem);
    const bool tickmate = database && !loop && TickmateBackup::is_one(*database, &problem);
    // `problem` is shared by the three calls above, so a failure in any of them is reported as an
    // unreadable database and not as one of an unknown kind.
    if (!problem.isEmpty()) {
        *error = tr("it is a database that can't be read: %1").arg(problem);
        return std::nullopt;
    }
    if (tickmate)
        return TickmateBackup::read(*database, error);
    if (!loop) {
        *error = tr("it is a database, but not one of Loop Habit Tracker or Tickmate");
        return std::nullopt;
    }
    return LoopBackup::read(*database, error);
}

std::optional<TrackerList> read_loop_csv(const LoopCsv::Files &files, QString *error)
{
    // Checked before reading so that an unrelated zip or folder gets a plain reason instead of a
    // parsing error.
    if (!LoopCsv::is_one(files)) {
        *error = tr("it holds no \"Habits.csv\", so it is not a Loop CSV export");
        return std::nullopt;
    }
    return LoopCsv::read(files, error);
}

// A Loop CSV export unpacked: "Habits.csv", "Checkmarks.csv", and each habit's folder with
// its "Checkmarks.csv", and nothing deeper; every file bounded.
std::optional<TrackerList> read_folder(const QString &path, QString *error)
{
    const QDir folder(path);
    QStringList inside{QStringLiteral("Habits.csv"), QStringLiteral("Checkmarks.csv")};
    // Folder links are left out here and file links below, so nothing is reached through a link
    // inside the folder.
    for (const QString &habit :
         folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        inside.append(habit + QStringLiteral("/Checkmarks.csv"));
    LoopCsv::Files files;
    qint64 total = 0;
    for (const QString &name : inside) {
        const QFileInfo info(folder.filePath(name));
        // Not every name has to exist: a habit's folder without a "Checkmarks.csv" is simply
        // passed over, and whether the rest is a Loop export is decided at the end.
        if (!info.isFile() || info.isSymLink())
            continue;
        // The limit is on the sum, checked before the next file is opened: after 40 MB, a file of
        // 30 MB makes 70, over the 64 allowed, and is not read.
        total += info.size();
        if (total > ImportFile::largest_file) {
            *error = tr("its files are larger than %1 MB in all")
                         .arg(ImportFile::largest_file / (1024 * 1024));
            return std::nullopt;
        }
        QFile content(info.filePath());
        if (!content.open(QIODevice::ReadOnly)) {
            *error = tr("\"%1\" can't be read: %2").arg(name, content.errorString());
            return std::nullopt;
        }
        files.emplace(name, content.readAll());
    }
    return read_loop_csv(files, error);
}

} // namespace

std::optional<TrackerList> ImportFile::read(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = tr("there is no such file");
        return std::nullopt;
    }
    // Folders are handled before the size check below, as they have their own limit on the total.
    if (info.isDir())
        return read_folder(path, error);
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
    // The signature is 15 characters and a closing zero byte; the explicit length 16 keeps that
    // zero in the comparison. A file shorter than 16 bytes can't match.
    if (start == QByteArray("SQLite format 3", 16))
        return read_database(path, error);
    if (start.startsWith("PK\x03\x04")) {
        QString problem;
        // The same limit is passed on for unpacking, as a small archive can hold far more than its
        // own size.
        const std::optional<LoopCsv::Files> files = ZipArchive::read(path, largest_file, &problem);
        if (!files) {
            *error = tr("it is a zip archive that can't be unpacked: %1").arg(problem);
            return std::nullopt;
        }
        return read_loop_csv(*files, error);
    }
    // The 16 bytes read for the signature are part of the text, so reading starts over.
    file.seek(0);
    const QByteArray text = file.readAll();
    if (LoopCsv::is_table(text))
        return LoopCsv::read_table(text, error);
    if (HabitBullCsv::is_one(text))
        return HabitBullCsv::read(text, error);
    *error = tr("it is not a file Tallyrow can import (a backup of Loop Habit Tracker or "
                "Tickmate, or a CSV export of Loop or HabitBull)");
    return std::nullopt;
}
