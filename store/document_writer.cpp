#include "store/document_writer.h"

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

void append_written_form(std::string &out, const Document &document)
{
    const Json &members = document.members();
    if (!document.holds_days() || document.days().empty()) {
        out += written_json(document.holds_days() ? document.to_json() : members);
        return;
    }
    out += "{\n";
    for (auto member = members.begin(); member != members.end(); ++member) {
        append_member_name(out, member.key(), 1);
        if (member.key() != "history") {
            append_at_depth(out, written_json(member.value()), 1);
        } else {
            out += "{\n";
            const std::vector<Document::Day> &days = document.days();
            for (size_t i = 0; i < days.size(); ++i) {
                if (i > 0)
                    out += ",\n";
                append_day(out, days[i], document.names());
            }
            out += "\n  }";
        }
        out += std::next(member) == members.end() ? "\n" : ",\n";
    }
    out += "}";
}

} // namespace

std::string written_form(const Document &document)
{
    std::string text;
    append_written_form(text, document);
    return text;
}

const std::string &DocumentWriter::written_form(const Document &document)
{
    text.clear();
    append_written_form(text, document);
    return text;
}
