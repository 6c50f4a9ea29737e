#include "store/disk/instance_lock.h"

#include "store/disk/data_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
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

QString already_running(qint64 owner, const QString &data_file)
{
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

// Named after what the file is, the folder it is in (device and inode) and its name, so that
// every way to it (links, relative paths, bind mounts) finds one lock; hashed, to fit a name.
QString lock_name_of(const QString &resolved)
{
    const QFileInfo file(resolved);
    struct stat folder {};
    QByteArray identity = QFile::encodeName(resolved);
    if (::stat(QFile::encodeName(file.absolutePath()).constData(), &folder) == 0)
        identity = QByteArray::number(quint64(folder.st_dev)) + ':' +
                   QByteArray::number(quint64(folder.st_ino)) + '/' +
                   QFile::encodeName(file.fileName());
    const QByteArray hash =
        QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("tallyrow-%1.lock").arg(QString::fromLatin1(hash));
}

// A lock file of ours: a regular file that this user owns.
bool is_own_lock_file(int descriptor)
{
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_uid == ::geteuid();
}

// Opens what stands at `path` without ever waiting (a FIFO would) and without following a
// link; -1 when it is anything but a lock file of ours.
int open_lock_file(const QByteArray &path, int flags)
{
    const int descriptor =
        ::open(path.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (descriptor < 0 || is_own_lock_file(descriptor))
        return descriptor;
    ::close(descriptor);
    errno = EEXIST;
    return -1;
}

// A lock that was not removed when its copy ended: a copy killed, or the machine stopped.
// Only one old enough, so that a copy that has just made its file is never taken for one.
constexpr int stale_after_seconds = 60;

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
    , lock_path(QDir(lock_folder).filePath(lock_name_of(resolved_data_file(locked_file))))
    , older_lock_path(resolved_data_file(locked_file) + QStringLiteral(".lock"))
{
}

QString InstanceLock::lock_name() const
{
    return QFileInfo(lock_path).fileName();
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

bool InstanceLock::keep_held(QString *error)
{
    struct stat held {
    }, there{};
    if (descriptor >= 0 && ::fstat(descriptor, &held) == 0 &&
        ::lstat(QFile::encodeName(lock_path).constData(), &there) == 0 && same_file(held, there))
        return true;
    // Its file was removed or replaced: taken anew, unless a copy started since holds it.
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    another_copy = false;
    QString taken_error;
    if (acquire(&taken_error))
        return true;
    *error = another_copy
                 ? QCoreApplication::translate(
                       "InstanceLock",
                       "its lock file \"%1\" was removed while Daily Tallyrow ran, and another "
                       "copy of Daily Tallyrow has been started on the file since. Close that "
                       "copy")
                       .arg(native(lock_path))
                 : taken_error;
    return false;
}

QString InstanceLock::cannot_open(int reason) const
{
    if (reason == EEXIST)
        return QCoreApplication::translate(
                   "InstanceLock", "Daily Tallyrow can't use its lock file \"%1\": something "
                                   "that is not a lock file of yours is in its place and can't "
                                   "be removed.\n\nRemove it, then start Daily Tallyrow again.")
            .arg(native(lock_path));
    return QCoreApplication::translate("InstanceLock",
                                       "Daily Tallyrow could not create its lock file \"%1\": %2.")
        .arg(native(lock_path), QString::fromLocal8Bit(std::strerror(reason)));
}

bool InstanceLock::older_copy_running(QString *error)
{
    // In the data file's folder, where a sync peer may put anything: only a lock file counts.
    const QByteArray path = QFile::encodeName(older_lock_path);
    const int fd = open_lock_file(path, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat held {
    }, there{};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        another_copy = errno == EWOULDBLOCK;
        if (another_copy)
            *error = already_running(owner_of(fd), data_file);
    } else if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &there) == 0 &&
               same_file(held, there)) {
        // Nobody holds it: a leftover that a sync tool would carry to other machines.
        ::unlink(path.constData());
    }
    ::close(fd);
    return another_copy;
}

void InstanceLock::remove_stale_locks() const
{
    const QDir folder = QFileInfo(lock_path).absoluteDir();
    const QStringList names =
        folder.entryList({QStringLiteral("tallyrow-*.lock")}, QDir::Files | QDir::System);
    const time_t now = ::time(nullptr);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = open_lock_file(path, O_RDONLY);
        if (fd < 0)
            continue;
        struct stat held {
        }, there{};
        if (::fstat(fd, &held) == 0 && now - held.st_mtime > stale_after_seconds &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &there) == 0 &&
            same_file(held, there))
            ::unlink(path.constData()); // removed while held, as a closing copy does
        ::close(fd);
    }
}

// Whatever is in the lock file's place and is not a lock file of ours: the folder is the
// user's own, so it goes. False when it can't.
bool InstanceLock::clear_the_place() const
{
    const QByteArray path = QFile::encodeName(lock_path);
    struct stat there {};
    if (::lstat(path.constData(), &there) != 0)
        return errno == ENOENT;
    return S_ISDIR(there.st_mode) ? ::rmdir(path.constData()) == 0
                                  : ::unlink(path.constData()) == 0;
}

bool InstanceLock::acquire(QString *error)
{
    if (const QString problem = folder_problem(QFileInfo(older_lock_path).absolutePath());
        !problem.isEmpty()) {
        *error = problem;
        return false;
    }
    remove_stale_locks();
    // The kernel drops the lock when its process dies, however it dies: neither the file's
    // content nor its age decides. QLockFile decides by content, which a copy killed while
    // writing it leaves empty, and that kept every later start out.
    const QByteArray path = QFile::encodeName(lock_path);
    for (int attempt = 0; descriptor < 0; ++attempt) {
        const int fd = open_lock_file(path, O_RDWR | O_CREAT);
        if (fd < 0) {
            const int reason = errno;
            const bool in_the_way = reason == EEXIST || reason == ELOOP || reason == EISDIR;
            if (!in_the_way || attempt > 2 || !clear_the_place()) {
                *error = cannot_open(in_the_way ? EEXIST : reason);
                return false;
            }
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int reason = errno;
            const qint64 owner = reason == EWOULDBLOCK ? owner_of(fd) : 0;
            ::close(fd);
            another_copy = reason == EWOULDBLOCK;
            *error =
                another_copy
                    ? already_running(owner, data_file)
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
            same_file(held, there))
            descriptor = fd;
        else
            ::close(fd);
    }

    const QByteArray pid = QByteArray::number(::getpid()) + '\n';
    if (::ftruncate(descriptor, 0) != 0 || ::pwrite(descriptor, pid.data(), pid.size(), 0) < 0) {
        // Only a second copy's message would lack the number; the lock holds all the same.
    }
    if (older_copy_running(error)) {
        release();
        return false;
    }
    return true;
}
