#pragma once

#include "store/document/document.h"

#include <QString>

#include <optional>
#include <string>

// Turns the bytes of a data file into a document, or says why they are not one: in plain
// words, with the line and column of a JSON error.
std::optional<Document> parse_document(const std::string &bytes, QString *error);

// The same with the thorough reader alone, which the fast one must agree with.
std::optional<Document> parse_document_thoroughly(const std::string &bytes, QString *error);

// The document just read, unless a part of it is beyond any use of the program (a "sync"
// member of more values than it ever keeps): checked once as it is read, not at every change.
std::optional<Document> within_bounds(Document document, QString *error);

// What makes a read document unusable for the day `today`, or an empty string. Only the parts
// the program reads are checked; everything else is kept as it is.
QString document_problem(const Document &document, const std::string &today);
