#include "store/document/document_reader.h"

#include "store/document/document_builder.h"
#include "store/document/fast_reader.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

enum class Reader { FastFirst, ThoroughOnly };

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
    return QCoreApplication::translate("DocumentReader", "line %1, column %2")
        .arg(line)
        .arg(end - line_start + 1);
}

QString parse_error_reason(const std::string &text, const std::string &what, size_t position)
{
    if (what.find("UTF-8") != std::string::npos || what.find("UTF-16") != std::string::npos)
        return QCoreApplication::translate("DocumentReader", "it is not UTF-8 text");

    // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while
    // parsing value - invalid literal; last read: 'x'": keep the part that says what is wrong,
    // without the raw bytes.
    std::string detail =
        what.substr(what.find(": ") == std::string::npos ? 0 : what.find(": ") + 2);
    if (const size_t last_read = detail.find("; last read"); last_read != std::string::npos)
        detail.erase(last_read);
    // The parser counts the byte it stopped at from 1.
    return QCoreApplication::translate("DocumentReader", "it is not valid JSON (%1: %2)")
        .arg(line_and_column(text, position > 0 ? position - 1 : 0),
             QString::fromStdString(detail));
}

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

// Where the second member named `key` begins; the end of the text when there is none.
size_t second_member(const std::string &text, const std::string &key)
{
    const std::string quoted = '"' + key + '"';
    size_t found = std::string::npos;
    for (size_t at = text.find(quoted), count = 0; at != std::string::npos;
         at = text.find(quoted, at + 1)) {
        const size_t after = text.find_first_not_of(" \t\r\n", at + quoted.size());
        if (after != std::string::npos && text[after] == ':' && ++count == 2) {
            found = at;
            break;
        }
    }
    return found == std::string::npos ? text.size() : found;
}

// More values than the member "sync" (the times of decisions, see SyncState) ever holds in use,
// as decisions settle after a month: beyond it, a member made by hand or by a hostile peer
// would cost seconds and gigabytes at every change.
constexpr std::size_t most_sync_values = 250'000;

// How many values `value` holds, itself counted, up to `most` and one beyond.
std::size_t values_in(const Json &value, std::size_t most)
{
    std::size_t count = 1;
    if (value.is_structured()) {
        for (const Json &part : value) {
            count += values_in(part, most - std::min(count, most));
            if (count > most)
                break;
        }
    }
    return count;
}

std::optional<Document> read_document(const std::string &bytes, Reader reader, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos)
        return fail(QCoreApplication::translate("DocumentReader", "it is empty"));
    // JSON has no place for a NUL byte, and both readers would take one for the end of the
    // text: what follows it would be lost at the next save.
    if (const size_t nul = bytes.find('\0'); nul != std::string::npos)
        return fail(
            QCoreApplication::translate("DocumentReader", "it is not valid JSON (%1: a NUL byte)")
                .arg(line_and_column(bytes, nul)));
    if (nesting_depth(bytes) > max_nesting_depth)
        return fail(
            QCoreApplication::translate("DocumentReader", "it is nested more than %1 levels deep")
                .arg(max_nesting_depth));
    // Whatever the fast reader refuses is read again by the thorough one, which also says
    // exactly what is wrong, and where.
    if (reader == Reader::FastFirst) {
        if (std::optional<Document> document = read_fast(bytes))
            return within_bounds(std::move(*document), error);
    }
    DocumentBuilder builder;
    if (Json::sax_parse(bytes, &builder))
        return within_bounds(builder.take_document(), error);
    if (!builder.day_written_twice.empty())
        return fail(
            QCoreApplication::translate("DocumentReader",
                                        "the day %1 is written twice in \"history\", and not "
                                        "both times as a list of task names (%2)")
                .arg(QString::fromStdString(builder.day_written_twice),
                     line_and_column(bytes, second_member(bytes, builder.day_written_twice))));
    constexpr int number_overflow = 406;
    if (builder.failure.id == number_overflow)
        return fail(
            QCoreApplication::translate("DocumentReader", "it holds a number too large to read"));
    return fail(parse_error_reason(bytes, builder.failure.what, builder.failure.position));
}

} // namespace

std::optional<Document> within_bounds(Document document, QString *error)
{
    const Json &members = document.members();
    if (const auto sync = members.is_object() ? members.find("sync") : members.end();
        sync != members.end() && values_in(*sync, most_sync_values) > most_sync_values) {
        if (error)
            *error = QCoreApplication::translate("DocumentReader",
                                                 "its \"sync\" member holds more than %1 values, "
                                                 "far beyond what the program keeps")
                         .arg(most_sync_values);
        return std::nullopt;
    }
    return document;
}

std::optional<Document> parse_document(const std::string &bytes, QString *error)
{
    return read_document(bytes, Reader::FastFirst, error);
}

std::optional<Document> parse_document_thoroughly(const std::string &bytes, QString *error)
{
    return read_document(bytes, Reader::ThoroughOnly, error);
}

QString document_problem(const Document &document, const std::string &today)
{
    const Json &members = document.members();
    if (!members.is_object())
        return QCoreApplication::translate("DocumentReader", "it does not hold a JSON object");
    const auto items = members.find("items");
    if (items == members.end())
        return QCoreApplication::translate("DocumentReader", "it has no \"items\" list");
    if (!is_array_of_strings(*items))
        return QCoreApplication::translate("DocumentReader",
                                           "\"items\" is not a list of task names");
    const auto history = members.find("history");
    if (history == members.end())
        return {};
    if (!history->is_object())
        return QCoreApplication::translate("DocumentReader", "\"history\" is not an object");
    const Document::Day *entry = document.find_day(today);
    if (entry && entry->other)
        return QCoreApplication::translate(
                   "DocumentReader", "the entry for %1 in \"history\" is not a list of task names")
            .arg(QString::fromStdString(today));
    return {};
}
