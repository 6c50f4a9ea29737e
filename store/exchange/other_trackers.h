#pragma once

#include "store/exchange/tracker_list.h"

#include <QByteArray>
#include <QString>

#include <optional>

class SqliteFile;

// HabitBull's CSV export: a row per habit's day, "HabitName,HabitDescription,HabitCategory,
// CalendarDate,Value,CommentText"; a value of 1 is a day done, more a count.
namespace HabitBullCsv {

bool is_one(const QByteArray &text);
std::optional<TrackerList> read(const QByteArray &text, QString *error);

} // namespace HabitBullCsv

// Tickmate's backup: its SQLite database, "tracks" and their "ticks", each a day whose month
// counts from 0; a track that takes several ticks a day counts them.
namespace TickmateBackup {

bool is_one(SqliteFile &database, QString *error);
std::optional<TrackerList> read(SqliteFile &database, QString *error);

} // namespace TickmateBackup
