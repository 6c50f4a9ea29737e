// The history window, opened from the main window and driven by real events.

#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/history_window.h"
#include "window/year_map.h"

#include <QContextMenuEvent>
#include <QInputDialog>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Today is 2024-03-10. A, B and C are the tasks; Gone was removed; three entries are odd.
const QByteArray record = R"({"items": ["A", "B", "C"], "history": {
    "2022-06-01": ["A"],
    "2024-03-07": ["A", "Gone"], "2024-03-08": ["A", "B"], "2024-03-09": ["A", "B", "C"],
    "2024-03-10": ["B"], "2024-02-30": ["A"], "someday": [], "2024-03-06": [1]}})";

// The caller owns the fixture, so each test puts it in a unique_ptr at once. The clock's day is
// the last one in the record, which makes the entry of 2024-03-10 today's.
WindowFixture *open_fixture(const QByteArray &content)
{
    return new WindowFixture(content, QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
}

HistoryWindow *history_of(WindowFixture &fixture)
{
    // Searches the main window's children, so this is null until a history window has been made.
    return fixture.window->findChild<HistoryWindow *>();
}

QStringList column(const QTableWidget *table, int column)
{
    QStringList texts;
    // item() is null for a cell that was never filled, so every row needs an item in the column
    // asked for.
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column)->text());
    return texts;
}

// The cell of a day, found by what each cell says it is.
QTableWidgetItem *cell_of(HistoryWindow *window, const QDate &day)
{
    auto *map = window->findChild<YearMap *>();
    for (int row = 0; row < map->rowCount(); ++row) {
        for (int column = 0; column < map->columnCount(); ++column) {
            QTableWidgetItem *item = map->item(row, column);
            // Matching on the date rather than on a computed position keeps the layout out of the
            // search, so the test of rows and columns below can check it independently.
            if (map->date_at(item) == day)
                return item;
        }
    }
    // Null when no cell stands for the day. A test that uses the result directly must have the
    // day's year on show first.
    return nullptr;
}

} // namespace

// Each test builds a fixture of its own, so no change to the data carries over to the next. A
// failed QVERIFY or QCOMPARE returns from the test function at once, and the unique_ptr still
// frees the fixture.
class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_fusion(); }

    void opens_with_ctrl_h_and_again_raises_the_same()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        QTest::keyClick(fixture->window.get(), Qt::Key_H, Qt::ControlModifier);
        HistoryWindow *window = history_of(*fixture);
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tallyrow History"));
        // The main window has to stay usable beside it: later tests click there while the history
        // is open.
        QVERIFY(!window->isModal());

        // The history window may have become the active one when it opened, so the main window is
        // made active before it gets the key again.
        fixture->window->activateWindow();
        QTest::keyClick(fixture->window.get(), Qt::Key_H, Qt::ControlModifier);
        // Counting the children also finds a second window that was made but not shown.
        QCOMPARE(fixture->window->findChildren<HistoryWindow *>().size(), 1);

        // Closing the main window closes it too.
        QVERIFY(fixture->window->close());
        // The pointer is still used after the close, so the window must be hidden here but not yet
        // deleted.
        QVERIFY(!window->isVisible());
    }

    void opens_from_the_menu_of_the_right_button_which_selects_nothing()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        const QByteArray before = fixture->file_bytes();
        QCheckBox *b = fixture->check_box(QStringLiteral("B"));
        QTest::mouseClick(b, Qt::RightButton);
        QTest::mouseDClick(b, Qt::RightButton);
        QCOMPARE(fixture->text_of("selection_label"), QStringLiteral("(none)"));
        // B is already marked by today's entry, so a flip by either the right click or the right
        // double click would leave this list empty.
        QCOMPARE(fixture->marked_names(), QStringList{QStringLiteral("B")});

        const QList<MenuItem> offered = choose_from_menu(b, QStringLiteral("History\u2026"));
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered[0].text, QStringLiteral("History\u2026"));
        QCOMPARE(offered[1].text, QStringLiteral("Show Data File"));
        // The first half guards the second: history_of() is null until the window exists, and the
        // check is repeated until both hold.
        QTRY_VERIFY(history_of(*fixture) && history_of(*fixture)->isVisible());
        QCOMPARE(fixture->file_bytes(), before);
    }

    void shows_the_figures_of_the_record()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        const QByteArray before = fixture->file_bytes();
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);

        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        QCOMPARE(column(tasks, 0), (QStringList{"A", "B", "C"}));
        // A: the 7th to the 9th, and today not yet; B: the 8th to today; C: the 9th.
        QCOMPARE(column(tasks, 1), (QStringList{"3", "3", "1"}));
        // A's day in 2022 stands alone and B's three days are in a row up to today, so no task has
        // a longer run than its present one.
        QCOMPARE(column(tasks, 2), (QStringList{"3", "3", "1"}));
        // A has 3 here and not 4: its day in 2022 is not counted in this column.
        QCOMPARE(column(tasks, 3), (QStringList{"3", "3", "1"}));
        // All recorded days count here: for A that is 2022-06-01 and the 7th, 8th and 9th of
        // March, 4 in all.
        QCOMPARE(column(tasks, 4), (QStringList{"4", "3", "1"}));
        // The earliest recorded day of each task.
        QCOMPARE(column(tasks, 5), (QStringList{"2022-06-01", "2024-03-08", "2024-03-09"}));
        // Gone is in the entry of 2024-03-07 but not among the items, so it is listed here and not
        // in the task table.
        auto *removed = window->findChild<QTableWidget *>(QStringLiteral("removed_table"));
        QCOMPARE(column(removed, 0), QStringList{QStringLiteral("Gone")});
        // The three are 2024-02-30, which no calendar has, "someday", and 2024-03-06, whose list
        // holds a number instead of a name.
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("left_out_label"))->text(),
                 QStringLiteral("3 entries of the file left out: not a day, or not a list of "
                                "task names"));

        QTableWidgetItem *ninth = cell_of(window, QDate(2024, 3, 9));
        QCOMPARE(ninth->toolTip(), QStringLiteral("2024-03-09 \u00b7 3 of 3 done"));
        QCOMPARE(ninth->data(Qt::AccessibleTextRole).toString(), ninth->toolTip());
        // The 5th has no entry, yet its cell still counts against the three tasks.
        QCOMPARE(cell_of(window, QDate(2024, 3, 5))->toolTip(),
                 QStringLiteral("2024-03-05 \u00b7 0 of 3 done"));

        // A click on a day lists it: done in the entry's order, removed names marked.
        auto *map = window->findChild<QTableWidget *>(QStringLiteral("year_map"));
        // The click goes to the viewport because an item view takes its mouse events there, and
        // visualItemRect() gives its rectangle in the viewport's coordinates.
        QTest::mouseClick(map->viewport(), Qt::LeftButton, {},
                          map->visualItemRect(cell_of(window, QDate(2024, 3, 7))).center());
        auto *day = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        QStringList listed;
        for (int i = 0; i < day->count(); ++i)
            listed.append(day->item(i)->text());
        // The tasks not done come after the done ones, in the order of the items: B, then C.
        QCOMPARE(listed,
                 (QStringList{"\u2714  A", "\u2714  Gone (removed)", "\u2718  B", "\u2718  C"}));

        window->close();
        QCOMPARE(fixture->file_bytes(), before);
    }

    void follows_a_flip_at_once()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        Pointer pointer;
        pointer.double_click(fixture->check_box(QStringLiteral("C")));
        // Today had only B, so C makes 2 of 3. The comparison does not wait: the cell must be up
        // to date by the time the double click returns.
        QCOMPARE(cell_of(window, QDate(2024, 3, 10))->toolTip(),
                 QStringLiteral("2024-03-10 \u00b7 2 of 3 done"));
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        // C was done on the 9th, and today now joins on to it, so its run grows from 1 to 2. A and
        // B keep their 3.
        QCOMPARE(column(tasks, 1), (QStringList{"3", "3", "2"}));

        // A task added shows as a row of its own.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            input->setTextValue(QStringLiteral("D"));
            input->accept();
        });
        // The answer to the dialog is arranged before this click, since the click may not return
        // until the dialog has closed.
        QTest::mouseClick(fixture->button("add_task"), Qt::LeftButton);
        // The table is the one found before the Add, so it must be refilled in place; replacing it
        // would leave this pointer dangling.
        QCOMPARE(column(tasks, 0), (QStringList{"A", "B", "C", "D"}));
    }

    void the_shown_day_and_year_follow_every_change()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *day = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        // Reads the list afresh at each call, so the same lambda serves before and after a flip.
        const auto listed = [day] {
            QStringList texts;
            for (int i = 0; i < day->count(); ++i)
                texts.append(day->item(i)->text());
            return texts;
        };
        window->show_day(QDate(2024, 3, 10));
        QCOMPARE(listed(), (QStringList{"\u2714  B", "\u2718  A", "\u2718  C"}));

        // A flip in the main window shows in the day shown, and in today's cell only.
        const QString ninth = cell_of(window, QDate(2024, 3, 9))->toolTip();
        Pointer pointer;
        pointer.double_click(fixture->check_box(QStringLiteral("A")));
        // A stands before B although B was marked first: after a flip the done names follow the
        // order of the items, not the order of marking.
        QCOMPARE(listed(), (QStringList{"\u2714  A", "\u2714  B", "\u2718  C"}));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("day_label"))->text(),
                 QStringLiteral("2024-03-10 \u00b7 2 of 3 done"));
        QCOMPARE(cell_of(window, QDate(2024, 3, 10))->toolTip(),
                 QStringLiteral("2024-03-10 \u00b7 2 of 3 done"));
        QCOMPARE(cell_of(window, QDate(2024, 3, 9))->toolTip(), ninth);

        // Looking at an earlier year, a flip and an Add leave the year shown.
        window->show_year(2022);
        pointer.double_click(fixture->check_box(QStringLiteral("C")));
        QCOMPARE(window->year(), 2022);
        // Set before the click, because the question is asked, and answered, while the click is
        // being handled.
        MessageBox::set_next_answer(QMessageBox::Yes);
        QTest::mouseClick(fixture->button("clear_all"), Qt::LeftButton);
        QCOMPARE(window->year(), 2022);
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            input->setTextValue(QStringLiteral("D"));
            input->accept();
        });
        QTest::mouseClick(fixture->button("add_task"), Qt::LeftButton);
        QCOMPARE(window->year(), 2022);
        // D makes it four tasks, and A is still the one done that day: clearing today's marks has
        // not touched the entry of 2022.
        QCOMPARE(cell_of(window, QDate(2022, 6, 1))->toolTip(),
                 QStringLiteral("2022-06-01 \u00b7 1 of 4 done"));
    }

    void a_day_with_few_tasks_done_is_not_painted_as_none()
    {
        // 1 of 20 done is the first step of green, not the colour of a day with none done.
        QByteArray content = R"({"items": [)";
        // Builds the names "T0" to "T19", with a comma before each but the first, so that the JSON
        // stays valid.
        for (int i = 0; i < 20; ++i)
            content += (i ? ", " : "") + QByteArray("\"T") + QByteArray::number(i) + "\"";
        content += R"(], "history": {"2024-03-08": [], "2024-03-09": ["T0"],
                      "2024-03-10": ["T0", "T1", "T2", "T3", "T4", "T5"]}})";
        std::unique_ptr<WindowFixture> fixture(open_fixture(content));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        const auto colour = [window](int day) {
            return cell_of(window, QDate(2024, 3, day))->data(Qt::BackgroundRole).value<QColor>();
        };
        // 1 of 20 is 5%, which rounding to the nearest quarter would turn into nothing done.
        QVERIFY(colour(9) != colour(8));
        QVERIFY(colour(10) != colour(9)); // 6 of 20 is over a quarter: the next step
        QCOMPARE(colour(7), colour(8));   // no entry at all is a day with none done
    }

    void goes_back_to_the_first_recorded_year_and_no_further_than_this_one()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *previous = window->findChild<QToolButton *>(QStringLiteral("previous_year"));
        auto *next = window->findChild<QToolButton *>(QStringLiteral("next_year"));
        QCOMPARE(window->year(), 2024);
        QVERIFY(!next->isEnabled());
        QTest::mouseClick(previous, Qt::LeftButton);
        QTest::mouseClick(previous, Qt::LeftButton);
        // Two clicks go from 2024 through 2023 to 2022: a year without entries is stepped through,
        // not skipped.
        QCOMPARE(window->year(), 2022);
        // The earliest valid entry, 2022-06-01, sets the limit.
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QVERIFY(cell_of(window, QDate(2022, 6, 1)));
        QCOMPARE(cell_of(window, QDate(2022, 6, 1))->toolTip(),
                 QStringLiteral("2022-06-01 \u00b7 1 of 3 done"));
    }

    // 1 January 2022 is a Saturday, 2023 a Sunday, 2024 a Monday: each year's first week is
    // placed by the locale's first day of the week.
    void each_day_stands_in_its_weekdays_row_and_its_weeks_column()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *map = window->findChild<YearMap *>();
        for (const int year : {2022, 2023, 2024}) {
            window->show_year(year);
            QCOMPARE(window->year(), year);
            const QDate january_1(year, 1, 1);
            // Runs until the year changes, so the 366 days of 2024 are covered as well as the 365
            // of the others.
            for (QDate day = january_1; day.year() == year; day = day.addDays(1)) {
                const QTableWidgetItem *cell = cell_of(window, day);
                QVERIFY2(cell, qPrintable(day.toString(Qt::ISODate)));
                QCOMPARE(map->verticalHeaderItem(cell->row())->text(),
                         QLocale().dayName(day.dayOfWeek(), QLocale::ShortFormat));
                // Weeks run left to right: a week later is one column on, in the same row.
                const int week = static_cast<int>(
                    (january_1.daysTo(day) +
                     (january_1.dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7) /
                    7);
                QCOMPARE(cell->column(), week);
            }
        }
    }

    void works_from_the_keyboard()
    {
        // A Wednesday: the day before stands above it whichever day the locale's weeks start on.
        std::unique_ptr<WindowFixture> fixture(
            new WindowFixture(record, QDateTime(QDate(2024, 3, 13), QTime(12, 0))));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *map = window->findChild<QTableWidget *>(QStringLiteral("year_map"));
        map->setFocus();
        // The map starts on today's cell, so the arrow keys below count from the 13th: up to the
        // 12th, then left to the 5th.
        QCOMPARE(map->currentItem(), cell_of(window, QDate(2024, 3, 13)));
        QTest::keyClick(map, Qt::Key_Up);   // the day before
        QTest::keyClick(map, Qt::Key_Left); // a week before that
        QCOMPARE(map->currentItem(), cell_of(window, QDate(2024, 3, 5)));
        QTest::keyClick(map, Qt::Key_Return);
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("day_label"))->text(),
                 QStringLiteral("2024-03-05 \u00b7 0 of 3 done"));
        // The key is sent to the map, which has the focus, and must still close the whole window.
        QTest::keyClick(map, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so the moc output has to be included below
// it; without that the program would not link.
QTEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
