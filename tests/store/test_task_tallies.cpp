// What the history's pictures count, worked out by hand on a small record.

#include "store/task_tallies.h"

#include <QTest>

namespace {

using Tally = TaskTallies::Tally;

// Wednesday 6 March 2024. Read is due on weekdays from 26 February, skipped on the 28th; the
// 1st is a day off, on which Walk was done anyway; Walk is measured in km from 4 March, at
// least 5. Old, done on 27 February, left the list on the 29th.
const QDate today(2024, 3, 6);
const char *record = R"({"items": ["Read", "Walk"],
    "history": {"2024-02-26": ["Read", "Walk"], "2024-02-27": ["Read", "Old"],
                "2024-02-29": ["Walk"], "2024-03-01": ["Walk"], "2024-03-02": ["Read"],
                "2024-03-04": ["Read", "Walk"], "2024-03-05": [], "2024-03-06": ["Walk"],
                "2024-03-08": ["Read"]},
    "task_periods": {"Read": [{"from": "2024-02-26"}], "Walk": [{"from": "2024-02-26"}],
                     "Old": [{"from": "2024-02-26", "until": "2024-02-29"}]},
    "days_off": {"off": {"2024-03-01": "Holiday"}, "skipped": {"2024-02-28": ["Read"]},
                 "weekdays": {"Read": [{"from": "2024-02-26", "days": [1, 2, 3, 4, 5]}]}},
    "task_details": {"Walk": {"measure": [{"from": "2024-03-04", "unit": "km",
                                           "at_least": 5}]}},
    "day_details": {"2024-02-29": {"Walk": {"amount": 2}}, "2024-03-04": {"Walk": {"amount": 6}},
                    "2024-03-06": {"Walk": {"amount": 4.5}},
                    "2024-03-08": {"Walk": {"amount": 9}}}})";

} // namespace

Q_DECLARE_METATYPE(std::vector<Tally>)

class TestTaskTallies : public QObject {
    Q_OBJECT

private slots:
    // Two weeks from Monday 26 February; the span ends on Sunday 10 March, after today.
    void tallies_of_a_task_and_of_all_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<std::vector<Tally>>("weeks");
        QTest::addColumn<std::vector<Tally>>("months");
        QTest::addColumn<QList<int>>("weekdays_done");
        QTest::addColumn<QList<int>>("weekdays_due");
        // Due Mon, Tue, Thu (the 28th skipped, the 1st off) and Mon to Wed; done on a Saturday,
        // not its weekday, which counts as due. The 8th is after today.
        QTest::newRow("a task of weekdays, skipped, off, done on a Saturday")
            << "Read" << std::vector<Tally>{{{2024, 2, 26}, 3, 4}, {{2024, 3, 4}, 1, 3}}
            << std::vector<Tally>{{{2024, 2, 1}, 2, 3}, {{2024, 3, 1}, 2, 4}}
            << QList<int>{2, 1, 0, 0, 0, 1, 0} << QList<int>{2, 2, 1, 1, 0, 1, 0};
        // Due every day to today but the 1st, off, on which it was done: counted as due.
        QTest::newRow("a task done on a day off")
            << "Walk" << std::vector<Tally>{{{2024, 2, 26}, 3, 7}, {{2024, 3, 4}, 2, 3}}
            << std::vector<Tally>{{{2024, 2, 1}, 2, 4}, {{2024, 3, 1}, 3, 6}}
            << QList<int>{2, 0, 1, 1, 1, 0, 0} << QList<int>{2, 2, 2, 1, 1, 1, 1};
        // Every task due a day, Old while it was on the list; the day off counts what was done.
        QTest::newRow("all tasks together")
            << QString() << std::vector<Tally>{{{2024, 2, 26}, 7, 15}, {{2024, 3, 4}, 3, 6}}
            << std::vector<Tally>{{{2024, 2, 1}, 5, 11}, {{2024, 3, 1}, 5, 10}}
            << QList<int>{4, 2, 1, 1, 1, 1, 0} << QList<int>{5, 5, 4, 3, 1, 2, 1};
    }

    void tallies_of_a_task_and_of_all()
    {
        QFETCH(QString, task);
        QFETCH(std::vector<Tally>, weeks);
        QFETCH(std::vector<Tally>, months);
        QFETCH(QList<int>, weekdays_done);
        QFETCH(QList<int>, weekdays_due);
        const Figures figures(Document(Json::parse(record)), today);
        const TaskTallies tallies(figures, task, QDate(2024, 2, 26), QDate(2024, 3, 10));
        QCOMPARE(tallies.weeks(), weeks);
        QCOMPARE(tallies.months(), months);
        QList<int> done, due;
        for (const Tally &weekday : tallies.weekdays()) {
            done.append(weekday.done);
            due.append(weekday.due);
        }
        QCOMPARE(done, weekdays_done);
        QCOMPARE(due, weekdays_due);
    }

    // Amounts up to today, with the target of the day's measure; none before it had one.
    void a_measured_tasks_amounts_go_with_their_target()
    {
        const Figures figures(Document(Json::parse(record)), today);
        const TaskTallies walk(figures, QStringLiteral("Walk"), QDate(2024, 2, 26),
                               QDate(2024, 3, 10));
        const std::vector<TaskTallies::Amount> expected{
            {{2024, 2, 29}, 2, std::nullopt}, {{2024, 3, 4}, 6, 5}, {{2024, 3, 6}, 4.5, 5}};
        QCOMPARE(walk.amounts(), expected);
        QCOMPARE(walk.unit(), QStringLiteral("km"));
        QVERIFY(TaskTallies(figures, {}, QDate(2024, 2, 26), QDate(2024, 3, 10)).amounts().empty());
        // A span that starts mid-month and mid-week: its first tallies begin where they do.
        const TaskTallies part(figures, QStringLiteral("Walk"), QDate(2024, 2, 29),
                               QDate(2024, 3, 1));
        QCOMPARE(part.weeks(), (std::vector<Tally>{{{2024, 2, 26}, 2, 2}}));
        QCOMPARE(part.months(), (std::vector<Tally>{{{2024, 2, 1}, 1, 1}, {{2024, 3, 1}, 1, 1}}));
    }
};

QTEST_GUILESS_MAIN(TestTaskTallies)
#include "test_task_tallies.moc"
