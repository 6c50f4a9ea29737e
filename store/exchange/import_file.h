#pragma once

#include "store/exchange/tracker_list.h"

#include <QString>

#include <optional>

// Another tracker's file, known by what it holds, not by its name.
namespace ImportFile {

// Larger files are refused unread: ten years of 30 habits is about 5 MB.
constexpr qint64 largest_file = 64 * 1024 * 1024;

// None, and `error` says why in plain words, when it is not a file Tallyrow can import.
std::optional<TrackerList> read(const QString &path, QString *error);

} // namespace ImportFile
