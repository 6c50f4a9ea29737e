// What a merge is told to have brought: each kind of change named, under the names of now, and
// the line that tells at most three of them.

#include "store/sync/merge_news.h"

#include <QTest>

// Checks the two steps from a merge to the line a user reads. merge_news compares the document
// before with the one after and gives a list of short texts; told_from_another_machine makes one
// sentence of such a list. The cases fix the wording and the order of the texts as well as their
// number.
class TestMergeNews : public QObject {
    Q_OBJECT

private slots:
    // Each row holds two whole documents and the news between them, as seen on 10 March 2024, the
    // day each_change_is_named passes in.
    void each_change_is_named_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("news");
        // The state several rows start from: two tasks, and Read marked on the day before.
        const QByteArray two =
            R"({"items": ["Read", "Walk"], "history": {"2024-03-09": ["Read"]}})";
        QTest::newRow("nothing") << two << two << QStringList();
        // 10 March is told as "today", while the day before is written as a date. Today's mark
        // comes first although the history has the 9th before it.
        QTest::newRow("marks, today and the day before")
            << two << QByteArray(R"({"items": ["Read", "Walk"],
                             "history": {"2024-03-09": [], "2024-03-10": ["Walk"]}})")
            << QStringList{"Walk done today", "Read unmarked on 2024-03-09"};
        // The texts for added tasks come before those for removed ones.
        QTest::newRow("added and removed")
            << two
            << QByteArray(R"({"items": ["Read", "Swim"], "history": {"2024-03-09": ["Read"]}})")
            << QStringList{"Swim added", "Walk removed"};
        // The entry under "renames" tells this apart from Jog added and Walk removed, as in the
        // row before. The mark of 9 March moved from Walk to Jog with the name, so it counts as
        // the same mark.
        QTest::newRow("renamed: its marks are not news")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-09": ["Walk"]}})")
            << QByteArray(R"({"items": ["Read", "Jog"], "history": {"2024-03-09": ["Jog"]},
                             "sync": {"clock": "0018dfa19a080000-aaaaaaaa",
                                      "renames": {"Walk": ["Jog", "0018dfa19a080000-aaaaaaaa"]},
                                      "seen": {}}})")
            << QStringList{"Walk renamed Jog"};
        // Both lists hold the same names, so the only news is one text for the whole list, not one
        // for each task moved.
        QTest::newRow("moved") << two << QByteArray(R"({"items": ["Walk", "Read"],
                                                "history": {"2024-03-09": ["Read"]}})")
                               << QStringList{"the list's order changed"};
        QTest::newRow("days off, skips and weekdays")
            << two << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-09": ["Read"]},
                             "days_off": {"off": {"2024-12-24": "Holiday"},
                                          "skipped": {"2024-03-10": ["Walk"]},
                                          "weekdays": {"Read": [{"from": "2024-03-10", "days": [1]}]}}})")
            << QStringList{"2024-12-24 taken off", "Walk skipped today", "Read's weekdays changed"};
        // The note "rain" is found under Walk before and under Jog after, and is no news once the
        // rename is applied. The question did change, from "Out?" to "Out today?", and is told
        // under the new name.
        QTest::newRow("notes, amounts, goals and questions, under the names of now")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {},
                             "day_details": {"2024-03-09": {"Walk": {"note": "rain"}}},
                             "task_details": {"Walk": {"question": [{"from": "2024-03-01",
                                                                     "text": "Out?"}]}}})")
            << QByteArray(R"({"items": ["Read", "Jog"], "history": {},
                             "day_details": {"2024-03-09": {"Jog": {"note": "rain"}},
                                             "2024-03-10": {"Read": {"note": "ch. 3"},
                                                            "Jog": {"amount": 5}}},
                             "task_details": {"Jog": {"question": [{"from": "2024-03-01",
                                                                    "text": "Out today?"}]},
                                              "Read": {"goal": [{"from": "2024-03-10",
                                                                 "times": 3, "days": 7}]}},
                             "sync": {"clock": "0018dfa19a080000-aaaaaaaa",
                                      "renames": {"Walk": ["Jog", "0018dfa19a080000-aaaaaaaa"]},
                                      "seen": {}}})")
            << QStringList{"Walk renamed Jog", "Jog's amount today", "Read's note today",
                           "Jog's question changed", "Read's goal changed"};
    }

    void each_change_is_named()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, news);
        // The day is passed in and not taken from the clock, so "today" means the same whenever
        // the test runs.
        QCOMPARE(merge_news(Document(Json::parse(before.toStdString())),
                            Document(Json::parse(after.toStdString())), QDate(2024, 3, 10)),
                 news);
    }

    void at_most_three_are_told()
    {
        // An empty list still gives a sentence, one that says only that changes were taken in.
        QCOMPARE(told_from_another_machine({}),
                 QStringLiteral("Changes made on another machine were taken in."));
        QCOMPARE(told_from_another_machine({"Read done today"}),
                 QStringLiteral("From another machine: Read done today."));
        // Of five texts the first three are told and the other two only counted, 5 - 3 = 2.
        QCOMPARE(told_from_another_machine({"A added", "B added", "C added", "D added", "E added"}),
                 QStringLiteral("From another machine: A added, B added, C added and 2 more."));
    }
};

// The merge news need no display either, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestMergeNews)
#include "test_merge_news.moc"
