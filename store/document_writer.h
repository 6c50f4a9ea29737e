#pragma once

#include "store/document.h"

#include <string>

// A JSON value as the data file holds it: two-space indentation, ASCII only.
std::string written_json(const Json &value);

// The document in its written form: what `written_json` gives for `document.to_json()`,
// written from the compact days without making them JSON values first.
std::string written_form(const Document &document);

// Writes documents like `written_form` into one buffer that keeps its size from one save to
// the next: no growing, no fresh pages.
class DocumentWriter {
public:
    // The text stays valid until the next call.
    const std::string &written_form(const Document &document);

private:
    std::string text;
};
