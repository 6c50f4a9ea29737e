// Days off, skips and weekdays: how the history counts them, and how the member is read and
// written.

#include "store/document/days_off.h"
#include "store/figures.h"
#include "tests/support/record_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

Document document_of(const QByteArray &json)
{
    return Document(Json::parse(json.toStdString()));
}

// "history" with `task` done on every day from `from` to `to` but those in `missed`.
std::string done_days(const QDate &from, const QDate &to, const QString &task,
                      const QList<QDate> &missed = {})
{
    std::string entries;
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        if (missed.contains(day))
            continue;
        entries += (entries.empty() ? "\"" : ", \"") + day_key(day) + "\": [\"" +
                   task.toStdString() + "\"]";
    }
    return entries;
}

} // namespace

class TestDaysOff : public QObject {
    Q_OBJECT

private slots:
    // One rule for skips, days off and weekdays: a task not due neither breaks nor extends a
    // streak; a day with nothing due is neither perfect nor missed.
    void streaks_run_across_days_not_due_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("current");      // of task "A"
        QTest::addColumn<int>("best");         // of task "A"
        QTest::addColumn<int>("perfect_best"); // days with every due task done, in a row
        QTest::addColumn<int>("perfect_all");

        QTest::newRow("a skip in the middle bridges, and does not count")
            << QByteArray(R"({"items": ["A"], "task_periods": {"A": [{"from": "2024-03-01"}]},
                 "history": {"2024-03-01": ["A"], "2024-03-03": ["A"]},
                 "days_off": {"skipped": {"2024-03-02": ["A"]}}})")
            << QDate(2024, 3, 3) << 2 << 2 << 2 << 2;
        QTest::newRow("skips at the start begin no streak")
            << QByteArray(R"({"items": ["A"], "task_periods": {"A": [{"from": "2024-03-01"}]},
                 "history": {"2024-03-04": ["A"]},
                 "days_off": {"skipped": {"2024-03-01": ["A"], "2024-03-02": ["A"],
                                          "2024-03-03": ["A"]}}})")
            << QDate(2024, 3, 4) << 1 << 1 << 1 << 1;
        QTest::newRow("a skip at the end keeps the streak current")
            << QByteArray(R"({"items": ["A"], "task_periods": {"A": [{"from": "2024-03-01"}]},
                 "history": {"2024-03-01": ["A"], "2024-03-02": ["A"]},
                 "days_off": {"skipped": {"2024-03-03": ["A"], "2024-03-04": ["A"]}}})")
            << QDate(2024, 3, 5) << 2 << 2 << 2 << 2;
        QTest::newRow("a missed day after skips ends it")
            << QByteArray(R"({"items": ["A"], "task_periods": {"A": [{"from": "2024-03-01"}]},
                 "history": {"2024-03-01": ["A"], "2024-03-02": ["A"]},
                 "days_off": {"skipped": {"2024-03-03": ["A"]}}})")
            << QDate(2024, 3, 5) << 0 << 2 << 2 << 2;
        QTest::newRow("a day off for the whole list bridges both")
            << QByteArray(R"({"items": ["A", "B"], "task_periods": {"A": [{"from": "2024-03-01"}],
                 "B": [{"from": "2024-03-01"}]},
                 "history": {"2024-03-01": ["A", "B"], "2024-03-03": ["B", "A"]},
                 "days_off": {"off": {"2024-03-02": "Ill"}}})")
            << QDate(2024, 3, 3) << 2 << 2 << 2 << 2;
        QTest::newRow("another task skipped: the day is perfect with the rest done")
            << QByteArray(R"({"items": ["A", "B"], "task_periods": {"A": [{"from": "2024-03-01"}],
                 "B": [{"from": "2024-03-01"}]},
                 "history": {"2024-03-01": ["A", "B"], "2024-03-02": ["A"]},
                 "days_off": {"skipped": {"2024-03-02": ["B"]}}})")
            << QDate(2024, 3, 2) << 2 << 2 << 2 << 2;
        QTest::newRow("a task done though skipped counts as done")
            << QByteArray(R"({"items": ["A"], "task_periods": {"A": [{"from": "2024-03-01"}]},
                 "history": {"2024-03-01": ["A"], "2024-03-02": ["A"]},
                 "days_off": {"skipped": {"2024-03-02": ["A"]}}})")
            << QDate(2024, 3, 2) << 2 << 2 << 2 << 2;
        QTest::newRow("without the member, every day counts as before")
            << QByteArray(R"({"items": ["A"], "task_periods": {"A": [{"from": "2024-03-01"}]},
                 "history": {"2024-03-01": ["A"], "2024-03-03": ["A"]}})")
            << QDate(2024, 3, 3) << 1 << 1 << 1 << 2;

        // Tuesdays and Thursdays from 2023-12-01, done on each across the year's end and on
        // Thursday 29 February 2024, up to Tuesday 5 March: 27 days.
        std::string weekdays = R"({"items": ["A"], "task_periods": {"A": [{"from": "2023-12-01"}]},
            "days_off": {"weekdays": {"A": [{"from": "2023-12-01", "days": [2, 4]}]}},
            "history": {)";
        std::string all = weekdays, without_leap_day = weekdays;
        QList<QDate> other_days, other_days_and_leap_day;
        for (QDate day(2023, 12, 1); day <= QDate(2024, 3, 5); day = day.addDays(1)) {
            if (day.dayOfWeek() != 2 && day.dayOfWeek() != 4) {
                other_days.append(day);
                other_days_and_leap_day.append(day);
            }
        }
        other_days_and_leap_day.append(QDate(2024, 2, 29));
        all += done_days(QDate(2023, 12, 1), QDate(2024, 3, 5), "A", other_days) + "}}";
        without_leap_day +=
            done_days(QDate(2023, 12, 1), QDate(2024, 3, 5), "A", other_days_and_leap_day) + "}}";
        QTest::newRow("weekdays across the year's end and 29 February")
            << QByteArray::fromStdString(all) << QDate(2024, 3, 6) << 27 << 27 << 27 << 27;
        QTest::newRow("weekdays, 29 February missed") << QByteArray::fromStdString(without_leap_day)
                                                      << QDate(2024, 3, 6) << 1 << 25 << 25 << 26;
    }

    void streaks_run_across_days_not_due()
    {
        QFETCH(QByteArray, record);
        QFETCH(QDate, today);
        QFETCH(int, current);
        QFETCH(int, best);
        QFETCH(int, perfect_best);
        QFETCH(int, perfect_all);
        const Figures history(document_of(record), today);
        const Figures::TaskFigures a = history.task_figures().first();
        QCOMPARE(a.current_streak, current);
        QCOMPARE(a.best_streak, best);
        QCOMPARE(history.perfect_days().best_streak, perfect_best);
        QCOMPARE(history.perfect_days().all_days, perfect_all);
    }

    // "2 of 3 done" where the fourth was skipped; a day with nothing due is a day off.
    void a_day_counts_only_what_was_due()
    {
        const Figures history(document_of(R"({"items": ["A", "B", "C", "D"],
            "task_periods": {"A": [{"from": "2024-03-01"}], "B": [{"from": "2024-03-01"}],
                             "C": [{"from": "2024-03-01"}], "D": [{"from": "2024-03-01"}]},
            "history": {"2024-03-01": ["A", "B"], "2024-03-04": ["A"]},
            "days_off": {"skipped": {"2024-03-01": ["D"], "2024-03-02": ["A", "B", "C", "D"]},
                         "off": {"2024-03-03": "", "2024-03-04": "", "2024-03-09": "Holiday"},
                         "weekdays": {"C": [{"from": "2024-03-05", "days": [1]}]}}})"),
                              QDate(2024, 3, 5));
        QCOMPARE(history.task_count_on(QDate(2024, 3, 1)), 4);
        QCOMPARE(history.due_count(QDate(2024, 3, 1)), 3);
        QCOMPARE(history.done_count(QDate(2024, 3, 1)), 2);
        QCOMPARE(history.kind_of(QDate(2024, 3, 1)), Figures::DayKind::Tracked);
        // Every task skipped, or the day off: nothing due.
        QCOMPARE(history.kind_of(QDate(2024, 3, 2)), Figures::DayKind::DayOff);
        QCOMPARE(history.kind_of(QDate(2024, 3, 3)), Figures::DayKind::DayOff);
        // Done on a day off: the day stays off; the task's own figures have it.
        QCOMPARE(history.due_count(QDate(2024, 3, 4)), 0);
        QCOMPARE(history.done_count(QDate(2024, 3, 4)), 1);
        QCOMPARE(history.kind_of(QDate(2024, 3, 4)), Figures::DayKind::DayOff);
        // C is due on Mondays from today, Tuesday 5 March.
        QCOMPARE(history.due_count(QDate(2024, 3, 5)), 3);
        // A holiday entered ahead is drawn as off; other days ahead stay blank.
        QCOMPARE(history.kind_of(QDate(2024, 3, 9)), Figures::DayKind::DayOff);
        QCOMPARE(history.kind_of(QDate(2024, 3, 8)), Figures::DayKind::AfterToday);
    }

    // The holiday entered ahead, then reached by the calendar: the streak runs across it.
    void a_holiday_entered_ahead_is_reached()
    {
        const QByteArray record = R"({"items": ["A"],
            "task_periods": {"A": [{"from": "2024-03-01"}]},
            "history": {"2024-03-01": ["A"], "2024-03-02": ["A"], "2024-03-08": ["A"]},
            "days_off": {"off": {"2024-03-03": "Holiday", "2024-03-04": "Holiday",
                                 "2024-03-05": "Holiday", "2024-03-06": "Holiday",
                                 "2024-03-07": "Holiday"}}})";
        const Figures ahead(document_of(record), QDate(2024, 3, 2));
        QCOMPARE(ahead.kind_of(QDate(2024, 3, 5)), Figures::DayKind::DayOff);
        QCOMPARE(ahead.task_figures().first().current_streak, 2);
        const Figures during(document_of(record), QDate(2024, 3, 6));
        QCOMPARE(during.task_figures().first().current_streak, 2);
        const Figures after(document_of(record), QDate(2024, 3, 8));
        QCOMPARE(after.task_figures().first().current_streak, 3);
        QCOMPARE(after.perfect_days().current_streak, 3);
        QCOMPARE(after.perfect_days().all_days, 3);
    }

    // Parts edited by hand into another form are passed over, and kept as they stand when the
    // member is written again, as are parts a later version may add.
    void the_member_is_read_soundly_and_written_back_whole()
    {
        Document document = document_of(R"({"items": ["A"], "days_off": {
            "off": {"2024-03-01": "Ill", "2024-02-30": "no such day", "2024-03-02": 5,
                    "2024-03-06": null},
            "skipped": {"2024-03-03": ["A", "B"], "2024-03-04": "A", "someday": ["A"]},
            "weekdays": {"A": [{"from": "2024-03-01", "days": [1, 8]},
                               {"from": "2024-03-05", "days": [3, 1]},
                               {"from": "2024-03-07", "days": [4294967297]}], "B": "Mondays"},
            "later": {"kept": true}}})");
        DaysOff days_off = DaysOff::of(document);
        QCOMPARE(days_off.day_off(QDate(2024, 3, 1)), std::optional<QString>(u"Ill"_qs));
        QCOMPARE(days_off.off.size(), size_t(1));
        QVERIFY(days_off.skipped(QDate(2024, 3, 3), QStringLiteral("B")));
        QCOMPARE(days_off.skips.size(), size_t(1));
        QCOMPARE(days_off.weekdays(QStringLiteral("A"), QDate(2024, 3, 4)), DaysOff::every_day);
        QCOMPARE(days_off.weekdays(QStringLiteral("A"), QDate(2024, 3, 6)),
                 DaysOff::weekday_bit(1) | DaysOff::weekday_bit(3));
        QCOMPARE(days_off.schedules.size(), size_t(1));
        QVERIFY(days_off.schedules.count("A"));

        // A number past int's range is no weekday, however it would wrap.
        QCOMPARE(days_off.weekdays(QStringLiteral("A"), QDate(2024, 3, 11)),
                 DaysOff::weekday_bit(1) | DaysOff::weekday_bit(3));

        days_off.renamed({{"A", "Swim"}});
        days_off.set_weekdays(QStringLiteral("Swim"), QDate(2024, 3, 5), DaysOff::every_day);
        days_off.set_day_off(QDate(2024, 3, 1), std::nullopt);
        days_off.write_into(document);
        const Json &written = document.members().at(DaysOff::member_name);
        QVERIFY(written.at("later") == Json({{"kept", true}}));
        const auto holds = [&written](const char *part, const char *key, const Json &value) {
            return written.contains(part) && written.at(part).contains(key) &&
                   written.at(part).at(key) == value;
        };
        QVERIFY(!written.at("off").contains("2024-03-01"));
        QVERIFY(holds("off", "2024-02-30", "no such day"));
        QVERIFY(holds("off", "2024-03-02", 5));
        QVERIFY(holds("off", "2024-03-06", nullptr));
        QVERIFY(holds("skipped", "2024-03-03", Json({"B", "Swim"})));
        QVERIFY(holds("skipped", "2024-03-04", "A"));
        QVERIFY(holds("skipped", "someday", Json({"A"})));
        // Swim's weekdays are every day from the first entry on, as if never set; what was
        // passed over stays under the name it stood under.
        QVERIFY(!written.at("weekdays").contains("Swim"));
        QVERIFY(holds("weekdays", "A", Json::parse(R"([{"from": "2024-03-01", "days": [1, 8]},
                                      {"from": "2024-03-07", "days": [4294967297]}])")));
        QVERIFY(holds("weekdays", "B", "Mondays"));
        QCOMPARE(written.size(), 4u);
        // Read again, the same.
        QVERIFY(DaysOff::of(document) == days_off);

        // Emptied, the member goes, unless it holds what was passed over; a member of another
        // form is left as it is.
        DaysOff none;
        Document emptied = document_of(R"({"items": [], "days_off": {"off": {"2024-03-01": ""}}})");
        none.write_into(emptied);
        QVERIFY(!emptied.members().contains(DaysOff::member_name));
        Document odd_part = document_of(R"({"items": [], "days_off": {"off": "soon"}})");
        none.write_into(odd_part);
        QVERIFY(odd_part.members().at(DaysOff::member_name) == Json({{"off", "soon"}}));
        Document odd = document_of(R"({"items": [], "days_off": ["2024-03-01"]})");
        QVERIFY(!DaysOff::member_writable(odd));
        days_off.write_into(odd);
        QVERIFY(odd.members().at(DaysOff::member_name) == Json::array({"2024-03-01"}));
    }

    // Through the record: each saved in the file and undone and redone like any change; a
    // skipped task is not done, and one marked done is no longer skipped.
    void the_record_keeps_undoes_and_redoes_them()
    {
        RecordFixture machine; // Friday 2024-03-01, B marked
        DailyRecord &record = *machine.record;
        const QDate today(2024, 3, 1);
        const Json before = machine.file();
        const auto stored = [&machine] {
            return DaysOff::read(machine.file().value(DaysOff::member_name, Json::object()));
        };

        QVERIFY(record.set_skipped(today, QStringLiteral("B"), true));
        QCOMPARE(machine.marks(), QStringList());
        QVERIFY(stored().skipped(today, QStringLiteral("B")));
        QVERIFY(machine.file()["history"]["2024-03-01"] == Json::array({"Gone"}));
        QVERIFY(!record.set_skipped(today, QStringLiteral("B"), true));
        QVERIFY(!record.set_skipped(today.addDays(1), QStringLiteral("A"), true));
        QVERIFY(!record.set_skipped(today, QStringLiteral("Nobody"), true));
        QVERIFY(record.flip_mark(QStringLiteral("B")));
        QVERIFY(!stored().skipped(today, QStringLiteral("B")));
        QVERIFY(record.set_skipped(QDate(2024, 2, 29), QStringLiteral("A"), true));
        QVERIFY(machine.file()["history"]["2024-02-29"] == Json::array());
        QVERIFY(record.set_days_off(QDate(2024, 3, 4), QDate(2024, 3, 8), u"Holiday"_qs));
        // A year at most at once, each day being kept in the file; backwards, none.
        QVERIFY(!record.set_days_off(QDate(2024, 3, 4), QDate(2025, 3, 5), u"Away"_qs));
        QVERIFY(!record.set_days_off(QDate(2024, 3, 8), QDate(2024, 3, 4), u"Away"_qs));
        QVERIFY(record.set_weekdays(QStringLiteral("C"), DaysOff::weekday_bit(1)));
        QVERIFY(!record.set_weekdays(QStringLiteral("A"), 0));
        QVERIFY(!record.set_weekdays(QStringLiteral("Gone"), DaysOff::weekday_bit(1)));
        const Json after = machine.file();
        QCOMPARE(stored().off.size(), size_t(5));
        QCOMPARE(stored().day_off(QDate(2024, 3, 6)), std::optional<QString>(u"Holiday"_qs));
        QCOMPARE(stored().weekdays(QStringLiteral("C"), today), DaysOff::weekday_bit(1));
        QVERIFY(after["items"] == before["items"]);

        for (int step = 0; step < 5; ++step)
            QVERIFY(record.undo());
        QVERIFY(!record.undo());
        QVERIFY2(machine.file() == before, machine.file().dump().c_str());
        QCOMPARE(machine.marks(), QStringList{QStringLiteral("B")});
        while (record.redo()) {
        }
        QVERIFY2(machine.file() == after, machine.file().dump().c_str());

        // A rename takes the task's weekdays along.
        QVERIFY(record.rename_task(QStringLiteral("C"), QStringLiteral("Cook")));
        QCOMPARE(stored().schedules.size(), size_t(1));
        QVERIFY(stored().schedules.count("Cook"));
    }

    // A member edited by hand into another form is left as it is, and nothing is changed.
    void a_member_of_another_form_is_left_alone()
    {
        RecordFixture machine(R"({"items": ["A"], "days_off": "in a notebook"})");
        QVERIFY(machine.record);
        QSignalSpy told(machine.record.get(), &DailyRecord::days_off_unwritable);
        QVERIFY(!machine.record->set_skipped(QDate(2024, 3, 1), QStringLiteral("A"), true));
        QVERIFY(!machine.record->set_days_off(QDate(2024, 3, 1), QDate(2024, 3, 1), u""_qs));
        QVERIFY(!machine.record->set_weekdays(QStringLiteral("A"), 1));
        QVERIFY(!machine.record->can_undo());
        QCOMPARE(told.size(), 3);
        QVERIFY(Json::parse(read_file(machine.path).toStdString())["days_off"] == "in a notebook");
    }
};

QTEST_GUILESS_MAIN(TestDaysOff)
#include "test_days_off.moc"
