/*
 * Turns a Loop database into a TrackerList, and a TrackerList into a new Loop database. Reading
 * checks the schema number first, then takes the habits together with their database ids, and then
 * the days, which find their habit by that id; the ids are dropped at the end. One Oddities object
 * goes through both passes, counting what was cut or passed over, and is put into the list last.
 * Writing fills a temporary file beside the target and renames it into place once SQLite has
 * closed it.
 */
#include "store/exchange/loop_backup.h"

#include "store/document/day_details.h"
#include "store/exchange/counted.h"
#include "store/exchange/oddities.h"
#include "store/exchange/sqlite_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimeZone>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <map>
#include <set>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LoopBackup", text);
}

using namespace LoopBackup;

// A column as Loop's upgrades leave it in a schema that lacks it.
QByteArray column_or(const std::vector<QString> &columns, const char *name, const char *otherwise)
{
    // What comes back is spliced into the SQL as it stands, so `otherwise` has to be an SQL
    // expression: a literal such as "0" or "''", or the name of another column.
    return std::find(columns.begin(), columns.end(), QLatin1String(name)) != columns.end()
               ? QByteArray(name)
               : QByteArray(otherwise);
}

// The day a Loop timestamp stands for, in UTC, as Loop counts days; invalid outside the years
// a day of Tallyrow can be.
QDate day_of(qlonglong milliseconds)
{
    // The time of day is dropped: 86400000 is 2 January 1970. Read in a local zone west of
    // Greenwich, the same midnight would fall on the day before.
    const QDate day = QDateTime::fromMSecsSinceEpoch(milliseconds, QTimeZone::utc()).date();
    return within_kept_years(day) ? day : QDate();
}

// A habit with the id its days refer to, needed until read_days has joined the two.
struct Habit {
    qlonglong id = 0;
    TrackerList::Habit habit;
};

// Fills `habits` from one query whose columns stand in the same places whatever the schema, a
// missing one being replaced by a constant. One row of the wrong type fails the whole read.
bool read_habits(SqliteFile &db, qlonglong version, std::vector<Habit> *habits, TrackerList *list,
                 Oddities *odd, QString *error)
{
    const std::vector<QString> columns = db.columns(QStringLiteral("Habits"), error);
    // Before its 23rd schema Loop kept the question in "description"; the upgrade moved it.
    const QByteArray question =
        version < 23 ? QByteArray("description") : column_or(columns, "question", "NULL");
    // In those older schemas the "description" column has already been read as the question, so
    // the description is left NULL rather than given the same text twice.
    const QByteArray description =
        version < 23 ? QByteArray("NULL") : column_or(columns, "description", "NULL");
    // The order here fixes the numbers used below: 0 id, 1 name, 2 archived, 3 and 4 the
    // frequency, 5 type, 6 and 7 the target, 8 unit, 9 question, 10 description, 11 colour, 12
    // reminder. The id at the end settles the order of habits that share a position.
    const QByteArray sql =
        "SELECT id, name, " + column_or(columns, "archived", "0") + ", " +
        column_or(columns, "freq_num", "1") + ", " + column_or(columns, "freq_den", "1") + ", " +
        column_or(columns, "type", "0") + ", " + column_or(columns, "target_type", "0") + ", " +
        column_or(columns, "target_value", "0") + ", " + column_or(columns, "unit", "''") + ", " +
        question + ", " + description + ", " + column_or(columns, "color", "NULL") + ", " +
        column_or(columns, "reminder_hour", "NULL") + " FROM Habits ORDER BY " +
        column_or(columns, "position", "id") + ", id";
    int coloured = 0, reminded = 0;
    const bool read = db.query(
        sql.constData(),
        [&](const SqliteFile::Row &row) {
            // SQLite lets a column hold values of other types than the declared one, so each value
            // is checked before it is used. NULL passes everywhere but in the id, which the days
            // need.
            bool typed = row.is_integer(0) && (row.is_null(1) || row.is_text(1));
            for (int column = 2; column < 8; ++column)
                typed = typed && (row.is_null(column) || row.is_number(column));
            for (int column = 8; column < 11; ++column)
                typed = typed && (row.is_null(column) || row.is_text(column));
            if (!typed) {
                *error = tr("a habit's row holds a value of the wrong type");
                return false;
            }
            Habit habit;
            habit.id = row.integer(0);
            TrackerList::Habit &h = habit.habit;
            h.name = odd->habit_name(row.text(1));
            h.archived = row.integer(2) != 0;
            const qlonglong times = row.integer(3), days = row.integer(4);
            // A goal is kept only when it asks for less than every day: 3 times in 7 days is one,
            // while 1 in 1 or 7 in 7 leaves the habit without a goal.
            if (times > 0 && days > times) {
                // As `times` is below `days` here, this one bound covers both numbers before they
                // are narrowed to int.
                if (days <= TaskDetails::longest_goal)
                    h.goal = TaskDetails::Goal{int(times), int(days)};
                else
                    ++odd->long_goals;
            }
            if (row.integer(5) == 1) {
                TaskDetails::Measure measure;
                measure.unit = odd->cut(row.text(8), TaskDetails::longest_unit);
                // A negative target becomes 0, and one above the largest amount becomes that
                // amount.
                measure.target = std::clamp(row.number(7), 0.0, double(DayDetails::largest_amount));
                measure.at_most = row.integer(6) == 1;
                h.measure = measure;
            }
            h.question = odd->cut(row.text(9), TaskDetails::longest_text);
            h.description = odd->cut(row.text(10), TaskDetails::longest_text);
            // Adds one for a value that is there. Where the schema lacks the column the query
            // gives NULL, so nothing is counted.
            coloured += !row.is_null(11);
            reminded += !row.is_null(12);
            habits->push_back(std::move(habit));
            return true;
        },
        error);
    if (!read)
        return false;
    if (coloured > 0)
        list->not_carried.append(
            counted(coloured, "the colour of %n habit", "the colours of %n habits"));
    if (reminded > 0)
        list->not_carried.append(
            counted(reminded, "the reminder of %n habit", "the reminders of %n habits"));
    return true;
}

// Adds the days to the habits read before. A row without a known habit or a usable day is passed
// over, but one of the wrong type fails the read.
bool read_days(SqliteFile &db, std::vector<Habit> &habits, Oddities *odd, QString *error)
{
    // The pointers lead into `habits`, so the vector must not grow or be moved from while the rows
    // are read.
    std::map<qlonglong, TrackerList::Habit *> by_id;
    for (Habit &habit : habits)
        by_id.emplace(habit.id, &habit.habit);
    const std::vector<QString> columns = db.columns(QStringLiteral("Repetitions"), error);
    // Before its 16th schema a repetition was a day done; before its 25th it had no note.
    const QByteArray sql = "SELECT habit, timestamp, " + column_or(columns, "value", "2") + ", " +
                           column_or(columns, "notes", "NULL") + " FROM Repetitions ORDER BY rowid";
    // Holds the days met, including those that leave no entry. `days` alone could not tell that an
    // empty first row had already taken the day, and a later row would then be let in.
    std::set<std::pair<TrackerList::Habit *, QDate>> seen;
    return db.query(
        sql.constData(),
        [&](const SqliteFile::Row &row) {
            // Loop's 22nd upgrade took out the rows without a habit or a day, and all but the
            // first of a habit's day.
            if (row.is_null(0) || row.is_null(1))
                return true;
            if (!row.is_integer(0) || !row.is_integer(1) || !(row.is_null(2) || row.is_number(2)) ||
                !(row.is_null(3) || row.is_text(3))) {
                *error = tr("a day's row holds a value of the wrong type");
                return false;
            }
            const auto habit = by_id.find(row.integer(0));
            if (habit == by_id.end()) {
                ++odd->orphan_days;
                return true;
            }
            const QDate day = day_of(row.integer(1));
            if (!day.isValid()) {
                ++odd->far_days;
                return true;
            }
            // Compared by day, not by timestamp: two times within one UTC day are duplicates, and
            // the lower rowid wins.
            if (!seen.emplace(habit->second, day).second)
                return true;
            TrackerList::Habit &h = *habit->second;
            TrackerList::Day entry;
            const qlonglong value = row.is_null(2) ? unknown : row.integer(2);
            // For a measured habit the value is thousandths, so 2500 is an amount of 2.5, and a
            // negative one means unknown. That is why the measure is looked at before the
            // yes-or-no values, whose small numbers would be amounts here.
            if (h.measure) {
                if (value >= 0) {
                    const double amount = double(value) / 1000;
                    if (amount <= DayDetails::largest_amount) {
                        entry.amount = amount;
                        entry.done = h.measure->met_by(amount);
                    } else {
                        // The amount is dropped, but the row goes on, so its note can still be
                        // kept.
                        ++odd->large_amounts;
                    }
                }
            } else if (value == yes_manual) {
                entry.done = true;
            } else if (value == skip || value == -skip) { // -3 in some of Loop's builds
                // The entry is marked skipped and left not done.
                entry.skipped = true;
            } else if (value != yes_auto && value != no && value != unknown) {
                // The three values named in the condition leave the entry empty without being
                // counted as odd.
                ++odd->unknown_values;
            }
            entry.note = odd->cut(row.text(3), DayDetails::longest_note);
            // An amount of 0 is still an amount, so such a day is kept; a day with neither mark,
            // amount nor note is not.
            if (entry.done || entry.skipped || entry.amount || !entry.note.isEmpty())
                h.days.emplace(day, std::move(entry));
            return true;
        },
        error);
}

} // namespace

// Amounts are rounded, not cut off: 1.005 × 1000 comes out just under 1005 in binary floating
// point, and a plain cast would give 1004. A day done without an amount, against a target of 8,
// gives 8000. The CSV export takes its values from here too.
qlonglong LoopBackup::value_of(const TrackerList::Habit &habit, const TrackerList::Day &day)
{
    if (day.skipped)
        return skip;
    if (habit.measure) {
        if (day.amount)
            return std::llround(*day.amount * 1000);
        // A measured day that has just a note comes here as well, and its value is unknown.
        return day.done ? std::llround(habit.measure->target * 1000) : unknown;
    }
    return day.done ? yes_manual : no;
}

bool LoopBackup::is_one(SqliteFile &database, QString *error)
{
    return database.has_table(QStringLiteral("Habits"), error) &&
           database.has_table(QStringLiteral("Repetitions"), error);
}

// The helpers put their reason in `problem`, which is then wrapped in a sentence for `error`. The
// version is checked before the tables are read, because it decides which columns hold what.
std::optional<TrackerList> LoopBackup::read(SqliteFile &database, QString *error)
{
    QString problem;
    const std::optional<qlonglong> version = database.user_version(&problem);
    if (!version) {
        *error = tr("it is a Loop backup that can't be read whole: %1").arg(problem);
        return std::nullopt;
    }
    if (*version > newest_version) {
        *error = tr("it is a Loop backup of schema %1, newer than the newest known (%2)")
                     .arg(*version)
                     .arg(newest_version);
        return std::nullopt;
    }
    if (*version < oldest_version) {
        *error =
            tr("it is a Loop backup of schema %1, older than any Loop has shipped").arg(*version);
        return std::nullopt;
    }
    TrackerList list;
    list.kind = tr("a Loop backup");
    std::vector<Habit> habits;
    Oddities odd;
    // The days come second, since they are looked up among the habits the first call has filled
    // in.
    if (!read_habits(database, *version, &habits, &list, &odd, &problem) ||
        !read_days(database, habits, &odd, &problem)) {
        *error = tr("it is a Loop backup that can't be read whole: %1").arg(problem);
        return std::nullopt;
    }
    // Done after read_days, whose pointers led into these habits; moving them earlier would have
    // left the days without a place to go.
    for (Habit &habit : habits)
        list.habits.push_back(std::move(habit.habit));
    odd.put_into(list.passed_over);
    return list;
}

namespace {

// The schema Loop's upgrades make, step by step from its ninth, as they leave it at the 25th,
// but for the index of the days.
const char *const newest_schema[] = {
    "CREATE TABLE Habits (id integer primary key autoincrement, archived integer, color "
    "integer, description text, freq_den integer, freq_num integer, highlight integer, name "
    "text, position integer, reminder_hour integer, reminder_min integer)",
    "CREATE TABLE Repetitions (id integer primary key autoincrement, habit integer references "
    "habits(id), timestamp integer)",
    "ALTER TABLE Habits ADD COLUMN reminder_days integer not null default 127",
    "ALTER TABLE Habits ADD COLUMN type integer not null default 0",
    "ALTER TABLE Repetitions ADD COLUMN value integer not null default 2",
    "ALTER TABLE Habits ADD COLUMN target_type integer not null default 0",
    "ALTER TABLE Habits ADD COLUMN target_value real not null default 0",
    "ALTER TABLE Habits ADD COLUMN unit text not null default \"\"",
    "CREATE TABLE Events (id integer primary key autoincrement, timestamp integer, message "
    "text, server_id integer)",
    "DROP TABLE Repetitions",
    "CREATE TABLE Repetitions (id integer primary key autoincrement, habit integer not null "
    "references habits(id), timestamp integer not null, value integer not null)",
    "ALTER TABLE Habits ADD COLUMN question text",
    "ALTER TABLE Habits ADD COLUMN uuid text",
    "ALTER TABLE Repetitions ADD COLUMN notes text",
    "PRAGMA user_version = 25",
};
// Made once the rows are in: faster than kept up row by row.
const char *const newest_index =
    "CREATE UNIQUE INDEX idx_repetitions_habit_timestamp on Repetitions(habit, timestamp)";

} // namespace

// `made` carries the outcome through the database steps: once it is false, `run` does nothing and
// the row loops stop, so the steps need no check of their own. On an early return the temporary
// file is deleted by its own destructor.
bool LoopBackup::write(const QString &path, const TrackerList &list, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Made in the target's own folder because a rename can't move a file to another file system.
    QTemporaryFile written(folder + QStringLiteral("/.tallyrow-export-XXXXXX"));
    if (!written.open()) {
        *error = written.errorString();
        return false;
    }
    // Closing gives up the handle but keeps the file and its name, which SQLite then opens itself.
    // An empty file is a valid empty database, so no flag to create one is needed.
    written.close();
    sqlite3 *db = nullptr;
    bool made = sqlite3_open_v2(QFile::encodeName(written.fileName()).constData(), &db,
                                SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const auto run = [&](const char *sql) {
        made = made && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // A file of its own until it is whole: no journal is needed to undo half of it.
    run("PRAGMA journal_mode = OFF");
    // One transaction around the tables and rows saves a commit for each insert.
    run("BEGIN");
    for (const char *step : newest_schema)
        run(step);
    sqlite3_stmt *habit = nullptr, *day = nullptr;
    // Prepared after the schema steps, because preparing fails on tables that don't exist yet. The
    // constants 8, 0 and the uuid take no parameter number, so description is 3 and freq_den is 4.
    made = made &&
           sqlite3_prepare_v2(db,
                              "INSERT INTO Habits (id, archived, color, description, freq_den, "
                              "freq_num, highlight, name, position, type, target_type, "
                              "target_value, unit, question, uuid) VALUES (?, ?, 8, ?, ?, ?, 0, ?, "
                              "?, ?, ?, ?, ?, ?, lower(hex(randomblob(16))))",
                              -1, &habit, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v2(db,
                              "INSERT INTO Repetitions (habit, timestamp, value, notes) VALUES "
                              "(?, ?, ?, ?)",
                              -1, &day, nullptr) == SQLITE_OK;
    // Stores empty text as NULL. SQLITE_TRANSIENT makes SQLite take its own copy, as `utf8` is
    // gone once the lambda returns.
    const auto text = [](sqlite3_stmt *statement, int column, const QString &value) {
        const QByteArray utf8 = value.toUtf8();
        if (value.isEmpty())
            sqlite3_bind_null(statement, column);
        else
            sqlite3_bind_text(statement, column, utf8.constData(), int(utf8.size()),
                              SQLITE_TRANSIENT);
    };
    for (size_t i = 0; made && i < list.habits.size(); ++i) {
        const TrackerList::Habit &h = list.habits[i];
        // No goal is written as once in 1 day, which read_habits turns back into no goal.
        const TaskDetails::Goal goal = h.goal.value_or(TaskDetails::Goal{1, 1});
        // Ids are given out here, from 1, so that the days below can name their habit as i + 1;
        // positions count from 0.
        sqlite3_bind_int64(habit, 1, qlonglong(i + 1));
        sqlite3_bind_int(habit, 2, h.archived);
        text(habit, 3, h.description);
        sqlite3_bind_int(habit, 4, goal.days);
        sqlite3_bind_int(habit, 5, goal.times);
        text(habit, 6, h.name);
        sqlite3_bind_int64(habit, 7, qlonglong(i));
        sqlite3_bind_int(habit, 8, h.measure ? 1 : 0);
        sqlite3_bind_int(habit, 9, h.measure && h.measure->at_most ? 1 : 0);
        sqlite3_bind_double(habit, 10, h.measure ? h.measure->target : 0);
        // Bound directly and not through `text`, because the unit column is NOT NULL and an empty
        // unit has to stay an empty string.
        const QByteArray unit = h.measure ? h.measure->unit.toUtf8() : QByteArray();
        sqlite3_bind_text(habit, 11, unit.constData(), int(unit.size()), SQLITE_TRANSIENT);
        text(habit, 12, h.question);
        // The reset readies the statement for the next row. It keeps the old bindings, so each
        // parameter has to be bound anew in every round.
        made = sqlite3_step(habit) == SQLITE_DONE && sqlite3_reset(habit) == SQLITE_OK;
        for (const auto &[date, entry] : h.days) {
            if (!made)
                break;
            sqlite3_bind_int64(day, 1, qlonglong(i + 1));
            // Midnight in UTC, which day_of turns back into the same date: 2 January 1970 is
            // 86400000.
            sqlite3_bind_int64(day, 2,
                               QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
            sqlite3_bind_int64(day, 3, value_of(h, entry));
            text(day, 4, entry.note);
            made = sqlite3_step(day) == SQLITE_DONE && sqlite3_reset(day) == SQLITE_OK;
        }
    }
    // The message belongs to the connection and has to be fetched before it is closed. `db` is
    // null when SQLite could not even set up a connection.
    if (!made)
        *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : written.errorString();
    // Finalized before the close, which SQLite refuses while statements are open. A null
    // statement, left when preparing failed, is allowed here.
    sqlite3_finalize(habit);
    sqlite3_finalize(day);
    // The index is unique, which the rows satisfy because a habit's days are keyed by date.
    run(newest_index);
    run("COMMIT");
    if (sqlite3_close(db) != SQLITE_OK && made) {
        made = false;
        *error = tr("the database could not be closed");
    }
    if (!made)
        return false;
    // Renamed over what was there: a reader finds the old backup or the new one, whole.
    if (std::rename(QFile::encodeName(written.fileName()).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The file now lives at `path`, so its temporary name is no longer this object's to delete.
    written.setAutoRemove(false);
    return true;
}
