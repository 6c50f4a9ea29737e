#pragma once

#include "store/exchange/tracker_list.h"

#include <QString>

#include <optional>

class SqliteFile;

// A backup of Loop Habit Tracker: its SQLite database, of any schema Loop has shipped (its
// "user_version" 8 to 25), each older one read as Loop's own upgrades would have brought it
// forward. A day is kept as the milliseconds of its midnight in UTC.
namespace LoopBackup {

constexpr int oldest_version = 8;
constexpr int newest_version = 25;

// The values Loop keeps of a yes-or-no habit's day; a measured habit's is its amount × 1000.
constexpr qlonglong unknown = -1, no = 0, yes_auto = 1, yes_manual = 2, skip = 3;
// The value Loop keeps of `day` of `habit`: a measured day done without an amount, its target.
qlonglong value_of(const TrackerList::Habit &habit, const TrackerList::Day &day);

// Whether `database` has Loop's tables; false, and `error`, when it can't be read.
bool is_one(SqliteFile &database, QString *error);
// None, and `error` says why in plain words, when it can't be read whole.
std::optional<TrackerList> read(SqliteFile &database, QString *error);
// Writes `list` as a backup of the newest schema, its tables and columns as Loop's upgrades
// leave them, so that Loop's own import takes it; put in place whole, or not at all.
bool write(const QString &path, const TrackerList &list, QString *error);

} // namespace LoopBackup
