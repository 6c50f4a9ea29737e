// The history window, opened from the main window and driven by real events.

#include "store/disk/data_file.h"
#include "store/year_model.h"
#include "tests/support/history_items.h"
#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/history_window.h"
#include "window/task_pictures.h"
#include "window/theme.h"
#include "window/year_map.h"

#include <QAccessible>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QListWidget>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <cmath>

namespace {

// Today is 2024-03-10. A, B and C are the tasks; Gone was removed; three entries are odd.
const QByteArray record = R"({"items": ["A", "B", "C"], "history": {
    "2022-06-01": ["A"],
    "2024-03-07": ["A", "Gone"], "2024-03-08": ["A", "B"], "2024-03-09": ["A", "B", "C"],
    "2024-03-10": ["B"], "2024-02-30": ["A"], "someday": [], "2024-03-06": [1]}})";

// The caller owns the result, and the tests hand it straight to a unique_ptr. The clock stands at
// noon on 10 March 2024, so that day is today in the tests that don't set a clock of their own.
WindowFixture *open_fixture(const QByteArray &content)
{
    return new WindowFixture(content, QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
}

// The history window is a child of the main window, and nullptr comes back while there is none, so
// a test opens the history before it uses the result. Closing hides the window without deleting
// it: one test below shows the same one again after close().
HistoryWindow *history_of(WindowFixture &fixture)
{
    return fixture.window->findChild<HistoryWindow *>();
}

// Reads the rows from top to bottom as they stand, so after a click on a title the result gives
// the sorted order. Each row must have an item in the column, since the text is read from it
// directly.
QStringList column(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column)->text());
    return texts;
}

// The cell of a day, found by what each cell says it is.
QModelIndex cell_of(HistoryWindow *window, const QDate &day)
{
    // Asks each cell for its date and reckons no position. The tests of rows and columns can
    // therefore compare the result with a position they work out themselves. A day that isn't on
    // the map gives an invalid index, which is also how a test shows that a day lies outside it.
    const QAbstractItemModel *days = window->findChild<YearMap *>()->model();
    for (int row = 0; row < days->rowCount(); ++row) {
        for (int column = 0; column < days->columnCount(); ++column) {
            const QModelIndex cell = days->index(row, column);
            if (YearMap::date_at(cell) == day)
                return cell;
        }
    }
    return {};
}

// The legend's colours by the names a screen reader reads for them.
QMap<QString, QColor> legend_colours(HistoryWindow *window)
{
    QMap<QString, QColor> colours;
    for (const QFrame *swatch : window->findChildren<QFrame *>(QStringLiteral("legend_swatch"))) {
        // Takes the swatches with a plain fill. "Not tracked" and "Day off" are among the seven
        // swatches a screen reader meets, but are no steps of colour and stay out, which leaves
        // five.
        if (swatch->autoFillBackground() &&
            swatch->palette().brush(QPalette::Window).style() == Qt::SolidPattern)
            colours.insert(swatch->accessibleName(), swatch->palette().color(QPalette::Window));
    }
    return colours;
}

// The colour a day's cell is painted in, at its middle.
QColor painted_colour(HistoryWindow *window, const QDate &day)
{
    auto *map = window->findChild<YearMap *>();
    // The rectangle is in the viewport's coordinates, so it is the viewport that is grabbed. The
    // middle is read because the chosen day's outline runs along the edge of the cell.
    const QRect cell = map->visualRect(cell_of(window, day));
    return map->viewport()->grab(cell).toImage().pixelColor(cell.width() / 2, cell.height() / 2);
}

// Relative luminance and contrast ratio, as accessibility guidelines reckon them.
double luminance(const QColor &colour)
{
    // Undoes the sRGB curve of one channel, which runs from 0 to 1, before the channels are
    // weighted. White comes to 0.2126 + 0.7152 + 0.0722 = 1 and black to 0.
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

// The lighter colour goes on top, so the order of the two makes no difference. Equal colours give
// 1, and white with black gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Each test has its own fixture and shares nothing with the others, so each can be run alone.
// Parts of the window are found by class or by object name. A part renamed in the window makes
// findChild give nullptr here, so the two must be changed together.
class TestHistoryWindow : public QObject {
    Q_OBJECT

private slots:
    // Colours and sizes are read from drawn widgets below, so the style is fixed before the first
    // window is built.
    void initTestCase() { use_fusion(); }

    void opens_with_ctrl_h_and_again_raises_the_same()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        QTest::keyClick(fixture->window.get(), Qt::Key_H, Qt::ControlModifier);
        HistoryWindow *window = history_of(*fixture);
        QVERIFY(window);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tallyrow History"));
        // Not modal, because the main window stays in use beside it: later tests flip and add
        // tasks there while the history is open.
        QVERIFY(!window->isModal());

        // The history window is still open here. The second Ctrl+H must find it and not build
        // another, which the count of children shows.
        fixture->window->activateWindow();
        QTest::keyClick(fixture->window.get(), Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(fixture->window->findChildren<HistoryWindow *>().size(), 1);

        // Closing the main window closes it too.
        QVERIFY(fixture->window->close());
        QVERIFY(!window->isVisible());
    }

    // What another machine or a conflict copy brought is said below the rest, while the history
    // is open or closed; and nothing is said before anything came.
    void says_what_was_merged_from_elsewhere()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        // Names a folder of the test's own for the merged copies, before any copy is written. The
        // note names this folder at the end, so the test needs to know its path.
        QTemporaryDir merged_copies;
        fixture->record->merge_conflict_copies_into(merged_copies.path());
        QTest::keyClick(fixture->window.get(), Qt::Key_H, Qt::ControlModifier);
        HistoryWindow *window = history_of(*fixture);
        auto *note = window->findChild<QLabel *>(QStringLiteral("merge_note"));
        QVERIFY(note);
        QVERIFY(note->isHidden());

        // Starts from the same record and adds C to today's entry, which held B alone. C is then
        // the one thing that is new, and the note must speak of C and not of B.
        Json elsewhere = Json::parse(record.toStdString());
        elsewhere["history"]["2024-03-10"] = {"B", "C"};
        // Writes past the fixture's own record, straight to its path, as another program would.
        // The change is noticed some time later, hence the waiting check on the note.
        QVERIFY(write_data_file(fixture->path, elsewhere.dump(), nullptr));
        QTRY_VERIFY(note->isVisible());
        QVERIFY2(note->text().endsWith("From another machine: C done today."),
                 qPrintable(note->text()));
        QCOMPARE(day_items(window), (QStringList{"[ ] A", "[x] B", "[x] C"}));

        // Closed before the copy is written, so that the note has to be brought up to date while
        // nobody sees it.
        window->close();
        QVERIFY(
            write_data_file(QFileInfo(fixture->path)
                                .dir()
                                .filePath("tallyrow_data (conflicted copy 2024-03-10 101500).json"),
                            R"({"items": ["A", "B", "C", "D"], "history": {}})", nullptr));
        // The copy's list has D besides A, B and C, so a count of 4 shows that it has been merged.
        // The wait comes before show(), so that the merge falls in the time the window is closed.
        // The copy's empty history brings nothing more.
        QTRY_COMPARE(fixture->record->tasks().size(), 4);
        window->show();
        QVERIFY2(note->text().contains(QStringLiteral("A conflict copy left by the sync tool was "
                                                      "merged; it is now in \"%1\"")
                                           .arg(QDir::toNativeSeparators(merged_copies.path()))),
                 qPrintable(note->text()));
    }

    void opens_from_the_menu_of_the_right_button_which_selects_nothing()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        const QByteArray before = fixture->file_bytes();
        QCheckBox *b = fixture->check_box(QStringLiteral("B"));
        // A single and a double press of the right button. With the left button a double click
        // flips a task, as other tests here do.
        QTest::mouseClick(b, Qt::RightButton);
        QTest::mouseDClick(b, Qt::RightButton);
        QCOMPARE(fixture->text_of("selection_label"), QStringLiteral("(none)"));
        // B was done today from the start, so finding it alone among the marked names shows that
        // the presses left the marks as they were.
        QCOMPARE(fixture->marked_names(), QStringList{QStringLiteral("B")});

        const QList<MenuItem> offered = choose_from_menu(b, QStringLiteral("History\u2026"));
        QStringList texts;
        for (const MenuItem &item : offered)
            texts.append(item.text);
        QCOMPARE(texts,
                 (QStringList{"Undo", "Redo", "", "Rename\u2026", "Skip Today", "Task\u2026",
                              "Note\u2026", "", "Take Today Off", "", "History\u2026",
                              "Settings\u2026", "Import\u2026", "Export\u2026", "Show Data File"}));
        // The window is looked up anew on each try and tested for nullptr first, since it may not
        // exist yet when the menu closes.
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
        QCOMPARE(column(tasks, 2), (QStringList{"3", "3", "1"}));
        QCOMPARE(column(tasks, 3), (QStringList{"3", "3", "1"}));
        // Days done in all. A has 2022-06-01 and the 7th, 8th and 9th, which makes 4; B has the
        // 8th, 9th and 10th, 3; C has the 9th, 1. The A under "2024-02-30" adds nothing, as there
        // is no such day.
        QCOMPARE(column(tasks, 4), (QStringList{"4", "3", "1"}));
        QCOMPARE(column(tasks, 5), (QStringList{"2022-06-01", "2024-03-08", "2024-03-09"}));
        auto *removed = window->findChild<QTableWidget *>(QStringLiteral("removed_table"));
        QCOMPARE(column(removed, 0), QStringList{QStringLiteral("Gone")});
        // The three are "2024-02-30" and "someday", which are no dates, and "2024-03-06", whose
        // list holds a number.
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("left_out_label"))->text(),
                 QStringLiteral("3 entries of the file left out: not a day, or not a list of "
                                "task names"));

        const QModelIndex ninth = cell_of(window, QDate(2024, 3, 9));
        QCOMPARE(ninth.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2024-03-09 \u00b7 3 of 3 done"));
        QCOMPARE(ninth.data(Qt::AccessibleTextRole), ninth.data(Qt::ToolTipRole));
        // The 5th has no entry, but it comes after the first recorded day, 2022-06-01. It
        // therefore counts as a day with nothing done and not as one that wasn't tracked.
        QCOMPARE(cell_of(window, QDate(2024, 3, 5)).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2024-03-05 \u00b7 0 of 3 done"));

        // A click on a day lists it: done in the entry's order, removed names marked.
        auto *map = window->findChild<QTableView *>(QStringLiteral("year_map"));
        QTest::mouseClick(map->viewport(), Qt::LeftButton, {},
                          map->visualRect(cell_of(window, QDate(2024, 3, 7))).center());
        QCOMPARE(day_items(window), (QStringList{"[x] A", "[ ] B", "[ ] C", "[x] Gone (removed)"}));

        window->close();
        // Looking through the history and closing it must write nothing, not even the same record
        // in another layout. The bytes are compared for that reason, not the parsed content.
        QCOMPARE(fixture->file_bytes(), before);
    }

    void follows_a_flip_at_once()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        Pointer pointer;
        pointer.double_click(fixture->check_box(QStringLiteral("C")));
        // Checked without waiting: the history must be up to date by the time the double click
        // returns.
        QCOMPARE(cell_of(window, QDate(2024, 3, 10)).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2024-03-10 (today) \u00b7 2 of 3 done"));
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        // C was done on the 9th and now on the 10th as well, so its figure goes from 1 to 2. A
        // keeps its 3 although it isn't done today, because a day still running breaks no streak.
        QCOMPARE(column(tasks, 1), (QStringList{"3", "3", "2"}));

        // A task added shows as a row of its own.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            input->setTextValue(QStringLiteral("D"));
            input->accept();
        });
        // The handler for the dialog is set above, before this click, as the click returns only
        // when the dialog has been answered. The new row is looked for right after it.
        QTest::mouseClick(fixture->button("add_task"), Qt::LeftButton);
        QCOMPARE(column(tasks, 0), (QStringList{"A", "B", "C", "D"}));
        // And in the pictures' box, after all tasks, with the removed one last.
        auto *pictured = window->findChild<QComboBox *>(QStringLiteral("pictured_task"));
        QStringList offered;
        for (int i = 0; i < pictured->count(); ++i)
            offered.append(pictured->itemText(i));
        QCOMPARE(offered, (QStringList{"All tasks", "A", "B", "C", "D", "Gone (removed)"}));
    }

    void the_shown_day_and_year_follow_every_change()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        const auto listed = [window] { return day_items(window); };
        window->show_day(QDate(2024, 3, 10));
        QCOMPARE(listed(), (QStringList{"[ ] A", "[x] B", "[ ] C"}));

        // A flip in the main window shows in the day shown, and in today's cell only.
        const QString ninth = cell_of(window, QDate(2024, 3, 9)).data(Qt::ToolTipRole).toString();
        Pointer pointer;
        pointer.double_click(fixture->check_box(QStringLiteral("A")));
        QCOMPARE(listed(), (QStringList{"[x] A", "[x] B", "[ ] C"}));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("day_label"))->text(),
                 QStringLiteral("2024-03-10 (today) \u00b7 2 of 3 done"));
        QCOMPARE(cell_of(window, QDate(2024, 3, 10)).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2024-03-10 (today) \u00b7 2 of 3 done"));
        QCOMPARE(cell_of(window, QDate(2024, 3, 9)).data(Qt::ToolTipRole).toString(), ninth);

        // Looking at an earlier year, a flip and an Add leave the year shown.
        window->show_year(2022);
        // Changes today, which is not in the year shown. An update that went back to today would
        // be seen as another year().
        pointer.double_click(fixture->check_box(QStringLiteral("C")));
        QCOMPARE(window->year(), 2022);
        // The answer is laid ready before the click that brings up the question, so no handler is
        // needed for it.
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
        // A day keeps the list it had: the task added today is not on it.
        QCOMPARE(cell_of(window, QDate(2022, 6, 1)).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2022-06-01 \u00b7 1 of 3 done"));
    }

    // With 20 tasks, each count of done tasks in the colour of its step, and the top colour
    // for all 20 alone.
    void each_step_of_colour_has_its_stated_bounds()
    {
        QByteArray content = R"({"items": [)";
        // The names are T0 to T19. A comma goes before each but the first, so the list is valid
        // JSON.
        for (int i = 0; i < 20; ++i)
            content += (i ? ", " : "") + QByteArray("\"T") + QByteArray::number(i) + "\"";
        content += R"(], "history": {)";
        // 2024-01-01 + n days holds the first n tasks, for n from 0 to 20.
        for (int done = 0; done <= 20; ++done) {
            // With done at 2 this writes "2024-01-03": ["T0", "T1"]. The last day, with all 20, is
            // 21 January, so the whole run lies before today, 10 March, and is judged.
            content += (done ? ", \"" : "\"") +
                       QDate(2024, 1, 1).addDays(done).toString(Qt::ISODate).toUtf8() + "\": [";
            for (int i = 0; i < done; ++i)
                content += (i ? ", " : "") + QByteArray("\"T") + QByteArray::number(i) + "\"";
            content += "]";
        }
        content += "}}";
        std::unique_ptr<WindowFixture> fixture(open_fixture(content));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        window->show_year(2024);
        const QMap<QString, QColor> steps = legend_colours(window);
        // Goes from the painted colour back to its name in the legend. A colour that belongs to no
        // step gives an empty name, which matches none of those expected.
        const auto step_of = [&](int done) {
            return steps.key(painted_colour(window, QDate(2024, 1, 1).addDays(done)));
        };
        QCOMPARE(step_of(0), QStringLiteral("None"));
        // Half of 20 is 10 and three quarters are 15. So 9, 14 and 19 are the last counts below a
        // bound, and 10, 15 and 20 the first that reach one. A bound moved by a single task makes
        // one of these loops fail.
        for (int done = 1; done <= 9; ++done)
            QCOMPARE(step_of(done), QStringLiteral("Under half"));
        for (int done = 10; done <= 14; ++done)
            QCOMPARE(step_of(done), QStringLiteral("Half or more"));
        for (int done = 15; done <= 19; ++done)
            QCOMPARE(step_of(done), QStringLiteral("Three quarters or more"));
        QCOMPARE(step_of(20), QStringLiteral("All"));
        QCOMPARE(cell_of(window, QDate(2024, 1, 16)).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2024-01-16 \u00b7 15 of 20 done"));
    }

    // Each step apart from the window's background and from the others; the first at 3:1 or
    // more; today's ring seen at 3:1 or more on every step.
    void the_colours_stand_apart()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        const QColor background = window->findChild<YearMap *>()->palette().color(QPalette::Base);
        const QMap<QString, QColor> steps = legend_colours(window);
        const QStringList order{"None", "Under half", "Half or more", "Three quarters or more",
                                "All"};
        // Makes sure that the names below are found: looking up a missing one in the map would
        // give an invalid colour and not an error.
        QCOMPARE(QStringList(steps.keys()).size(), order.size());
        QVERIFY(contrast(steps["Under half"], background) >= 3.0);
        QVERIFY(contrast(steps["None"], background) >= 1.5);
        // Comparing neighbours is enough, because each step must also be lighter than the one
        // before. The ratios then multiply: two steps apart, the contrast is at least 1.5 * 1.5 =
        // 2.25.
        for (int i = 1; i < order.size(); ++i) {
            QVERIFY2(contrast(steps[order[i]], steps[order[i - 1]]) >= 1.5, qPrintable(order[i]));
            QVERIFY(luminance(steps[order[i]]) > luminance(steps[order[i - 1]]));
        }
        for (const QColor &step : steps)
            QVERIFY(std::max(contrast(step, Qt::white), contrast(step, Qt::black)) >= 3.0);
    }

    // A hand edit left a task done and skipped today: done, in its row as in the history.
    void a_task_done_and_skipped_by_hand_reads_done_everywhere()
    {
        // A is both done and skipped, B is skipped and not done. B thus shows how A would read if
        // the skipping won.
        std::unique_ptr<WindowFixture> fixture(open_fixture(
            R"({"items": ["A", "B"], "history": {"2024-03-10": ["A"]},
                "days_off": {"skipped": {"2024-03-10": ["A", "B"]}}})"));
        QVERIFY(fixture->check_box(QStringLiteral("A"))->isChecked());
        QCOMPARE(fixture->check_box(QStringLiteral("A"))->toolTip(), QString());
        QCOMPARE(fixture->check_box(QStringLiteral("B"))->toolTip(),
                 QStringLiteral("skipped today"));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        window->show_day(QDate(2024, 3, 10));
        QCOMPARE(day_items(window), (QStringList{"[x] A", "[-] B (skipped)"}));
    }

    void days_that_are_not_judged_say_why()
    {
        // The file begins on the 5th; the 7th's entry is odd; the 12th is after today.
        std::unique_ptr<WindowFixture> fixture(open_fixture(
            R"({"items": ["Read", "Walk"], "history": {"2024-03-05": ["Read"],
                "2024-03-07": {"Read": true}, "2024-03-12": ["Read", "Walk"]}})"));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        // Gives the heading and the day's items as one list, so that each check below covers both.
        // Where a heading alone is expected, the day's list must be empty.
        const auto day_view = [window](int day) {
            window->show_day(QDate(2024, 3, day));
            return QStringList{window->findChild<QLabel *>(QStringLiteral("day_label"))->text()} +
                   day_items(window);
        };
        // Not tracked: the first day's tasks, none done, to start the record there.
        QCOMPARE(day_view(4),
                 (QStringList{"2024-03-04 \u00b7 not tracked", "[ ] Read", "[ ] Walk"}));
        // The entry is an object and not a list. Nothing can be said of its tasks, so none are
        // listed, not even as undone.
        QCOMPARE(day_view(7),
                 QStringList{QStringLiteral(
                     "2024-03-07 \u00b7 left out: its entry is not a list of task names")});
        QCOMPARE(day_view(12), QStringList{QStringLiteral("2024-03-12 \u00b7 after today")});
        QCOMPARE(day_view(6),
                 (QStringList{"2024-03-06 \u00b7 0 of 2 done", "[ ] Read", "[ ] Walk"}));
        // A day before the first is drawn apart from a missed one, and counts in no figure.
        const QColor unfilled = theme::window;
        // The 4th, before the first entry, shows the window's own colour, while the 6th, a day
        // with nothing done, has the fill of a step. Without the difference the time before the
        // record would look like missed days.
        QCOMPARE(painted_colour(window, QDate(2024, 3, 4)), unfilled);
        QVERIFY(painted_colour(window, QDate(2024, 3, 6)) != unfilled);
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        // Read counts the 5th alone and Walk nothing. The 7th is left out for its odd entry, and
        // the 12th, which names both tasks, is still to come.
        QCOMPARE(column(tasks, 4), (QStringList{"1", "0"}));
        // Before the first day, a task of that day removed since is said to be removed.
        QVERIFY(fixture->record->remove_task(QStringLiteral("Walk")));
        QCOMPARE(day_view(4),
                 (QStringList{"2024-03-04 \u00b7 not tracked", "[ ] Read", "[ ] Walk (removed)"}));
    }

    // A task on the day's list and removed since is said to be removed; a name done that no
    // list ever held is not, and a day whose list was empty is "not tracked", as the legend says.
    void removed_tasks_and_untracked_days_are_named_as_they_are()
    {
        // On the 4th the list held A, Old and Done. The last two left it by the 5th, and Odd is in
        // no period at all, so the day has one name for each way of being marked.
        std::unique_ptr<WindowFixture> fixture(open_fixture(R"({"items": ["A"],
            "task_periods": {"A": [{"from": "2024-03-01"}],
                             "Old": [{"from": "2024-03-01", "until": "2024-03-05"}],
                             "Done": [{"from": "2024-03-01", "until": "2024-03-05"}]},
            "history": {"2024-03-04": ["Done", "Odd"], "2024-02-28": []}})"));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        window->show_day(QDate(2024, 3, 4));
        QCOMPARE(day_items(window), (QStringList{"[ ] A", "[ ] Old (removed)", "[x] Done (removed)",
                                                 "[x] Odd (not on the list that day)"}));
        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        // Item 3, counted from 0, is Odd. What a screen reader reads puts the same facts in words,
        // without the box and the brackets.
        QCOMPARE(list->item(3)->data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Odd: done, not on the list that day"));
        // The 29th comes after the first entry, that of the 28th, but before the first period,
        // which starts on 1 March. So the day is within the record and still has no tasks to
        // judge.
        QCOMPARE(cell_of(window, QDate(2024, 2, 29)).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2024-02-29 \u00b7 not tracked: no tasks on the list"));
    }

    // The day's heading stands on one line; a year button that can't be used looks so; the
    // day's list follows the map to another year.
    void the_heading_and_the_year_buttons_read_as_they_are()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *heading = window->findChild<QLabel *>(QStringLiteral("day_label"));
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(heading->text(), QStringLiteral("2024-03-10 (today) \u00b7 1 of 3 done"));
        // Less than twice the height of the font means that the text has not wrapped. Both sizes
        // are waited for, because the layout settles after the window is shown.
        QTRY_VERIFY(heading->height() < 2 * heading->fontMetrics().height());
        QTRY_VERIFY(heading->width() >= heading->fontMetrics().horizontalAdvance(heading->text()));

        // Its arrow drawn in grey, not in the white of one that can be used.
        auto *next = window->findChild<QToolButton *>(QStringLiteral("next_year"));
        QVERIFY(!next->isEnabled());
        // Gives the grey value, 0 to 255, of the lightest pixel in the drawn button. The arrow is
        // lighter than its ground, so this is the brightness of the arrow without knowing where it
        // is drawn.
        const auto lightest = [next] {
            const QImage drawn = next->grab().toImage();
            int most = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x)
                    most = std::max(most, qGray(drawn.pixel(x, y)));
            }
            return most;
        };
        const int disabled = lightest();
        // Enabled by hand for a second picture of the same button, then disabled again, so that
        // the clicks below start from the state the window had given it.
        next->setEnabled(true);
        const int enabled = lightest();
        next->setEnabled(false);
        QVERIFY2(disabled + 60 < enabled,
                 qPrintable(QStringLiteral("%1, %2").arg(disabled).arg(enabled)));

        // Back from the last twelve months to this year, then to the year before.
        for (int click = 0; click < 2; ++click)
            QTest::mouseClick(window->findChild<QToolButton *>(QStringLiteral("previous_year")),
                              Qt::LeftButton);
        // The first click leads to 2024 and the second to 2023. The day shown, 10 March 2024, is
        // not in that year, so the list moves to the year's last day. It comes after 2022-06-01
        // and counts as tracked.
        QCOMPARE(heading->text(), QStringLiteral("2023-12-31 \u00b7 0 of 3 done"));
        QCOMPARE(window->findChild<QListWidget *>(QStringLiteral("day_list"))->accessibleName(),
                 QStringLiteral("Tasks of 2023-12-31"));
    }

    void perfect_days_stand_above_the_tasks()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(
            R"({"items": ["A", "B"], "history": {"2024-03-06": ["A", "B"], "2024-03-07": ["A"],
                "2024-03-08": ["A", "B"], "2024-03-09": ["B", "A"], "2024-03-10": []}})"));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *perfect = window->findChild<QLabel *>(QStringLiteral("perfect_days_label"));
        // Both tasks were done on the 6th, 8th and 9th, which makes 3; the order of names in the
        // 9th's entry doesn't matter. The 7th lacks B and breaks the run, so the streak is the 8th
        // and 9th. Today's empty entry doesn't end it.
        QCOMPARE(perfect->text(),
                 QStringLiteral("Days with every task done: 3 of the last 30, 3 in "
                                "all \u00b7 streak 2, best 2"));
        Pointer pointer;
        // With both done, today joins the count and the streak: 3 days become 4, and a run of 2
        // becomes 3.
        pointer.double_click(fixture->check_box(QStringLiteral("A")));
        pointer.double_click(fixture->check_box(QStringLiteral("B")));
        QCOMPARE(perfect->text(),
                 QStringLiteral("Days with every task done: 4 of the last 30, 4 in "
                                "all \u00b7 streak 3, best 3"));
    }

    void the_current_and_the_best_streak_each_in_its_place()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(
            R"({"items": ["A"], "history": {"2024-03-05": ["A"], "2024-03-06": ["A"],
                "2024-03-07": ["A"], "2024-03-08": [], "2024-03-09": ["A"]}})"));
        fixture->window->show_history();
        auto *perfect =
            history_of(*fixture)->findChild<QLabel *>(QStringLiteral("perfect_days_label"));
        // The 5th to the 7th are the best run, 3. The 8th was missed, so the current one is the
        // 9th alone, 1. Today has no entry yet and doesn't set it back to 0. The two figures
        // differ, so one shown in place of the other would be noticed.
        QCOMPARE(perfect->text(),
                 QStringLiteral("Days with every task done: 4 of the last 30, 4 in "
                                "all \u00b7 streak 1, best 3"));
    }

    // On 1 January the map still shows the year gone by: the 53 weeks that end with this one,
    // today in the last column; Home and End keep to them, and a step before them goes to the
    // calendar year it falls in.
    // The weekdays beside the map are labels on its ground, not buttons.
    void the_weekdays_are_labels_on_the_maps_ground()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        auto *map = history_of(*fixture)->findChild<YearMap *>();
        const QImage labels = map->verticalHeader()->grab().toImage();
        // Pixels close to the corners, clear of the letters. A header drawn as buttons would show
        // its own ground or edge there.
        QCOMPARE(labels.pixelColor(1, 1), theme::window);
        QCOMPARE(labels.pixelColor(1, labels.height() - 2), theme::window);
    }

    void opens_on_the_last_twelve_months()
    {
        std::unique_ptr<WindowFixture> fixture(new WindowFixture(
            R"({"items": ["A"], "history": {"2023-06-01": ["A"], "2024-02-01": ["A"],
                                  "2024-06-01": ["A"], "2024-12-31": ["A"]}})",
            QDateTime(QDate(2025, 1, 1), QTime(9, 0))));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *map = window->findChild<YearMap *>();
        // 0 stands for the last twelve months; any other value is a calendar year.
        QCOMPARE(window->year(), 0);
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("year_label"))->text(),
                 QStringLiteral("The last 12 months"));
        QCOMPARE(cell_of(window, QDate(2025, 1, 1)).column(), YearModel::weeks - 1);
        QCOMPARE(map->current_day(), QDate(2025, 1, 1));
        QCOMPARE(cell_of(window, QDate(2024, 6, 1)).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("2024-06-01 \u00b7 1 of 1 done"));
        // 53 weeks are 371 days, so the last is 370 days after the first.
        QCOMPARE(map->first_day().daysTo(map->last_day()), 53 * 7 - 1);
        QVERIFY(!cell_of(window, map->first_day().addDays(-1)).isValid());
        map->setFocus();
        QTest::keyClick(map, Qt::Key_End);
        const QDate last = map->last_day();
        // The end of the week that holds 1 January 2025, a Wednesday. In a locale whose weeks
        // start on Monday, (3 - 1 + 7) % 7 = 2 days have gone by, and 6 - 2 = 4 more lead to
        // Sunday the 5th. With Sunday first, 3 have gone by and 3 more lead to Saturday the 4th.
        QCOMPARE(
            last,
            QDate(2025, 1, 1)
                .addDays(6 - (QDate(2025, 1, 1).dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7));
        QCOMPARE(map->current_day(), last);  // this week's end
        QTest::keyClick(map, Qt::Key_Right); // a week on: this calendar year, with days ahead
        QCOMPARE(window->year(), 2025);
        QCOMPARE(map->current_day(), last.addDays(7));
        QTest::mouseClick(window->findChild<QToolButton *>(QStringLiteral("next_year")),
                          Qt::LeftButton);
        // The last twelve months come after this calendar year in the order of the button, though
        // they show mostly earlier days.
        QCOMPARE(window->year(), 0);
        QTest::keyClick(map, Qt::Key_Home);
        const QDate first = map->first_day();
        QCOMPARE(map->current_day(), first);
        QCOMPARE(first.addDays(53 * 7 - 1), map->last_day());
        QTest::keyClick(map, Qt::Key_Up); // the day before: its calendar year
        QCOMPARE(window->year(), first.addDays(-1).year());
        QCOMPARE(map->current_day(), first.addDays(-1));
        // Forward through the years to this one, and then to the last twelve months again.
        auto *next = window->findChild<QToolButton *>(QStringLiteral("next_year"));
        // The step before the first day led to 2023: with weeks from Monday the map began on 1
        // January 2024, with weeks from Sunday on 31 December 2023. So three clicks pass 2024 and
        // 2025 and end at 0.
        for (const int year : {2024, 2025, 0}) {
            QTest::mouseClick(next, Qt::LeftButton);
            QCOMPARE(window->year(), year);
        }
        QVERIFY(!next->isEnabled());
    }

    void goes_back_to_the_first_recorded_year_and_no_further_than_this_one()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *previous = window->findChild<QToolButton *>(QStringLiteral("previous_year"));
        auto *next = window->findChild<QToolButton *>(QStringLiteral("next_year"));
        QCOMPARE(window->year(), 0); // the last twelve months
        QVERIFY(!next->isEnabled());
        // From the last twelve months the first step back is to this calendar year, not to the
        // year before it.
        QTest::mouseClick(previous, Qt::LeftButton);
        QCOMPARE(window->year(), 2024);
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("year_label"))->text(),
                 QStringLiteral("2024"));
        QTest::mouseClick(previous, Qt::LeftButton);
        QTest::mouseClick(previous, Qt::LeftButton);
        // 2023 has no entry but is still a stop on the way. 2022 holds the first recorded day, so
        // the way back ends there.
        QCOMPARE(window->year(), 2022);
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QVERIFY(cell_of(window, QDate(2022, 6, 1)).isValid());
        QCOMPARE(cell_of(window, QDate(2022, 6, 1)).data(Qt::ToolTipRole).toString(),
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
            for (QDate day = january_1; day.year() == year; day = day.addDays(1)) {
                const QModelIndex cell = cell_of(window, day);
                QVERIFY2(cell.isValid(), qPrintable(day.toString(Qt::ISODate)));
                // The row is checked by its title and the column by number, both reckoned from the
                // date and the locale and not taken from the map.
                QCOMPARE(map->model()->headerData(cell.row(), Qt::Vertical).toString(),
                         QLocale().dayName(day.dayOfWeek(), QLocale::ShortFormat));
                // Weeks run left to right: a week later is one column on, in the same row.
                const int week = static_cast<int>(
                    (january_1.daysTo(day) +
                     (january_1.dayOfWeek() - QLocale().firstDayOfWeek() + 7) % 7) /
                    7);
                // With weeks from Monday, 1 January 2022, a Saturday, has (6 - 1 + 7) % 7 = 5
                // cells before it. It falls in column (0 + 5) / 7 = 0, and Monday the 3rd in (2 +
                // 5) / 7 = 1. The added 7 keeps the difference from going below zero where the
                // locale's first day is Sunday, which counts as 7.
                QCOMPARE(cell.column(), week);
            }
        }
    }

    void tab_goes_through_every_part_and_back()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        // A disabled button is passed over by Tab. 2023 has a year on either side, 2022 and 2024,
        // so neither button is missing from the round.
        window->show_year(2023); // both year buttons enabled
        window->activateWindow();
        // A widget has the keyboard focus only in the active window, so this is waited for before
        // the focus is set and followed.
        QTRY_COMPARE(QApplication::activeWindow(), window);
        auto *previous = window->findChild<QWidget *>(QStringLiteral("previous_year"));
        previous->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), previous);
        const QStringList parts{"previous_year", "next_year",     "days_off_button",
                                "year_map",      "day_list",      "task_table",
                                "pictured_task", "picture_kinds", "picture_as_table",
                                "removed_table"};
        for (int i = 1; i < parts.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget()->objectName(), parts[i]);
        }
        // Starts at the last but one, since the way forward ended with the focus on the last part.
        for (int i = parts.size() - 2; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QTRY_COMPARE(QApplication::focusWidget()->objectName(), parts[i]);
        }
    }

    void a_screen_reader_reads_the_cells_the_items_and_the_legend()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *map = window->findChild<YearMap *>();
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(map);
        QVERIFY(table && table->tableInterface());
        // Goes through the table's accessible interface and not the model, so it gets what a
        // screen reader gets.
        const auto read_cell = [&](const QDate &day) {
            const QModelIndex cell = cell_of(window, day);
            return table->tableInterface()
                ->cellAt(cell.row(), cell.column())
                ->text(QAccessible::Name);
        };
        QCOMPARE(read_cell(QDate(2024, 3, 10)),
                 QStringLiteral("2024-03-10 (today) \u00b7 1 of 3 done"));
        QCOMPARE(read_cell(QDate(2024, 3, 9)), QStringLiteral("2024-03-09 \u00b7 3 of 3 done"));

        window->show_day(QDate(2024, 3, 7));
        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        QAccessibleInterface *items = QAccessible::queryAccessibleInterface(list);
        QStringList read;
        for (int i = 0; i < items->childCount(); ++i)
            read.append(items->child(i)->text(QAccessible::Name));
        QCOMPARE(read, (QStringList{"A: done", "B: not done", "C: not done",
                                    "Gone: done, a task since removed"}));

        QStringList steps;
        for (QFrame *swatch : window->findChildren<QFrame *>(QStringLiteral("legend_swatch"))) {
            QAccessibleInterface *step = QAccessible::queryAccessibleInterface(swatch);
            // The name says which step it is, and the description must not be empty either, since
            // the colour alone tells a listener nothing. The order is that of the legend, from
            // what isn't judged up to "All".
            steps.append(step->text(QAccessible::Name));
            QVERIFY(!step->text(QAccessible::Description).isEmpty());
        }
        QCOMPARE(steps, (QStringList{"Not tracked", "Day off", "None", "Under half", "Half or more",
                                     "Three quarters or more", "All"}));
    }

    void arrows_cross_into_other_years_and_home_and_end_keep_to_the_year()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *map = window->findChild<YearMap *>();
        map->setFocus();
        const auto current = [map] { return map->current_day(); };
        window->show_year(2024);
        QTest::keyClick(map, Qt::Key_Home);
        // In a calendar year Home leads to 1 January itself. In the last twelve months it leads to
        // the start of a week.
        QCOMPARE(current(), QDate(2024, 1, 1));
        QTest::keyClick(map, Qt::Key_Up); // the day before: the year before
        QCOMPARE(window->year(), 2023);
        QCOMPARE(current(), QDate(2023, 12, 31));
        QTest::keyClick(map, Qt::Key_Right); // a week on: back in 2024
        QCOMPARE(window->year(), 2024);
        // 31 December and seven days. Up and Down move by a day and Left and Right by a week, also
        // across the turn of the year.
        QCOMPARE(current(), QDate(2024, 1, 7));
        // Past today to the year's end, where a holiday entered ahead is heard; no year after.
        QTest::keyClick(map, Qt::Key_End);
        QCOMPARE(current(), QDate(2024, 12, 31));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("day_label"))->text(),
                 QStringLiteral("2024-12-31 \u00b7 after today"));
        // The day after would be in 2025, a year the map does not go to, so the current day stays
        // where it is.
        QTest::keyClick(map, Qt::Key_Down);
        QCOMPARE(current(), QDate(2024, 12, 31));
        window->show_year(2022);
        QTest::keyClick(map, Qt::Key_Home);
        QTest::keyClick(map, Qt::Key_Left); // nothing before the first year
        // A week before would fall in 2021, ahead of the first recorded year. The day stays and
        // does not move to the nearest cell.
        QCOMPARE(current(), QDate(2022, 1, 1));
        QTest::keyClick(map, Qt::Key_End);
        QCOMPARE(current(), QDate(2022, 12, 31));
    }

    void a_figure_column_sorts_largest_first()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        // Clicks the middle of a column's title as a user would. The position is that within the
        // header's viewport, which takes account of sideways scrolling.
        const auto click_title = [tasks](int section) {
            QHeaderView *header = tasks->horizontalHeader();
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                       header->height() / 2));
        };
        // A first click puts the largest figure on top and a second turns the order round. Names
        // and dates start with the smallest, so the kind of column decides which way the first
        // click sorts.
        click_title(4); // All days
        QCOMPARE(column(tasks, 4), (QStringList{"4", "3", "1"}));
        click_title(4);
        QCOMPARE(column(tasks, 4), (QStringList{"1", "3", "4"}));
        // The rows stood as C, B, A after the last click, so the names have to be put in order
        // anew.
        click_title(0); // names: A first
        QCOMPARE(column(tasks, 0), (QStringList{"A", "B", "C"}));
        click_title(5); // First done: a date, earliest first
        QCOMPARE(column(tasks, 0), (QStringList{"A", "B", "C"}));
    }

    void turns_to_the_new_day_and_year_at_midnight()
    {
        std::unique_ptr<WindowFixture> fixture(
            new WindowFixture(R"({"items": ["A"], "history": {"2024-12-31": ["A"]}})",
                              QDateTime(QDate(2024, 12, 31), QTime(23, 59))));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        // The last twelve months follow today; this calendar year shown turns to the new one.
        for (const bool calendar : {false, true}) {
            // The first round goes from 31 December 2024 to 1 January 2025, the second from the
            // end of 2025 into 2026. One fixture and one open window serve both.
            const QDate yesterday = fixture->now.date();
            if (calendar)
                window->show_year(yesterday.year());
            // Yesterday is still today at this point. A window that shows today must move on with
            // it, which the heading below confirms.
            window->show_day(yesterday);
            // The clock is moved first; check_day then has the record look at it, in place of a
            // wait for midnight.
            fixture->now = QDateTime(yesterday.addDays(1), QTime(0, 0, 1));
            fixture->record->check_day();
            const QDate today = fixture->now.date();
            QCOMPARE(window->year(), calendar ? today.year() : 0);
            QCOMPARE(window->findChild<QLabel *>(QStringLiteral("day_label"))->text(),
                     QStringLiteral("%1 (today) \u00b7 0 of 1 done").arg(shown_date(today)));
            QVERIFY(cell_of(window, today).flags() & Qt::ItemIsEnabled);
            // Sets the scene for the next round: the last minute of the year just begun.
            fixture->now = QDateTime(QDate(today.year(), 12, 31), QTime(23, 59));
            fixture->record->check_day();
        }
    }

    // The pictures of the task chosen in the table, or of all, over the days the map shows,
    // with the same figures as a table; followed at once by a change.
    void each_task_has_its_pictures_and_their_table()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(
            R"({"items": ["A", "Run"], "history": {"2024-03-04": ["A"], "2024-03-08": ["A", "Run"],
                "2024-03-09": ["Run"]},
                "task_periods": {"A": [{"from": "2024-03-04"}], "Run": [{"from": "2024-03-04"}]},
                "task_details": {"Run": {"measure": [{"from": "2024-03-04", "unit": "km",
                                                      "at_least": 5}]}},
                "day_details": {"2024-03-08": {"Run": {"amount": 6}},
                                "2024-03-09": {"Run": {"amount": 5.5}}}})"));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *pictures = window->findChild<TaskPictures *>();
        auto *kinds = pictures->findChild<QTabBar *>(QStringLiteral("picture_kinds"));
        const auto choose = [kinds](TaskPictures::Kind kind) {
            QTest::mouseClick(kinds, Qt::LeftButton, {}, kinds->tabRect(int(kind)).center());
        };
        // All tasks, a week a row from the first recorded day, Monday 4 March, to today.
        QCOMPARE(pictures->task(), QString());
        QCOMPARE(pictures->kind(), TaskPictures::Kind::Weeks);
        QList<QStringList> rows = pictures->shown_rows();
        QCOMPARE(rows.size(), 1);
        // Two tasks due on each of the seven days from the 4th to the 10th make 14. Done are A on
        // the 4th, both on the 8th and Run on the 9th, which makes 4.
        QCOMPARE(rows.last(), (QStringList{"2024-03-04", "4", "14"}));
        // Amounts have a unit and a target that belong to one task, so they can't be chosen while
        // all tasks are pictured.
        QVERIFY(!kinds->isTabEnabled(int(TaskPictures::Kind::Amounts)));

        // The task chosen in the table; its weekdays and its amounts against the target.
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        QTest::mouseClick(tasks->viewport(), Qt::LeftButton, {},
                          tasks->visualItemRect(tasks->item(1, 0)).center());
        QCOMPARE(pictures->task(), QStringLiteral("Run"));
        choose(TaskPictures::Kind::Weekdays);
        rows = pictures->shown_rows();
        QCOMPARE(rows.size(), 7);
        // Row 4, counted from 0, is Friday, so the rows run from Monday. The 8th was a Friday and
        // the 9th a Saturday, each the one such day since the 4th, and Run was done on both.
        QCOMPARE(rows[4], (QStringList{QLocale().dayName(5), "1", "1"}));
        QCOMPARE(rows[5], (QStringList{QLocale().dayName(6), "1", "1"}));
        QVERIFY(kinds->isTabEnabled(int(TaskPictures::Kind::Amounts)));
        choose(TaskPictures::Kind::Amounts);
        // Written through the locale, as the window writes them: 5.5 may have a comma. Each row is
        // the day, the amount and the target of that day.
        const QString six = QLocale().toString(6.0, 'g', 6), five = QLocale().toString(5.0, 'g', 6);
        QCOMPARE(pictures->shown_rows(),
                 (QList<QStringList>{
                     {"2024-03-08", six + " km", five + " km"},
                     {"2024-03-09", QLocale().toString(5.5, 'g', 6) + " km", five + " km"}}));

        // "Show as Table" puts the table in the picture's place.
        auto *as_table = pictures->findChild<QToolButton *>(QStringLiteral("picture_as_table"));
        auto *table = pictures->findChild<QTableWidget *>(QStringLiteral("picture_table"));
        QVERIFY(!table->isVisible());
        QTest::mouseClick(as_table, Qt::LeftButton);
        QVERIFY(table->isVisible());
        QCOMPARE(as_table->text(), QStringLiteral("Show as Picture"));
        QVERIFY(!pictures->findChild<QWidget *>(QStringLiteral("picture"))->isVisible());

        // A flip is counted at once: A done today, Sunday 10 March.
        choose(TaskPictures::Kind::Months);
        pictures->choose_task(QStringLiteral("A"));
        // A was done on the 4th and the 8th, 2 of the 7 days since its period began. The month
        // counts from there and not from the 1st.
        QCOMPARE(pictures->shown_rows(),
                 (QList<QStringList>{{QLocale().standaloneMonthName(3) + " 2024", "2", "7"}}));
        QTest::mouseClick(as_table, Qt::LeftButton); // the picture again
        auto *chart = pictures->findChild<QWidget *>(QStringLiteral("picture"));
        QVERIFY(chart->isVisible());
        Pointer pointer;
        pointer.double_click(fixture->check_box(QStringLiteral("A")));
        QCOMPARE(pictures->shown_rows(),
                 (QList<QStringList>{{QLocale().standaloneMonthName(3) + " 2024", "3", "7"}}));
        // The picture says its whole to a screen reader, and a bar its figures when pointed at.
        const QString whole = QStringLiteral("A, 2024-03-04 to 2024-03-10: 3 done of 7 due (42%)");
        QCOMPARE(QAccessible::queryAccessibleInterface(chart)->text(QAccessible::Name), whole);
        // Sent by hand, in place of a pointer held still until a tip appears. The picture has one
        // bar, that of March, and its middle belongs to it.
        QHelpEvent pointed(QEvent::ToolTip, chart->rect().center(),
                           chart->mapToGlobal(chart->rect().center()));
        QApplication::sendEvent(chart, &pointed);
        QTRY_COMPARE(QToolTip::text(),
                     QLocale().standaloneMonthName(3) + QStringLiteral(" 2024: 3 done of 7 due"));
        QCOMPARE(pictures->findChild<QLabel *>(QStringLiteral("picture_summary"))->text(), whole);
    }

    // The headers, scroll bars, tabs and the list of tasks to picture take the window's dark
    // colours, not the desktop's.
    void the_headers_and_scroll_bars_are_dark()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        auto *pictured = window->findChild<QTableWidget *>(QStringLiteral("picture_table"));
        const QList<QWidget *> parts{tasks->horizontalHeader(), tasks->verticalScrollBar(),
                                     tasks->horizontalScrollBar(), pictured->horizontalHeader(),
                                     static_cast<QWidget *>(window->findChild<QTabBar *>())};
        for (QWidget *part : parts) {
            const QColor ground = painted_ground(part);
            // Lightness runs from 0 to 255, so below 80 means clearly dark. The message names the
            // class of the part, as one loop checks them all.
            QVERIFY2(ground.lightness() < 80, qPrintable(part->metaObject()->className() +
                                                         QStringLiteral(" ") + ground.name()));
        }
        // The list of tasks to picture, open.
        auto *task_box = window->findChild<QComboBox *>(QStringLiteral("pictured_task"));
        task_box->showPopup();
        QTRY_VERIFY(task_box->view()->isVisible());
        // The open list has a window of its own, so its ground is read there and not from the box.
        // The list is closed before the check, since a failed check returns at once and would
        // leave it open.
        const QColor ground = painted_ground(task_box->view()->window());
        task_box->hidePopup();
        QVERIFY2(ground.lightness() < 80, qPrintable(ground.name()));
    }

    void fits_beside_the_main_window_on_a_1280_pixel_screen()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        // 20 pixels for the two windows' frames.
        QVERIFY2(fixture->window->width() + window->width() + 20 <= 1280,
                 qPrintable(
                     QStringLiteral("%1 + %2").arg(fixture->window->width()).arg(window->width())));
        // The width given to the window must also be enough for its contents, or it would fit the
        // screen at their cost.
        QVERIFY(window->minimumSizeHint().width() <= window->width());
        // The day list grows with the window.
        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        const int height = list->height();
        window->resize(window->width(), window->height() + 200);
        // Of the 200 pixels added at least 150 must go to the list, which leaves some for other
        // parts of the window.
        QTRY_VERIFY(list->height() >= height + 150);
    }

    // The chosen day keeps its outline while the keyboard is in that day's list, so that the
    // map still says which day the list is of; other days have none.
    void the_chosen_days_outline_stays_while_its_list_has_the_focus()
    {
        std::unique_ptr<WindowFixture> fixture(open_fixture(record));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        // Needed before the focus is moved about below, because hasFocus() holds in the active
        // window only.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *map = window->findChild<YearMap *>();
        const QRect chosen = map->visualRect(cell_of(window, QDate(2024, 3, 8)));
        const QRect other = map->visualRect(cell_of(window, QDate(2024, 3, 7)));
        QTest::mouseClick(map->viewport(), Qt::LeftButton, {}, chosen.center());
        // Looks at the top left corner and the middle of the bottom edge. Both must have the
        // selection's colour, so a mark on one side of the cell doesn't pass for an outline.
        const auto outlined = [map](const QRect &cell) {
            const QImage shown = map->viewport()->grab(cell).toImage();
            return shown.pixelColor(0, 0) == theme::selection &&
                   shown.pixelColor(cell.width() / 2, cell.height() - 1) == theme::selection;
        };
        map->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(map->hasFocus());
        QVERIFY(outlined(chosen));
        // The neighbour of the chosen day is looked at as well, or a map that outlined each cell
        // would pass.
        QVERIFY(!outlined(other));

        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        // Takes the focus away from the map. The same two checks as before must then give the same
        // answer.
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QVERIFY(outlined(chosen));
        QVERIFY(!outlined(other));
    }

    void works_from_the_keyboard()
    {
        // A Wednesday: the day before stands above it whichever day the locale's weeks start on.
        std::unique_ptr<WindowFixture> fixture(
            new WindowFixture(record, QDateTime(QDate(2024, 3, 13), QTime(12, 0))));
        fixture->window->show_history();
        HistoryWindow *window = history_of(*fixture);
        auto *map = window->findChild<QTableView *>(QStringLiteral("year_map"));
        map->setFocus();
        QCOMPARE(map->currentIndex(), cell_of(window, QDate(2024, 3, 13)));
        QTest::keyClick(map, Qt::Key_Up);   // the day before
        QTest::keyClick(map, Qt::Key_Left); // a week before that
        // From the 13th, one day back is the 12th, and a week before that the 5th.
        QCOMPARE(map->currentIndex(), cell_of(window, QDate(2024, 3, 5)));
        // The arrows move the current cell; Return is pressed on it before the day's heading is
        // read.
        QTest::keyClick(map, Qt::Key_Return);
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("day_label"))->text(),
                 QStringLiteral("2024-03-05 \u00b7 0 of 3 done"));
        QTest::keyClick(map, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
