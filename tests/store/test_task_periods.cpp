// When each task was on the list: read, worked out for older files, and changed.

#include "store/document/task_periods.h"

#include <QTest>

namespace {

Document document_of(const char *json)
{
    // The text goes through the same parser and Document as the rest of the test, so a row is a
    // whole file, not a set of periods put together by hand.
    return Document(Json::parse(json));
}

// The periods as text: "A 2024-03-01.. B 2024-03-01..2024-03-04".
QString text_of(const TaskPeriods &periods)
{
    // Tasks stand in the order tasks() gives them and periods in the order each task holds them,
    // so a comparison of this text checks the order as well as the days.
    QStringList tasks;
    for (const TaskPeriods::Task &task : periods.tasks()) {
        QStringList spans;
        // A period still open has an invalid date in until, which prints as nothing:
        // "2024-03-01..".
        for (const TaskPeriods::Period &period : task.periods)
            spans.append(period.from.toString(Qt::ISODate) + QStringLiteral("..") +
                         period.until.toString(Qt::ISODate));
        tasks.append(task.name + QLatin1Char(' ') + spans.join(QLatin1Char(',')));
    }
    return tasks.join(QLatin1Char(' '));
}

// Every call that needs today gets this day, so no result depends on the clock. Yesterday, the
// last day of a task that leaves today, is the 9th.
const QDate march_10(2024, 3, 10);

} // namespace

// Qt Test runs each slot ending in _data first, then the slot of the same name without the ending
// once for each row.
class TestTaskPeriods : public QObject {
    Q_OBJECT

private slots:
    void read_or_worked_out_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("periods");
        QTest::addColumn<bool>("writable");
        // The 2nd is the first day that counts, though it stands after the 5th: 30 February is no
        // date, and the entry of the 1st is a number, not a list. Gone, found only in the history,
        // gets no period.
        QTest::newRow("older file: the list from the first day recorded")
            << QByteArray(R"({"items": ["A", "B"], "history": {"2024-03-05": [],
                              "2024-03-02": ["Gone"], "2024-02-30": [], "2024-03-01": 1,
                              "2024-04-01": ["A"]}})")
            << QStringLiteral("A 2024-03-02.. B 2024-03-02..") << true;
        QTest::newRow("older file without days: from today")
            << QByteArray(R"({"items": ["A"]})") << QStringLiteral("A 2024-03-10..") << true;
        // The later period is written first and comes out second: a task's periods are put in
        // order of their days. Gone is off the list and keeps its closed period.
        QTest::newRow("kept as written")
            << QByteArray(R"({"items": ["A"], "history": {}, "task_periods": {
                              "A": [{"from": "2024-03-05"}, {"from": "2024-03-01", "until": "2024-03-02"}],
                              "Gone": [{"from": "2024-03-01", "until": "2024-03-03"}]}})")
            << QStringLiteral("A 2024-03-01..2024-03-02,2024-03-05.. Gone 2024-03-01..2024-03-03")
            << true;
        // An older copy of the program changed the list without keeping the periods.
        QTest::newRow("a task put on the list elsewhere joins today")
            << QByteArray(R"({"items": ["A", "New"], "history": {},
                              "task_periods": {"A": [{"from": "2024-03-01"}]}})")
            << QStringLiteral("A 2024-03-01.. New 2024-03-10..") << true;
        // A's open period is closed on the 9th. B's began today, so an end on the 9th would lie
        // before its start, and B goes altogether.
        QTest::newRow("a task taken off elsewhere left yesterday")
            << QByteArray(R"({"items": [], "history": {},
                              "task_periods": {"A": [{"from": "2024-03-01"}],
                                               "B": [{"from": "2024-03-10"}]}})")
            << QStringLiteral("A 2024-03-01..2024-03-09") << true;
        // The 9th and the 10th are neighbours, so A, on the list today, continues its old period
        // instead of starting a second one.
        QTest::newRow("taken off yesterday and back: one period")
            << QByteArray(R"({"items": ["A"], "history": {},
                              "task_periods": {"A": [{"from": "2024-03-01", "until": "2024-03-09"}]}})")
            << QStringLiteral("A 2024-03-01..") << true;
        // Today is the 10th. A day more than one ahead was a clock's that was wrong; one ahead
        // is a clock a few hours ahead across midnight.
        QTest::newRow("a task on the list from a day far ahead: from today")
            << QByteArray(R"({"items": ["A", "B"], "history": {},
                              "task_periods": {"A": [{"from": "2032-05-18"}],
                                               "B": [{"from": "2024-03-11"}],
                                               "Gone": [{"from": "2032-05-18", "until": "2032-05-20"}]}})")
            << QStringLiteral("A 2024-03-10.. B 2024-03-11.. Gone 2032-05-18..2032-05-20") << true;
        // What is sound is used; a task whose entry holds nothing sound is judged as in a file
        // without the member, from the first day recorded (the 4th).
        const struct {
            // Put into the file as it stands, and also used as the row's name.
            const char *member;
            // A start on the 4th shows that nothing of A's entry was used. In the case with an end
            // on the 5th before a start on the 6th, only that period is dropped: 1st to 2nd stays,
            // and A, being on the list, joins again on the 10th. In the last case 1st to 6th
            // overlaps the open period from the 5th, so all three become one from the 1st.
            const char *periods;
            // False only where the member is a list instead of an object; unsound entries inside
            // an object leave it true.
            bool writable;
        } odd_members[] = {
            {R"("task_periods": [])", "A 2024-03-04..", false},
            {R"("task_periods": {"A": {"from": "2024-03-01"}})", "A 2024-03-04..", true},
            {R"("task_periods": {"A": [{"from": "2024-3-1"}]})", "A 2024-03-04..", true},
            {R"("task_periods": {"A": [{"from": "2024-03-05", "until": "2024-03-01"}]})",
             "A 2024-03-04..", true},
            {R"("task_periods": {"A": [{"until": "2024-03-01"}]})", "A 2024-03-04..", true},
            {R"("task_periods": {"A": [{"from": "2024-03-01", "by": "me"}]})", "A 2024-03-01..",
             true},
            {R"("task_periods": {"A": [{"from": "2024-03-01", "until": "2024-03-02"},
                                       {"from": "2024-03-06", "until": "2024-03-05"}],
                                 "Gone": [1, {"from": "2024-03-02", "until": "2024-03-03"}]})",
             "A 2024-03-01..2024-03-02,2024-03-10.. Gone 2024-03-02..2024-03-03", true},
            {R"("task_periods": {"A": [{"from": "2024-03-01", "until": "2024-03-06"},
                                       {"from": "2024-03-03", "until": "2024-03-04"},
                                       {"from": "2024-03-05"}]})",
             "A 2024-03-01..", true},
        };
        // Every file here has A on the list and the 4th as its only recorded day, so the rows
        // differ in the member alone.
        for (const auto &odd : odd_members) {
            QTest::newRow(odd.member)
                << (QByteArray(R"({"items": ["A"], "history": {"2024-03-04": []}, )") + odd.member +
                    "}")
                << QString::fromLatin1(odd.periods) << odd.writable;
        }
    }

    void read_or_worked_out()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, periods);
        QFETCH(bool, writable);
        const Document document = document_of(file.constData());
        QCOMPARE(text_of(TaskPeriods::of(document, march_10)), periods);
        QCOMPARE(TaskPeriods::member_writable(document), writable);
    }

    void changes_data()
    {
        // Steps parted by spaces: "+C" joins, "-C" leaves, "A>Z" renames A to Z.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("periods");
        // A is on the list since the 1st; B was from the 2nd to the 4th.
        QTest::newRow("joins") << QStringLiteral("+C")
                               << QStringLiteral(
                                      "A 2024-03-01.. B 2024-03-02..2024-03-04 C 2024-03-10..");
        // The day of leaving no longer counts: left on the 10th, A's last day is the 9th.
        QTest::newRow("leaves: on the list until yesterday")
            << QStringLiteral("-A")
            << QStringLiteral("A 2024-03-01..2024-03-09 B 2024-03-02..2024-03-04");
        // C would run from the 10th to the 9th, so its period is dropped, and C with it, as no
        // task is kept without a period.
        QTest::newRow("joins and leaves the same day: never on the list")
            << QStringLiteral("+C -C") << QStringLiteral("A 2024-03-01.. B 2024-03-02..2024-03-04");
        // A ends on the 9th and starts again on the 10th; with no day between them the two become
        // the one open period from the 1st.
        QTest::newRow("leaves and joins again the same day: no gap")
            << QStringLiteral("-A +A") << QStringLiteral("A 2024-03-01.. B 2024-03-02..2024-03-04");
        // The 5th to the 9th lie between, so B's old period stays closed and a second one opens.
        QTest::newRow("joins again after a gap")
            << QStringLiteral("+B")
            << QStringLiteral("A 2024-03-01.. B 2024-03-02..2024-03-04,2024-03-10..");
        QTest::newRow("renamed") << QStringLiteral("A>Z")
                                 << QStringLiteral("Z 2024-03-01.. B 2024-03-02..2024-03-04");
        // A's open period from the 1st covers B's 2nd to 4th, so a single open one is left under
        // the name B.
        QTest::newRow("renamed to an earlier task's name: their periods joined")
            << QStringLiteral("A>B") << QStringLiteral("B 2024-03-01..");
        // B's last period is already closed, and its end stays on the 4th instead of moving to the
        // 9th.
        QTest::newRow("leaving twice changes nothing")
            << QStringLiteral("-B") << QStringLiteral("A 2024-03-01.. B 2024-03-02..2024-03-04");
    }

    void changes()
    {
        QFETCH(QString, change);
        QFETCH(QString, periods);
        // The list agrees with the periods here, A open and B closed, so reading adjusts nothing
        // and each difference in the result comes from the steps.
        TaskPeriods changed =
            TaskPeriods::of(document_of(R"({"items": ["A"], "history": {}, "task_periods": {
                "A": [{"from": "2024-03-01"}], "B": [{"from": "2024-03-02", "until": "2024-03-04"}]}})"),
                            march_10);
        // The steps work on the same object one after another, all on the 10th, so a later one
        // meets what an earlier one left.
        for (const QString &step : change.split(QLatin1Char(' '))) {
            if (step.startsWith(QLatin1Char('+')))
                changed.joined(step.mid(1), march_10);
            else if (step.startsWith(QLatin1Char('-')))
                changed.left(step.mid(1), march_10);
            else
                changed.renamed(step.section(QLatin1Char('>'), 0, 0),
                                step.section(QLatin1Char('>'), 1, 1));
        }
        QCOMPARE(text_of(changed), periods);
        // What is written reads back as the same, with the list of the tasks still on it.
        Json file = Json::parse(R"({"items": [], "history": {}})");
        // The list has to match the periods, or reading would change them: an open task missing
        // from it would be closed on the 9th, and a closed one put on it would join on the 10th.
        // The last period tells, as periods are in order and only the last can be open.
        for (const TaskPeriods::Task &task : changed.tasks()) {
            if (!task.periods.back().until.isValid())
                file["items"].push_back(task.name.toStdString());
        }
        file["task_periods"] = changed.to_json();
        // Compares the objects themselves, not their text, so the written form has to carry all
        // that equality looks at.
        QVERIFY(TaskPeriods::of(Document(file), march_10) == changed);
    }
};

QTEST_GUILESS_MAIN(TestTaskPeriods)
#include "test_task_periods.moc"
