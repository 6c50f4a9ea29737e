#pragma once

#include "store/exchange/tracker_list.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// Loop Habit Tracker's CSV export: "Habits.csv" (a row per habit), "Checkmarks.csv" (a column
// per habit, newest day first) and a folder "NNN Name" per habit with its "Checkmarks.csv" of
// "Date,Value,Notes". A measured habit's amounts are written × 1000, as Loop keeps them.
namespace LoopCsv {

using Files = std::map<QString, QByteArray>; // by path inside the export

bool is_one(const Files &files);
// None, and `error`, when "Habits.csv" can't be read.
std::optional<TrackerList> read(const Files &files, QString *error);
// The table of "Checkmarks.csv" alone, a column per habit.
bool is_table(const QByteArray &text);
std::optional<TrackerList> read_table(const QByteArray &text, QString *error);

// The export of `list` on `today`, files in the order Loop writes them.
std::vector<std::pair<QString, QByteArray>> files_of(const TrackerList &list, const QDate &today);
QByteArray table_of(const TrackerList &list, const QDate &today);

} // namespace LoopCsv
