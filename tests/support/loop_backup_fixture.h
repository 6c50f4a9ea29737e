/*
 * Writes a small SQLite database for tests to read as a backup. The constructor opens the file and
 * brings its tables to the wanted schema, after which habits and their days are added as rows. A
 * habit comes first, since its days are entered under the id that adding it returns. The version
 * rules both the tables and the columns each row names, so the two have to change together. Rows
 * reach the database through one insert helper, and the connection stays open for the object's
 * lifetime.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>

#include <sqlite3.h>

#include <vector>

// A Loop Habit Tracker backup of one schema version, with the tables and columns that version
// has, written here from the schema Loop publishes; before version 23 a habit's question is
// kept in "description".
class LoopBackupFixture {
public:
    // The values Loop writes of a yes-or-no habit's day.
    static constexpr int unknown = -1, no = 0, yes_auto = 1, yes_manual = 2, skip = 3;

    // The defaults let a test give a name and only what matters to it. Members the version has no
    // column for are left out of the row.
    struct Habit {
        QString name;
        int archived = 0;
        int freq_num = 1, freq_den = 1;
        int type = 0; // 1: measured
        int target_type = 0;
        double target_value = 0;
        QString unit = {}, question = {}, description = {};
    };

    // The steps add up: version 18 runs those of 11, 16 and 18. Their order matters, as later ones
    // alter or replace what earlier ones made.
    LoopBackupFixture(const QString &path, int schema)
        : version(schema)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        run("CREATE TABLE Habits (id integer primary key autoincrement, archived integer, "
            "color integer, description text, freq_den integer, freq_num integer, highlight "
            "integer, name text, position integer, reminder_hour integer, reminder_min integer)");
        run("CREATE TABLE Repetitions (id integer primary key autoincrement, habit integer "
            "references habits(id), timestamp integer)");
        if (version >= 11)
            run("ALTER TABLE Habits ADD COLUMN reminder_days integer not null default 127");
        if (version >= 16) {
            run("ALTER TABLE Habits ADD COLUMN type integer not null default 0");
            // The default equals yes_manual.
            run("ALTER TABLE Repetitions ADD COLUMN value integer not null default 2");
        }
        if (version >= 18) {
            run("ALTER TABLE Habits ADD COLUMN target_type integer not null default 0");
            run("ALTER TABLE Habits ADD COLUMN target_value real not null default 0");
            run("ALTER TABLE Habits ADD COLUMN unit text not null default \"\"");
        }
        if (version >= 19)
            run("CREATE TABLE Events (id integer primary key autoincrement, timestamp integer, "
                "message text, server_id integer)");
        if (version >= 22) { // its days made unique, and never without a habit or a day
            // Dropping the table also takes the value column added for version 16, so the new
            // table declares it again. No rows exist yet, so none are lost.
            run("DROP TABLE Repetitions");
            run("CREATE TABLE Repetitions (id integer primary key autoincrement, habit integer "
                "not null references habits(id), timestamp integer not null, value integer not "
                "null)");
            // From here on a second row for the same habit and day is refused; in older versions
            // both stay.
            run("CREATE UNIQUE INDEX idx_repetitions_habit_timestamp on Repetitions(habit, "
                "timestamp)");
        }
        if (version >= 23)
            run("ALTER TABLE Habits ADD COLUMN question text");
        if (version >= 24)
            run("ALTER TABLE Habits ADD COLUMN uuid text");
        if (version >= 25)
            run("ALTER TABLE Repetitions ADD COLUMN notes text");
        run("PRAGMA user_version = " + QByteArray::number(version));
    }
    // SQLite closes only once every statement is finalized, which insert does before it returns.
    ~LoopBackupFixture() { sqlite3_close(db); }

    // Its id.
    int add(const Habit &habit, bool coloured = true)
    {
        // Counted here and written out as the id, so the first habit is 1; it serves as the
        // position too.
        const int id = ++habits;
        QStringList columns{"id",       "name",     "position", "archived",
                            "freq_num", "freq_den", "color",    "description"};
        // Values pair with columns by place, so each addition below extends both lists alike.
        // Without a colour the empty QVariant becomes NULL.
        QVariantList values{id,
                            habit.name,
                            id,
                            habit.archived,
                            habit.freq_num,
                            habit.freq_den,
                            coloured ? QVariant(5) : QVariant(),
                            version >= 23 ? habit.description : habit.question};
        if (version >= 16) {
            columns << "type";
            values << habit.type;
        }
        if (version >= 18) {
            columns << "target_type"
                    << "target_value"
                    << "unit";
            values << habit.target_type << habit.target_value << habit.unit;
        }
        if (version >= 23) {
            columns << "question";
            values << habit.question;
        }
        insert("Habits", columns, values);
        return id;
    }
    // Before version 16 the value is dropped, and the row alone marks the day. A null note leaves
    // its column out, while an empty one that isn't null is written as empty text.
    void add_day(int habit, const QDate &day, int value = yes_manual, const QString &note = {})
    {
        QStringList columns{"habit", "timestamp"};
        QVariantList values{habit, midnight(day)};
        if (version >= 16) {
            columns << "value";
            values << value;
        }
        if (version >= 25 && !note.isNull()) {
            columns << "notes";
            values << note;
        }
        insert("Repetitions", columns, values);
    }
    // Loop's day: the milliseconds of its midnight in UTC.
    static qlonglong midnight(const QDate &day)
    {
        // 2 January 1970 gives 86400000. In local time the result would shift with the machine's
        // time zone.
        return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    }
    void run(const QByteArray &sql)
    {
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }

private:
    void insert(const char *table, const QStringList &columns, const QVariantList &values)
    {
        // One mark for each column: "INSERT INTO Repetitions (habit,timestamp) VALUES (?,?)". Only
        // names from this class go into the text; the values are bound.
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << "?";
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(QLatin1String(table), columns.join(u','), marks.join(u','))
                                   .toUtf8();
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        for (int i = 0; i < int(values.size()); ++i) {
            const QVariant &value = values[i];
            // True for a QVariant without a value, not for one holding an empty string. A habit
            // without a unit thus gets empty text, which that column's "not null" accepts.
            if (value.isNull())
                sqlite3_bind_null(statement, i + 1);
            else if (value.typeId() == QMetaType::QString) {
                const QByteArray text = value.toString().toUtf8();
                // The length is in UTF-8 bytes, not characters. SQLITE_TRANSIENT makes SQLite copy
                // the text, which is gone before the statement runs.
                sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()),
                                  SQLITE_TRANSIENT);
            } else if (value.typeId() == QMetaType::Double)
                sqlite3_bind_double(statement, i + 1, value.toDouble());
            else
                sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        }
        // An INSERT returns no rows, so one step runs it to its end.
        sqlite3_step(statement);
        sqlite3_finalize(statement);
    }

    sqlite3 *db = nullptr;
    int version;
    // The last id given out.
    int habits = 0;
};
