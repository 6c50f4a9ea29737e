// The register of last decisions on its own: which decision a key keeps, set here or met in
// another machine's register, and where a rename puts it.

#include "store/sync/stamp_register.h"

#include <QTest>

namespace {

using Register = StampRegister<std::string, bool>;

Stamp at(std::uint64_t time, const char *machine = "aaaaaaaa")
{
    return stamps::stamp_at(time, machine);
}

} // namespace

class TestStampRegister : public QObject {
    Q_OBJECT

private slots:
    // A decision made after another was seen is kept after it, even where this clock is behind.
    void a_decision_is_kept_after_the_one_it_replaces()
    {
        Register decisions;
        QCOMPARE(decisions.set("Read", true, at(500, "bbbbbbbb")), at(500, "bbbbbbbb"));
        QCOMPARE(decisions.set("Read", false, at(100)), at(501));
        QCOMPARE(decisions.find("Read")->value, false);
        QCOMPARE(decisions.set("Read", true, at(900)), at(900)); // a later clock is its own
        QCOMPARE(decisions.stamp_of("Walk"), Stamp());
        QVERIFY(!decisions.find("Walk"));
    }

    // Each key the later of both, in whichever order the registers meet; met again, nothing
    // changes.
    void registers_merge_into_the_later_decision_on_each_key()
    {
        Register ours, theirs;
        ours.set("Read", true, at(100));
        ours.set("Walk", false, at(300));
        theirs.set("Read", false, at(200, "bbbbbbbb"));
        theirs.set("Walk", true, at(250, "bbbbbbbb"));
        theirs.set("Swim", true, at(50, "bbbbbbbb"));
        Register one = ours, other = theirs;
        one.merge(theirs);
        other.merge(ours);
        QCOMPARE(one, other);
        QCOMPARE(one.find("Read")->value, false);
        QCOMPARE(one.find("Walk")->value, false);
        QCOMPARE(one.find("Swim")->value, true);
        Register again = one;
        again.merge(theirs);
        QCOMPARE(again, one);
    }

    void settled_decisions_are_dropped()
    {
        Register decisions;
        decisions.set("Read", true, at(100));
        decisions.set("Walk", true, at(300));
        decisions.drop_if([](const Stamp &stamp) { return stamp <= at(200); });
        QVERIFY(!decisions.find("Read"));
        QVERIFY(decisions.find("Walk"));
    }

    // Renames apply all at once, so two names swapped through a third each reach their own
    // place; where the new key already holds a decision, the later one stays.
    void a_rename_moves_decisions_to_the_new_key()
    {
        using DayTask = std::pair<std::string, std::string>;
        StampRegister<DayTask> marks;
        marks.set({"2024-03-01", "Read"}, {}, at(100));
        marks.set({"2024-03-01", "Walk"}, {}, at(200));
        marks.set({"2024-03-02", "Walk"}, {}, at(50));
        marks.set({"2024-03-02", "Read"}, {}, at(400));
        marks.set({"2024-03-02", "Swim"}, {}, at(300));
        const std::map<std::string, std::string> renamed = {{"Read", "Walk"}, {"Walk", "Read"}};
        marks.rekey([&](const DayTask &key) -> std::optional<DayTask> {
            const auto found = renamed.find(key.second);
            if (found == renamed.end())
                return std::nullopt;
            return DayTask(key.first, found->second);
        });
        QCOMPARE(marks.stamp_of(DayTask("2024-03-01", "Walk")), at(100));
        QCOMPARE(marks.stamp_of(DayTask("2024-03-01", "Read")), at(200));
        QCOMPARE(marks.stamp_of(DayTask("2024-03-02", "Read")), at(50));
        QCOMPARE(marks.stamp_of(DayTask("2024-03-02", "Walk")), at(400));
        QCOMPARE(marks.stamp_of(DayTask("2024-03-02", "Swim")), at(300));

        Register tasks;
        tasks.set("Run", true, at(500));
        tasks.set("Jog", false, at(100));
        tasks.rekey([](const std::string &task) {
            return task == "Run" ? std::optional<std::string>("Jog") : std::nullopt;
        });
        QVERIFY(!tasks.find("Run"));
        QCOMPARE(tasks.find("Jog")->value, true);
        QCOMPARE(tasks.stamp_of("Jog"), at(500));
    }
};

QTEST_GUILESS_MAIN(TestStampRegister)
#include "test_stamp_register.moc"
