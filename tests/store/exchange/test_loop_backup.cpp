/*
 * Builds Loop databases of a chosen schema with the fixture, reads them through ImportFile::read
 * and checks the TrackerList that comes out. Some tests go on to import that list into a record
 * and compare the record's JSON file before and after. Each database is written in a block of its
 * own, so that the fixture is gone before the path is read. Refusals and the odd things passed
 * over are compared as whole texts, so a change of wording in the reader has to be made here too.
 */
#include "store/daily_record.h"
#include "store/document/task_periods.h"
#include "store/exchange/import_file.h"
#include "tests/support/files.h"
#include "tests/support/loop_backup_fixture.h"
#include "tests/support/record_fixture.h"
#include "tests/support/time_zone.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using Loop = LoopBackupFixture;

// The day the others are counted from. In this leap year monday.addDays(3) is 29 February.
const QDate monday(2024, 2, 26);

// Gives nothing when the file is refused; the reason is then in error, which is why the tests
// print it when they expected a list.
std::optional<TrackerList> read_backup(const QString &path, QString *error)
{
    return ImportFile::read(path, error);
}

} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the test it is named after runs once for each row, fetching its columns by name.
class TestLoopBackup : public QObject {
    Q_OBJECT
private slots:
    // Every schema Loop has shipped is read as its upgrades would have brought it forward:
    // what an older one lacks is what Loop's upgrade filled in.
    void every_schema_is_read_whole_data()
    {
        QTest::addColumn<int>("version");
        // 18 rows, from 8 to 25, which fall on both sides of each version the test tells apart:
        // 16, 18, 23 and 25.
        for (int version = 8; version <= 25; ++version)
            QTest::addRow("schema %d", version) << version;
    }
    void every_schema_is_read_whole()
    {
        QFETCH(int, version);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("loop.db"));
        {
            // The same habits and days are asked for at every version, so a difference in the list
            // read comes from the schema alone.
            Loop loop(path, version);
            const int read = loop.add({.name = "Läsa, \"böcker\"",
                                       .freq_num = 3,
                                       .freq_den = 7,
                                       .question = "Did you read?"});
            loop.add_day(read, monday, Loop::yes_manual, "a, \"b\"\nc");
            loop.add_day(read, monday.addDays(1), Loop::yes_auto);
            loop.add_day(read, monday.addDays(2), Loop::no);
            loop.add_day(read, monday.addDays(3), Loop::skip);
            const int water = loop.add({.name = "Water",
                                        .type = 1,
                                        .target_value = 8,
                                        .unit = "glasses",
                                        .description = "Plain water"});
            // Amounts are kept in thousandths: 8500 is read as 8.5, which reaches the target of 8,
            // and 2000 as 2, which does not. So the first day is done and the second is there but
            // not done.
            loop.add_day(water, monday, 8500);
            loop.add_day(water, monday.addDays(1), 2000);
            loop.add({.name = "Old", .archived = 1});
            // 3 is the id of "Old", the third habit added, whose id was not kept above.
            loop.add_day(3, monday.addDays(-7));
        }
        QString error;
        const std::optional<TrackerList> list = read_backup(path, &error);
        QVERIFY2(list, qPrintable(error));
        QCOMPARE(list->kind, QStringLiteral("a Loop backup"));
        QCOMPARE(list->habits.size(), size_t(3));
        // Habits are looked up by position here and below, so the reader has to keep the order
        // they were added in.
        const TrackerList::Habit &read = list->habits[0];
        QCOMPARE(read.name, QStringLiteral("Läsa, \"böcker\""));
        // freq_num and freq_den become times and days. The extra parentheses keep the comma inside
        // the braces from splitting the macro's argument in two.
        QVERIFY((read.goal == TaskDetails::Goal{3, 7}));
        QCOMPARE(read.question, QStringLiteral("Did you read?"));
        QVERIFY(read.days.at(monday).done);
        // Before schema 16 every repetition was a day done; YES_AUTO and NO are no marks.
        const bool has_values = version >= 16;
        // Four days were added. From schema 16 the one done by hand and the one skipped are left;
        // before it all four count as done.
        QCOMPARE(read.days.size(), size_t(has_values ? 2 : 4));
        if (has_values)
            QVERIFY(read.days.at(monday.addDays(3)).skipped);
        // The note is expected from schema 25 only, with its quotes and line break whole; an older
        // backup gives an empty one.
        QCOMPARE(read.days.at(monday).note,
                 version >= 25 ? QStringLiteral("a, \"b\"\nc") : QString());
        const TrackerList::Habit &water = list->habits[1];
        if (version >= 18) {
            QVERIFY(water.measure);
            QCOMPARE(water.measure->unit, QStringLiteral("glasses"));
            QCOMPARE(water.measure->target, 8.0);
            QCOMPARE(*water.days.at(monday).amount, 8.5);
            QVERIFY(water.days.at(monday).done);
            QVERIFY(!water.days.at(monday.addDays(1)).done);
            // The description has a later start than the measure: schemas 18 to 22 give the unit
            // and target but an empty description.
            QCOMPARE(water.description, version >= 23 ? QStringLiteral("Plain water") : QString());
        }
        QVERIFY(list->habits[2].archived);
        // The list has no place for colours, so the reader counts the habits that lose theirs. The
        // archived one is among the 3.
        QVERIFY(list->not_carried.contains(QStringLiteral("the colours of 3 habits")));
    }

    // Loop keeps a day as its midnight in UTC: it is that day wherever the user is.
    void a_day_is_the_same_in_every_time_zone_data()
    {
        // Both sides of UTC are needed. Midnight in UTC is 14:00 of the same day at UTC+14, but
        // 16:00 of the day before at UTC-8, so a reader that went through local time would still
        // pass in the east and fail only in the west.
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC+14") << QByteArray("Pacific/Kiritimati");
        QTest::newRow("UTC-8") << QByteArray("America/Los_Angeles");
        QTest::newRow("UTC") << QByteArray("UTC");
    }
    void a_day_is_the_same_in_every_time_zone()
    {
        QFETCH(QByteArray, zone);
        // A named object, so that it lives until the test ends: the backup is written, read and
        // imported while it is there.
        const TimeZone in_zone(zone);
        RecordFixture fixture(R"({"items":[],"history":{}})");
        const QString path = fixture.folder.filePath(QStringLiteral("loop.db"));
        {
            Loop loop(path, 25);
            const int walk = loop.add({.name = "Walk"});
            loop.add_day(walk, QDate(2024, 1, 1));
            loop.add_day(walk, QDate(2024, 2, 29));
        }
        QString error;
        const std::optional<TrackerList> list = read_backup(path, &error);
        QVERIFY2(list, qPrintable(error));
        QString summary;
        QVERIFY(fixture.record->import_list(*list, QStringLiteral("loop.db"), &summary));
        const Json history = fixture.file()["history"];
        // The whole history is compared, so a day moved by one would show, as 2023-12-31 or
        // 2024-02-28, and so would one that came twice.
        QVERIFY((history == Json{{"2024-01-01", {"Walk"}}, {"2024-02-29", {"Walk"}}}));
    }

    // Into a list that has some of the habits: those are joined, the others added in the
    // file's order, a name taken twice in the file made apart; a second import brings
    // nothing, and one undo takes the whole import back.
    void an_import_joins_tasks_of_the_same_name_and_is_one_change()
    {
        // The list disagrees with the backup written below: Walk is skipped on the 26th, where the
        // backup has it done, is done on the 27th, where the backup skips it, and has a goal of 2
        // in 7 days against the backup's 1 in 7.
        RecordFixture fixture(
            R"({"items":["Walk"],"history":{"2024-02-27":["Walk"],"2024-03-01":[]},
            "days_off":{"skipped":{"2024-02-26":["Walk"]}},
            "task_details":{"Walk":{"goal":[{"from":"2024-02-01","times":2,"days":7}]}}})");
        const QString path = fixture.folder.filePath(QStringLiteral("loop.db"));
        {
            Loop loop(path, 25);
            const int walk = loop.add({.name = "Walk", .freq_num = 1, .freq_den = 7});
            loop.add_day(walk, monday);
            loop.add_day(walk, monday.addDays(1), Loop::skip); // done in the list
            const int read = loop.add({.name = "Read"});
            loop.add_day(read, monday, Loop::yes_manual, "chapter 3");
            const int again = loop.add({.name = "Read"});
            loop.add_day(again, monday.addDays(2), Loop::skip);
            const int old = loop.add({.name = "Old", .archived = 1});
            loop.add_day(old, monday.addDays(1));
            loop.add_day(walk, QDate(2024, 3, 9)); // after today
        }
        QString error;
        const std::optional<TrackerList> list = read_backup(path, &error);
        QVERIFY2(list, qPrintable(error));
        // Taken after the file is read and before it is imported: this is the state the undo has
        // to bring back.
        const Json before = fixture.file();
        QString summary;
        QVERIFY(fixture.record->import_list(*list, QStringLiteral("loop.db"), &summary));
        // The 3 tasks are Read, Read (2) and Old; Walk is joined, not added. The 3 days done are
        // Walk and Read on the 26th and Old on the 27th, and the skip is that of Read (2) on the
        // 28th. Walk's skip of the 27th is not counted, as the list has that day done.
        QCOMPARE(summary.section(u'\n', 0, 0),
                 QStringLiteral("3 tasks, 3 days done, 1 skipped, 1 note from loop.db (a Loop "
                                "backup)."));
        QVERIFY(summary.contains(QStringLiteral("Joined to the tasks of the same name: Walk.")));
        QVERIFY(summary.contains(QStringLiteral("1 day after today")));
        // Old is one of the 3 tasks counted in the summary, but being archived it is not in the
        // list of today.
        QCOMPARE(fixture.record->tasks(), (QStringList{"Walk", "Read", "Read (2)"}));
        const Json history = fixture.file()["history"];
        QVERIFY((history["2024-02-26"] == Json{"Walk", "Read"}));
        // Done wins over skipped from either side: Walk's skip on the 26th gives way to the day
        // done in the file, and on the 27th its day done stays although the file skips it.
        QVERIFY(!fixture.record->days_off().skipped(monday, QStringLiteral("Walk")));
        // A task the list had keeps its own goal.
        QVERIFY((fixture.record->task_details().goal(
                     QStringLiteral("Walk"), fixture.record->today()) == TaskDetails::Goal{2, 7}));
        QVERIFY(!fixture.record->days_off().skipped(monday.addDays(1), QStringLiteral("Walk")));
        QVERIFY((history["2024-02-27"] == Json{"Walk", "Old"}));
        QVERIFY(fixture.record->days_off().skipped(monday.addDays(2), QStringLiteral("Read (2)")));
        QCOMPARE(fixture.record->day_details().note(monday, QStringLiteral("Read")),
                 QStringLiteral("chapter 3"));
        // The archived habit was on the list on its days, and is not now.
        QVERIFY(fixture.record->tasks_on(monday.addDays(1)).contains(QStringLiteral("Old")));
        QVERIFY(!fixture.record->tasks_on(monday.addDays(3)).contains(QStringLiteral("Old")));
        // Read was no task before the import, yet it is on the list of a past day, the one the
        // file has it done on.
        QVERIFY(fixture.record->tasks_on(monday).contains(QStringLiteral("Read")));

        const Json imported = fixture.file();
        // With nothing new to bring, import_list returns false and must leave the data file as it
        // is.
        QVERIFY(!fixture.record->import_list(*list, QStringLiteral("loop.db"), &summary));
        QVERIFY(fixture.file() == imported);

        // The second import must not have become a change of its own, or the one undo below would
        // take back that and not the first import.
        QCOMPARE(fixture.record->undo_name(), QStringLiteral("Import \"loop.db\""));
        QVERIFY(fixture.record->undo());
        QVERIFY(fixture.file() == before);
    }

    // Weeks of days, some the list holds with other tasks done and some new: the undo puts
    // back each day as it was, and takes out those the import added.
    void an_import_of_many_days_is_taken_back_whole()
    {
        RecordFixture fixture(
            R"({"items":["Walk"],"history":{"2024-01-10":["Walk"],"2024-01-20":["Walk"],
            "2024-02-01":["Walk"],"2024-02-10":[]},
            "day_details":{"2024-01-20":{"Walk":{"note":"rain"}}}})");
        const QString path = fixture.folder.filePath(QStringLiteral("loop.db"));
        {
            Loop loop(path, 25);
            const int read = loop.add({.name = "Read"});
            // Every other day from 4 January: the even days up to the 30th, then, as January has
            // 31 days, the odd ones from 1 to 19 February. They meet the list on 10 and 20 January
            // and 1 February, and miss 10 February, which it holds empty. The only 20th among them
            // is in January, where Walk has a note already.
            for (QDate day(2024, 1, 4); day < QDate(2024, 2, 20); day = day.addDays(2))
                loop.add_day(read, day, Loop::yes_manual,
                             day.day() == 20 ? QStringLiteral("p. 40") : QString());
        }
        QString error;
        const std::optional<TrackerList> list = read_backup(path, &error);
        QVERIFY2(list, qPrintable(error));
        const Json before = fixture.file();
        QString summary;
        QVERIFY(fixture.record->import_list(*list, QStringLiteral("loop.db"), &summary));
        // The imported task comes after the one the day already had.
        QVERIFY((fixture.file()["history"]["2024-01-20"] == Json{"Walk", "Read"}));
        QVERIFY(fixture.record->undo());
        QVERIFY(fixture.file() == before);
        QVERIFY(fixture.record->redo());
        // Notes are kept apart from the history, under "day_details", so the redo is checked on
        // one of them.
        QCOMPARE(fixture.record->day_details().note(QDate(2024, 1, 20), QStringLiteral("Read")),
                 QStringLiteral("p. 40"));
    }

    // What is not a Loop backup, or one that can't be read whole, is refused with the reason;
    // the data file is not touched.
    void what_cant_be_read_is_refused_data()
    {
        // The sql is run on a readable backup. A content that is not empty then says what becomes
        // of the file: "cut" and "empty" are words the test acts on, and other text takes the
        // file's place.
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("newer schema") << QByteArray("PRAGMA user_version = 26") << QByteArray()
                                      << "it is a Loop backup of schema 26, newer than the "
                                         "newest known (25)";
        // SQLite keeps a value of another type than the column declares when it can't convert it:
        // here a blob stays a blob, and in the next row 'monday' stays text. So the reader has to
        // check the type of what it gets.
        QTest::newRow("name not text")
            << QByteArray("INSERT INTO Habits (id, name) VALUES (5, x'00ff')") << QByteArray()
            << "it is a Loop backup that can't be read whole: a habit's row holds a value of "
               "the wrong type";
        QTest::newRow("day not a number")
            << QByteArray(
                   "INSERT INTO Repetitions (habit, timestamp, value) VALUES (1, 'monday', 2)")
            << QByteArray()
            << "it is a Loop backup that can't be read whole: a day's row holds a value of the "
               "wrong type";
        // Still a database that opens, but the habits' table alone does not make it a Loop backup.
        QTest::newRow("another database") << QByteArray("DROP TABLE Repetitions") << QByteArray()
                                          << "it is a database, but not one of Loop Habit "
                                             "Tracker or Tickmate";
        QTest::newRow("truncated") << QByteArray() << QByteArray("cut")
                                   << "it is a database that can't be read: database disk "
                                      "image is malformed";
        QTest::newRow("text") << QByteArray() << QByteArray("Name;Done\nWalk;yes\n")
                              << "it is not a file Tallyrow can import (a backup of Loop Habit "
                                 "Tracker or Tickmate, or a CSV export of Loop or HabitBull)";
        QTest::newRow("empty") << QByteArray() << QByteArray("empty")
                               << "it is not a file Tallyrow can import (a backup of Loop Habit "
                                  "Tracker or Tickmate, or a CSV export of Loop or HabitBull)";
    }
    void what_cant_be_read_is_refused()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("loop.db"));
        {
            // Each case starts from one habit with one day, so there is a habit 1 for the bad day
            // to belong to.
            Loop loop(path, 25);
            loop.add_day(loop.add({.name = "Walk"}), monday);
            loop.run(sql);
        }
        // The file is cut or replaced after the fixture's block has ended, so nothing the fixture
        // writes can come after the damage.
        if (content == "cut") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // 100 bytes is the length of SQLite's file header, so the file is still known as a
            // database and fails only when its content is read.
            QVERIFY(file.resize(100));
        } else if (content == "empty") {
            write_file(path, QByteArray());
        } else if (!content.isEmpty()) {
            write_file(path, content);
        }
        QString error;
        QVERIFY(!read_backup(path, &error));
        QCOMPARE(error, reason);
    }

    // What is odd in a readable file is passed over, and said.
    void what_is_odd_is_passed_over_and_said()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("loop.db"));
        {
            Loop loop(path, 21); // before its days were made unique
            // A name of spaces alone counts as no name. Each odd thing added here has its line in
            // passed_over, but for the second row of a day.
            const int walk = loop.add({.name = "  "});
            loop.add_day(walk, QDate(1900, 1, 1));
            loop.add_day(walk, monday, 7);
            loop.add_day(walk, monday.addDays(1));
            loop.add_day(walk, monday.addDays(1), Loop::skip); // a second row of the day
            loop.add_day(99, monday);
            loop.add({.name = "Yearly", .freq_num = 1, .freq_den = 400});
        }
        QString error;
        const std::optional<TrackerList> list = read_backup(path, &error);
        QVERIFY2(list, qPrintable(error));
        QCOMPARE(list->habits[0].name, QStringLiteral("Unnamed habit"));
        // Of the habit's four rows one day is left: 1900 is out of range, 7 is no value of Loop's,
        // and the last two are the same day, which stays done although its second row skips it.
        QCOMPARE(list->habits[0].days.size(), size_t(1));
        QVERIFY(list->habits[0].days.at(monday.addDays(1)).done);
        // Once in 400 days is longer than a year, so no goal is kept, and a habit without a goal
        // is one of every day.
        QVERIFY(!list->habits[1].goal);
        // The order of the lines is checked too, and it is not the order of the calls: the day of
        // habit 99 was added before "Yearly", but its line comes last.
        QCOMPARE(list->passed_over,
                 (QStringList{"1 habit without a name, named \"Unnamed habit\"",
                              "1 day that is no date from 1970 to 2100",
                              "1 value the tracker does not write",
                              "1 frequency longer than a year, kept as every day",
                              "1 day of a habit that is not in the file"}));
    }
};

// The guiless main makes a QCoreApplication, so the test needs no display. The .moc below has to
// be included because a class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(TestLoopBackup)
#include "test_loop_backup.moc"
