// The day's record without a window: its commands, the turn of the day on a clock the test
// sets, and saves that fail.

#include "store/daily_record.h"
#include "store/disk/data_file.h"
#include "store/disk/instance_lock.h"
#include "store/document/days_off.h"
#include "store/figures.h"
#include "store/sync/watched_paths.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/record_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <sys/time.h>
#include <utility>

namespace {

using Command = std::function<bool(DailyRecord &)>;

// A record of 40 tasks, each done every day for five years: some 730 kB.
Json five_years_of_40_tasks()
{
    Json document = {{"items", Json::array()}, {"history", Json::object()}};
    for (int task = 0; task < 40; ++task)
        document["items"].push_back(
            QStringLiteral("Task %1").arg(task, 2, 10, QChar(u'0')).toStdString());
    for (QDate day(2019, 3, 2); day <= QDate(2024, 3, 1); day = day.addDays(1))
        document["history"][day_key(day)] = document["items"];
    return document;
}

QString copy_name(int copy)
{
    return QStringLiteral("tallyrow_data.sync-conflict-20240301-1200%1-ABCDEFG.json")
        .arg(copy, 2, 10, QChar(u'0'));
}

// Conflict copies of the fixture's file, each adding a task "Copy N" of its own.
bool write_copies_adding_a_task(const RecordFixture &fixture, int copies)
{
    const Json document = Json::parse(read_file(fixture.path).toStdString());
    for (int copy = 0; copy < copies; ++copy) {
        Json with_a_task = document;
        with_a_task["items"].push_back("Copy " + std::to_string(copy));
        if (!write_data_file(fixture.folder.filePath(copy_name(copy)), with_a_task.dump(), nullptr))
            return false;
    }
    return true;
}

} // namespace

class TestDailyRecord : public QObject {
    Q_OBJECT

private slots:
    // `changed` is what the command returns, and `signal` names the one signal expected, or none.
    // `today` is the whole entry of the day, with names that are not on the list.
    void commands_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("today");
        QTest::addColumn<QString>("signal");

        const QStringList abc{"A", "B", "C"};
        // In the order of the file, with "Gone" first. Commands that leave the marks alone must
        // leave this order too, while a flip writes the list's tasks first and puts "Gone" after
        // them.
        const QStringList as_read{"Gone", "B"};
        // Today's entry keeps the mark of a task removed today (Gone) after the marks of the
        // list, in list order.
        QTest::newRow("flip marks") << Command([](DailyRecord &r) { return r.flip_mark("A"); })
                                    << true << abc << QStringList{"A", "B", "Gone"} << "marks";
        QTest::newRow("flip unmarks") << Command([](DailyRecord &r) { return r.flip_mark("B"); })
                                      << true << abc << QStringList{"Gone"} << "marks";
        QTest::newRow("flip of a name not listed")
            << Command([](DailyRecord &r) { return r.flip_mark("Gone"); }) << false << abc
            << as_read << "";
        // A no-break space in front and an ideographic space behind: a trim that knows ASCII alone
        // would leave both in the name.
        QTest::newRow("add trims")
            << Command([](DailyRecord &r) { return r.add_task(" \u00a0D\u3000"); }) << true
            << QStringList{"A", "B", "C", "D"} << as_read << "list";
        QTest::newRow("add a listed name")
            << Command([](DailyRecord &r) { return r.add_task(" B "); }) << false << abc << as_read
            << "";
        QTest::newRow("add white space alone")
            << Command([](DailyRecord &r) { return r.add_task("\t "); }) << false << abc << as_read
            << "";
        // B was done today before it left the list, so its name stays in the entry; only the list
        // changes, and only the list's signal is sent.
        QTest::newRow("remove keeps today's entry")
            << Command([](DailyRecord &r) { return r.remove_task("B"); }) << true
            << QStringList{"A", "C"} << as_read << "list";
        QTest::newRow("move down") << Command([](DailyRecord &r) { return r.move_task("A", +1); })
                                   << true << QStringList{"B", "A", "C"} << as_read << "list";
        QTest::newRow("move the first up")
            << Command([](DailyRecord &r) { return r.move_task("A", -1); }) << false << abc
            << as_read << "";
        // B is on the list and loses its mark. "Gone" is not, so clearing does not reach it.
        QTest::newRow("clear unmarks the list's tasks")
            << Command([](DailyRecord &r) { return r.clear_today(); }) << true << abc
            << QStringList{"Gone"} << "marks";
        // The marks are the same before and after, but the entry goes from Gone, B to B, Gone.
        // That counts as a change: it is saved and signalled.
        QTest::newRow("end of day writes the marks in list order")
            << Command([](DailyRecord &r) { return r.end_day(); }) << true << abc
            << QStringList{"B", "Gone"} << "marks";
    }

    void commands()
    {
        QFETCH(Command, command);
        QFETCH(bool, changed);
        QFETCH(QStringList, items);
        QFETCH(QStringList, today);
        QFETCH(QString, signal);
        RecordFixture fixture;
        QVERIFY(fixture.record);
        // Both signals are watched in every row, so that a command which sends the wrong one, or
        // one too many, fails as well.
        QSignalSpy list(fixture.record.get(), &DailyRecord::list_changed);
        QSignalSpy marks(fixture.record.get(), &DailyRecord::marks_changed);

        QCOMPARE(command(*fixture.record), changed);
        QCOMPARE(fixture.record->tasks(), items);
        QCOMPARE(fixture.record->done_today(), today);
        QCOMPARE(list.size(), signal == "list" ? 1 : 0);
        QCOMPARE(marks.size(), signal == "marks" ? 1 : 0);
        if (!changed) {
            // Compared byte for byte: a file written again with the same content in another form
            // would pass a comparison of values.
            QCOMPARE(read_file(fixture.path), three_tasks); // nothing written
            return;
        }
        const Json file = fixture.file();
        QCOMPARE(names_in(file["items"]), items);
        QCOMPARE(entry_of(file, "2024-03-01"), today);
        // Yesterday's entry is looked at in each row that changes something, as no command here
        // may reach beyond today.
        QCOMPARE(entry_of(file, "2024-02-29"), QStringList{"A"});
        QVERIFY(!fixture.record->has_unsaved_change());
    }

    void a_task_removed_today_keeps_its_mark()
    {
        RecordFixture fixture;
        fixture.record->remove_task("B");
        // The mark is out of sight, not gone: `marks` and `marked_tasks` show only tasks on the
        // list, while today's entry still holds B. Adding B again therefore finds it marked.
        QCOMPARE(fixture.marks(), QStringList{});
        QCOMPARE(fixture.record->marked_tasks(), QStringList{});
        fixture.record->add_task("B");
        QCOMPARE(fixture.marks(), QStringList{"B"});
        // Flips of other tasks and Clear All keep it in today's entry.
        fixture.record->remove_task("B");
        fixture.record->flip_mark("A");
        fixture.record->clear_today();
        // With B off the list the flip adds A to the entry, and clearing takes A away again. B and
        // "Gone" are both unlisted by then, so both stay.
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), (QStringList{"Gone", "B"}));
        fixture.record->add_task("B");
        QCOMPARE(fixture.marks(), QStringList{"B"});
        QCOMPARE(fixture.record->marked_tasks(), QStringList{"B"});
    }

    // A week and more of use, as the record sees it: each past day is judged by the list it had,
    // whatever the list becomes later.
    void a_past_day_keeps_its_figures_when_the_list_changes()
    {
        RecordFixture fixture(R"({"items": [], "history": {}})");
        DailyRecord &record = *fixture.record;
        const auto turn_to = [&](int day) {
            fixture.now = QDateTime(QDate(2024, 3, day), QTime(20, 0));
            record.turn_to_current_day();
        };
        const auto mark = [&](const QStringList &names) {
            for (const QString &name : names)
                QVERIFY(record.flip_mark(name));
        };
        const QStringList seven{"A", "B", "C", "D", "E", "F", "G"};
        for (const QString &name : seven)
            record.add_task(name);
        for (int day = 1; day <= 13; ++day) {
            turn_to(day);
            if (day == 7) {
                record.add_task(QStringLiteral("H"));
                mark({"A", "B", "C", "D", "H"});
            } else {
                mark(seven);
            }
            if (day == 8)
                record.remove_task(QStringLiteral("H"));
        }
        turn_to(14);
        const auto days = [&record] {
            const Figures history(record.document(), record.today());
            QStringList shown;
            for (QDate day(2024, 2, 28); day < record.today(); day = day.addDays(1)) {
                QStringList listed = history.tasks_on(day);
                listed.sort();
                shown.append(QStringLiteral("%1 %2/%3 %4 %5")
                                 .arg(day.toString(Qt::ISODate))
                                 .arg(history.done_count(day))
                                 .arg(history.task_count_on(day))
                                 .arg(listed.join(QLatin1Char(',')))
                                 .arg(int(history.kind_of(day))));
            }
            return shown;
        };
        const QStringList before = days();
        QCOMPARE(before[0],
                 QStringLiteral("2024-02-28 0/0  %1").arg(int(Figures::DayKind::NotTracked)));
        QCOMPARE(before[8], QStringLiteral("2024-03-07 5/8 A,B,C,D,E,F,G,H %1")
                                .arg(int(Figures::DayKind::Tracked)));
        QCOMPARE(
            before[14],
            QStringLiteral("2024-03-13 7/7 A,B,C,D,E,F,G %1").arg(int(Figures::DayKind::Tracked)));

        record.add_task(QStringLiteral("I"));
        record.remove_task(QStringLiteral("A"));
        QCOMPARE(days(), before);
        // Read again from the file, the same.
        QString error;
        const auto reopened =
            DailyRecord::open(fixture.path, &error, [&fixture] { return fixture.now; });
        QVERIFY2(reopened, qPrintable(error));
        const Figures history(reopened->document(), reopened->today());
        QCOMPARE(history.done_count(QDate(2024, 3, 7)), 5);
        QCOMPARE(history.task_count_on(QDate(2024, 3, 14)), 7); // B to G, and I
        QCOMPARE(history.perfect_days().all_days, 12);          // all but the 7th
        QCOMPARE(history.perfect_days().current_streak, 6);     // the 8th to the 13th
    }

    // Most files were written before task periods were kept, and some hold periods edited by
    // hand: the first change of the list must judge the past by the list it had.
    void the_first_list_change_keeps_the_past_data()
    {
        // Each kind of periods meets each change: "+C" adds, "-B" removes, "B>Z" renames, and an
        // empty text changes nothing, which shows that reading alone already gives the right
        // figures. That makes sixteen rows, all with the same figures expected.
        QTest::addColumn<QByteArray>("periods");
        QTest::addColumn<QString>("change");
        const QByteArray older, extra_field = R"(, "task_periods": {
            "A": [{"from": "2024-02-28", "by": "hand"}], "B": [{"from": "2024-02-28"}]})";
        // B's period ends the day before it begins. Taken at its word it would cover no day, yet B
        // must still count on both days of the history.
        const QByteArray backwards = R"(, "task_periods": {
            "A": [{"from": "2024-02-28"}], "B": [{"from": "2024-02-29", "until": "2024-02-28"}]})";
        const QByteArray overlapping = R"(, "task_periods": {
            "A": [{"from": "2024-02-28"}, {"from": "2024-02-28", "until": "2024-02-29"}],
            "B": [{"from": "2024-02-28"}]})";
        for (const QString &change : {QStringLiteral("+C"), QStringLiteral("-B"),
                                      QStringLiteral("B>Z"), QStringLiteral("")}) {
            QTest::addRow("older file %s", qPrintable(change)) << older << change;
            QTest::addRow("a period with a field of its own %s", qPrintable(change))
                << extra_field << change;
            QTest::addRow("a period that ends before it begins %s", qPrintable(change))
                << backwards << change;
            QTest::addRow("overlapping periods %s", qPrintable(change)) << overlapping << change;
        }
    }

    void the_first_list_change_keeps_the_past()
    {
        QFETCH(QByteArray, periods);
        QFETCH(QString, change);
        RecordFixture fixture(R"({"items": ["A", "B"], "history": {"2024-02-28": ["A", "B"],
                                 "2024-02-29": ["A"]})" +
                              periods + "}");
        const auto figures = [](const DailyRecord &record) {
            const Figures history(record.document(), record.today());
            QStringList shown;
            for (const QDate day : {QDate(2024, 2, 28), QDate(2024, 2, 29)})
                shown.append(QStringLiteral("%1/%2")
                                 .arg(history.done_count(day))
                                 .arg(history.task_count_on(day)));
            return shown.join(QLatin1Char(' '));
        };
        QCOMPARE(figures(*fixture.record), QStringLiteral("2/2 1/2"));
        DailyRecord &record = *fixture.record;
        if (change.startsWith(u'+'))
            QVERIFY(record.add_task(change.mid(1)));
        else if (change.startsWith(u'-'))
            QVERIFY(record.remove_task(change.mid(1)));
        else if (!change.isEmpty())
            QVERIFY(record.rename_task(change.section(u'>', 0, 0), change.section(u'>', 1)));
        QCOMPARE(figures(record), QStringLiteral("2/2 1/2"));
        const auto reopened =
            DailyRecord::open(fixture.path, &fixture.error, [&fixture] { return fixture.now; });
        QVERIFY2(reopened, qPrintable(fixture.error));
        QCOMPARE(figures(*reopened), QStringLiteral("2/2 1/2"));
    }

    // Each kind of change taken back and done again, each saved: the file after an undo reads
    // as before the change, after a redo as after it.
    void undo_and_redo_data()
    {
        // `name` is the text offered for undo and, after an undo, for redo. It holds the name as
        // kept: " D " is added, and "D" is what can be undone.
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("name");
        QTest::newRow("mark") << Command([](DailyRecord &r) { return r.flip_mark("A"); })
                              << "Mark \"A\"";
        QTest::newRow("unmark") << Command([](DailyRecord &r) { return r.flip_mark("B"); })
                                << "Unmark \"B\"";
        QTest::newRow("add") << Command([](DailyRecord &r) { return r.add_task(" D "); })
                             << "Add \"D\"";
        QTest::newRow("remove") << Command([](DailyRecord &r) { return r.remove_task("B"); })
                                << "Remove \"B\"";
        QTest::newRow("move") << Command([](DailyRecord &r) { return r.move_task("C", -1); })
                              << "Move \"C\" Up";
        QTest::newRow("clear all")
            << Command([](DailyRecord &r) { return r.clear_today(); }) << "Clear All";
        QTest::newRow("rename") << Command([](DailyRecord &r) { return r.rename_task("A", "Z"); })
                                << "Rename \"A\" to \"Z\"";
        // The names of these steps carry the date, since the day changed is not the one the record
        // is on.
        QTest::newRow("a past day marked")
            << Command([](DailyRecord &r) { return r.set_mark_on(QDate(2024, 2, 29), "C", true); })
            << "Mark \"C\" on 2024-02-29";
        QTest::newRow("a past day unmarked")
            << Command([](DailyRecord &r) { return r.set_mark_on(QDate(2024, 2, 29), "A", false); })
            << "Unmark \"A\" on 2024-02-29";
        // The 20th lies before the first day recorded, so the command also moves the start of the
        // record. Undoing it has to take back both the entry and whatever was written for that
        // start.
        QTest::newRow("a day before the first marked")
            << Command([](DailyRecord &r) { return r.set_mark_on(QDate(2024, 2, 20), "A", true); })
            << "Mark \"A\" on 2024-02-20";
    }

    void undo_and_redo()
    {
        QFETCH(Command, command);
        QFETCH(QString, name);
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        const Json before = fixture.file();
        const QStringList marks_before = fixture.marks();
        QVERIFY(!record.can_undo());
        // Watched from before the command: one change must tell of itself once, even where it
        // touches marks and periods together.
        QSignalSpy told(&record, &DailyRecord::undo_changed);
        QVERIFY(command(record));
        QCOMPARE(told.size(), 1);
        QCOMPARE(record.undo_name(), name);
        const Json after = fixture.file();
        const QStringList tasks_after = record.tasks();
        const QStringList marks_after = fixture.marks();
        // A command that left the file alone would let the comparisons after undo and redo pass
        // without showing anything.
        QVERIFY(after != before);

        QVERIFY(record.undo());
        // The file is compared, not only what the record holds in memory, so this also shows that
        // an undo is saved.
        QVERIFY(fixture.file() == before);
        QCOMPARE(fixture.marks(), marks_before);
        QVERIFY(!record.can_undo());
        QCOMPARE(record.redo_name(), name);

        QVERIFY(record.redo());
        QVERIFY(fixture.file() == after);
        QCOMPARE(record.tasks(), tasks_after);
        QCOMPARE(fixture.marks(), marks_after);
        QVERIFY(!record.can_redo());
        QVERIFY(!record.redo());
        // A new change after an undo leaves nothing to redo.
        QVERIFY(record.undo());
        // Works in each row, since the undo before it has put back A, B, C, where B can move down.
        // The step waiting for redo was cut against the document before this move and would no
        // longer fit it.
        QVERIFY(record.move_task("B", 1));
        QVERIFY(!record.can_redo());
    }

    // Opening a file whose list was edited by hand brings its task periods in line (B joins
    // today): the first change writes them, and its undo keeps them.
    void an_undo_keeps_what_opening_brought_in_line()
    {
        RecordFixture fixture(R"({"items":["A","B"],"history":{"2024-02-28":["A"]},
            "task_periods":{"A":[{"from":"2024-02-28"}]}})");
        QVERIFY(fixture.record->flip_mark(QStringLiteral("B")));
        const Json periods = fixture.file()["task_periods"];
        QVERIFY(periods.contains("B"));
        QVERIFY(fixture.record->undo());
        QVERIFY(fixture.file()["task_periods"] == periods);
        QVERIFY((fixture.file()["history"] == Json{{"2024-02-28", {"A"}}}));
    }

    void undos_go_back_one_change_after_the_other()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        // Four changes of different kinds build on one another here. Each undo needs the document
        // exactly as the undo before it left it, since a step keeps only its own difference.
        const Json before = fixture.file();
        record.flip_mark("A");
        record.remove_task("A"); // marked, in the middle of the list
        record.add_task("D");
        record.clear_today();
        for (int i = 0; i < 4; ++i)
            QVERIFY(record.undo());
        QVERIFY(fixture.file() == before);
        QCOMPARE(record.tasks(), (QStringList{"A", "B", "C"}));
        QVERIFY(!record.undo());
        // Remove came back at its place, with its mark.
        QVERIFY(record.redo());
        // The first redo marks A again, and the second takes A off the list.
        QVERIFY(record.redo());
        QCOMPARE(record.tasks(), (QStringList{"B", "C"}));
        QVERIFY(record.undo());
        QCOMPARE(record.tasks(), (QStringList{"A", "B", "C"}));
        QCOMPARE(fixture.marks(), (QStringList{"A", "B"}));
    }

    // A step keeps only the names it changed, and takes the rest of the entry as it stands:
    // flips at the start, the end and the middle of a long entry, undone and redone, give back
    // each file exactly.
    void undo_keeps_only_what_changed_and_gives_back_each_entry()
    {
        // All six tasks are marked today, so the flips that follow take names from the start, the
        // end and the middle of a long entry.
        RecordFixture fixture(R"({"items": ["A", "B", "C", "D", "E", "F"], "history": {
            "2024-02-29": ["A", "C", "E"], "2024-03-01": ["A", "B", "C", "D", "E", "F"]}})");
        DailyRecord &record = *fixture.record;
        // `files[0]` is the file as read and `files[n]` the file after the n-th change; the two
        // loops below walk this list down and up again.
        QList<Json> files{fixture.file()};
        // Unmarking A leaves B to F: nothing is shared in front and five names behind, so the step
        // holds A alone. Unmarking F then shares four in front. Unmarking C from B, C, D, E shares
        // one in front and two behind. The second A is a mark, which puts the name back at the
        // start.
        for (const char *name : {"A", "F", "C", "A", "D"}) {
            QVERIFY(record.flip_mark(QString::fromLatin1(name)));
            files.append(fixture.file());
        }
        // A past day comes between flips of today. The entry goes from A, C, E to A, B, C, E, and
        // its step must be put back under its own date.
        QVERIFY(record.set_mark_on(QDate(2024, 2, 29), "B", true));
        files.append(fixture.file());
        QVERIFY(record.clear_today());
        files.append(fixture.file());
        // The last file is the present one, so the walk down begins at the one before it: seven
        // undos for seven changes.
        for (qsizetype step = files.size() - 2; step >= 0; --step) {
            QVERIFY(record.undo());
            QVERIFY(fixture.file() == files[step]);
        }
        for (qsizetype step = 1; step < files.size(); ++step) {
            QVERIFY(record.redo());
            QVERIFY(fixture.file() == files[step]);
        }
    }

    // The same for the list and its periods: a step keeps the part of each that changed, and
    // changes at the start, the end and the middle give back each file exactly, periods in
    // their order.
    void undo_keeps_only_what_changed_of_the_list()
    {
        // Every task has a period, and "Gone" has one that has ended, so adding it again meets a
        // period already there. The periods follow the order of the list, which gives each change
        // a place of its own in both.
        RecordFixture fixture(R"({"items": ["A", "B", "C", "D", "E"], "history": {
            "2024-03-01": ["B"]}, "task_periods": {"A": [{"from": "2024-02-01"}],
            "B": [{"from": "2024-02-01"}], "C": [{"from": "2024-02-01"}],
            "D": [{"from": "2024-02-01"}], "E": [{"from": "2024-02-01"}],
            "Gone": [{"from": "2024-02-01", "until": "2024-02-10"}]}})");
        DailyRecord &record = *fixture.record;
        QList<Json> files{fixture.file()};
        // Adding touches the end and removing C the middle. Moving E two places up turns A, Bee,
        // D, E, F into A, E, Bee, D, F: one task is shared at each end, and three are kept on both
        // sides. Removing A touches the start.
        const QList<std::function<bool()>> changes{
            [&] { return record.add_task("F"); },
            [&] { return record.remove_task("C"); },
            [&] { return record.rename_task("B", "Bee"); },
            [&] { return record.move_task("E", -2); },
            [&] { return record.add_task("Gone"); },
            [&] { return record.remove_task("A"); },
        };
        for (const auto &change : changes) {
            QVERIFY(change());
            files.append(fixture.file());
        }
        for (qsizetype step = files.size() - 2; step >= 0; --step) {
            QVERIFY(record.undo());
            // Compared as text, in which the order of the members counts as much as their values.
            QCOMPARE(fixture.file().dump(), files[step].dump());
        }
        for (qsizetype step = 1; step < files.size(); ++step) {
            QVERIFY(record.redo());
            QCOMPARE(fixture.file().dump(), files[step].dump());
        }
    }

    void an_undo_after_midnight_acts_on_the_day_of_the_change()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        record.flip_mark("A"); // on the 1st: A and B
        record.remove_task("C");
        fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 5));
        // Turns the record to the 2nd, so the three undos below cross midnight.
        record.check_day();
        record.flip_mark("B"); // on the 2nd: B
        QVERIFY(record.undo());
        QCOMPARE(entry_of(fixture.file(), "2024-03-02"), QStringList{});
        // The list belongs to no day: C comes back although it was removed the day before.
        QVERIFY(record.undo()); // C back on the list
        QCOMPARE(record.tasks(), (QStringList{"A", "B", "C"}));
        QVERIFY(record.undo()); // A's mark of the 1st
        // The step holds the key of the day it changed. The mark of A is taken from the entry of
        // the 1st, and "today" plays no part in it.
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), (QStringList{"Gone", "B"}));
        QCOMPARE(entry_of(fixture.file(), "2024-03-02"), QStringList{});
        // Undoing a change of yesterday must not take the record back to yesterday.
        QCOMPARE(record.today(), QDate(2024, 3, 2));
        QCOMPARE(fixture.marks(), QStringList{});
    }

    void a_rename_keeps_the_tasks_record()
    {
        RecordFixture fixture(R"({"items": ["Read", "Walk"], "history": {
            "2024-02-27": ["Read"], "2024-02-28": ["Read", "Walk"], "2024-02-29": ["Walk"],
            "2024-03-01": ["Read"]}, "note": 1, "task_periods": {
            "Read": [{"from": "2024-02-27"}], "Walk": [{"from": "2024-02-28"}]}})");
        DailyRecord &record = *fixture.record;
        const auto figures_of = [&record](const QString &name) {
            const Figures history(record.document(), record.today());
            for (const Figures::TaskFigures &task : history.task_figures()) {
                if (task.name == name)
                    return QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(task.current_streak)
                        .arg(task.best_streak)
                        .arg(task.last_30_days)
                        .arg(task.all_days)
                        .arg(task.first_day.toString(Qt::ISODate));
            }
            return QString();
        };
        const QString read = figures_of("Read");
        QCOMPARE(read, QStringLiteral("1 2 3 3 2024-02-27"));
        const QDate day(2024, 2, 28);
        const int done_before = Figures(record.document(), record.today()).done_count(day);

        // Refused: empty after trimming, or taken; nothing written.
        const QByteArray bytes = read_file(fixture.path);
        QCOMPARE(record.rename_refusal("Read", " \t"), QStringLiteral("A task needs a name."));
        QCOMPARE(record.rename_refusal("Read", " Walk "),
                 QStringLiteral("\"Walk\" is already on the list."));
        QVERIFY(!record.rename_task("Read", " "));
        QVERIFY(!record.rename_task("Read", "Walk"));
        QVERIFY(!record.rename_task("Read", "Read"));
        QCOMPARE(read_file(fixture.path), bytes);

        QVERIFY(record.rename_task("Read", "  Read more "));
        QCOMPARE(record.tasks(), (QStringList{"Read more", "Walk"}));
        QCOMPARE(figures_of("Read more"), read);
        QCOMPARE(Figures(record.document(), record.today()).done_count(day), done_before);
        QCOMPARE(fixture.marks(), QStringList{"Read more"});
        const Json file = fixture.file();
        QCOMPARE(entry_of(file, "2024-02-28"), (QStringList{"Read more", "Walk"}));
        QVERIFY(!file["task_periods"].contains("Read"));
        QVERIFY(file["task_periods"]["Read more"][0]["from"] == "2024-02-27");
        QVERIFY(file["note"] == 1);
        QVERIFY(Figures(record.document(), record.today()).removed_task_figures().isEmpty());
    }

    void a_past_day_is_marked_by_its_own_list()
    {
        // B joined on the 28th; the 27th is the first day recorded.
        RecordFixture fixture(R"({"items": ["A", "B"], "history": {"2024-02-27": ["A"],
            "2024-02-29": ["B"], "2024-02-25": {"odd": true}}, "task_periods": {
            "A": [{"from": "2024-02-27"}], "B": [{"from": "2024-02-28"}]}})");
        DailyRecord &record = *fixture.record;
        const QDate feb(2024, 2, 1);
        QVERIFY(!record.set_mark_on(feb.addDays(26), "B", true));   // not on the 27th's list
        QVERIFY(!record.set_mark_on(QDate(2024, 3, 2), "A", true)); // after today
        QVERIFY(!record.set_mark_on(feb.addDays(24), "A", true));   // an entry left as it is
        QVERIFY(!record.set_mark_on(feb.addDays(28), "B", true));   // marked already
        QVERIFY(!record.can_undo());

        QSignalSpy past(&record, &DailyRecord::past_changed);
        QVERIFY(record.set_mark_on(feb.addDays(28), "A", true));
        QCOMPARE(entry_of(fixture.file(), "2024-02-29"), (QStringList{"A", "B"})); // list order
        QVERIFY(record.set_mark_on(feb.addDays(28), "B", false));
        QCOMPARE(entry_of(fixture.file(), "2024-02-29"), QStringList{"A"});
        QCOMPARE(past.size(), 2);

        // A day before the first recorded becomes the first, with that first day's list.
        QCOMPARE(record.tasks_on(feb.addDays(19)), QStringList{"A"});
        QVERIFY(record.set_mark_on(feb.addDays(19), "A", true));
        const Figures history(record.document(), record.today());
        QCOMPARE(history.first_day(), feb.addDays(19));
        QCOMPARE(int(history.kind_of(feb.addDays(20))), int(Figures::DayKind::Tracked));
        QCOMPARE(history.task_count_on(feb.addDays(20)), 1);
        QCOMPARE(history.task_count_on(feb.addDays(28)), 2);

        // Today's goes through a flip.
        QVERIFY(record.set_mark_on(record.today(), "B", true));
        QCOMPARE(fixture.marks(), QStringList{"B"});
        QVERIFY(!record.set_mark_on(record.today(), "B", true));
    }

    // Another copy of the program, through a sync tool, replaces the file as sync tools do:
    // a file of its own renamed over it.
    void a_change_on_disk_is_taken_in()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        QSignalSpy list(&record, &DailyRecord::list_changed);
        QVERIFY(write_data_file(fixture.path, R"({"items": ["A", "B", "C", "D"], "history": {
            "2024-02-29": ["A"], "2024-03-01": ["Gone", "B", "D"]}})",
                                nullptr));
        // In time although the file is written already: the record notices a change from the event
        // loop, which first runs in the wait below.
        QSignalSpy told(&record, &DailyRecord::merged_from_elsewhere);
        QTRY_COMPARE(record.tasks(), (QStringList{"A", "B", "C", "D"}));
        // "Gone" came with the entry as well, but is not on the list and so is not shown.
        QCOMPARE(fixture.marks(), (QStringList{"B", "D"}));
        // At least one: how many times the list is signalled during a merge is left open.
        QVERIFY(list.size() >= 1);
        QCOMPARE(told.size(), 1);
        // Nothing of ours was missing there: nothing written back.
        QVERIFY(!record.has_unsaved_change());
    }

    // An older copy elsewhere (one that writes no times) swapped one mark of today for
    // another: as many names as before, other ones. Taken in, not taken for the same content.
    void a_change_that_keeps_the_number_of_marks_is_taken_in()
    {
        RecordFixture fixture;
        QVERIFY(write_data_file(fixture.path, R"({"items":["A","B","C"],"history":{
            "2024-02-29":["A"],"2024-03-01":["Gone","C"]}})",
                                nullptr));
        // B has to go as well as C to come: joining the two entries would leave both marked.
        QTRY_COMPARE(fixture.marks(), QStringList{"C"});
    }

    // "sync" goes last whatever the file held after it: two machines that put it apart would
    // write the file back and forth, each with its own order of members.
    void the_times_of_decisions_are_written_last()
    {
        // "sync" stands before "note" here, so writing the members back in the order they were
        // read would not put it last.
        RecordFixture fixture(R"({"items":["A","B"],"history":{},"sync":{"clock":
            "0018df9e2b200000-00000001"},"note":1})");
        // A change of the list also makes the record write "task_periods", a member new to this
        // file. That one must go before "sync" too.
        QVERIFY(fixture.record->add_task("C"));
        // Parsed from the bytes themselves, since the order of the members in the file is what is
        // tested.
        const Json file = Json::parse(read_file(fixture.path).toStdString());
        QStringList members;
        for (const auto &[name, value] : file.items())
            members.append(QString::fromStdString(name));
        QCOMPARE(members, (QStringList{"items", "history", "note", "task_periods", "sync"}));
    }

    void our_own_saves_are_not_taken_for_changes_elsewhere()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        QSignalSpy list(&record, &DailyRecord::list_changed);
        // Found by its object name, because the record does not offer it. The name is therefore
        // part of what the tests rely on.
        auto *check = record.findChild<QTimer *>(QStringLiteral("disk_check"));
        QVERIFY(check);
        QSignalSpy checked(check, &QTimer::timeout);
        record.flip_mark("A");
        // The look at the folder comes some time after the save. Without waiting for it the test
        // would be over before the save could be mistaken for a change from elsewhere.
        QVERIFY(checked.wait());
        record.flip_mark("C");
        QVERIFY(checked.wait());
        // A merge would show here: neither flip changes the list, so a signal could only come from
        // the file being taken in.
        QCOMPARE(list.size(), 0);
    }

    void a_save_merges_with_what_changed_on_disk()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        // Not noticed before the save: the check that would take it in is cut off.
        record.findChild<QTimer *>(QStringLiteral("disk_check"))->disconnect(&record);
        // Elsewhere: C marked today, D added, a mark on the 29th.
        QVERIFY(write_data_file(fixture.path, R"({"items": ["A", "B", "C", "D"], "history": {
            "2024-02-29": ["A", "B"], "2024-03-01": ["Gone", "B", "C"]}})",
                                nullptr));
        // Here, before it is noticed: A marked.
        QVERIFY(record.flip_mark("A"));
        const Json file = fixture.file();
        QCOMPARE(names_in(file["items"]), (QStringList{"A", "B", "C", "D"}));
        // Our A, B, Gone come first, in the order the flip wrote them, and C, which only the other
        // side had, goes behind them.
        QCOMPARE(entry_of(file, "2024-03-01"), (QStringList{"A", "B", "Gone", "C"}));
        // A day not touched here is taken as the other side has it.
        QCOMPARE(entry_of(file, "2024-02-29"), (QStringList{"A", "B"}));
        QCOMPARE(fixture.marks(), (QStringList{"A", "B", "C"}));
        // Undoing would put back a list without D: nothing before the merge can be undone.
        QVERIFY(!record.can_undo());
        // A change made after the merge can be undone. Its step was taken from the merged
        // document, so D stays on the list, and the undo goes back no further than the merge.
        QVERIFY(record.flip_mark("B"));
        QVERIFY(record.undo());
        QCOMPARE(names_in(fixture.file()["items"]), (QStringList{"A", "B", "C", "D"}));
        QVERIFY(!record.can_undo());
    }

    // The warning of a failed save waits for its answer in an event loop of its own, and
    // another copy's change may arrive and be merged meanwhile: the change being saved can
    // then not be undone alone, as that would take the other's away too.
    void a_change_whose_failed_save_waits_while_another_copys_change_arrives_is_not_undoable()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        record.findChild<QTimer *>(QStringLiteral("disk_check"))->disconnect(&record);
        std::optional<FileSizeLimit> full_disk;
        bool arrived = false;
        QObject::connect(&record, &DailyRecord::save_failed, &record, [&] {
            if (std::exchange(arrived, true))
                return;
            full_disk.reset();
            QVERIFY(write_data_file(fixture.path, R"({"items": ["A", "B", "C", "D"],
                "history": {"2024-02-29": ["A"], "2024-03-01": ["Gone", "B"]}})",
                                    nullptr));
            record.take_in_outside_change();
        });
        full_disk.emplace(10);
        QVERIFY(record.flip_mark("A"));
        QVERIFY(arrived);
        QCOMPARE(record.tasks(), (QStringList{"A", "B", "C", "D"}));
        QVERIFY(!record.has_unsaved_change());
        QCOMPARE(fixture.marks(), (QStringList{"A", "B"}));
        QVERIFY(!record.can_undo());
    }

    // The file is read while the window is made, and another program may write it before the
    // record is opened on what was read: its change is merged, not written over.
    void a_change_between_reading_and_opening_is_merged()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
        write_file(path, three_tasks);
        // The content comes with the stamp of the file it was read from. The record is opened on
        // both, so it can tell at the first save that the file is no longer the one read.
        StampedRead read = load_stamped(path);
        QVERIFY(read.document);
        QVERIFY(write_data_file(path, R"({"items": ["A", "B", "C", "D"], "history": {
            "2024-02-29": ["A"], "2024-03-01": ["Gone", "B"]}})",
                                nullptr));
        QString error;
        const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
        const auto record = DailyRecord::open(path, std::move(read), &error, [now] { return now; });
        QVERIFY2(record, qPrintable(error));
        // With the check cut off, only the save itself is left to find the change.
        record->findChild<QTimer *>(QStringLiteral("disk_check"))->disconnect(record.get());
        QVERIFY(record->flip_mark(QStringLiteral("A")));
        const Json file = without_sync_member(Json::parse(read_file(path).toStdString()));
        QCOMPARE(names_in(file["items"]), (QStringList{"A", "B", "C", "D"}));
        QCOMPARE(entry_of(file, "2024-03-01"), (QStringList{"A", "B", "Gone"}));
    }

    // The next merge compares with the file as read, though opening brought its task periods
    // in line: a file a sync tool only touched is not written again for that.
    void a_touched_file_is_not_written_again_for_periods_brought_in_line()
    {
        const QByteArray out_of_line = R"({"items": ["A", "B", "C", "D"],
            "history": {"2024-03-01": ["B"]}, "task_periods": {"A": [{"from": "2024-02-01"}],
            "B": [{"from": "2024-02-01"}], "C": [{"from": "2024-02-01"}]}})";
        RecordFixture fixture(out_of_line);
        QVERIFY2(fixture.record, qPrintable(fixture.error));
        const QSignalBlocker unwatched(WatchedPaths::of_process()); // the look is made by hand
        QVERIFY(write_data_file(fixture.path, out_of_line.toStdString(), nullptr));
        auto *disk_check = fixture.record->findChild<QTimer *>(QStringLiteral("disk_check"));
        disk_check->start(0);
        QTRY_VERIFY(!disk_check->isActive());
        QCOMPARE(read_file(fixture.path), out_of_line);
        // They are written with the next change.
        QVERIFY(fixture.record->flip_mark(QStringLiteral("A")));
        QVERIFY(fixture.file()["task_periods"].contains("D"));
    }

    void a_change_on_disk_that_cant_be_used_is_never_written_over()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        QSignalSpy told(&record, &DailyRecord::disk_unusable);
        QSignalSpy failed(&record, &DailyRecord::save_failed);
        // JSON that breaks off, as a file does when only part of it has arrived.
        QVERIFY(write_data_file(fixture.path, "{\"items\": [", nullptr));
        QTRY_COMPARE(told.size(), 1);
        QVERIFY(told[0][0].toString().contains(QStringLiteral("JSON")));
        QCOMPARE(record.tasks(), (QStringList{"A", "B", "C"}));
        // A change here is kept, and the file left as it is.
        QVERIFY(record.flip_mark("A"));
        // The flip returns true although the save fails: the return value tells whether the change
        // was made, and the signal tells that it was not written.
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed[0][0].toString().startsWith(
            QStringLiteral("it was changed by another program and can't be used:")));
        QCOMPARE(read_file(fixture.path), QByteArray("{\"items\": ["));
        QVERIFY(record.has_unsaved_change());
        // The save met the same unusable file once more, which must not bring the message up
        // again.
        QCOMPARE(told.size(), 1); // said once
        // Once the file can be used again, both sides' changes are in it.
        QVERIFY(write_data_file(fixture.path, R"({"items": ["A", "B", "C"], "history": {
            "2024-03-01": ["C"]}})",
                                nullptr));
        QTRY_VERIFY(!record.has_unsaved_change());
        // Both last had Gone, B. The file dropped these and gained C, and here A was added:
        // against that common state the result is A, C. Joining the entries would bring B and
        // "Gone" back.
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), (QStringList{"A", "C"}));
    }

    void changes_made_apart_survive_a_conflict_copy_data()
    {
        QTest::addColumn<bool>("this_one_kept");
        // Which of the two files a sync tool keeps is not in the user's hands, so both outcomes
        // must lead to the same lists.
        QTest::newRow("this machine's file kept") << true;
        QTest::newRow("the other machine's file kept") << false;
    }

    void changes_made_apart_survive_a_conflict_copy()
    {
        QFETCH(bool, this_one_kept);
        // Two records on two files of the same content stand for two machines; a change reaches
        // the other only when a file is carried over.
        RecordFixture here, there;
        QTemporaryDir away_here, away_there;
        here.record->merge_conflict_copies_into(away_here.path());
        there.record->merge_conflict_copies_into(away_there.path());
        // In step: a change on each machine reaches the other.
        QVERIFY(here.record->flip_mark("C"));
        QVERIFY(arrive(here, there));
        // Both machines must have taken in the same file before they part. The merge at the end
        // needs that common state to tell a mark taken off from one that was never there.
        QTRY_COMPARE(there.marks(), (QStringList{"B", "C"}));
        QVERIFY(there.record->flip_mark("A"));
        QVERIFY(arrive(there, here));
        QTRY_COMPARE(here.marks(), (QStringList{"A", "B", "C"}));

        // Apart: here D added and marked, A unmarked; there B removed and C unmarked.
        QVERIFY(here.record->add_task("D"));
        QVERIFY(here.record->flip_mark("D"));
        QVERIFY(here.record->flip_mark("A"));
        QVERIFY(there.record->remove_task("B"));
        QVERIFY(there.record->flip_mark("C"));
        // The first argument is the machine whose file stays in place; the other's becomes the
        // conflict copy.
        QVERIFY(this_one_kept ? resolve_conflict(here, there) : resolve_conflict(there, here));

        // Merged against what both last had, each change stands: nothing taken off comes back.
        for (const RecordFixture *machine : {&here, &there}) {
            // B was removed there and D added here, which leaves A, C, D. A was unmarked here and
            // C there, so only D is still marked. Both machines have to arrive at this, or they
            // would go on sending each other their files.
            QTRY_COMPARE(machine->record->tasks(), (QStringList{"A", "C", "D"}));
            QTRY_COMPARE(machine->marks(), QStringList{"D"});
            // The data file alone is left: the conflict copy has been moved out of the folder on
            // both sides.
            QTRY_COMPARE(files_in(machine->folder.path()),
                         QStringList{QStringLiteral("tallyrow_data.json")});
        }
    }

    void conflict_copies_are_merged_and_moved_away()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        const QDir folder(fixture.folder.path());
        // Three forms of name that sync tools give such copies, the last with the name of a
        // machine in it.
        const QStringList copies{"tallyrow_data.sync-conflict-20240301-101500-ABCDEFG.json",
                                 "tallyrow_data (conflicted copy 2024-03-01 101500).json",
                                 "tallyrow_data (Laptop's conflicted copy 2024-03-01).json"};
        // Each copy adds something of its own: the first a mark of C today, the second the task D
        // and a day not known here.
        QVERIFY(write_file(folder.filePath(copies[0]),
                           R"({"items": ["A", "B", "C"], "history": {"2024-03-01": ["C"]}})"));
        QVERIFY(write_file(folder.filePath(copies[1]),
                           R"({"items": ["A", "B", "C", "D"], "history": {"2024-02-28": ["D"]}})"));
        // This one has less than the record, with neither B nor C. What a copy lacks must not be
        // taken for removed.
        QVERIFY(write_file(folder.filePath(copies[2]), R"({"items": ["A"], "history": {}})"));
        const QString unreadable = folder.filePath("tallyrow_data.sync-conflict-x.json");
        QVERIFY(write_file(unreadable, "{\"items\": "));
        // Here the mark of a conflict comes after the extension, which is not a form that is
        // looked for. The file is left alone and, unlike the cut-off one, not told of either.
        QVERIFY(write_file(folder.filePath("tallyrow_data.json.sync-conflict-x"), "not ours"));
        QSignalSpy told(&record, &DailyRecord::conflict_copy_unusable);

        QTemporaryDir away;
        // The folder "merged" does not exist yet and is made when the first copy is moved.
        record.merge_conflict_copies_into(away.filePath("merged"));
        // B and C have outlasted the copy that held A alone, and D came with the second one.
        QCOMPARE(record.tasks(), (QStringList{"A", "B", "C", "D"}));
        QCOMPARE(fixture.marks(), (QStringList{"B", "C"}));
        const Json file = fixture.file();
        QCOMPARE(entry_of(file, "2024-02-28"), QStringList{"D"});
        QCOMPARE(entry_of(file, "2024-03-01"), (QStringList{"C", "Gone", "B"}));
        for (const QString &copy : copies) {
            QVERIFY2(!folder.exists(copy), qPrintable(copy));
            QVERIFY2(QDir(away.filePath("merged")).exists(copy), qPrintable(copy));
        }
        // What can't be read stays, and is told of once.
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0][0].toString(), unreadable);
        QVERIFY(QFile::exists(unreadable));
        QVERIFY(folder.exists("tallyrow_data.json.sync-conflict-x"));
        // A copy that turns up later is merged when it is noticed.
        QVERIFY(write_file(folder.filePath(copies[0]), R"({"items": ["E"], "history": {}})"));
        QTRY_COMPARE(record.tasks(), (QStringList{"A", "B", "C", "D", "E"}));
        // The name is taken by the copy moved before, which must not be written over, so a number
        // goes in front of it.
        QTRY_VERIFY(QDir(away.filePath("merged")).exists("2 " + copies[0]));
        // The copy that can't be read is still in the folder at this later look, and is not told
        // of again.
        QCOMPARE(told.size(), 1);
    }

    // Two names swapped through a third on one machine (Read to Tmp, Walk to Read, Tmp to
    // Walk) while the other changed something else: met as a conflict copy, each day's mark,
    // skip and weekdays go with the task they were of, and no task gains what it never had.
    void names_swapped_apart_meet_as_a_conflict_copy_data()
    {
        QTest::addColumn<bool>("kept_swapped");
        QTest::newRow("the other machine's file kept") << false;
        QTest::newRow("the swapping machine's file kept") << true;
    }

    void names_swapped_apart_meet_as_a_conflict_copy()
    {
        QFETCH(bool, kept_swapped);
        const QByteArray start = R"({"items": ["Read", "Walk"],
            "history": {"2024-02-29": ["Read"], "2024-03-01": ["Read"]},
            "days_off": {"skipped": {"2024-02-28": ["Walk"]},
                         "weekdays": {"Read": [{"from": "2024-02-01", "days": [1, 2]}]}}})";
        RecordFixture swapping(start), other(start);
        QVERIFY(swapping.record->flip_mark("Walk")); // both files now carry times
        QVERIFY(swapping.record->flip_mark("Walk"));
        QVERIFY(arrive(swapping, other));
        QTRY_COMPARE(read_file(other.path), read_file(swapping.path));
        QVERIFY(swapping.record->rename_task("Read", "Tmp"));
        QVERIFY(swapping.record->rename_task("Walk", "Read"));
        QVERIFY(swapping.record->rename_task("Tmp", "Walk"));
        QVERIFY(other.record->add_task("Cook"));
        QVERIFY(kept_swapped ? resolve_conflict(swapping, other)
                             : resolve_conflict(other, swapping));

        for (RecordFixture *machine : {&swapping, &other}) {
            machine->close();
            QVERIFY(machine->open());
            QCOMPARE(machine->record->tasks(), (QStringList{"Walk", "Read", "Cook"}));
            QCOMPARE(machine->marks(), QStringList{"Walk"});
            const Json file = machine->file();
            QCOMPARE(entry_of(file, "2024-02-29"), QStringList{"Walk"});
            const DaysOff days_off = DaysOff::of(Document(file));
            QVERIFY(days_off.skipped(QDate(2024, 2, 28), "Read"));
            QVERIFY(!days_off.skipped(QDate(2024, 2, 28), "Walk"));
            QCOMPARE(days_off.weekdays("Walk", QDate(2024, 3, 1)),
                     DaysOff::weekday_bit(1) | DaysOff::weekday_bit(2));
            QCOMPARE(days_off.weekdays("Read", QDate(2024, 3, 1)), DaysOff::every_day);
        }
    }

    // A flood of conflict copies (here 15 of five years each, some 11 MB) is merged in slices,
    // the events waiting handled between them, and told of once, when all are in.
    void a_flood_of_conflict_copies_is_merged_in_slices()
    {
        RecordFixture fixture(QByteArray::fromStdString(five_years_of_40_tasks().dump()));
        QSignalSpy told(fixture.record.get(), &DailyRecord::merged_from_elsewhere);
        QVERIFY(write_copies_adding_a_task(fixture, 15));
        qsizetype tasks_between = -1; // as an event waiting when the merge began saw them
        QTimer::singleShot(0, fixture.record.get(),
                           [&] { tasks_between = fixture.record->task_count(); });
        QTemporaryDir away;
        fixture.record->merge_conflict_copies_into(away.path());
        QTRY_COMPARE(fixture.record->task_count(), 55);
        QVERIFY2(tasks_between > 40 && tasks_between < 55,
                 qPrintable(QString::number(tasks_between)));
        QTRY_COMPARE(QDir(away.path()).entryList(QDir::Files).size(), 15);
        QCOMPARE(files_in(fixture.folder.path()), QStringList{"tallyrow_data.json"});
        QCOMPARE(names_in(fixture.file()["items"]).size(), 55);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0][0].toString().startsWith("15 conflict copies"),
                 qPrintable(told[0][0].toString()));
    }

    // A copy written again by the sync tool between two slices, after it was merged: what it
    // holds then is merged too before it is moved away.
    void a_copy_written_again_between_slices_is_merged_as_it_ends()
    {
        const Json document = five_years_of_40_tasks();
        RecordFixture fixture(QByteArray::fromStdString(document.dump()));
        QVERIFY(write_copies_adding_a_task(fixture, 15));
        QTimer::singleShot(0, fixture.record.get(), [&] {
            Json later = document;
            later["items"].push_back("Copy 0");
            later["items"].push_back("Late");
            write_data_file(fixture.folder.filePath(copy_name(0)), later.dump(), nullptr);
        });
        QTemporaryDir away;
        fixture.record->merge_conflict_copies_into(away.path());
        QTRY_COMPARE(QDir(away.path()).entryList(QDir::Files).size(), 15);
        QVERIFY(fixture.record->tasks().contains("Late"));
        QVERIFY(names_in(fixture.file()["items"]).contains("Late"));
        QCOMPARE(files_in(fixture.folder.path()), QStringList{"tallyrow_data.json"});
    }

    // A sync peer can deliver a link named like a conflict copy: what it points at, another
    // file of the user's, must never be read into the data file and sent back.
    void a_link_named_like_a_conflict_copy_is_never_followed()
    {
        RecordFixture fixture;
        QTemporaryDir elsewhere, away;
        const QString secret = elsewhere.filePath("settings.json");
        // In the form of a data file on purpose: if the link were followed, this would parse and
        // merge, and a member the record doesn't know, like "token", would be kept and written
        // out.
        QVERIFY(write_file(secret, R"({"items": ["A"], "history": {}, "token": "s3cret"})"));
        const QString link =
            fixture.folder.filePath("tallyrow_data.sync-conflict-20240301-101500-ABCDEFG.json");
        QVERIFY(QFile::link(secret, link));
        const QByteArray before = read_file(fixture.path);
        fixture.record->merge_conflict_copies_into(away.filePath("merged"));
        // Forces a save after the look at the copies, so that anything taken into memory would
        // show in the file.
        QVERIFY(fixture.record->flip_mark("C"));
        QVERIFY(!read_file(fixture.path).contains("s3cret"));
        // Makes sure that the save took place; otherwise the check above would pass on a file that
        // was not written.
        QVERIFY(read_file(fixture.path) != before);
        QVERIFY(QFileInfo(link).isSymLink()); // left as it is
    }

    void a_conflict_copy_that_adds_nothing_is_moved_away_without_a_save()
    {
        RecordFixture fixture;
        QVERIFY(fixture.record->flip_mark("A"));
        const FileStamp saved = stamp_of(fixture.path);
        const QString copy = "tallyrow_data.sync-conflict-20240301-120000-ABCDEFG.json";
        // The very bytes just saved, so merging the copy can add nothing.
        QVERIFY(write_file(fixture.folder.filePath(copy), read_file(fixture.path)));

        QTemporaryDir away;
        fixture.record->merge_conflict_copies_into(away.path());
        QVERIFY(QFile::exists(away.filePath(copy)));
        // Not written again: the other machine, merging the same copy, would meet that save as
        // a new conflict.
        QVERIFY(stamp_of(fixture.path) == saved);
    }

    // A folder for merged copies that can't be made: the copy stays, and is merged once, so
    // that a change made here afterwards is not taken back at every look.
    void a_conflict_copy_that_cant_be_moved_is_merged_once()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        const QString copy =
            fixture.folder.filePath("tallyrow_data.sync-conflict-20240301-120000-ABCDEFG.json");
        QVERIFY(write_file(copy, R"({"items": ["A", "B", "C", "D"], "history": {}})"));
        QTemporaryDir away;
        QVERIFY(write_file(away.filePath("file"), "")); // no folder can be made under a file
        record.merge_conflict_copies_into(away.filePath("file/merged"));
        // The merge itself does not depend on the move: D is taken in although the copy has to
        // stay where it is.
        QCOMPARE(record.tasks(), (QStringList{"A", "B", "C", "D"}));
        QVERIFY(QFile::exists(copy));

        // The copy still lists D, so merging it a second time would put back what is removed here.
        QVERIFY(record.remove_task("D"));
        // Another change on disk makes the record look again.
        Json file = fixture.file();
        // E comes from another program, and its arrival proves that the record has looked at the
        // folder again.
        file["items"].push_back("E");
        QVERIFY(write_data_file(fixture.path, file.dump(), nullptr));
        QTRY_COMPARE(record.tasks(), (QStringList{"A", "B", "C", "E"}));
        QTest::qWait(500); // a merge of the copy would come with the same look
        QCOMPARE(record.tasks(), (QStringList{"A", "B", "C", "E"}));
        // The file has to agree with the record: a D written back there would return at the next
        // look.
        QCOMPARE(names_in(fixture.file()["items"]), (QStringList{"A", "B", "C", "E"}));
    }

    void a_data_file_without_an_extension_has_its_copies_merged()
    {
        RecordFixture fixture;
        const QString path = fixture.folder.filePath("tallyrow_data");
        // The fixture's own file ends in ".json", so this test opens a record of its own on a
        // second file in the same folder.
        QVERIFY(write_file(path, R"({"items": ["A"], "history": {}})"));
        // Each form of name brings one task, B for this one and C for the next, so a task absent
        // at the end tells which form was not recognized.
        QVERIFY(write_file(fixture.folder.filePath("tallyrow_data.sync-conflict-20240301-120000-X"),
                           R"({"items": ["A", "B"], "history": {}})"));
        QVERIFY(write_file(fixture.folder.filePath("tallyrow_data (conflicted copy 2024-03-01)"),
                           R"({"items": ["A", "C"], "history": {}})"));
        QString error;
        const auto record = DailyRecord::open(path, &error, [&fixture] { return fixture.now; });
        QVERIFY2(record, qPrintable(error));
        QTemporaryDir away;
        record->merge_conflict_copies_into(away.path());
        QStringList tasks = record->tasks(); // in the order the copies were found
        tasks.sort();
        QCOMPARE(tasks, (QStringList{"A", "B", "C"}));
    }

    // Files beside the data file whose names only look like a sync tool's conflict copies (a
    // backup of the user's, another file's copy): never merged, moved or changed.
    void names_like_conflict_copies_are_left_alone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a backup in brackets") << "tallyrow_data (old).json";
        QTest::newRow("brackets without the words") << "tallyrow_data (conflicted).json";
        QTest::newRow("the words without brackets") << "tallyrow_data conflicted copy.json";
        QTest::newRow("a longer stem") << "tallyrow_data_old (conflicted copy 2024-03-01).json";
        QTest::newRow("another file's copy") << "habits.sync-conflict-20240301-120000-ABCDEFG.json";
        QTest::newRow("another ending") << "tallyrow_data.sync-conflict-20240301-120000-ABC.txt";
        QTest::newRow("after the ending") << "tallyrow_data.json.sync-conflict-20240301-120000-A";
    }

    void names_like_conflict_copies_are_left_alone()
    {
        QFETCH(QString, name);
        RecordFixture fixture;
        const QString other = fixture.folder.filePath(name);
        const QByteArray content =
            R"({"items": ["A", "B", "C", "X"], "history": {"2024-03-01": ["X", "A"]}})";
        QVERIFY(write_file(other, content));
        QTemporaryDir away;
        fixture.record->merge_conflict_copies_into(away.path());
        QVERIFY(fixture.record->flip_mark("C")); // a save, and a look at the folder
        QCOMPARE(fixture.record->tasks(), (QStringList{"A", "B", "C"}));
        QCOMPARE(fixture.marks(), (QStringList{"B", "C"}));
        QCOMPARE(names_in(fixture.file()["items"]), (QStringList{"A", "B", "C"}));
        QCOMPARE(read_file(other), content);
        QVERIFY(QDir(away.path()).isEmpty());
    }

    // A conflict copy met while the data file can't be written is merged and shown, but stays
    // beside the file until a save succeeds: moved away, it would be lost with the unsaved
    // change if the program ended now.
    void a_conflict_copy_met_while_the_file_cant_be_written_stays_until_a_save()
    {
        RecordFixture fixture;
        QSignalSpy failed(fixture.record.get(), &DailyRecord::save_failed);
        QTemporaryDir away;
        fixture.record->merge_conflict_copies_into(away.path());
        const QString name =
            QStringLiteral("tallyrow_data.sync-conflict-20240301-120000-ABCDEFG.json");
        const QString copy = fixture.folder.filePath(name);
        QVERIFY(write_file(copy, R"({"items": ["A", "B", "C", "D"], "history": {}})"));
        {
            const FileSizeLimit full_disk(10);
            QTRY_COMPARE(fixture.record->tasks(), (QStringList{"A", "B", "C", "D"}));
            QCOMPARE(failed.size(), 1);
            QVERIFY(fixture.record->has_unsaved_change());
            QVERIFY(QFile::exists(copy));
            QVERIFY(QDir(away.path()).isEmpty());
        }
        QVERIFY(fixture.record->flip_mark("A"));
        QVERIFY(!fixture.record->has_unsaved_change());
        QCOMPARE(names_in(fixture.file()["items"]), (QStringList{"A", "B", "C", "D"}));
        QTRY_VERIFY(!QFile::exists(copy));
        QVERIFY(QFile::exists(away.filePath(name)));
    }

    // A file of an older version (no times of decisions) deleted or moved away under a
    // running copy: a vanished file is no list, so the copy's list and marks stay and are
    // written anew.
    void a_file_of_an_older_version_gone_from_under_the_record_keeps_all_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("deleted") << false;
        QTest::newRow("moved away") << true;
    }

    void a_file_of_an_older_version_gone_from_under_the_record_keeps_all()
    {
        QFETCH(bool, moved);
        RecordFixture fixture; // written by an older version
        QVERIFY(!read_file(fixture.path).contains("sync"));
        QTemporaryDir elsewhere;
        if (moved)
            QVERIFY(QFile::rename(fixture.path, elsewhere.filePath("tallyrow_data.json")));
        else
            QVERIFY(QFile::remove(fixture.path));
        QVERIFY(fixture.record->flip_mark("C"));
        QCOMPARE(fixture.record->tasks(), (QStringList{"A", "B", "C"}));
        QCOMPARE(fixture.marks(), (QStringList{"B", "C"}));
        const Json file = fixture.file();
        QCOMPARE(names_in(file["items"]), (QStringList{"A", "B", "C"}));
        QCOMPARE(entry_of(file, "2024-02-29"), QStringList{"A"});
        QStringList today = entry_of(file, "2024-03-01");
        today.sort();
        QCOMPARE(today, (QStringList{"B", "C", "Gone"}));
    }

    // Touched (a backup tool, a sync tool restoring times) or written again the same: nothing
    // came from elsewhere, so what can be undone stays, and the file keeps its form.
    void a_file_touched_keeps_the_undo_history()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        QSignalSpy told(&record, &DailyRecord::merged_from_elsewhere);
        QVERIFY(record.flip_mark("A"));
        const QByteArray saved = read_file(fixture.path);
        // Writes a new file with the same bytes: to look at, it has changed, but its content has
        // not.
        QVERIFY(write_data_file(fixture.path, saved.toStdString(), nullptr));
        // A minute ahead, so that the file's time surely differs from the one noted at the save.
        const timeval later[2] = {{time(nullptr) + 60, 0}, {time(nullptr) + 60, 0}};
        QCOMPARE(utimes(QFile::encodeName(fixture.path).constData(), later), 0);
        QTest::qWait(600);              // the record's look at the changed folder
        QVERIFY(record.flip_mark("C")); // saves, after a look at the file
        QVERIFY(record.can_undo());
        QVERIFY(record.undo());
        // The second undo takes back a flip made before the file was touched, so a history dropped
        // in between would fail here.
        QVERIFY(record.undo());
        QCOMPARE(fixture.marks(), QStringList{"B"});
        QCOMPARE(told.size(), 0); // and nothing is said of it
    }

    void the_day_turns_at_midnight()
    {
        RecordFixture fixture;
        // The record is opened again because the wait for midnight is set from the clock at
        // opening. Here a tenth of a second is left, so the test stays short.
        fixture.now = QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 900));
        fixture.record =
            DailyRecord::open(fixture.path, &fixture.error, [&fixture] { return fixture.now; });
        QSignalSpy day(fixture.record.get(), &DailyRecord::day_changed);
        QSignalSpy marks(fixture.record.get(), &DailyRecord::marks_changed);
        // The test's clock stands still by itself, so it is moved past midnight before the timer
        // can fire; the timer runs on real time.
        fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 0, 0, 10));
        QTRY_COMPARE(day.size(), 1);
        QCOMPARE(day.first().first().toDate(), QDate(2024, 3, 2));
        QCOMPARE(fixture.record->today(), QDate(2024, 3, 2));
        QCOMPARE(marks.size(), 1);
        // No mark is carried over: the new day has no entry yet, and the marks of the 1st stay
        // with the 1st.
        QVERIFY(fixture.record->marks().isEmpty());
        QCOMPARE(read_file(fixture.path), three_tasks); // a new day writes nothing by itself
    }

    // Asked after midnight before the day's timer fired (a machine woken from sleep), as the
    // running copy is for a reminder: what is left is the new day's.
    void what_is_left_today_is_of_the_day_it_is_now()
    {
        RecordFixture fixture;
        QCOMPARE(fixture.record->left_today().left, (QStringList{"A", "C"}));
        fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 5));
        const DayLeft left = fixture.record->left_today();
        QCOMPARE(left.left, (QStringList{"A", "B", "C"}));
        QCOMPARE(left.total, 3);
        QCOMPARE(fixture.record->today(), QDate(2024, 3, 2));
    }

    void no_mark_lands_on_a_day_that_is_over()
    {
        RecordFixture fixture;
        fixture.now = QDateTime(QDate(2024, 3, 4), QTime(9, 0)); // after a sleep
        // The user pressed on a list that still showed the marks of the 1st. The record turns to
        // the 4th and refuses this one flip, since a flip depends on the mark seen; the second one
        // lands on the 4th.
        QVERIFY(!fixture.record->flip_mark("A"));
        QCOMPARE(fixture.record->today(), QDate(2024, 3, 4));
        QCOMPARE(read_file(fixture.path), three_tasks);
        QVERIFY(fixture.record->flip_mark("A"));
        QCOMPARE(entry_of(fixture.file(), "2024-03-04"), QStringList{"A"});

        // Clear and End of Day act on the day they are used on, even a day set back.
        fixture.now = QDateTime(QDate(2024, 3, 3), QTime(9, 0));
        // Not refused as a flip is: clearing means the same whatever was shown. The record turns
        // to the 3rd first and clears that, so A's mark on the 4th stays.
        QVERIFY(fixture.record->clear_today());
        fixture.now = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
        QVERIFY(fixture.record->end_day());
        const Json file = fixture.file();
        QCOMPARE(entry_of(file, "2024-03-03"), QStringList{});
        QCOMPARE(entry_of(file, "2024-03-04"), QStringList{"A"});
        QCOMPARE(entry_of(file, "2024-03-05"), QStringList{});
        // The day the record began on has been through four moves of the clock and is as it was
        // read.
        QCOMPARE(entry_of(file, "2024-03-01"), (QStringList{"Gone", "B"}));
    }

    void the_wait_for_the_next_day_is_never_long()
    {
        // A timer stands still while the machine sleeps: it must look again within minutes,
        // whatever the hour.
        for (const QTime time : {QTime(0, 0, 1), QTime(12, 0), QTime(23, 59, 59)}) {
            // A record of its own for each hour, since the wait is set when it opens.
            RecordFixture fixture;
            fixture.now = QDateTime(QDate(2024, 3, 1), time);
            fixture.record =
                DailyRecord::open(fixture.path, &fixture.error, [&fixture] { return fixture.now; });
            const auto *timer = fixture.record->findChild<QTimer *>("midnight_timer");
            QVERIFY(timer && timer->isActive());
            // At noon midnight is twelve hours off, yet the timer may run for ten minutes at most;
            // one second before midnight the wait is shorter by itself.
            QVERIFY2(timer->remainingTime() <= 10 * 60 * 1000,
                     qPrintable(QString::number(timer->remainingTime())));
            // Zero would mean that the timer is overdue already and would fire over and over.
            QVERIFY(timer->remainingTime() > 0);
        }
    }

    void a_held_new_day_waits_until_released()
    {
        RecordFixture fixture;
        bool busy = true;
        // The record asks this function each time it would turn the day, so changing `busy` is all
        // it takes to release it.
        fixture.record->hold_new_day_while([&busy] { return busy; });
        auto *timer = fixture.record->findChild<QTimer *>(QStringLiteral("midnight_timer"));
        QVERIFY(timer);
        fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 0, 1));
        fixture.record->check_day();
        QCOMPARE(fixture.record->today(), QDate(2024, 3, 1));
        // Nothing tells the record that the hold has ended, so it has to ask again within a
        // second.
        QVERIFY(timer->isActive() && timer->remainingTime() <= 1000); // looks again soon
        busy = false;
        // `check_day` is not called again: the record's own timer has to find the hold gone.
        QTRY_COMPARE(fixture.record->today(), QDate(2024, 3, 2));
        // Once the day has turned, the short wait must end too, or the record would wake up every
        // second all day.
        QVERIFY(timer->remainingTime() > 60000); // and then waits for the next day
    }

    void a_new_days_odd_entry_is_kept_and_told()
    {
        // The number makes this entry something other than a list of names. It can't be read as
        // marks, and writing it as marks would lose the 7.
        const QByteArray odd = R"({"items": ["A"], "history": {"2024-03-02": ["A", 7]}})";
        RecordFixture fixture(odd);
        QSignalSpy unwritable(fixture.record.get(), &DailyRecord::entry_unwritable);
        fixture.now = QDateTime(QDate(2024, 3, 2), QTime(8, 0));
        fixture.record->check_day();
        // Told as the day turns, before the user tries to mark anything.
        QCOMPARE(unwritable.size(), 1);
        QVERIFY(unwritable.first().first().toString().contains("2024-03-02"));
        QVERIFY(!fixture.record->flip_mark("A"));
        QVERIFY(!fixture.record->clear_today());
        QVERIFY(!fixture.record->end_day());
        // One at the turn and one for each of the three refused commands.
        QCOMPARE(unwritable.size(), 4);
        QCOMPARE(read_file(fixture.path), odd);
        // Other changes are saved with the entry as it was.
        QVERIFY(fixture.record->add_task("B"));
        QVERIFY(fixture.file()["history"]["2024-03-02"] == Json::parse(R"(["A", 7])"));
    }

    void a_date_without_a_day_key_is_never_written()
    {
        RecordFixture fixture;
        QSignalSpy unwritable(fixture.record.get(), &DailyRecord::entry_unwritable);
        // A day key has four digits for the year, so this date has none.
        fixture.now = QDateTime(QDate(10000, 1, 1), QTime(9, 0)); // a clock set wildly
        fixture.record->check_day();
        QCOMPARE(fixture.record->today(), QDate(10000, 1, 1));
        QVERIFY(!fixture.record->flip_mark("A"));
        QVERIFY(!fixture.record->clear_today());
        QVERIFY(!fixture.record->end_day());
        // At least one for each command; whether the turn of the day adds one is left open.
        QVERIFY(unwritable.size() >= 3);
        // The message has to name the date although no key can be made from it.
        QVERIFY2(unwritable.last().first().toString().contains("10000-01-01"),
                 qPrintable(unwritable.last().first().toString()));
        QCOMPARE(read_file(fixture.path), three_tasks);
        QVERIFY(fixture.record->add_task("D")); // other changes are saved
        // Without a key the mark must not be filed under an empty one.
        QVERIFY(!fixture.file()["history"].contains(""));
    }

    void a_failed_save_is_kept_and_written_with_the_next()
    {
        RecordFixture fixture;
        QSignalSpy failed(fixture.record.get(), &DailyRecord::save_failed);
        QSignalSpy marks(fixture.record.get(), &DailyRecord::marks_changed);
        {
            // Ten bytes are too few for the data file, so each save in this block fails as on a
            // full disk; the limit ends with the block.
            const FileSizeLimit full_disk(10);
            QVERIFY(fixture.record->flip_mark("A"));
        }
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().contains("File too large"),
                 qPrintable(failed.first().first().toString()));
        QCOMPARE(marks.size(), 1); // shown, though not saved
        QVERIFY(fixture.record->has_unsaved_change());
        // The failed save must leave the old file whole, not cut off at ten bytes.
        QCOMPARE(read_file(fixture.path), three_tasks);

        QVERIFY(fixture.record->flip_mark("C"));
        QVERIFY(!fixture.record->has_unsaved_change());
        // A save writes the whole document, not the last change alone, so the mark of A, kept
        // since the failure, goes out with that of C.
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), (QStringList{"A", "B", "C", "Gone"}));
    }

    // A change that could not be saved is part of what the next change undoes back to.
    void an_undo_after_a_failed_save_puts_back_the_list_as_it_stood()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        const QStringList as_read = record.tasks();
        QVERIFY(record.flip_mark("A")); // saved
        {
            const FileSizeLimit full_disk(10);
            // From here the record's list and the file's differ: D is in memory alone.
            QVERIFY(record.add_task("D"));
        }
        QVERIFY(record.has_unsaved_change());
        QVERIFY(record.add_task("E"));
        QVERIFY(!record.has_unsaved_change());
        QVERIFY(record.undo());
        // The undo of E goes back to the list with D. A snapshot that took the list from the
        // version last written would lack D, and this undo would take away two changes.
        QCOMPARE(record.tasks(), as_read + QStringList{"D"});
        // The file has to agree: the undo is saved, and D with it.
        QCOMPARE(task_names(Document(fixture.file())), record.tasks());
        // The change whose save failed has a step of its own, which can be undone like the others.
        QVERIFY(record.undo());
        QCOMPARE(record.tasks(), as_read);
        QVERIFY(record.redo());
        QVERIFY(record.redo());
        QCOMPARE(record.tasks(), as_read + QStringList({"D", "E"}));
    }

    void a_lock_pulled_away_is_taken_anew_data()
    {
        QTest::addColumn<bool>("folder_in_its_place");
        QTest::newRow("lock file removed") << false;
        QTest::newRow("a folder in its place") << true;
    }

    void a_lock_pulled_away_is_taken_anew()
    {
        QFETCH(bool, folder_in_its_place);
        RecordFixture fixture;
        QTemporaryDir locks;
        InstanceLock lock(fixture.path, locks.path());
        QString reason;
        QVERIFY(lock.acquire(&reason));
        // From now on each save asks this lock first.
        fixture.record->save_only_while_held(&lock);
        QVERIFY(fixture.record->flip_mark("A")); // held: saved
        const QByteArray saved = read_file(fixture.path);

        const QString lock_file = lock.lock_file();
        // With its file pulled away, this lock no longer keeps others out: `other` can be acquired
        // below although this one was not given up.
        QVERIFY(QFile::remove(lock_file));
        if (folder_in_its_place)
            QVERIFY(QDir().mkdir(lock_file));
        {
            // Another copy started meanwhile: this one must not write over the file.
            InstanceLock other(fixture.path, locks.path());
            QVERIFY(other.acquire(&reason));
            QSignalSpy failed(fixture.record.get(), &DailyRecord::save_failed);
            // Still true, as with other failed saves: the mark is made and kept here, and only
            // writing it is refused.
            QVERIFY(fixture.record->flip_mark("C"));
            QCOMPARE(failed.size(), 1);
            const QString said = failed.first().first().toString();
            // The message names the lock file and the cause, so that the user can find out why
            // nothing is saved.
            QVERIFY2(said.contains(lock_file) && said.contains(QStringLiteral("another copy")),
                     qPrintable(said));
            QVERIFY(fixture.record->has_unsaved_change());
            // Asking again does not help while the other copy runs, and the file stays as this
            // copy last saved it.
            QVERIFY(!fixture.record->save_again(&reason));
            QCOMPARE(read_file(fixture.path), saved);
            QVERIFY(fixture.record->marks().contains("C")); // the change is kept
        }
        // Once it has ended, the lock is this copy's again, and the change is written.
        QVERIFY2(fixture.record->save_again(&reason), qPrintable(reason));
        QVERIFY(names_in(fixture.file()["history"]["2024-03-01"]).contains(QStringLiteral("C")));
        InstanceLock later(fixture.path, locks.path());
        // Saving once more is not enough: the lock has to be held in earnest, so that a copy
        // started later is turned away.
        QVERIFY(!later.acquire(&reason));
        QVERIFY(later.held_by_another_copy());
    }

    void saving_again_and_before_quitting()
    {
        RecordFixture fixture;
        QString reason;
        {
            const FileSizeLimit full_disk(10);
            fixture.record->flip_mark("A");
            // Nothing has changed since the flip, but its save failed, so there is still something
            // to write, and the reason for the failure comes back to the caller.
            QVERIFY(!fixture.record->save_again(&reason));
            QVERIFY(reason.contains("File too large"));
            // Has to stand before the call that logs it. If no such message came, the test would
            // fail, so this also checks that the loss is reported.
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("They are lost"));
            QVERIFY(!fixture.record->save_before_quit());
        }
        // With room on the disk again the same call writes the kept change, so a failed attempt to
        // quit has lost nothing yet.
        QVERIFY(fixture.record->save_before_quit());
        QVERIFY(!fixture.record->has_unsaved_change());
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), (QStringList{"A", "B", "Gone"}));
    }

    void a_day_written_twice_keeps_what_both_lists_say()
    {
        // A plain JSON reader keeps the last of two equal keys, which would leave Write, Read here
        // and happen to hold both names. The checks below therefore also look at order and place.
        RecordFixture fixture(R"({"items": ["Read", "Write", "Walk"], "history": {
            "2024-03-01": ["Read"], "2024-02-29": ["Walk"], "2024-03-01": ["Write", "Read"]}})");
        QVERIFY2(fixture.record, qPrintable(fixture.error));
        QCOMPARE(fixture.record->document().days_read_twice(),
                 std::vector<std::string>{"2024-03-01"});
        // The names of the first list come first, then those only the second has; "Read" is in
        // both and appears once.
        QCOMPARE(fixture.record->done_today(), (QStringList{"Read", "Write"}));
        QVERIFY(fixture.record->flip_mark("Walk"));
        const Json file = fixture.file();
        // The two entries of one day are written back as one, beside the 29th.
        QCOMPARE(file["history"].size(), 2u);
        QCOMPARE(entry_of(file, "2024-03-01"), (QStringList{"Read", "Write", "Walk"}));
        // The joined day stands where it was first written, before the 29th.
        QCOMPARE(QString::fromStdString(file["history"].begin().key()), "2024-03-01");
    }

    void a_day_written_twice_not_as_lists_is_refused_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("then a number")
            << QByteArray("{\"items\": [\"Read\"], \"history\": {\n\"2024-02-01\": [\"Read\"],\n\n"
                          "  \"2024-02-01\": 7}}");
        // The first value is the unfit one here, and the place reported is still that of the
        // second key, where the repetition shows.
        QTest::newRow("first an object")
            << QByteArray("{\"items\": [\"Read\"], \"history\": {\n\"2024-02-01\": {},\n\n"
                          "  \"2024-02-01\": [\"Read\"]}}");
        // Both values are lists, but one holds a number: what can be joined are lists of names
        // alone.
        QTest::newRow("then a list of other values")
            << QByteArray("{\"items\": [\"Read\"], \"history\": {\n\"2024-02-01\": [\"Read\"],\n\n"
                          "  \"2024-02-01\": [\"Read\", 1]}}");
    }

    void a_day_written_twice_not_as_lists_is_refused()
    {
        QFETCH(QByteArray, content);
        RecordFixture fixture(content);
        // Two values that can't be joined leave no way to keep both, so the file is refused rather
        // than one of them dropped.
        QVERIFY(!fixture.record);
        QVERIFY2(fixture.error.contains("the day 2024-02-01 is written twice in \"history\"") &&
                     fixture.error.contains("line 4, column 3"),
                 qPrintable(fixture.error));
        // A refused file is left to the user to mend, byte for byte as it was.
        QCOMPARE(read_file(fixture.path), content);
    }

    void a_file_that_cannot_be_used_gives_no_record()
    {
        RecordFixture fixture(R"({"items": "A"})");
        QVERIFY(!fixture.record);
        // The message is all the user gets in place of a record, so it has to name the file and
        // what is wrong in it.
        QVERIFY2(fixture.error.contains(fixture.path) &&
                     fixture.error.contains("\"items\" is not a list of task names"),
                 qPrintable(fixture.error));
        QCOMPARE(read_file(fixture.path), QByteArray(R"({"items": "A"})"));
    }
};

// Runs the tests with an event loop, which the timers and the looks at the folder need, but
// without a window system.
QTEST_GUILESS_MAIN(TestDailyRecord)
#include "test_daily_record.moc"
