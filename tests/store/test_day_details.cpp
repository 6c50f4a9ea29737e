// What a task's day holds beyond done (its note): the member as read and written, and the
// record's changes of it, undone, renamed and merged.

#include "store/document/day_details.h"
#include "store/record_edits.h"
#include "store/sync/merge.h"
#include "tests/support/record_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

Json file_of(const RecordFixture &fixture)
{
    return Json::parse(read_file(fixture.path).toStdString());
}

} // namespace

class TestDayDetails : public QObject {
    Q_OBJECT

private slots:
    // Notes are kept as typed: line breaks, right-to-left text and emoji; up to 1,000
    // characters, counted as Qt's text fields count them (an emoji outside the first plane as
    // two).
    void a_note_is_kept_as_typed_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("taken");
        QTest::newRow("lines") << u"ran 5 km\nin the rain\n"_qs << true;
        QTest::newRow("right to left") << u"הבריכה סגורה"_qs << true;
        QTest::newRow("emoji") << u"🏊‍♀️ pool closed 🌧"_qs << true;
        QTest::newRow("1,000 characters") << QString(1000, u'x') << true;
        QTest::newRow("1,001 characters") << QString(1001, u'x') << false;
    }

    void a_note_is_kept_as_typed()
    {
        QFETCH(QString, note);
        QFETCH(bool, taken);
        RecordFixture fixture;
        QSignalSpy changed(fixture.record.get(), &DailyRecord::day_details_changed);
        const QDate yesterday(2024, 2, 29);
        QCOMPARE(fixture.record->set_note(yesterday, "A", note), taken);
        QCOMPARE(changed.size(), taken ? 1 : 0);
        if (!taken) {
            QVERIFY(!file_of(fixture).contains(DayDetails::member_name));
            return;
        }
        QCOMPARE(QString::fromStdString(
                     file_of(fixture)["day_details"]["2024-02-29"]["A"]["note"].get<std::string>()),
                 note);
        // As read again by the next start.
        fixture.close();
        QVERIFY(fixture.open());
        QCOMPARE(fixture.record->day_details().note(yesterday, "A"), note);
        // "items" and "history" are as an older copy reads them.
        QVERIFY(file_of(fixture)["items"] == Json::parse(R"(["A", "B", "C"])"));
        QVERIFY(file_of(fixture)["history"]["2024-02-29"] == Json::parse(R"(["A"])"));
    }

    // A note goes on a task of the day's list, up to today; an empty one takes it out.
    void a_note_goes_on_a_task_of_the_days_list()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        QVERIFY(!record.set_note(QDate(2024, 3, 2), "A", u"ahead"_qs));
        QVERIFY(!record.set_note(QDate(2024, 3, 1), "Nobody", u"who?"_qs));
        QVERIFY(!record.set_note(QDate(2024, 3, 1), "A", QString())); // none to take out
        QVERIFY(record.set_note(QDate(2024, 3, 1), "A", u"today"_qs));
        QVERIFY(!record.set_note(QDate(2024, 3, 1), "A", u"today"_qs)); // as it stands
        QVERIFY(record.set_note(QDate(2024, 3, 1), "A", QString()));
        QVERIFY(!file_of(fixture).contains(DayDetails::member_name));
    }

    // Undo takes a note back to what it was, redo puts it again, each one step.
    void a_note_is_undone_and_redone()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        const QDate day(2024, 2, 29);
        QVERIFY(record.set_note(day, "A", u"first"_qs));
        QVERIFY(record.set_note(day, "A", u"second"_qs));
        QVERIFY(record.set_note(day, "B", u"other"_qs));
        QCOMPARE(record.undo_name(), u"Note on \"B\" on 2024-02-29"_qs);
        QVERIFY(record.undo());
        QVERIFY(record.day_details().note(day, "B").isEmpty());
        QVERIFY(record.undo());
        QCOMPARE(record.day_details().note(day, "A"), u"first"_qs);
        QVERIFY(record.undo());
        QVERIFY(!file_of(fixture).contains(DayDetails::member_name));
        QVERIFY(record.redo());
        QVERIFY(record.redo());
        QCOMPARE(DayDetails::of(Document(file_of(fixture))).note(day, "A"), u"second"_qs);
        QVERIFY(record.set_note(day, "A", QString()));
        QCOMPARE(record.undo_name(), u"Remove Note of \"A\" on 2024-02-29"_qs);
    }

    // A rename takes the task's notes along, on days it was done and days it was not; undone,
    // they go back. Two names swapped through a third keep each its own.
    void a_rename_carries_the_notes()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        const QDate done(2024, 2, 29), not_done(2024, 3, 1);
        QVERIFY(record.set_note(done, "A", u"on a done day"_qs));
        QVERIFY(record.set_note(not_done, "A", u"on a day not done"_qs));
        QVERIFY(record.set_note(not_done, "C", u"of C"_qs));
        QVERIFY(record.rename_task("A", "Alpha"));
        QCOMPARE(record.day_details().note(done, "Alpha"), u"on a done day"_qs);
        QCOMPARE(record.day_details().note(not_done, "Alpha"), u"on a day not done"_qs);
        QVERIFY(record.day_details().note(done, "A").isEmpty());
        QVERIFY(record.undo());
        QCOMPARE(record.day_details().note(not_done, "A"), u"on a day not done"_qs);
        QVERIFY(record.day_details().note(not_done, "Alpha").isEmpty());

        QVERIFY(record.rename_task("A", "Tmp"));
        QVERIFY(record.rename_task("C", "A"));
        QVERIFY(record.rename_task("Tmp", "C"));
        QCOMPARE(record.day_details().note(not_done, "A"), u"of C"_qs);
        QCOMPARE(record.day_details().note(not_done, "C"), u"on a day not done"_qs);
    }

    // Parts not of the member's form, and fields of a later version, are passed over and kept
    // by a change; the member in one order whatever order it was read in.
    void what_is_not_of_its_form_is_kept()
    {
        RecordFixture fixture(R"({"items": ["A", "B"], "history": {"2024-02-29": ["A"]},
            "day_details": {"2024-02-29": {"A": {"note": 5, "mood": "good"},
                                           "B": "odd", "C": {"note": "of a removed task"}},
                            "2024-02-30": {"A": {"note": "no such day"}},
                            "someday": 7}})");
        DailyRecord &record = *fixture.record;
        QVERIFY(record.day_details().note(QDate(2024, 2, 29), "A").isEmpty());
        QVERIFY(record.set_note(QDate(2024, 2, 28), "A", u"new"_qs));
        QVERIFY(file_of(fixture)["day_details"] == Json::parse(R"({
            "2024-02-28": {"A": {"note": "new"}},
            "2024-02-29": {"A": {"note": 5, "mood": "good"}, "B": "odd",
                           "C": {"note": "of a removed task"}},
            "2024-02-30": {"A": {"note": "no such day"}},
            "someday": 7})"));
        QVERIFY(record.set_note(QDate(2024, 2, 29), "A", u"typed"_qs));
        QVERIFY(file_of(fixture)["day_details"]["2024-02-29"]["A"] ==
                Json::parse(R"({"note": "typed", "mood": "good"})"));
        // A member of another form is left as it is, and no note is taken.
        RecordFixture odd(R"({"items": ["A"], "history": {}, "day_details": ["A"]})");
        QVERIFY(!odd.record->set_note(QDate(2024, 3, 1), "A", u"x"_qs));
        QVERIFY(file_of(odd)["day_details"] == Json::parse(R"(["A"])"));
    }

    // A measured task is done on a day when its amount meets the target: at least it, or at
    // most it, equality included. The amount and the mark change as one step of undo, and
    // "history" says done as older copies read it.
    void an_amount_marks_the_day_by_its_target_data()
    {
        QTest::addColumn<bool>("at_most");
        QTest::addColumn<double>("amount");
        QTest::addColumn<bool>("done");
        QTest::newRow("at least 8: 7.999") << false << 7.999 << false;
        QTest::newRow("at least 8: 8") << false << 8.0 << true;
        QTest::newRow("at least 8: 12.5") << false << 12.5 << true;
        QTest::newRow("at most 8: 8") << true << 8.0 << true;
        QTest::newRow("at most 8: 8.001") << true << 8.001 << false;
        QTest::newRow("at most 8: 0") << true << 0.0 << true;
    }

    void an_amount_marks_the_day_by_its_target()
    {
        QFETCH(bool, at_most);
        QFETCH(double, amount);
        QFETCH(bool, done);
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        TaskSettings settings;
        settings.measure = TaskDetails::Measure{u"glasses"_qs, 8, at_most};
        QVERIFY(record.set_task_settings("A", settings)); // from the 1st
        fixture.now = fixture.now.addDays(1);
        const QDate today(2024, 3, 2), yesterday(2024, 3, 1);
        // Before the measure was set, a day is done or not, and takes no amount.
        QVERIFY(!record.set_amount(QDate(2024, 2, 29), "A", amount));
        for (const QDate &day : {today, yesterday}) {
            QVERIFY(record.set_amount(day, "A", amount));
            QCOMPARE(record.day_details().amount(day, "A"), std::optional(amount));
            QCOMPARE(done_on(Document(file_of(fixture)), day_key(day)).contains("A"), done);
        }
        QCOMPARE(record.marks().contains("A"), done);
        // Undone: the amount and the mark of yesterday as they were (not done then).
        QVERIFY(record.undo());
        QVERIFY(!record.day_details().amount(yesterday, "A"));
        QVERIFY(!done_on(Document(file_of(fixture)), "2024-03-01").contains("A"));
        QVERIFY(record.undo());
        QVERIFY(!record.day_details().amount(today, "A"));
        QVERIFY(!record.marks().contains("A"));
    }

    // Amounts out of range, of a task not measured, or ahead are refused; three places kept.
    void amounts_out_of_range_are_refused()
    {
        RecordFixture fixture;
        DailyRecord &record = *fixture.record;
        const QDate today(2024, 3, 1);
        QVERIFY(!record.set_amount(today, "A", 5)); // not measured
        TaskSettings settings;
        settings.measure = TaskDetails::Measure{u"km"_qs, 5, false};
        QVERIFY(record.set_task_settings("A", settings));
        QVERIFY(!record.set_amount(today, "A", -1));
        QVERIFY(!record.set_amount(today, "A", 1000000.5));
        QVERIFY(!record.set_amount(today.addDays(1), "A", 5));
        QVERIFY(record.set_amount(today, "A", 1000000));
        QVERIFY(record.set_amount(today, "A", 2.34567));
        QVERIFY(file_of(fixture)["day_details"]["2024-03-01"]["A"]["amount"] == Json(2.346));
        QVERIFY(record.set_amount(today, "A", std::nullopt));
        QVERIFY(!file_of(fixture).contains("day_details"));
        // The measure is kept from today, and read back as written.
        QVERIFY(file_of(fixture)["task_details"] == Json::parse(R"({"A": {"measure": [
            {"from": "2024-03-01", "unit": "km", "at_least": 5}]}})"));
        fixture.close();
        QVERIFY(fixture.open());
        QCOMPARE(fixture.record->task_details().measure("A", today), settings.measure);
    }

    // A file of the last version, every member it had and one of a later version: a note, a
    // goal and a measure added leave each of them as it was, "items" and "history" in their
    // form.
    void a_file_of_the_last_version_keeps_everything()
    {
        const Json before = Json::parse(R"({"items": ["A", "B", "C"],
            "history": {"2024-02-29": ["A"], "2024-03-01": ["B"]},
            "task_periods": {"A": [{"from": "2024-02-01"}], "B": [{"from": "2024-02-01"}],
                             "C": [{"from": "2024-02-01"}], "Gone": [{"from": "2024-02-01",
                             "until": "2024-02-10"}]},
            "days_off": {"off": {"2024-02-20": "Ill"}, "skipped": {"2024-02-28": ["B"]},
                         "weekdays": {"C": [{"from": "2024-02-01", "days": [1, 3, 5]}]}},
            "a_later_member": {"kept": [1, 2, 3]}})");
        RecordFixture fixture(QByteArray::fromStdString(before.dump()));
        DailyRecord &record = *fixture.record;
        QVERIFY(record.set_note(QDate(2024, 2, 29), "A", u"note"_qs));
        TaskSettings settings;
        settings.weekdays = record.days_off().weekdays("B", QDate(2024, 3, 1));
        settings.goal = TaskDetails::Goal{2, 7};
        settings.measure = TaskDetails::Measure{u"km"_qs, 5, false};
        QVERIFY(record.set_task_settings("B", settings));
        const Json after = file_of(fixture);
        for (const char *member :
             {"items", "history", "task_periods", "days_off", "a_later_member"})
            QVERIFY2(after[member] == before[member], member);
        QVERIFY(after.contains("day_details") && after.contains("task_details"));
        QVERIFY(after.contains("sync"));
    }

    // Two machines that typed a note on one task's day: the later one whole, its letters never
    // mixed with the other's; a note taken out later is out on both.
    void notes_typed_apart_merge_by_the_later()
    {
        RecordFixture here, there;
        const QDate day(2024, 2, 29);
        QVERIFY(here.record->set_note(day, "A", u"pool closed"_qs));
        there.now = there.now.addSecs(60);
        QVERIFY(there.record->set_note(day, "A", u"ran in the rain"_qs));
        QVERIFY(there.record->set_note(day, "B", u"of B"_qs));
        const qint64 now = there.now.addSecs(60).toMSecsSinceEpoch();
        for (const auto &[ours, theirs] : {std::pair(&here, &there), std::pair(&there, &here)}) {
            const Document merged =
                merged_document(nullptr, ours->record->document(), theirs->record->document(), now);
            const DayDetails details = DayDetails::of(merged);
            QCOMPARE(details.note(day, "A"), u"ran in the rain"_qs);
            QCOMPARE(details.note(day, "B"), u"of B"_qs);
        }
        QVERIFY(write_data_file(here.path, read_file(there.path).toStdString(), nullptr));
        here.record->take_in_outside_change();
        here.now = here.now.addSecs(180);
        QVERIFY(here.record->set_note(day, "A", QString()));
        const Document merged = merged_document(&there.record->document(), there.record->document(),
                                                here.record->document(), now);
        QVERIFY(DayDetails::of(merged).note(day, "A").isEmpty());
        QCOMPARE(DayDetails::of(merged).note(day, "B"), u"of B"_qs);
    }
};

QTEST_GUILESS_MAIN(TestDayDetails)
#include "test_day_details.moc"
