#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// A zip archive's files, as another tracker writes them.
namespace ZipArchive {

// More files are refused unread: a tracker writes two and one folder's file per habit.
constexpr qint64 most_files = 100000;

// Its files by their paths inside it; none, and `error`, when it is no zip, a file is
// damaged, it holds more than `most_files`, or they unpack to more than `largest` bytes in all
// (checked before unpacking).
std::optional<std::map<QString, QByteArray>> read(const QString &path, qint64 largest,
                                                  QString *error);
// An archive at `path` holding `files`, in their order; false, and `error`, when it can't be
// written.
bool write(const QString &path, const std::vector<std::pair<QString, QByteArray>> &files,
           QString *error);

} // namespace ZipArchive
