#pragma once

#include "store/document/document.h"

#include <optional>
#include <string>

// Reads JSON text many times faster than the thorough reader, into the same document, or
// gives nothing for anything it does not take: then the thorough reader must decide.
std::optional<Document> read_fast(const std::string &bytes);
// The same for the rest of an open file, read a piece at a time.
std::optional<Document> read_fast(int fd);
