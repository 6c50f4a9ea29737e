#include "store/document_writer.h"

std::string written_form(const Document &document)
{
    // Names typed by the user can't carry invalid UTF-8, but a stray one must not make
    // the save throw: it is written as U+FFFD instead.
    return document.dump(2, ' ', true, nlohmann::json::error_handler_t::replace);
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
    out += ::written_form(Document(name));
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
            append_at_depth(text, ::written_form(member.value()), 1);
        } else {
            text += "{\n";
            days.resize(history->size());
            size_t position = 0;
            for (auto day = history->begin(); day != history->end(); ++day, ++position) {
                // Only lists of names are kept: the comparison is exact for them, where it
                // would take 1 and 1.0 for the same value.
                if (!is_array_of_strings(day.value())) {
                    append_member_name(text, day.key(), 2);
                    append_at_depth(text, ::written_form(day.value()), 2);
                } else {
                    // Days keep their places from one save to the next; a new one comes last.
                    WrittenDay &written = days[position];
                    if (written.text.empty() || written.name != day.key() ||
                        written.value != day.value()) {
                        written.name = day.key();
                        written.value = day.value();
                        written.text.clear();
                        append_member_name(written.text, day.key(), 2);
                        append_at_depth(written.text, ::written_form(day.value()), 2);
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
