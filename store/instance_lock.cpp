#include "store/instance_lock.h"

#include "store/data_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The process that wrote its number into the lock file, if it did (0 if not); only for the
// message.
qint64 owner_of(int descriptor)
{
    char text[32] = {};
    const ssize_t count = ::pread(descriptor, text, sizeof text - 1, 0);
    bool number = false;
    const qint64 pid = count > 0 ? QByteArray(text, count).trimmed().toLongLong(&number) : 0;
    // A copy that could only open another user's lock file read-only can't write its number
    // there, so the number may be a dead copy's.
    const bool alive = number && pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
    return alive ? pid : 0;
}

QString user_name(uid_t uid)
{
    const passwd *user = ::getpwuid(uid);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(uid);
}

QString already_running(qint64 owner, uid_t owner_uid, const QString &data_file)
{
    if (owner_uid != ::geteuid())
        return QCoreApplication::translate(
                   "InstanceLock", "Daily Tallyrow is already running for the user \"%1\" with "
                                   "the data file \"%2\".\n\nClose it there before starting "
                                   "it here.")
            .arg(user_name(owner_uid), native(data_file));
    if (owner == 0)
        return QCoreApplication::translate(
                   "InstanceLock", "Daily Tallyrow is already running with the data file "
                                   "\"%1\".\n\nUse the window that is open, or close it before "
                                   "starting again.")
            .arg(native(data_file));
    return QCoreApplication::translate(
               "InstanceLock", "Daily Tallyrow is already running (process %1) with the data "
                               "file \"%2\".\n\nUse the window that is open, or close it before "
                               "starting again.")
        .arg(owner)
        .arg(native(data_file));
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Named after the resolved path, so that every way to the file finds one lock, and hashed, as
// a path does not fit in a file name.
QString lock_name(const QString &resolved)
{
    const QByteArray hash =
        QCryptographicHash::hash(resolved.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("tallyrow-%1.lock").arg(QString::fromLatin1(hash));
}

// Why nothing could be saved in `folder`, where the data file is, in plain words; empty if it
// takes new files, as each save needs.
QString folder_problem(const QString &folder)
{
    if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return {};
    if (errno == EACCES || errno == EROFS || errno == EPERM)
        return QCoreApplication::translate(
                   "InstanceLock",
                   "Daily Tallyrow can't create files in the folder \"%1\", where it keeps its "
                   "data file, so it could not save any change.\n\nAllow writing to that "
                   "folder, or move the program to a folder of your own.")
            .arg(native(folder));
    return QCoreApplication::translate("InstanceLock",
                                       "Daily Tallyrow can't use the folder \"%1\", where it "
                                       "keeps its data file: %2.")
        .arg(native(folder), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

InstanceLock::InstanceLock(const QString &locked_file, const QString &lock_folder)
    : data_file(locked_file)
    , lock_path(QDir(lock_folder).filePath(lock_name(resolved_data_file(locked_file))))
    , older_lock_path(resolved_data_file(locked_file) + QStringLiteral(".lock"))
{
}

InstanceLock::~InstanceLock()
{
    release();
}

void InstanceLock::release()
{
    if (descriptor < 0)
        return;
    // Removed while still held, so that a copy that opened it meanwhile sees it is gone.
    struct stat held {
    }, there{};
    const QByteArray path = QFile::encodeName(lock_path);
    if (::fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(path.constData(), &there) == 0 && same_file(held, there))
        ::unlink(path.constData());
    ::close(descriptor);
    descriptor = -1;
}

bool InstanceLock::still_held(QString *reason) const
{
    struct stat held {
    }, there{};
    if (descriptor >= 0 && ::fstat(descriptor, &held) == 0 &&
        ::lstat(QFile::encodeName(lock_path).constData(), &there) == 0 && same_file(held, there))
        return true;
    *reason = QCoreApplication::translate(
                  "InstanceLock", "its lock file \"%1\" was removed or replaced while Daily "
                                  "Tallyrow ran, so another copy may be using the file now. "
                                  "Close this window and start Daily Tallyrow again")
                  .arg(native(lock_path));
    return false;
}

QString InstanceLock::cannot_open(int reason) const
{
    struct stat there {};
    if (reason == EACCES && ::lstat(QFile::encodeName(lock_path).constData(), &there) == 0 &&
        there.st_uid != ::geteuid())
        return QCoreApplication::translate(
                   "InstanceLock",
                   "Daily Tallyrow can't open its lock file \"%1\": it belongs to the user "
                   "\"%2\", who may be using the data file \"%3\".\n\nClose Daily Tallyrow there, "
                   "or ask that user to remove the lock file.")
            .arg(native(lock_path), user_name(there.st_uid), native(data_file));
    if (reason == ELOOP)
        return QCoreApplication::translate(
                   "InstanceLock", "Daily Tallyrow can't use its lock file \"%1\": it is a link "
                                   "to another place.\n\nRemove the link, then start Daily "
                                   "Tallyrow again.")
            .arg(native(lock_path));
    return QCoreApplication::translate("InstanceLock",
                                       "Daily Tallyrow could not create its lock file \"%1\": %2.")
        .arg(native(lock_path), QString::fromLocal8Bit(std::strerror(reason)));
}

bool InstanceLock::older_copy_running(QString *error)
{
    const QByteArray path = QFile::encodeName(older_lock_path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat held {
    }, there{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            another_copy = errno == EWOULDBLOCK;
            if (another_copy)
                *error = already_running(owner_of(fd), held.st_uid, data_file);
        } else if (::lstat(path.constData(), &there) == 0 && same_file(held, there)) {
            // Nobody holds it: a leftover that a sync tool would carry to other machines.
            ::unlink(path.constData());
        }
    }
    ::close(fd);
    return another_copy;
}

bool InstanceLock::acquire(QString *error)
{
    if (const QString problem = folder_problem(QFileInfo(older_lock_path).absolutePath());
        !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // The kernel drops the lock when its process dies, however it dies: neither the file's
    // content nor its age decides. QLockFile decides by content, which a copy killed while
    // writing it leaves empty, and that kept every later start out.
    const QByteArray path = QFile::encodeName(lock_path);
    for (;;) {
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno == EISDIR) // a folder of that name locks as well as a file
            fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        // Another user's lock file can't be written, but it can be locked: read-only is enough
        // for flock, so a lock file left by another user's copy that has ended blocks nobody.
        bool foreign = false;
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            const int cannot_create = errno;
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            foreign = fd >= 0;
            if (fd < 0 && errno == ENOENT) // no lock file: the folder is what refused
                errno = cannot_create;
        }
        if (fd < 0) {
            *error = cannot_open(errno);
            return false;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            const qint64 owner = reason == EWOULDBLOCK ? owner_of(fd) : 0;
            struct stat held {};
            const uid_t owner_uid = ::fstat(fd, &held) == 0 ? held.st_uid : ::geteuid();
            ::close(fd);
            another_copy = reason == EWOULDBLOCK;
            *error =
                another_copy
                    ? already_running(owner, owner_uid, data_file)
                    : QCoreApplication::translate("InstanceLock",
                                                  "Daily Tallyrow could not lock its lock file "
                                                  "\"%1\": %2.")
                          .arg(native(lock_path), QString::fromLocal8Bit(std::strerror(reason)));
            return false;
        }
        // A copy that was closing may have removed the file between our open and our lock.
        struct stat held {
        }, there{};
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &there) == 0 &&
            same_file(held, there)) {
            // Held, but its process number is a dead copy's: removed while held, as a closing
            // copy does, and made anew as ours where the folder allows.
            if (foreign && ::unlink(path.constData()) == 0) {
                ::close(fd);
                continue;
            }
            descriptor = fd;
            break;
        }
        ::close(fd);
    }

    struct stat held {};
    if (::fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode)) {
        const QByteArray pid = QByteArray::number(::getpid()) + '\n';
        if (::ftruncate(descriptor, 0) != 0 ||
            ::pwrite(descriptor, pid.data(), pid.size(), 0) < 0) {
            // Only a second copy's message would lack the number; the lock holds all the same.
        }
    }
    if (older_copy_running(error)) {
        release();
        return false;
    }
    return true;
}
