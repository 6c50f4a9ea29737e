#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Comma-separated values as RFC 4180 has them: fields in double quotes may hold commas, line
// breaks and doubled quotes; a line ends in CRLF or LF. UTF-8, a byte order mark passed over.
namespace CsvTable {

// More is refused: no tracker writes a habit per column beyond this.
constexpr qsizetype most_columns = 10000;

// Whether `text` begins with the line `header` begins with, after a byte order mark if any.
bool begins_with(const QByteArray &text, const char *header);
// Its rows, each as its fields; none, and `error`, for a field whose quotes never close or a
// row wider than `most_columns`.
std::optional<std::vector<QStringList>> read(const QByteArray &text, QString *error);
// One row, each field quoted where it must be, and a line break (LF).
QByteArray row(const QStringList &fields);

} // namespace CsvTable
