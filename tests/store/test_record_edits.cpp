// The changes a user makes, worked on a document alone: what each writes, and what it leaves.

#include "store/day_marks.h"
#include "store/record_edits.h"

#include <QTest>

namespace {

// Each row of the edit table gives a JSON document, one edit in words and the document expected
// afterwards. The edit runs through RecordEdits with the present day fixed at 10 March 2024, so
// "yesterday" and "ahead" have known dates, and the result is compared as a whole, which also
// catches a member written by mistake. An empty expectation means the edit must return false and
// leave the document as it was. Two further tests work on DayMarks directly, without RecordEdits.
const QDate today(2024, 3, 10);

// Text that is not an ISO date yields an invalid QDate, which goes on to the edit unchecked.
QDate date_of(const QString &text)
{
    return QDate::fromString(text, Qt::ISODate);
}

// Runs an edit written as words: "add New", "rename A B", "mark 2024-03-08 A",
// "unmark 2024-03-08 A", "skip 2024-03-08 A", "unskip 2024-03-08 A",
// "off 2024-03-08 2024-03-09 Holiday", "not-off 2024-03-08 2024-03-08", "weekdays A 1 3".
bool run(RecordEdits &edits, const QString &edit)
{
    // Splitting on single spaces means that task names and day-off labels in the rows must be one
    // word each, and that a row must supply every word its verb reads.
    const QStringList words = edit.split(QLatin1Char(' '));
    const QString &verb = words[0];
    if (verb == u"add")
        return edits.add_task(words[1]);
    if (verb == u"remove")
        return edits.remove_task(words[1]);
    if (verb == u"rename")
        return edits.rename_task(words[1], words[2]);
    if (verb == u"mark" || verb == u"unmark")
        return edits.set_mark_on(date_of(words[1]), words[2], verb == u"mark");
    if (verb == u"skip" || verb == u"unskip")
        return edits.set_skipped(date_of(words[1]), words[2], verb == u"skip");
    // The third argument tells the two verbs apart: a label sets the days off, nullopt clears
    // them. words[3] is evaluated for "off" alone, so a "not-off" row may stop after its second
    // date.
    if (verb == u"off" || verb == u"not-off")
        return edits.set_days_off(date_of(words[1]), date_of(words[2]),
                                  verb == u"off" ? std::optional(words[3]) : std::nullopt);
    if (verb == u"weekdays") {
        DaysOff::Weekdays days = 0;
        // The numbers after the task name are combined into one bit set, so their order does not
        // matter. With no numbers, as in "weekdays B", the set stays 0.
        for (const QString &day : words.mid(2))
            days |= DaysOff::weekday_bit(day.toInt());
        return edits.set_weekdays(words[1], days);
    }
    // qFatal ends the program, so a misspelt verb cannot pass for an edit that was refused.
    qFatal("unknown edit %s", qPrintable(edit));
}

} // namespace

class TestRecordEdits : public QObject {
    Q_OBJECT

private slots:
    void edits_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QByteArray>("after"); // the whole document; empty when unchanged

        // This document has no "task_periods". Adding, removing and marking before the first day
        // write that member in the rows below; unmarking, skipping, days off and weekdays leave it
        // out.
        const QByteArray older = R"({"items":["A","B"],"history":{"2024-03-05":["A"]}})";
        // A and B start on 2024-03-05, the only day in the history, while New starts today.
        // Without the first two, the new member would say nothing of who was listed before.
        QTest::newRow("add: an older file gains periods, the past judged by its old list")
            << older << "add New"
            << QByteArray(R"({"items":["A","B","New"],"history":{"2024-03-05":["A"]},)"
                          R"("task_periods":{"A":[{"from":"2024-03-05"}],"B":[{"from":)"
                          R"("2024-03-05"}],"New":[{"from":"2024-03-10"}]}})");
        QTest::newRow("add: a name the list holds") << older << "add B" << QByteArray();
        const QByteArray kept = R"({"items":["A"],"history":{},"task_periods":{"A":)"
                                R"([{"from":"2024-03-01"}],"Gone":[{"from":"2024-03-01",)"
                                R"("until":"2024-03-04"}]}})";
        QTest::newRow("add: a task new to the kept periods joins today")
            << kept << "add New"
            << QByteArray(R"({"items":["A","New"],"history":{},"task_periods":{"A":)"
                          R"([{"from":"2024-03-01"}],"Gone":[{"from":"2024-03-01",)"
                          R"("until":"2024-03-04"}],"New":[{"from":"2024-03-10"}]}})");
        // The closed period stays as it is and a new one opens today, so 5 to 9 March remain days
        // on which Gone was not listed.
        QTest::newRow("add: a task put back gets a second period")
            << kept << "add Gone"
            << QByteArray(R"({"items":["A","Gone"],"history":{},"task_periods":{"A":)"
                          R"([{"from":"2024-03-01"}],"Gone":[{"from":"2024-03-01",)"
                          R"("until":"2024-03-04"},{"from":"2024-03-10"}]}})");
        // "until" is the last day on the list, inclusive: removed on the 10th, B ends on the 9th.
        QTest::newRow("remove: the period ends yesterday")
            << older << "remove B"
            << QByteArray(R"({"items":["A"],"history":{"2024-03-05":["A"]},"task_periods":)"
                          R"({"A":[{"from":"2024-03-05"}],"B":[{"from":"2024-03-05",)"
                          R"("until":"2024-03-09"}]}})");
        // One of the two entries goes. As A is still listed, no period ends and no "task_periods"
        // is written.
        QTest::newRow("remove: a name held twice stays on the list, its period too")
            << QByteArray(R"({"items":["A","A"],"history":{}})") << "remove A"
            << QByteArray(R"({"items":["A"],"history":{}})");
        // The name is a key or a value in five places: the list, the history, the periods, the
        // skips and the weekdays. One left behind would cut the task off from that part of its
        // past.
        QTest::newRow("rename: days, periods, skips and weekdays follow")
            << QByteArray(R"({"items":["A"],"history":{"2024-03-05":["A"]},"task_periods":)"
                          R"({"A":[{"from":"2024-03-01"}]},"days_off":{"skipped":)"
                          R"({"2024-03-06":["A"]},"weekdays":{"A":[{"from":"2024-03-01",)"
                          R"("days":[1]}]}}})")
            << "rename A Z"
            << QByteArray(R"({"items":["Z"],"history":{"2024-03-05":["Z"]},"task_periods":)"
                          R"({"Z":[{"from":"2024-03-01"}]},"days_off":{"skipped":)"
                          R"({"2024-03-06":["Z"]},"weekdays":{"Z":[{"from":"2024-03-01",)"
                          R"("days":[1]}]}}})");
        // A goes before B because the list has that order, not because of when it was marked.
        // Taking back the only skip also removes the emptied "days_off".
        QTest::newRow("mark a past day: in list order, its skip taken back")
            << QByteArray(R"({"items":["A","B"],"history":{"2024-03-05":["B"]},)"
                          R"("days_off":{"skipped":{"2024-03-05":["A"]}}})")
            << "mark 2024-03-05 A"
            << QByteArray(R"({"items":["A","B"],"history":{"2024-03-05":["A","B"]}})");
        // The start of both tasks was implied by the first recorded day, the 5th. A mark on the
        // 1st moves that day, so the periods are written out from the 1st, for A as well as B.
        QTest::newRow("mark a day before the first: it becomes the first, with that list")
            << older << "mark 2024-03-01 B"
            << QByteArray(R"({"items":["A","B"],"history":{"2024-03-05":["A"],)"
                          R"("2024-03-01":["B"]},"task_periods":{"A":[{"from":"2024-03-01"}],)"
                          R"("B":[{"from":"2024-03-01"}]}})");
        QTest::newRow("mark today: the record's own")
            << older << "mark 2024-03-10 A" << QByteArray();
        QTest::newRow("mark a day whose entry is not a list of names")
            << QByteArray(R"({"items":["A"],"history":{"2024-03-05":{"A":1}}})")
            << "mark 2024-03-05 A" << QByteArray();
        // New joined on the 8th, so it cannot be done on the 5th, although it is on the list now.
        QTest::newRow("mark a task not on that day's list")
            << QByteArray(R"({"items":["A","New"],"history":{"2024-03-05":[]},)"
                          R"("task_periods":{"A":[{"from":"2024-03-01"}],"New":)"
                          R"([{"from":"2024-03-08"}]}})")
            << "mark 2024-03-05 New" << QByteArray();
        // The day keeps an empty list instead of losing its entry, so it still counts as recorded.
        QTest::newRow("unmark a past day")
            << older << "unmark 2024-03-05 A"
            << QByteArray(R"({"items":["A","B"],"history":{"2024-03-05":[]}})");
        // Done and skipped exclude each other: the skip takes A out of the day's history, as a
        // mark takes back a skip.
        QTest::newRow("skip a done task: no longer done")
            << older << "skip 2024-03-05 A"
            << QByteArray(R"({"items":["A","B"],"history":{"2024-03-05":[]},"days_off":)"
                          R"({"skipped":{"2024-03-05":["A"]}}})");
        // The 11th is after today. Days off may lie ahead, as a later row shows, but skips may
        // not.
        QTest::newRow("skip a day ahead") << older << "skip 2024-03-11 A" << QByteArray();
        QTest::newRow("skip where the member is not an object")
            << QByteArray(R"({"items":["A"],"history":{},"days_off":[1]})") << "skip 2024-03-10 A"
            << QByteArray();
        QTest::newRow("unskip what was not skipped")
            << older << "unskip 2024-03-05 A" << QByteArray();
        // Both ends of the range are included, and each day gets its own entry with the same
        // label.
        QTest::newRow("days off, ahead too")
            << older << "off 2024-03-10 2024-03-11 Trip"
            << QByteArray(R"({"items":["A","B"],"history":{"2024-03-05":["A"]},"days_off":)"
                          R"({"off":{"2024-03-10":"Trip","2024-03-11":"Trip"}}})");
        QTest::newRow("days not off: the member goes once empty")
            << QByteArray(R"({"items":["A"],"history":{},"days_off":{"off":)"
                          R"({"2024-03-10":"Trip"}}})")
            << "not-off 2024-03-10 2024-03-10" << QByteArray(R"({"items":["A"],"history":{}})");
        QTest::newRow("days off backwards")
            << older << "off 2024-03-11 2024-03-10 Trip" << QByteArray();
        QTest::newRow("weekdays from today")
            << older << "weekdays B 2 4"
            << QByteArray(R"({"items":["A","B"],"history":{"2024-03-05":["A"]},"days_off":)"
                          R"({"weekdays":{"B":[{"from":"2024-03-10","days":[2,4]}]}}})");
        QTest::newRow("weekdays of no day") << older << "weekdays B" << QByteArray();
        QTest::newRow("weekdays of a task not listed") << older << "weekdays C 1" << QByteArray();
    }

    void edits()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, edit);
        QFETCH(QByteArray, after);
        Document document{Json::parse(file)};
        RecordEdits edits(document, today);
        // The return value is checked as well as the content: true exactly when the row expects a
        // changed document.
        QCOMPARE(run(edits, edit), !after.isEmpty());
        const QByteArray expected = after.isEmpty() ? file : after;
        // Both sides are dumped from parsed JSON, so spacing in the rows does not count.
        QCOMPARE(QByteArray::fromStdString(document.to_json().dump()),
                 QByteArray::fromStdString(Json::parse(expected).dump()));
    }

    // Written from marks: list order, each once; names of tasks no longer listed kept; an
    // unmark keeps them too.
    void marks_written_back()
    {
        Document document{Json::parse(
            R"({"items":["A","B","A","C"],"history":{"2024-03-10":["Gone","C","A","A"]}})")};
        DayMarks marks;
        marks.read(document, "2024-03-10");
        // A is in the list twice and in the history twice, yet comes out once. Gone is left out
        // here because it is not listed, though the marks still hold it.
        QCOMPARE(marks.among(task_names(document)), QStringList({"A", "C"}));
        // flip returns the new state: B was not marked and becomes so, while C was marked and
        // loses its mark.
        QVERIFY(marks.flip(QStringLiteral("B")));
        QVERIFY(!marks.flip(QStringLiteral("C")));
        marks.write(document, "2024-03-10");
        // Listed names come first, in list order; Gone follows them.
        QCOMPARE(done_on(document, "2024-03-10"), QStringList({"A", "B", "Gone"}));
    }

    void unwritable_days_are_named()
    {
        const Document document{Json::parse(R"({"items":["A"],"history":{"2024-03-10":5}})")};
        // The day's entry is a number, not a list, so a reason is given. The next day has no entry
        // at all and can be written.
        QVERIFY(!DayMarks::unwritable_because(document, today).isEmpty());
        QVERIFY(DayMarks::unwritable_because(document, today.addDays(1)).isEmpty());
        // The year 10000 needs five digits and does not fit the four-digit form of the day keys.
        QVERIFY(DayMarks::unwritable_because(document, QDate(10000, 1, 1)).contains(u"YYYY-MM-DD"));
    }
};

// Runs with a QCoreApplication, so no display is needed. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRecordEdits)
#include "test_record_edits.moc"
