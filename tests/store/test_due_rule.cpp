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

    // A goal of N times in M days: met on a day when the task was done N times in it and the
    // M - 1 days before; a day it is met on without being done is not due, one it is done on
    // counts as done. `done` and `expected` are strings of days from `first`: x done, . not;
    // G goal met, D due, S skipped, O off.
    void a_goal_of_times_in_days_data()
    {
        QTest::addColumn<QByteArray>("details");
        QTest::addColumn<QByteArray>("days_off");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QString>("expected");
        const QByteArray three_in_seven =
            R"({"Gym": {"goal": [{"from": "2024-01-01", "times": 3, "days": 7}]}})";
        QTest::newRow("met early in the week, then due again as the days leave the window")
            << three_in_seven << QByteArray("{}") << QDate(2024, 3, 4) << "xxx.........."
            << "DDDGGGGDDDDDD";
        QTest::newRow("a done day on a met day counts as done")
            << three_in_seven << QByteArray("{}") << QDate(2024, 3, 4) << "xxx.x.."
            << "DDDGDGG";
        QTest::newRow("across a year's end")
            << three_in_seven << QByteArray("{}") << QDate(2023, 12, 29) << "x.x.x...."
            << "DDDDDGGDD";
        QTest::newRow("across 29 February")
            << QByteArray(R"({"Gym": {"goal": [{"from": "2024-01-01", "times": 1, "days": 2}]}})")
            << QByteArray("{}") << QDate(2024, 2, 28) << "x..x."
            << "DGDDG";
        QTest::newRow("a month: 2 times in 30 days, across a month's end")
            << QByteArray(R"({"Gym": {"goal": [{"from": "2024-01-01", "times": 2, "days": 30}]}})")
            << QByteArray("{}") << QDate(2024, 1, 30) << "x.x."
            << "DDDG";
        QTest::newRow("the goal changed mid-way: past days keep the goal they had")
            << QByteArray(R"({"Gym": {"goal": [{"from": "2024-03-04", "times": 1, "days": 7},
                                    {"from": "2024-03-07", "times": 3, "days": 7}]}})")
            << QByteArray("{}") << QDate(2024, 3, 4) << "x......"
            << "DGGDDDD";
        QTest::newRow("a goal taken back: due every day again")
            << QByteArray(R"({"Gym": {"goal": [{"from": "2024-03-04", "times": 1, "days": 7},
                                    {"from": "2024-03-06"}]}})")
            << QByteArray("{}") << QDate(2024, 3, 4) << "x...."
            << "DGDDD";
        QTest::newRow("skips and days off in the window count as not done, and tell first")
            << three_in_seven
            << QByteArray(R"({"off": {"2024-03-07": ""}, "skipped": {"2024-03-08": ["Gym"]}})")
            << QDate(2024, 3, 4) << "xxx......"
            << "DDDOSGGDD";
    }

    void a_goal_of_times_in_days()
    {
        QFETCH(QByteArray, details);
        QFETCH(QByteArray, days_off);
        QFETCH(QDate, first);
        QFETCH(QString, done);
        QFETCH(QString, expected);
        Json history = Json::object();
        for (qsizetype i = 0; i < done.size(); ++i)
            history[day_key(first.addDays(i))] =
                done[i] == u'x' ? Json::array({"Gym"}) : Json::array();
        const Document document(Json{{"items", {"Gym"}},
                                     {"history", history},
                                     {"days_off", Json::parse(days_off.toStdString())},
                                     {"task_details", Json::parse(details.toStdString())}});
        const DueRule rule = DueRule::of(document);
        QString found;
        for (qsizetype i = 0; i < done.size(); ++i) {
            switch (rule.why_not_due("Gym", first.addDays(i))) {
            case DueRule::Reason::Due:
                found += u'D';
                break;
            case DueRule::Reason::GoalMet:
                found += u'G';
                break;
            case DueRule::Reason::Skipped:
                found += u'S';
                break;
            case DueRule::Reason::DayOff:
                found += u'O';
                break;
            case DueRule::Reason::NotAWeekday:
                found += u'W';
                break;
            }
        }
        QCOMPARE(found, expected);
        // An entry changed: the days after it are judged anew.
        DueRule changed = rule;
        changed.set_entry(first, {});
        if (done[0] == u'x' && expected.contains(u'G'))
            QVERIFY(changed.goal_met_days(changed.task(u"Gym"_qs), first.addDays(done.size())) !=
                    rule.goal_met_days(rule.task(u"Gym"_qs), first.addDays(done.size())));
    }

    // Marks thousands of years apart, as a hand edit or a peer may write them: only the days a
    // goal reaches from each are looked at.
    void a_goal_looks_only_at_the_days_it_reaches()
    {
        const Document document(Json::parse(R"({"items": ["Gym"],
            "history": {"0001-01-01": ["Gym"], "9999-12-01": ["Gym"]},
            "task_details": {"Gym": {"goal": [{"from": "0001-01-01", "times": 1, "days": 365}]}}})"));
        const DueRule rule = DueRule::of(document);
        const std::vector<QDate> met =
            rule.goal_met_days(rule.task(u"Gym"_qs), QDate(9999, 12, 31));
        QCOMPARE(met.size(), size_t(364 + 30));
        QCOMPARE(met.front(), QDate(1, 1, 2));
        QCOMPARE(rule.why_not_due(u"Gym"_qs, QDate(1, 12, 31)), DueRule::Reason::GoalMet);
        QCOMPARE(rule.why_not_due(u"Gym"_qs, QDate(2, 1, 1)), DueRule::Reason::Due);
        QCOMPARE(rule.why_not_due(u"Gym"_qs, QDate(9999, 12, 31)), DueRule::Reason::GoalMet);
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
