#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

// The whole of what the program remembers: {"items": [...], "history": {day: [...]}}.
// ordered_json keeps members in the order they were read or inserted.
using Document = nlohmann::ordered_json;

// {"items": [], "history": {}}
Document empty_document();

// The day key of a date: YYYY-MM-DD.
std::string day_key(const class QDate &date);

struct LoadResult {
    std::optional<Document> document; // empty when the file can't be used
    QString error;                    // why not, in plain words naming the file
};

// Turns the bytes of a data file into a document, or says why they are not one.
LoadResult parse_document(const std::string &bytes);

// The same with the thorough reader alone, which the fast one must agree with.
LoadResult parse_document_thoroughly(const std::string &bytes);

// Reads and parses the data file. No file at all gives the empty document and creates
// nothing. A file that exists but can't be read or parsed gives an error and is not touched.
LoadResult load_data(const QString &path);

// What makes a loaded document unusable for the day `today`, or an empty string.
// Only the parts the program reads are checked; everything else is kept as it is.
QString document_problem(const Document &document, const std::string &today);

// The document as it is written to the file: two-space indentation, ASCII only.
std::string written_form(const Document &document);

// Writes documents in their written form like `written_form`, but remembers the text of
// each "history" day it wrote and writes a day anew only when its value has changed: after
// years of use almost all of the file is days that no save changes again.
class DocumentWriter {
public:
    // The text stays valid until the next call.
    const std::string &written_form(const Document &document);

private:
    struct WrittenDay {
        std::string name;
        Document value;
        std::string text; // the member's whole line, name and value, as it stands in the file
    };
    std::vector<WrittenDay> days; // in the order of "history"
    std::string text;
};

// The file that a save at `path` replaces: where links lead, followed to the end. A link that
// leads nowhere is left as it is.
QString resolved_data_file(const QString &path);

// Replaces the data file with `text`, atomically (as `save_data` does).
bool write_data_file(const QString &path, const std::string &text, QString *error);

// Replaces the data file with the document, atomically: the old content stays whole
// unless the new content is completely on disk. Something other than a file at the path (a
// folder, a FIFO) is never replaced. On failure returns false and sets `error` to the reason
// in plain words.
bool save_data(const QString &path, const Document &document, QString *error);
