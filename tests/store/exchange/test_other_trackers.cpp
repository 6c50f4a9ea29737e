/*
 * Checks the reading of HabitBull's CSV, written out here as text, and of Tickmate's database,
 * which write_tickmate() builds from the SQL rows a test gives it. Each goes through
 * ImportFile::read, and the list is compared with what its rows should give, down to the count of
 * those passed over. Tickmate's list is also imported into an empty record, to see how its days
 * are counted there.
 */
#include "store/daily_record.h"
#include "store/exchange/import_file.h"
#include "tests/support/files.h"
#include "tests/support/record_fixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// A Tickmate backup of its 14th database version, or of its 9th (no order, one tick a day),
// written from the schema it publishes.
void write_tickmate(const QString &path, int version, const QByteArray &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const QByteArray tracks =
        version >= 14 ? "create table tracks(_id integer primary key autoincrement, name text not "
                        "null, description text not null, icon text not null, enabled integer "
                        "not null,multiple_entries_per_day integer DEFAULT 0,color integer "
                        "DEFAULT 0,\"order\" integer DEFAULT -1);"
                      : "create table tracks(_id integer primary key autoincrement, name text not "
                        "null, description text not null, icon text not null, enabled integer "
                        "not null);";
    // Both forms have _track_id, year, month and day, the only columns the tests name when they
    // insert ticks, so the same rows fit either version.
    const QByteArray ticks = version >= 14 ? "create table ticks(_id integer primary key "
                                             "autoincrement, _track_id integer,year integer,month "
                                             "integer,day integer,hour integer,minute integer,"
                                             "second integer,has_time_info integer DEFAULT 0);"
                                           : "create table ticks(_id integer primary key "
                                             "autoincrement, _track_id integer,year integer,month "
                                             "integer,day integer);";
    // The statements run in order, and the first that fails ends the run, so the tables have to
    // come before the rows. The joined text is a temporary that lasts until the call returns,
    // which keeps the pointer from constData() good.
    sqlite3_exec(
        db,
        (tracks + ticks + rows + "PRAGMA user_version = " + QByteArray::number(version) + ";")
            .constData(),
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

class TestOtherTrackers : public QObject {
    Q_OBJECT
private slots:
    // HabitBull's rows, by habit in the order they first come: a value of 1 is a day done, of
    // more a count that makes the habit one of counts; comments are notes.
    void a_habitbull_export_is_read()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("habitbull.csv"));
        // Six rows for two habits. 26/02/2024 is not written as year, month and day, and "lots" is
        // no number, so those two rows are passed over and counted.
        QVERIFY(write_file(path, "HabitName,HabitDescription,HabitCategory,CalendarDate,Value,"
                                 "CommentText\n"
                                 "Läsa,Ten pages,Mind,2024-02-26,1,\"a good, \"\"long\"\"\n"
                                 "chapter\"\n"
                                 "Läsa,Ten pages,Mind,2024-02-27,0,\n"
                                 "Push-ups,,Body,2024-02-26,25,\n"
                                 "Push-ups,,Body,2024-02-27,0,tired\n"
                                 "Push-ups,,Body,26/02/2024,3,\n"
                                 "Push-ups,,Body,2024-02-28,lots,\n"));
        QString error;
        const std::optional<TrackerList> list = ImportFile::read(path, &error);
        QVERIFY2(list, qPrintable(error));
        QCOMPARE(list->kind, QStringLiteral("a HabitBull export"));
        QCOMPARE(list->habits.size(), size_t(2));
        const TrackerList::Habit &read = list->habits[0];
        QCOMPARE(read.name, QStringLiteral("Läsa"));
        QCOMPARE(read.description, QStringLiteral("Ten pages"));
        // Läsa has no value but 1 and 0, so it stays a habit that is done or not; the 25 of
        // Push-ups is what gives that one a measure.
        QVERIFY(!read.measure);
        // The 27th has a 0 and no comment, and leaves no day behind.
        QCOMPARE(read.days.size(), size_t(1));
        QCOMPARE(read.days.at(QDate(2024, 2, 26)).note,
                 QStringLiteral("a good, \"long\"\nchapter"));
        const TrackerList::Habit &push_ups = list->habits[1];
        QVERIFY(push_ups.measure);
        QCOMPARE(*push_ups.days.at(QDate(2024, 2, 26)).amount, 25.0);
        QVERIFY(!push_ups.days.at(QDate(2024, 2, 27)).done);
        // A 0 in the habit of counts is a day not done, and it still holds its comment.
        QCOMPARE(push_ups.days.at(QDate(2024, 2, 27)).note, QStringLiteral("tired"));
        QCOMPARE(list->not_carried, QStringList{"the categories of 2 habits"});
        QCOMPARE(list->passed_over, (QStringList{"1 day that is no date from 1970 to 2100",
                                                 "1 value the tracker does not write"}));
    }

    // Tickmate's tracks in their order, their ticks on days whose months count from 0; a track
    // of several ticks a day counts them; one not enabled is taken off the list.
    void a_tickmate_backup_is_read_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("version 14") << 14;
        QTest::newRow("version 9") << 9;
    }
    void a_tickmate_backup_is_read()
    {
        QFETCH(int, version);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tickmate.db"));
        // The last four numbers of version 14 are enabled, multiple_entries_per_day, color and
        // order. So Water is enabled, takes several ticks a day and stands second, while Floss is
        // off and stands first although its id is higher. Version 9 ends with enabled.
        const QByteArray tracks =
            version >= 14 ? "insert into tracks values (1, 'Water', 'glasses', 'icon', 1, 1, 0, 2);"
                            "insert into tracks values (2, 'Floss', '', 'icon', 0, 0, 0, 1);"
                          : "insert into tracks values (1, 'Water', 'glasses', 'icon', 1);"
                            "insert into tracks values (2, 'Floss', '', 'icon', 0);";
        // Month 1 with day 29 is 29 February, and month 0 with day 31 is 31 January. Water has the
        // same day twice, which version 14 reads as an amount of 2. Month 12 would be a thirteenth
        // month and there is no track 7, so these two ticks are passed over.
        write_tickmate(path, version,
                       tracks + "insert into ticks (_track_id, year, month, day) values (1, 2024, "
                                "1, 29), (1, 2024, 1, 29), (2, 2024, 0, 31), (2, 2024, 12, 1), "
                                "(7, 2024, 1, 1);");
        QString error;
        const std::optional<TrackerList> list = ImportFile::read(path, &error);
        QVERIFY2(list, qPrintable(error));
        QCOMPARE(list->kind, QStringLiteral("a Tickmate backup"));
        QCOMPARE(list->habits.size(), size_t(2));
        // Version 14 is sorted by its order column, which puts Floss first. Version 9 has no such
        // column, and Water, with the lower id, comes first.
        const TrackerList::Habit &water = list->habits[version >= 14 ? 1 : 0];
        QCOMPARE(water.name, QStringLiteral("Water"));
        QCOMPARE(water.description, QStringLiteral("glasses"));
        QVERIFY(water.days.at(QDate(2024, 2, 29)).done);
        if (version >= 14)
            QCOMPARE(*water.days.at(QDate(2024, 2, 29)).amount, 2.0);
        const TrackerList::Habit &floss = list->habits[version >= 14 ? 0 : 1];
        QVERIFY(floss.archived);
        QVERIFY(floss.days.at(QDate(2024, 1, 31)).done);
        QCOMPARE(floss.days.size(), size_t(1)); // month 12 is no month
        QCOMPARE(list->passed_over, (QStringList{"1 day that is no date from 1970 to 2100",
                                                 "1 day of a habit that is not in the file"}));

        RecordFixture into(R"({"items":[],"history":{}})");
        QString summary;
        QVERIFY(into.record->import_list(*list, QStringLiteral("tickmate.db"), &summary));
        // The days done are Water's 29 February and Floss's 31 January: two ticks on one day are
        // one day done. Floss counts as a task although it is archived.
        QVERIFY2(summary.startsWith(QStringLiteral("2 tasks, 2 days done")), qPrintable(summary));
    }

    // A value of the wrong type refuses the whole backup, unlike a date out of range or a tick of
    // an unknown track, which are passed over and counted.
    void a_tickmate_backup_of_wrong_types_is_refused()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tickmate.db"));
        // 'MMXXIV' stays text in the integer column, as SQLite converts only text that reads as a
        // number.
        write_tickmate(
            path, 14,
            "insert into tracks values (1, 'Water', '', 'icon', 1, 0, 0, 1);"
            "insert into ticks (_track_id, year, month, day) values (1, 'MMXXIV', 1, 1);");
        QString error;
        QVERIFY(!ImportFile::read(path, &error));
        QCOMPARE(error, QStringLiteral("it is a Tickmate backup that can't be read whole: a tick's "
                                       "row holds a value of the wrong type"));
    }
};

QTEST_GUILESS_MAIN(TestOtherTrackers)
#include "test_other_trackers.moc"
