#include "store/disk/data_file.h"

#include "store/document/document_reader.h"
#include "store/document/document_writer.h"
#include "store/document/fast_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStamp stamp_from(const struct stat &status)
{
    return {true, static_cast<unsigned long long>(status.st_dev),
            static_cast<unsigned long long>(status.st_ino), static_cast<long long>(status.st_size),
            static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec};
}

QString system_reason(int error_number)
{
    return QString::fromLocal8Bit(std::strerror(error_number));
}

QString unreadable(int error_number)
{
    return QCoreApplication::translate("DataFile", "it can't be read (%1)")
        .arg(system_reason(error_number));
}

// A link whose target is missing (a disk not mounted, a folder moved) is not "no file yet":
// starting empty, the first save would put a new file in the link's place.
QString dangling_link_reason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink() || info.exists())
        return {};
    return QCoreApplication::translate("DataFile", "it is a link to \"%1\", which does not exist")
        .arg(QDir::toNativeSeparators(info.symLinkTarget()));
}

// Closes a descriptor on every way out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int opened)
        : fd(opened)
    {
    }
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return fd; }
    // Closes now, so that a failing close can be reported.
    bool close()
    {
        const int result = ::close(fd);
        fd = -1;
        return result == 0;
    }

private:
    int fd;
};

bool read_all(int fd, std::string *text, int *error_number)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            *error_number = errno;
            return false;
        }
        text->append(buffer, static_cast<size_t>(count));
    }
}

bool write_all(int fd, const std::string &text, int *error_number)
{
    const char *next = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t count = ::write(fd, next, left);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            *error_number = errno;
            return false;
        }
        next += count;
        left -= static_cast<size_t>(count);
    }
    return true;
}

// Writes are made to a file of this form and then renamed over the data file, made anew for
// each save (created exclusively): a name fixed in advance could be taken by another user in a
// shared folder, and no save would succeed. It is one sync tools pass over (Syncthing's
// temporary files, "~*.tmp" for Nextcloud and Dropbox): a scan that met a save half way would
// send it to the other machines.
QString temporary_prefix(const QString &path)
{
    return QStringLiteral("~syncthing~") + QFileInfo(path).fileName();
}

QString new_temporary_path(const QString &path)
{
    const quint64 unique = QRandomGenerator::system()->generate64();
    return QFileInfo(path).dir().filePath(
        QStringLiteral("%1.%2.tmp")
            .arg(temporary_prefix(path), QString::number(unique, 16).rightJustified(16, u'0')));
}

// Removes what saves cut off by a crash left beside the data file: this user's temporary
// files, and the one fixed name earlier versions used. Another user's files are theirs.
void remove_left_temporaries(const QString &path)
{
    const QDir folder = QFileInfo(path).dir();
    const QString prefix = temporary_prefix(path);
    const QRegularExpression left_by_a_save(
        QStringLiteral("^%1(\\.[0-9a-f]{16})?\\.tmp$").arg(QRegularExpression::escape(prefix)));
    const QStringList left = folder.entryList({prefix + QStringLiteral("*.tmp")},
                                              QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &name : left) {
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        struct stat status {};
        if (left_by_a_save.match(name).hasMatch() && ::lstat(native.constData(), &status) == 0 &&
            status.st_uid == ::geteuid())
            ::unlink(native.constData());
    }
}

// Ten years of daily use of a hundred tasks write about 10 MB; a file a hundred times that is
// not a record of this program, and reading it would take more memory than a desktop has.
constexpr qint64 largest_readable_file = qint64(1) << 30;

std::optional<Document> read_data_file(const QString &path, QString *error, Links links);

mode_t default_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

std::optional<Document> load_data(const QString &path, QString *error, Links links)
{
    // Whatever the file holds, running out of memory while reading it is a reason to refuse
    // it like any other, never an abort.
    try {
        return read_data_file(path, error, links);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QCoreApplication::translate("DataFile",
                                                 "there is not enough memory to read it (%1)")
                         .arg(QLocale().formattedDataSize(QFileInfo(path).size()));
        return std::nullopt;
    }
}

namespace {

std::optional<Document> read_data_file(const QString &path, QString *error, Links links)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const QByteArray native_path = QFile::encodeName(path);
    // Non-blocking, so that a FIFO at the path can't hang the start-up.
    const int no_links = links == Links::Refuse ? O_NOFOLLOW : 0;
    FileDescriptor file(
        ::open(native_path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | no_links));
    if (file.get() < 0 && errno == ELOOP && no_links)
        return fail(QCoreApplication::translate("DataFile", "it is a link to another file"));
    if (file.get() < 0) {
        if (errno != ENOENT)
            return fail(unreadable(errno));
        if (const QString dangling = dangling_link_reason(path); !dangling.isEmpty())
            return fail(dangling);
        return empty_document();
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return fail(unreadable(errno));
    if (S_ISDIR(status.st_mode))
        return fail(QCoreApplication::translate("DataFile", "it is a folder, not a file"));
    if (!S_ISREG(status.st_mode))
        return fail(QCoreApplication::translate("DataFile", "it is not a regular file"));
    if (status.st_size > largest_readable_file)
        return fail(QCoreApplication::translate("DataFile", "it is too big to read: %1")
                        .arg(QLocale().formattedDataSize(status.st_size)));

    if (std::optional<Document> document = read_fast(file.get()))
        return within_bounds(std::move(*document), error);
    // Whatever the fast reader did not take is read again as a whole, to be refused with the
    // reason, or taken by the thorough reader.
    std::string text;
    text.reserve(static_cast<size_t>(status.st_size));
    int error_number = 0;
    if (::lseek(file.get(), 0, SEEK_SET) != 0 || !read_all(file.get(), &text, &error_number))
        return fail(unreadable(error_number ? error_number : errno));

    return parse_document_thoroughly(text, error);
}

} // namespace

FileStamp stamp_of(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return stamp_from(status);
}

StampedRead load_stamped(const QString &path)
{
    const QString file = resolved_data_file(path);
    StampedRead read;
    bool steady = false;
    for (int attempt = 0; attempt < 3 && !steady; ++attempt) {
        read.stamp = stamp_of(file);
        read.document = load_data(path, &read.problem);
        steady = stamp_of(file) == read.stamp;
    }
    // Still changing: no stamp, so that the first look at the disk reads it again and merges.
    if (!steady)
        read.stamp = {};
    if (read.document)
        read.kept = std::make_shared<const Document>(*read.document);
    return read;
}

StampedRead read_again_if_changed(const QString &path, StampedRead read)
{
    if (read.stamp == stamp_of(resolved_data_file(path)))
        return read;
    return load_stamped(path);
}

int names_of_file(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return static_cast<int>(status.st_nlink);
}

QString resolved_data_file(const QString &path)
{
    const QFileInfo info(path);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    if (info.isSymLink())
        return path;
    // No file yet: the same folder reached through a link is still the same place.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? path : QDir(folder).filePath(info.fileName());
}

bool save_data(const QString &path, const Document &document, QString *error)
{
    DocumentWriter writer;
    return save_data(path, document, writer, error);
}

bool save_data(const QString &path, const Document &document, DocumentWriter &writer,
               QString *error, FileStamp *written, const FileStamp *replaces)
{
    return write_data_file(path, writer.written_form(document), error, written, replaces);
}

bool write_data_file(const QString &path, const std::string &text, QString *error,
                     FileStamp *written, const FileStamp *replaces)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    if (const QString dangling = dangling_link_reason(path); !dangling.isEmpty())
        return fail(dangling);
    // A data file that is a link to elsewhere is written where the link points.
    const QString target = resolved_data_file(path);
    const QByteArray native_target = QFile::encodeName(target);

    struct stat status {};
    const bool exists = ::stat(native_target.constData(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        return fail(QCoreApplication::translate("DataFile", "it is a folder, not a file"));
    if (exists && !S_ISREG(status.st_mode))
        return fail(QCoreApplication::translate("DataFile", "it is not a regular file"));
    // Replacing the file goes through its folder; a file made read-only is still respected.
    if (exists && ::access(native_target.constData(), W_OK) != 0)
        return fail(system_reason(errno));

    remove_left_temporaries(target);
    // Created with the permissions of the file it replaces, never wider even for a moment: a
    // process that opened it meanwhile would keep reading what the user kept private.
    const mode_t mode = exists ? status.st_mode & 07777 : default_file_mode();
    QByteArray native_temporary;
    int opened = -1;
    for (int attempt = 0; opened < 0 && attempt < 16; ++attempt) {
        native_temporary = QFile::encodeName(new_temporary_path(target));
        opened = ::open(native_temporary.constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (opened < 0 && errno != EEXIST)
            break;
    }
    FileDescriptor file(opened);
    if (file.get() < 0)
        return fail(system_reason(errno));
    const auto fail_and_clean_up = [&](int error_number) {
        ::unlink(native_temporary.constData());
        return fail(system_reason(error_number));
    };

    // Keep the owner (when the program may give files away) and the permissions exactly: the
    // mask of new files may have narrowed them.
    if (exists && ::geteuid() == 0 && ::fchown(file.get(), status.st_uid, status.st_gid) != 0)
        return fail_and_clean_up(errno);
    if (::fchmod(file.get(), mode) != 0)
        return fail_and_clean_up(errno);

    int error_number = 0;
    if (!write_all(file.get(), text, &error_number))
        return fail_and_clean_up(error_number);
    if (::fsync(file.get()) != 0)
        return fail_and_clean_up(errno);
    struct stat written_status {};
    if (::fstat(file.get(), &written_status) != 0)
        return fail_and_clean_up(errno);
    if (!file.close())
        return fail_and_clean_up(errno);
    if (replaces && !(stamp_of(target) == *replaces)) {
        ::unlink(native_temporary.constData());
        return fail(
            QCoreApplication::translate("DataFile", "it was changed by another program meanwhile"));
    }
    // A sync tool may have delivered another machine's file of the same name over ours (its
    // scan can catch that machine's save half way): what would be renamed is not what was
    // written.
    struct stat temporary_status {};
    if (::lstat(native_temporary.constData(), &temporary_status) != 0 ||
        temporary_status.st_dev != written_status.st_dev ||
        temporary_status.st_ino != written_status.st_ino) {
        ::unlink(native_temporary.constData());
        return fail(QCoreApplication::translate(
            "DataFile", "its temporary file was replaced by another program meanwhile"));
    }
    if (::rename(native_temporary.constData(), native_target.constData()) != 0)
        return fail_and_clean_up(errno);
    if (written)
        *written = stamp_from(written_status);

    // The rename itself is durable only once the folder is on disk too.
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    FileDescriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || (::fsync(directory.get()) != 0 && errno != EINVAL))
        return fail(system_reason(errno));
    return true;
}
