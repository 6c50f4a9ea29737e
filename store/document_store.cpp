#include "store/document_store.h"

#include "store/document_builder.h"
#include "store/fast_reader.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Reader { FastFirst, ThoroughOnly };
LoadResult read_document(const std::string &bytes, Reader reader);

QString system_reason(int error_number)
{
    return QString::fromLocal8Bit(std::strerror(error_number));
}

LoadResult unreadable(int error_number)
{
    return {std::nullopt, QStringLiteral("it can't be read (%1)").arg(system_reason(error_number))};
}

// A link whose target is missing (a disk not mounted, a folder moved) is not "no file yet":
// starting empty, the first save would put a new file in the link's place.
QString dangling_link_reason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink() || info.exists())
        return {};
    return QStringLiteral("it is a link to \"%1\", which does not exist")
        .arg(QDir::toNativeSeparators(info.symLinkTarget()));
}

// Closes a descriptor on every way out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd(fd)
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

// Where a byte stands in the text, as a person counts: line and column from 1.
QString line_and_column(const std::string &text, size_t offset)
{
    const size_t end = std::min(offset, text.size());
    int line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(end - line_start + 1);
}

QString parse_error_reason(const std::string &text, const std::string &what, size_t position)
{
    if (what.find("UTF-8") != std::string::npos || what.find("UTF-16") != std::string::npos)
        return QStringLiteral("it is not UTF-8 text");

    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while
    // parsing value - invalid literal; last read: 'x'": keep the part that says what is wrong,
    // without the raw bytes.
    std::string detail =
        what.substr(what.find(": ") == std::string::npos ? 0 : what.find(": ") + 2);
    if (const size_t last_read = detail.find("; last read"); last_read != std::string::npos)
        detail.erase(last_read);
    // The parser counts the byte it stopped at from 1.
    return QStringLiteral("it is not valid JSON (%1: %2)")
        .arg(line_and_column(text, position > 0 ? position - 1 : 0),
             QString::fromStdString(detail));
}

constexpr int max_nesting_depth = 256;

// The deepest nesting of arrays and objects in JSON text, brackets inside strings aside.
int nesting_depth(const std::string &text)
{
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

bool is_array_of_strings(const Document &value)
{
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Document &v) { return v.is_string(); });
}

// Writes are made to this file and then renamed over the data file. One fixed name per data
// file, so that a save cut off by a crash leaves at most one stray file behind.
QString temporary_path(const QString &path)
{
    return path + QStringLiteral(".saving");
}

mode_t default_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

Document empty_document()
{
    Document document = Document::object();
    document["items"] = Document::array();
    document["history"] = Document::object();
    return document;
}

std::string day_key(const QDate &date)
{
    return date.toString(Qt::ISODate).toStdString();
}

LoadResult load_data(const QString &path)
{
    const QByteArray native_path = QFile::encodeName(path);
    // Non-blocking, so that a FIFO at the path can't hang the start-up.
    FileDescriptor file(::open(native_path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno != ENOENT)
            return unreadable(errno);
        if (const QString dangling = dangling_link_reason(path); !dangling.isEmpty())
            return {std::nullopt, dangling};
        return {empty_document(), {}};
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return unreadable(errno);
    if (S_ISDIR(status.st_mode))
        return {std::nullopt, QStringLiteral("it is a folder, not a file")};
    if (!S_ISREG(status.st_mode))
        return {std::nullopt, QStringLiteral("it is not a regular file")};

    std::string text;
    text.reserve(static_cast<size_t>(status.st_size));
    int error_number = 0;
    if (!read_all(file.get(), &text, &error_number))
        return unreadable(error_number);

    return parse_document(text);
}

LoadResult parse_document(const std::string &bytes)
{
    return read_document(bytes, Reader::FastFirst);
}

LoadResult parse_document_thoroughly(const std::string &bytes)
{
    return read_document(bytes, Reader::ThoroughOnly);
}

namespace {

LoadResult read_document(const std::string &bytes, Reader reader)
{
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos)
        return {std::nullopt, QStringLiteral("it is empty")};
    // JSON has no place for a NUL byte, and both readers would take one for the end of the
    // text: what follows it would be lost at the next save.
    if (const size_t nul = bytes.find('\0'); nul != std::string::npos)
        return {std::nullopt, QStringLiteral("it is not valid JSON (%1: a NUL byte)")
                                  .arg(line_and_column(bytes, nul))};
    // Writing and comparing documents recurse once per level; this keeps them within the stack.
    if (nesting_depth(bytes) > max_nesting_depth)
        return {std::nullopt,
                QStringLiteral("it is nested more than %1 levels deep").arg(max_nesting_depth)};
    // Whatever the fast reader refuses is read again by the thorough one, which also says
    // exactly what is wrong, and where.
    if (reader == Reader::FastFirst) {
        if (std::optional<Document> document = read_fast(bytes))
            return {std::move(*document), {}};
    }
    DocumentBuilder builder;
    if (Document::sax_parse(bytes, &builder))
        return {std::move(builder.document), {}};
    constexpr int number_overflow = 406;
    if (builder.failure.id == number_overflow)
        return {std::nullopt, QStringLiteral("it holds a number too large to read")};
    return {std::nullopt,
            parse_error_reason(bytes, builder.failure.what, builder.failure.position)};
}

} // namespace

QString document_problem(const Document &document, const std::string &today)
{
    if (!document.is_object())
        return QStringLiteral("it does not hold a JSON object");
    const auto items = document.find("items");
    if (items == document.end())
        return QStringLiteral("it has no \"items\" list");
    if (!is_array_of_strings(*items))
        return QStringLiteral("\"items\" is not a list of task names");
    const auto history = document.find("history");
    if (history == document.end())
        return {};
    if (!history->is_object())
        return QStringLiteral("\"history\" is not an object");
    const auto entry = history->find(today);
    if (entry != history->end() && !is_array_of_strings(*entry))
        return QStringLiteral("the entry for %1 in \"history\" is not a list of task names")
            .arg(QString::fromStdString(today));
    return {};
}

std::string written_form(const Document &document)
{
    // Names typed by the user can't carry invalid UTF-8, but a stray one must not make
    // the save throw: it is written as U+FFFD instead.
    return document.dump(2, ' ', true, nlohmann::json::error_handler_t::replace);
}

namespace {

std::string dump(const Document &value)
{
    return value.dump(2, ' ', true, nlohmann::json::error_handler_t::replace);
}

// A value's written form as it stands `levels` deep, where each line after its first is
// indented two spaces per level. Strings hold no raw line breaks, so every one is a line's.
void append_at_depth(std::string &out, const std::string &text, int levels)
{
    const std::string indent(2 * levels, ' ');
    size_t start = 0;
    for (size_t line_break; (line_break = text.find('\n', start)) != std::string::npos;
         start = line_break + 1) {
        out.append(text, start, line_break + 1 - start);
        out += indent;
    }
    out.append(text, start);
}

void append_member_name(std::string &out, const std::string &name, int levels)
{
    out.append(2 * levels, ' ');
    out += dump(Document(name));
    out += ": ";
}

} // namespace

const std::string &DocumentWriter::written_form(const Document &document)
{
    const auto history = document.is_object() ? document.find("history") : document.end();
    if (history == document.end() || !history->is_object() || history->empty()) {
        text = ::written_form(document);
        return text;
    }

    // The buffer keeps its size from one save to the next: no growing, no fresh pages.
    text.clear();
    text += "{\n";
    for (auto member = document.begin(); member != document.end(); ++member) {
        append_member_name(text, member.key(), 1);
        if (member != history) {
            append_at_depth(text, dump(member.value()), 1);
        } else {
            text += "{\n";
            days.resize(history->size());
            size_t position = 0;
            for (auto day = history->begin(); day != history->end(); ++day, ++position) {
                // Only lists of names are kept: the comparison is exact for them, where it
                // would take 1 and 1.0 for the same value.
                if (!is_array_of_strings(day.value())) {
                    append_member_name(text, day.key(), 2);
                    append_at_depth(text, dump(day.value()), 2);
                } else {
                    // Days keep their places from one save to the next; a new one comes last.
                    WrittenDay &written = days[position];
                    if (written.text.empty() || written.name != day.key() ||
                        written.value != day.value()) {
                        written.name = day.key();
                        written.value = day.value();
                        written.text.clear();
                        append_member_name(written.text, day.key(), 2);
                        append_at_depth(written.text, dump(day.value()), 2);
                    }
                    text += written.text;
                }
                text += std::next(day) == history->end() ? "\n" : ",\n";
            }
            text += "  }";
        }
        text += std::next(member) == document.end() ? "\n" : ",\n";
    }
    text += "}";
    return text;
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
    return write_data_file(path, written_form(document), error);
}

bool write_data_file(const QString &path, const std::string &text, QString *error)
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
    const QString temporary = temporary_path(target);
    const QByteArray native_target = QFile::encodeName(target);
    const QByteArray native_temporary = QFile::encodeName(temporary);

    struct stat status {};
    const bool exists = ::stat(native_target.constData(), &status) == 0;
    if (exists && S_ISDIR(status.st_mode))
        return fail(QStringLiteral("it is a folder, not a file"));
    if (exists && !S_ISREG(status.st_mode))
        return fail(QStringLiteral("it is not a regular file"));
    // Replacing the file goes through its folder; a file made read-only is still respected.
    if (exists && ::access(native_target.constData(), W_OK) != 0)
        return fail(system_reason(errno));

    // What a save cut off by a crash left behind.
    const bool cleared = ::unlink(native_temporary.constData()) == 0 || errno == ENOENT;
    const int clear_error = errno;
    // Created with the permissions of the file it replaces, never wider even for a moment: a
    // process that opened it meanwhile would keep reading what the user kept private.
    const mode_t mode = exists ? status.st_mode & 07777 : default_file_mode();
    FileDescriptor file(::open(native_temporary.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
    if (file.get() < 0) {
        if (errno == EEXIST && !cleared) {
            return fail(QStringLiteral("the temporary file \"%1\" is in the way and can't be "
                                       "removed (%2)")
                            .arg(QDir::toNativeSeparators(temporary), system_reason(clear_error)));
        }
        return fail(system_reason(errno));
    }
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
    if (::fsync(file.get()) != 0 || !file.close())
        return fail_and_clean_up(errno);
    if (::rename(native_temporary.constData(), native_target.constData()) != 0)
        return fail_and_clean_up(errno);

    // The rename itself is durable only once the folder is on disk too.
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    FileDescriptor directory(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || (::fsync(directory.get()) != 0 && errno != EINVAL))
        return fail(system_reason(errno));
    return true;
}
