#pragma once

#include "store/document/document.h"

#include <cstdint>
#include <string>
#include <vector>

// A JSON value as the data file holds it: two-space indentation, ASCII only.
std::string written_json(const Json &value);

// The document in its written form: what `written_json` gives for `document.to_json()`,
// written from the compact days without making them JSON values first.
std::string written_form(const Document &document);

// Writes documents like `written_form`, keeping the text it wrote last: when it is given the
// same document again, the days before the first one changed since stand as written, and only
// the rest is written anew. A flip changes the last day of a record of years.
class DocumentWriter {
public:
    // The text stays valid until the next call.
    const std::string &written_form(const Document &document);

private:
    size_t days_standing(const Document &document) const;

    std::string text;
    // Where each day's text begins, with the separator before it, and where the last one ends.
    std::vector<size_t> day_starts;
    std::uint64_t written_document = 0;
    std::uint64_t written_change = 0;
};
