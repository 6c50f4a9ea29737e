// One list on several machines through a sync tool, without a window: changes made apart, on
// programs closed while the tool settles a conflict, and many random schedules of all of it.

#include "store/daily_record.h"
#include "store/data_file.h"
#include "tests/support/files.h"
#include "tests/support/record_fixture.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <functional>
#include <map>
#include <set>

namespace {

using Step = std::function<bool(RecordFixture &)>;
using Check = std::function<void(const RecordFixture &)>;

// The sync tool settles a conflict while the program here is closed, keeping one machine's
// file and putting the other's beside it; then both programs run and the files meet again.
void settle_with_this_program_closed(RecordFixture &here, RecordFixture &there, bool here_kept)
{
    here.close();
    QVERIFY(here_kept ? resolve_conflict(here, there) : resolve_conflict(there, here));
    there.record->merge_conflict_copies_into(there.merged_copies.path());
    there.record->take_in_outside_change();
    QVERIFY2(here.open(), qPrintable(here.error));
    for (int round = 0; round < 3 && read_file(here.path) != read_file(there.path); ++round) {
        QVERIFY(arrive(here, there));
        there.record->take_in_outside_change();
        QVERIFY(arrive(there, here));
        here.record->take_in_outside_change();
    }
    QCOMPARE(read_file(here.path), read_file(there.path));
    for (const RecordFixture *machine : {&here, &there})
        QCOMPARE(files_in(machine->folder.path()), QStringList{"tallyrow_data.json"});
}

// Both machines as one after they met, with C marked here.
void meet(RecordFixture &here, RecordFixture &there)
{
    QVERIFY(here.record->flip_mark("C"));
    QVERIFY(arrive(here, there));
    there.record->take_in_outside_change();
    QCOMPARE(there.marks(), (QStringList{"B", "C"}));
}

} // namespace

class TestMachines : public QObject {
    Q_OBJECT

private slots:
    void changes_made_apart_survive_data()
    {
        QTest::addColumn<int>("saves_apart");
        QTest::addColumn<bool>("here_kept");
        QTest::addColumn<QStringList>("marked");
        for (const bool here_kept : {false, true}) {
            const char *kept = here_kept ? "this machine's file kept" : "the other's file kept";
            QTest::addRow("one save apart, %s", kept) << 1 << here_kept << QStringList{"A", "C"};
            QTest::addRow("40 saves apart, %s", kept) << 40 << here_kept << QStringList{"A"};
        }
    }

    // The machines met once, then each decided apart: every decision stands on both, whichever
    // file the sync tool kept, however many saves apart, with no version in common kept here.
    void changes_made_apart_survive()
    {
        QFETCH(int, saves_apart);
        QFETCH(bool, here_kept);
        QFETCH(QStringList, marked);
        RecordFixture here, there;
        meet(here, there);

        here.now = here.now.addSecs(600);
        QVERIFY(here.record->flip_mark("B")); // unmarked here
        for (int save = 1; save < saves_apart; ++save) {
            here.now = here.now.addSecs(60);
            QVERIFY(here.record->flip_mark("C"));
        }
        there.now = there.now.addSecs(1200);
        QVERIFY(there.record->flip_mark("A"));

        settle_with_this_program_closed(here, there, here_kept);
        for (const RecordFixture *machine : {&here, &there}) {
            QCOMPARE(machine->record->tasks(), (QStringList{"A", "B", "C"}));
            QCOMPARE(machine->marks(), marked);
        }
    }

    void list_changes_made_apart_data()
    {
        QTest::addColumn<Step>("there");
        QTest::addColumn<Step>("here");
        QTest::addColumn<Check>("check");
        const auto two_days_later = [](RecordFixture &machine) {
            machine.now = machine.now.addDays(2);
            machine.record->turn_to_current_day();
        };
        QTest::newRow("removed there, added here: the days between count without it")
            << Step([](RecordFixture &m) { return m.record->remove_task("C"); })
            << Step([two_days_later](RecordFixture &m) {
                   two_days_later(m);
                   return m.record->add_task("D");
               })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"A", "B", "D"}));
                   QCOMPARE(m.record->tasks_on(QDate(2024, 3, 2)), (QStringList{"A", "B"}));
                   QCOMPARE(m.record->tasks_on(QDate(2024, 2, 29)), (QStringList{"A", "B", "C"}));
               });
        QTest::newRow("renamed there, added here: no task under the old name")
            << Step([](RecordFixture &m) { return m.record->rename_task("A", "Alpha"); })
            << Step([two_days_later](RecordFixture &m) {
                   two_days_later(m);
                   return m.record->add_task("D");
               })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"Alpha", "B", "C", "D"}));
                   QCOMPARE(m.record->tasks_on(QDate(2024, 2, 29)),
                            (QStringList{"Alpha", "B", "C"}));
                   QCOMPARE(entry_of(m.file(), "2024-02-29"), QStringList{"Alpha"});
               });
        QTest::newRow("renamed there, marked here: the mark follows the task, in its place")
            << Step([](RecordFixture &m) { return m.record->rename_task("A", "Alpha"); })
            << Step([](RecordFixture &m) { return m.record->flip_mark("A"); })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"Alpha", "B", "C"}));
                   QCOMPARE(m.marks(), (QStringList{"Alpha", "B", "C"}));
               });
        QTest::newRow("marked there, renamed here: the same")
            << Step([](RecordFixture &m) { return m.record->flip_mark("A"); })
            << Step([](RecordFixture &m) { return m.record->rename_task("A", "Alpha"); })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"Alpha", "B", "C"}));
                   QCOMPARE(m.marks(), (QStringList{"Alpha", "B", "C"}));
               });
        QTest::newRow("moved there, added here: both")
            << Step([](RecordFixture &m) { return m.record->move_task("C", -1); })
            << Step([](RecordFixture &m) { return m.record->add_task("D"); })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"A", "C", "B", "D"}));
               });
    }

    void list_changes_made_apart()
    {
        QFETCH(Step, there);
        QFETCH(Step, here);
        QFETCH(Check, check);
        for (const bool here_kept : {false, true}) {
            RecordFixture on_here, on_there;
            meet(on_here, on_there);
            on_there.now = on_there.now.addSecs(600);
            QVERIFY(there(on_there));
            on_here.now = on_here.now.addSecs(1200);
            QVERIFY(here(on_here));
            settle_with_this_program_closed(on_here, on_there, here_kept);
            for (const RecordFixture *machine : {&on_here, &on_there}) {
                check(*machine);
                if (QTest::currentTestFailed())
                    qWarning("with %s file kept", here_kept ? "this machine's" : "the other's");
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestMachines)
#include "test_machines.moc"
