// The day turning under a running window: at midnight, on activation, where the clock skips
// it, and never with a mark written under a day that is over.

#include "tests/support/file_size_limit.h"
#include "tests/support/pointer.h"
#include "tests/support/time_zone.h"
#include "tests/support/window_fixture.h"
#include "window/theme.h"

#include <QInputDialog>
#include <QPointer>

// Drives the change of day by setting fixture.now, the clock the window goes by, and then letting
// something notice it: the midnight timer, a WindowActivate event or a user's action. The tests
// then compare the date label, the marks and the task file, mostly to show that marks land under
// the right day and that older entries stay as they were. Message boxes and dialogs hold up the
// code that opens them, so their answers are arranged before the action that brings them up.
class TestNewDay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_fusion(); }

    void a_new_day_starts_at_midnight()
    {
        // The window starts 100 ms before midnight, so its real timer fires soon after the test
        // begins.
        WindowFixture fixture(
            data_file({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("A")}),
            QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 900)));
        Pointer pointer;
        pointer.click(fixture.row(QStringLiteral("B")));
        // The timer runs in real time but the date comes from this value, so it has to be past
        // midnight before the timer fires. QTRY_COMPARE keeps the event loop running until the
        // label changes.
        fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 0, 0, 10));
        QTRY_COMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-02"));
        // The marks belong to the day and go with it, while the selection belongs to the list and
        // stays.
        QVERIFY(fixture.marked_names().isEmpty());
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("B"));
        QCOMPARE(background_of(fixture.row(QStringLiteral("B"))), theme::selected_row);
        QVERIFY(!fixture.file().at("history").contains("2024-03-02")); // nothing written yet

        // This is the first write on the new day: B goes under March 2, and A stays under March 1.
        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        const Json file = fixture.file();
        QCOMPARE(entry_of(file, "2024-03-01"), QStringList{QStringLiteral("A")});
        QCOMPARE(entry_of(file, "2024-03-02"), QStringList{QStringLiteral("B")});
    }

    void a_new_day_is_noticed_when_the_window_is_activated()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}, {QStringLiteral("A")}));
        fixture.now = QDateTime(QDate(2024, 3, 5), QTime(8, 0)); // after a sleep, say
        // sendEvent delivers the event before it returns and doesn't take ownership, so the event
        // can live on the stack and the label can be compared without waiting.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(fixture.window.get(), &activate);
        QCOMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-05"));
        QVERIFY(fixture.marked_names().isEmpty());
    }

    void the_day_turns_where_the_clock_skips_midnight_data()
    {
        // The day is the last one before the change, and the test starts just before it ends.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        // Each of these jumps from 23:59:59 straight to 01:00 of the next day.
        QTest::newRow("Santiago") << QByteArray("America/Santiago") << QDate(2026, 9, 5);
        QTest::newRow("Beirut") << QByteArray("Asia/Beirut") << QDate(2026, 3, 28);
        QTest::newRow("Havana") << QByteArray("America/Havana") << QDate(2026, 3, 7);
        // An ordinary midnight for comparison: here the next day does start at 00:00.
        QTest::newRow("no change") << QByteArray("Europe/Berlin") << QDate(2026, 3, 7);
    }

    void the_day_turns_where_the_clock_skips_midnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
            QSKIP("the time zone database is missing; install tzdata");
        // Made before the fixture so that the local times below are worked out in this zone, and,
        // being declared first, destroyed after the window.
        const TimeZone in_zone(zone);
        WindowFixture fixture(data_file({QStringLiteral("A")}),
                              QDateTime(day, QTime(23, 59, 59, 500)));
        // The timer is looked up by object name among the children of the record, so renaming it
        // breaks this test.
        const auto *timer = fixture.record->findChild<QTimer *>(QStringLiteral("midnight_timer"));
        QVERIFY(timer && timer->isActive());
        // Half a second before the next day starts; a timer due at once would spin.
        QVERIFY2(timer->remainingTime() > 100, qPrintable(QString::number(timer->remainingTime())));

        // startOfDay gives the first moment that exists: 01:00 on September 6 for Santiago, 00:00
        // for Berlin. Writing QTime(0, 0) would name a time that the skipping zones don't have.
        fixture.now = day.addDays(1).startOfDay().addMSecs(10);
        QTRY_COMPARE(fixture.text_of("date_label"), day.addDays(1).toString(Qt::ISODate));
        // Armed again for the day after, not for a start that has passed.
        QVERIFY(timer->isActive());
        // remainingTime is 0 for an overdue timer and -1 for a stopped one, so both fail here. The
        // next start is about a day away, far more than the minute asked for.
        QVERIFY2(timer->remainingTime() > 60000,
                 qPrintable(QString::number(timer->remainingTime())));
    }

    void a_mark_never_lands_under_a_day_that_is_over()
    {
        WindowFixture fixture(
            data_file({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("A")}));
        // Comparing the raw bytes later shows that nothing at all was rewritten, not just that the
        // entries are equal.
        const QByteArray before = fixture.file_bytes();
        Pointer pointer;

        // Three days later, after a sleep, no timer and no activation has noticed yet.
        fixture.now = QDateTime(QDate(2024, 3, 4), QTime(9, 0));
        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        // The window turns to the new day instead of marking the old one.
        QTRY_COMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-04"));
        QCOMPARE(fixture.file_bytes(), before);
        QVERIFY(fixture.marked_names().isEmpty());
        // The same double click again, now that the window shows March 4, makes the mark that the
        // first one didn't.
        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        QCOMPARE(entry_of(fixture.file(), "2024-03-04"), QStringList{QStringLiteral("B")});

        // The clock is set back a day: Clear All clears that day, not the one shown before.
        fixture.now = QDateTime(QDate(2024, 3, 3), QTime(9, 0));
        press_and_answer(fixture, "clear_all", QMessageBox::Yes);
        QCOMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-03"));
        Json file = fixture.file();
        QCOMPARE(entry_of(file, "2024-03-03"), QStringList{});
        // The mark made on March 4 survives, although that was the day on show when the button was
        // pressed.
        QCOMPARE(entry_of(file, "2024-03-04"), QStringList{QStringLiteral("B")});

        // End of Day reports and writes the day it is used on.
        fixture.now = QDateTime(QDate(2024, 3, 5), QTime(22, 0));
        const SeenDialog seen = press_and_answer(fixture, "end_of_day", QMessageBox::Ok);
        // March 5 has no marks yet, so the report counts 0 of the 2 tasks and not the one done on
        // March 4.
        QVERIFY2(seen.text.startsWith(QStringLiteral("Date: 2024-03-05\nCompleted: 0/2")),
                 qPrintable(seen.text));
        file = fixture.file();
        QCOMPARE(entry_of(file, "2024-03-05"), QStringList{});
        QCOMPARE(entry_of(file, "2024-03-01"), QStringList{QStringLiteral("A")});
        QCOMPARE(entry_of(file, "2024-03-03"), QStringList{});
    }

    void a_new_days_entry_with_other_values_is_kept_and_told()
    {
        // The 7 and the object make the March 2 entry something other than a list of names. The
        // window opens on March 1, so the entry first matters when the day turns.
        WindowFixture fixture(
            R"({"items": ["Walk", "Read"], "history": {"2024-03-02": ["Walk", 7, {"note": "keep"}]}})");
        fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 0, 1));
        SeenDialog seen;
        // Set up before the event is sent: the box opens while sendEvent is still running, and the
        // test couldn't answer it afterwards.
        when_box_opens(&seen, QMessageBox::Ok);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(fixture.window.get(), &activate);
        QCOMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-02"));
        QVERIFY2(seen.text.contains(fixture.path) &&
                     seen.text.contains(QStringLiteral(
                         "the entry for 2024-03-02 in \"history\" is not a list of task names")),
                 qPrintable(seen.text));
        const QByteArray before = fixture.file_bytes();

        // Every way of writing today's entry is refused, and says so.
        Pointer pointer;
        // Cleared before each attempt, so that a title left over from the previous box can't pass
        // for a new warning.
        seen = {};
        when_box_opens(&seen, QMessageBox::Ok);
        pointer.double_click(fixture.check_box(QStringLiteral("Read")));
        QCOMPARE(seen.title, QStringLiteral("Daily Tallyrow"));
        QVERIFY(!fixture.check_box(QStringLiteral("Read"))->isChecked());
        seen = {};
        // Clear All brings up two boxes in turn. The handler for the warning is set up inside the
        // one for the question, before Yes is clicked, because the warning opens during that
        // click.
        when_dialog_opens(nullptr, [&seen](QWidget *question) {
            when_box_opens(&seen, QMessageBox::Ok);
            QTest::mouseClick(qobject_cast<QMessageBox *>(question)->button(QMessageBox::Yes),
                              Qt::LeftButton);
        });
        QTest::mouseClick(fixture.button("clear_all"), Qt::LeftButton);
        QCOMPARE(seen.title, QStringLiteral("Daily Tallyrow"));
        seen = {};
        seen = press_and_answer(fixture, "end_of_day", QMessageBox::Ok);
        QCOMPARE(seen.title, QStringLiteral("Daily Tallyrow")); // the warning, not the report
        // After all three refusals, the mark, Clear All and End of Day, the file is still the same
        // byte for byte.
        QCOMPARE(fixture.file_bytes(), before);

        // Other changes are saved with the entry as it was.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            input->setTextValue(QStringLiteral("Cook"));
            input->accept();
        });
        QTest::mouseClick(fixture.button("add_task"), Qt::LeftButton);
        const Json file = fixture.file();
        // Walk, Read and the new Cook. The save goes through even though the same file holds an
        // entry that can't be changed.
        QCOMPARE(file["items"].size(), 3u);
        QVERIFY(file["history"]["2024-03-02"] == Json::parse(R"(["Walk", 7, {"note": "keep"}])"));
    }

    void a_clock_beyond_the_year_9999_shows_its_date_and_writes_no_mark()
    {
        // The year has five digits, so the date doesn't fit the four-digit form that the warning
        // below names.
        WindowFixture fixture(data_file({QStringLiteral("A")}),
                              QDateTime(QDate(10000, 1, 1), QTime(9, 0)));
        QCOMPARE(fixture.text_of("date_label"), QStringLiteral("10000-01-01"));
        const QByteArray before = fixture.file_bytes();
        // The answer is given in advance, and the box that used it is read back through
        // last_answered once the double click has returned.
        MessageBox::set_next_answer(QMessageBox::Ok);
        Pointer pointer;
        pointer.double_click(fixture.check_box(QStringLiteral("A")));
        QVERIFY2(MessageBox::last_answered().text.contains(
                     QStringLiteral("the date 10000-01-01 can't be written as YYYY-MM-DD")),
                 qPrintable(MessageBox::last_answered().text));
        // The refused mark must not stay on screen either, or the window would show something the
        // file doesn't hold.
        QVERIFY(fixture.marked_names().isEmpty());
        QCOMPARE(fixture.file_bytes(), before);
    }

    void the_new_day_waits_for_a_dialog_of_a_rows_handler()
    {
        // Midnight is 200 ms away, which leaves time to open the warning before the timer is due.
        WindowFixture fixture(data_file({QStringLiteral("A")}),
                              QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 800)));
        Pointer pointer;
        QString label_while_open;
        bool row_alive_while_open = false;
        {
            // The limit holds to the end of this block, so it covers the save made by the double
            // click and is gone before the final checks.
            const FileSizeLimit full_disk(10);
            // The flip's save fails: its warning is open while midnight passes.
            when_dialog_opens(nullptr, [&](QWidget *box) {
                fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 0, 1));
                // A QPointer turns null when its widget is deleted. It shows whether the row was
                // rebuilt while its own handler was still waiting for the box to close.
                QPointer<QCheckBox> check = fixture.check_box(QStringLiteral("A"));
                // Runs the event loop for 400 ms, longer than the 200 ms left to midnight, so the
                // timer comes due with the box still open.
                QTest::qWait(400);
                label_while_open = fixture.text_of("date_label");
                row_alive_while_open = !check.isNull();
                // The double click below doesn't return until the box is closed. The values are
                // kept in outer variables and checked after that, as a failed QVERIFY in here
                // would leave just the lambda.
                qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
            });
            pointer.double_click(fixture.check_box(QStringLiteral("A")));
        }
        QCOMPARE(label_while_open, QStringLiteral("2024-03-01"));
        QVERIFY(row_alive_while_open);
        // Once the handler is done, the delayed change of day has to follow by itself, with no
        // further click or activation.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.text_of("date_label"), QStringLiteral("2024-03-02"),
                                  3000);
        QVERIFY(fixture.marked_names().isEmpty());
    }
};

// QTEST_MAIN defines main, so this file is built as a test program of its own.
QTEST_MAIN(TestNewDay)
#include "test_new_day.moc"
