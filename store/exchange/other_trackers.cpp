/*
 * Turns a HabitBull CSV text or an open Tickmate database into a `TrackerList`. For each format,
 * `is_one` tells whether the input has that shape and `read` builds the list. Both readers first
 * find or make the habit, then file the row under its calendar day, adding up the amounts of rows
 * that share a day. Odd input is counted in an `Oddities` and the reading goes on, while input
 * that can't be parsed or queried gives no list and a reason in `error`. The counts go into
 * `passed_over` once the rows are read.
 */
#include "store/exchange/other_trackers.h"

#include "store/document/day_details.h"
#include "store/exchange/counted.h"
#include "store/exchange/csv_table.h"
#include "store/exchange/oddities.h"
#include "store/exchange/sqlite_file.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("OtherTrackers", text);
}

// A habit counted by several a day: its amount is the count, a day with one or more done.
TaskDetails::Measure counted_by(const QString &unit)
{
    return TaskDetails::Measure{unit, 1, false};
}

} // namespace

bool HabitBullCsv::is_one(const QByteArray &text)
{
    return CsvTable::begins_with(text, "HabitName,HabitDescription,HabitCategory");
}

std::optional<TrackerList> HabitBullCsv::read(const QByteArray &text, QString *error)
{
    QString problem;
    const std::optional<std::vector<QStringList>> rows = CsvTable::read(text, &problem);
    if (!rows) {
        *error = tr("it is a HabitBull export that can't be read: %1").arg(problem);
        return std::nullopt;
    }
    TrackerList list;
    list.kind = tr("a HabitBull export");
    QHash<QString, size_t> places;
    QSet<QString> categorised;
    Oddities odd;
    // Row 0 is the header. A file without rows gives a list without habits.
    for (size_t r = 1; r < rows->size(); ++r) {
        const QStringList &row = (*rows)[r];
        // The value in the fifth field is needed; a shorter row is dropped without being counted.
        if (row.size() < 5)
            continue;
        const QString name = odd.habit_name(row[0]);
        // A habit is found again by its index in `list.habits`, which stays right when `push_back`
        // moves the habits in memory, as a pointer would not.
        auto place = places.constFind(name);
        if (place == places.cend()) {
            place = places.insert(name, list.habits.size());
            // The description is taken from the habit's first row; those of its later rows are not
            // looked at.
            list.habits.push_back(TrackerList::Habit{
                .name = name, .description = odd.cut(row[1], TaskDetails::longest_text)});
        }
        TrackerList::Habit &habit = list.habits[*place];
        // A set of names, so that the summary counts habits and not their rows.
        if (!row[2].trimmed().isEmpty())
            categorised.insert(name);
        const QDate day = QDate::fromString(row[3].trimmed(), Qt::ISODate);
        if (!within_kept_years(day)) {
            ++odd.far_days;
            continue;
        }
        bool number = false;
        const double value = row[4].trimmed().toDouble(&number);
        // Written as `!(value >= 0)` so that NaN, which compares false with everything, is refused
        // along with negative values.
        if (!number || !(value >= 0) || value > DayDetails::largest_amount) {
            ++odd.unknown_values;
            continue;
        }
        TrackerList::Day &entry = habit.days[day];
        // One row of 1 or more makes the day done, and a later row of 0 does not undo it.
        entry.done = entry.done || value >= 1;
        // A single value other than 0 and 1, such as 3 or 0.5, makes the whole habit one of
        // counts, its days of 0 and 1 included.
        if (value != 0 && value != 1)
            habit.measure = counted_by(QString());
        entry.amount = std::min(entry.amount.value_or(0) + value,
                                double(DayDetails::largest_amount)); // rows of one day add up
        // Of several notes on one day the last row's stays.
        if (row.size() > 5 && !row[5].trimmed().isEmpty())
            entry.note = odd.cut(row[5], DayDetails::longest_note);
    }
    // Only a habit of counts keeps amounts; a day of nothing, and no note, is no day.
    for (TrackerList::Habit &habit : list.habits) {
        // This waits until the rows are read, since the last of them may still give the habit its
        // measure. Without one, a day of 0 loses its amount and is erased unless it has a note.
        // `erase` gives the next day, so the loop steps on only where nothing was erased.
        for (auto day = habit.days.begin(); day != habit.days.end();) {
            if (!habit.measure)
                day->second.amount.reset();
            if (!day->second.done && !day->second.amount && day->second.note.isEmpty())
                day = habit.days.erase(day);
            else
                ++day;
        }
    }
    if (!categorised.isEmpty())
        list.not_carried.append(counted(int(categorised.size()), "the category of %n habit",
                                        "the categories of %n habits"));
    odd.put_into(list.passed_over);
    return list;
}

bool TickmateBackup::is_one(SqliteFile &database, QString *error)
{
    return database.has_table(QStringLiteral("tracks"), error) &&
           database.has_table(QStringLiteral("ticks"), error);
}

std::optional<TrackerList> TickmateBackup::read(SqliteFile &database, QString *error)
{
    QString problem;
    const std::vector<QString> columns = database.columns(QStringLiteral("tracks"), &problem);
    // `columns` gives names in lower case, so a name asked for here must be lower case too. Where
    // the several-a-day column is missing, the query selects a constant 0 in its place, which
    // keeps column 4 there for the row reader. "order" is quoted because it is an SQL keyword.
    const auto has = [&columns](const char *name) {
        return std::find(columns.begin(), columns.end(), QLatin1String(name)) != columns.end();
    };
    // Its ninth version had no order and one tick a day; the later ones add them.
    const QByteArray sql = QByteArray("SELECT _id, name, description, enabled, ") +
                           (has("multiple_entries_per_day") ? "multiple_entries_per_day" : "0") +
                           " FROM tracks ORDER BY " + (has("order") ? "\"order\", " : "") + "_id";
    TrackerList list;
    list.kind = tr("a Tickmate backup");
    QHash<qlonglong, size_t> by_id;
    Oddities odd;
    bool read = database.query(
        sql.constData(),
        [&](const SqliteFile::Row &row) {
            // SQLite can hold a value of another type than its column declares, so the types are
            // checked before anything is converted. A null is allowed except in the id: it reads
            // as an empty text or 0.
            if (!row.is_integer(0) || !(row.is_null(1) || row.is_text(1)) ||
                !(row.is_null(2) || row.is_text(2)) || !(row.is_null(3) || row.is_integer(3)) ||
                !(row.is_null(4) || row.is_integer(4))) {
                problem = tr("a track's row holds a value of the wrong type");
                return false;
            }
            // The size before `push_back` is the index this habit is about to get.
            by_id.insert(row.integer(0), list.habits.size());
            // A track is archived when its "enabled" is 0; a null leaves it on the list.
            TrackerList::Habit habit{.name = odd.habit_name(row.text(1)),
                                     .archived = !row.is_null(3) && row.integer(3) == 0};
            habit.description = odd.cut(row.text(2), TaskDetails::longest_text);
            if (row.integer(4) != 0)
                habit.measure = counted_by(tr("ticks"));
            list.habits.push_back(std::move(habit));
            return true;
        },
        &problem);
    // Ticks are read after the tracks, since they are matched through `by_id`; when the tracks
    // failed, `&&` skips this query and keeps their reason in `problem`.
    read = read && database.query(
                       "SELECT _track_id, year, month, day FROM ticks ORDER BY _id",
                       [&](const SqliteFile::Row &row) {
                           if (!row.is_integer(0) || !row.is_integer(1) || !row.is_integer(2) ||
                               !row.is_integer(3)) {
                               problem = tr("a tick's row holds a value of the wrong type");
                               return false;
                           }
                           const auto habit = by_id.constFind(row.integer(0));
                           if (habit == by_id.cend()) {
                               // Returning true passes over this tick alone; false would end the
                               // query and fail the whole import.
                               ++odd.orphan_days;
                               return true;
                           }
                           const qlonglong year = row.integer(1), month = row.integer(2),
                                           day_of_month = row.integer(3);
                           // The ranges are checked on the 64-bit values, before the casts to int
                           // could cut them. Month 0 and day 31 give 31 January; month 1 and day
                           // 30 give 30 February, an invalid date that is counted below.
                           const QDate day =
                               year > 0 && year < 10000 && month >= 0 && month < 12 &&
                                       day_of_month > 0 && day_of_month <= 31
                                   ? QDate(int(year), int(month) + 1, int(day_of_month))
                                   : QDate(); // its months count from 0
                           if (!within_kept_years(day)) {
                               ++odd.far_days;
                               return true;
                           }
                           TrackerList::Habit &h = list.habits[*habit];
                           TrackerList::Day &entry = h.days[day];
                           entry.done = true;
                           // Each tick is a row of its own, so three ticks of a day make an amount
                           // of 3; a track without a measure is just done.
                           if (h.measure)
                               entry.amount = std::min(entry.amount.value_or(0) + 1,
                                                       double(DayDetails::largest_amount));
                           return true;
                       },
                       &problem);
    // `problem` holds SQLite's message or the one a row check set above. A list read halfway is
    // not handed out.
    if (!read) {
        *error = tr("it is a Tickmate backup that can't be read whole: %1").arg(problem);
        return std::nullopt;
    }
    odd.put_into(list.passed_over);
    list.not_carried.append(tr("the tracks' icons and colours"));
    return list;
}
