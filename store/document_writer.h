#pragma once

#include "store/document.h"

#include <string>
#include <vector>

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
