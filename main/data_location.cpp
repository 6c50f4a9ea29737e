#include "main/data_location.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString file_name = QStringLiteral("tallyrow_data.json");

} // namespace

QString default_data_file(const QString &program_folder, const QString &user_data_folder,
                          const QString &own_install_folder)
{
    const QString beside = QDir(program_folder).filePath(file_name);
    const QFileInfo there(beside);
    // Installed for the whole system, the program's folder is no place for anyone's data,
    // root's included: removing the package would leave it there. One that an earlier
    // version put there is still used, so that its list is not hidden.
    const QString folder = QFileInfo(program_folder).canonicalFilePath() + u'/';
    const bool for_the_system = folder.startsWith(u"/usr/") || folder.startsWith(u"/opt/");
    if (!program_folder.isEmpty() && (there.exists() || there.isSymLink() ||
                                      (!for_the_system && QFileInfo(program_folder).isWritable())))
        return beside;
    const QString in_data_folder =
        QDir(user_data_folder).filePath(QStringLiteral("tallyrow/") + file_name);
    const QFileInfo own_list(QDir(own_install_folder).filePath(file_name));
    const QFileInfo listed(in_data_folder);
    if (!listed.exists() && !listed.isSymLink() && !own_install_folder.isEmpty() &&
        own_list.isFile())
        return own_list.filePath();
    return in_data_folder;
}

QString program_folder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

bool make_data_folder(const QString &data_file, QString *error)
{
    const QFileInfo file(data_file);
    const QString folder = file.absolutePath();
    if (QFileInfo(folder).isDir())
        return true;
    // QDir::mkdir says only whether it worked; the user is told why not.
    errno = 0;
    if (QDir().mkpath(QFileInfo(folder).absolutePath()) &&
        ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
        return true;
    const int reason = errno;
    *error = QCoreApplication::translate("DataLocation",
                                         "Daily Tallyrow could not make the folder \"%1\" for its "
                                         "data file: %2.\n\nAllow writing there, or start Daily "
                                         "Tallyrow with --data and the path of a data file.")
                 .arg(QDir::toNativeSeparators(folder),
                      QString::fromLocal8Bit(std::strerror(reason ? reason : EACCES)));
    return false;
}

QString lock_folder()
{
    // The user's runtime folder, which no other user can write to: Qt gives none when the
    // folder it finds belongs to someone else.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime;
    const QString cache =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
            .filePath(QStringLiteral("tallyrow"));
    QDir().mkpath(QFileInfo(cache).absolutePath());
    ::mkdir(QFile::encodeName(cache).constData(), 0700);
    return cache;
}
