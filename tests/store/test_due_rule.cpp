// The rule of what is due, on its own: each reason a task is not due, in the order they are
// told, and the tasks it names for a day.

#include "store/due_rule.h"

#include <QTest>

namespace {

// 2024-03-04 is a Monday. Swim is due on Mondays and Wednesdays from the 6th on, Read is
// skipped on the 5th, and the 7th is off.
DueRule rule_of_the_week()
{
    return DueRule(DaysOff::read(Json::parse(R"({
        "off": {"2024-03-07": "Away"},
        "skipped": {"2024-03-05": ["Read"], "2024-03-07": ["Read"]},
        "weekdays": {"Swim": [{"from": "2024-03-06", "days": [1, 3]}]}})")));
}

} // namespace

Q_DECLARE_METATYPE(DueRule::Reason)

class TestDueRule : public QObject {
    Q_OBJECT

private slots:
    void why_a_task_is_not_due_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<DueRule::Reason>("reason");
        using Reason = DueRule::Reason;
        QTest::newRow("a task the days off don't name")
            << "Walk" << QDate(2024, 3, 5) << Reason::Due;
        QTest::newRow("skipped") << "Read" << QDate(2024, 3, 5) << Reason::Skipped;
        QTest::newRow("the day after its skip") << "Read" << QDate(2024, 3, 6) << Reason::Due;
        QTest::newRow("a day off, for any task") << "Walk" << QDate(2024, 3, 7) << Reason::DayOff;
        QTest::newRow("a skip is told before the day off it falls on")
            << "Read" << QDate(2024, 3, 7) << Reason::Skipped;
        QTest::newRow("before its weekdays were set") << "Swim" << QDate(2024, 3, 5) << Reason::Due;
        QTest::newRow("one of its weekdays") << "Swim" << QDate(2024, 3, 6) << Reason::Due;
        QTest::newRow("not one of its weekdays")
            << "Swim" << QDate(2024, 3, 8) << Reason::NotAWeekday;
        QTest::newRow("a Monday, a year on") << "Swim" << QDate(2025, 3, 3) << Reason::Due;
    }

    void why_a_task_is_not_due()
    {
        QFETCH(QString, task);
        QFETCH(QDate, day);
        QFETCH(DueRule::Reason, reason);
        const DueRule rule = rule_of_the_week();
        QCOMPARE(rule.why_not_due(task, day), reason);
        QCOMPARE(rule.due(task, day), reason == DueRule::Reason::Due);
        QCOMPARE(rule.day_off(day), day == QDate(2024, 3, 7));
    }

    // The tasks that may be not due on a day: every other task is due on it.
    void the_tasks_that_may_be_not_due()
    {
        const DueRule rule = rule_of_the_week();
        QVERIFY(!rule.always_due());
        QVERIFY(DueRule(DaysOff()).always_due());
        std::set<std::string> named;
        rule.for_each_maybe_not_due(QDate(2024, 3, 5),
                                    [&](DueRule::Task task) { named.insert(rule.name(task)); });
        QCOMPARE(named, (std::set<std::string>{"Read", "Swim"}));
        named.clear();
        rule.for_each_maybe_not_due(QDate(2024, 3, 6),
                                    [&](DueRule::Task task) { named.insert(rule.name(task)); });
        QCOMPARE(named, std::set<std::string>{"Swim"});
        QCOMPARE(rule.task(std::string("Walk")), DueRule::unnamed);
    }
};

QTEST_GUILESS_MAIN(TestDueRule)
#include "test_due_rule.moc"
