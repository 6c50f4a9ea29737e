#include "store/document/document_writer.h"

std::string written_json(const Json &value)
{
    // Names typed by the user can't carry invalid UTF-8, but a stray one must not make
    // the save throw: it is written as U+FFFD instead.
    return value.dump(2, ' ', true, nlohmann::json::error_handler_t::replace);
}

namespace {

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
    out += written_json(name);
    out += ": ";
}

// One member of "history", two levels deep.
void append_day(std::string &out, const Document::Day &day, const NameTable &names)
{
    append_member_name(out, day.key, 2);
    if (day.other) {
        append_at_depth(out, written_json(*day.other), 2);
    } else if (day.names.empty()) {
        out += "[]";
    } else {
        out += "[\n";
        for (size_t i = 0; i < day.names.size(); ++i) {
            if (i > 0)
                out += ",\n";
            out.append(6, ' ');
            out += names.written(day.names[i]);
        }
        out += "\n    ]";
    }
}

// The members of the document from `member` on, each after its separator, then the close.
void append_members_from(std::string &out, const Json &members, Json::const_iterator member)
{
    for (; member != members.end(); ++member) {
        if (member != members.begin())
            out += ",\n";
        append_member_name(out, member.key(), 1);
        append_at_depth(out, written_json(member.value()), 1);
    }
    out += "\n}";
}

// The days from `first` on, each after its separator, noting where each begins and where the
// last one ends; then the rest of the document.
void append_days_from(std::string &out, const Document &document, size_t first,
                      std::vector<size_t> *day_starts)
{
    const std::vector<Document::Day> &days = document.days();
    for (size_t i = first; i < days.size(); ++i) {
        if (day_starts)
            day_starts->push_back(out.size());
        if (i > 0)
            out += ",\n";
        append_day(out, days[i], document.names());
    }
    if (day_starts)
        day_starts->push_back(out.size());
    out += "\n  }";
    const Json &members = document.members();
    append_members_from(out, members, std::next(members.find("history")));
}

void append_written_form(std::string &out, const Document &document,
                         std::vector<size_t> *day_starts)
{
    const Json &members = document.members();
    if (!document.holds_days() || document.days().empty()) {
        out += written_json(document.holds_days() ? document.to_json() : members);
        return;
    }
    out += "{\n";
    for (auto member = members.begin(); member != members.end(); ++member) {
        if (member != members.begin())
            out += ",\n";
        append_member_name(out, member.key(), 1);
        if (member.key() == "history") {
            out += "{\n";
            append_days_from(out, document, 0, day_starts);
            return;
        }
        append_at_depth(out, written_json(member.value()), 1);
    }
}

} // namespace

std::string written_form(const Document &document)
{
    std::string text;
    append_written_form(text, document, nullptr);
    return text;
}

const std::string &DocumentWriter::written_form(const Document &document)
{
    const size_t standing = days_standing(document);
    if (standing == 0) {
        text.clear();
        day_starts.clear();
        append_written_form(text, document, &day_starts);
    } else if (standing < document.days().size() ||
               document.later_members_changed_at() > written_change) {
        text.resize(day_starts[standing]);
        day_starts.resize(standing);
        append_days_from(text, document, standing, &day_starts);
    }
    written_document = document.identity();
    written_change = document.changes();
    return text;
}

// How many days at the start of the document's record stand in the text as written.
size_t DocumentWriter::days_standing(const Document &document) const
{
    if (document.identity() != written_document || !document.holds_days() ||
        document.members_changed_at() > written_change || day_starts.empty())
        return 0;
    const std::vector<Document::Day> &days = document.days();
    const size_t known = std::min(days.size(), day_starts.size() - 1);
    size_t standing = 0;
    while (standing < known && days[standing].changed_at <= written_change)
        ++standing;
    return standing;
}
