// Correcting the past through the windows: marks set on past days from the history window,
// a task renamed from the menu or with F2, and undo and redo from the keyboard and the menu.

#include "store/record_edits.h"
#include "store/year_model.h"
#include "tests/support/history_items.h"
#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/history_window.h"
#include "window/theme.h"
#include "window/year_map.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <cstdlib>

namespace {

// Today is 2024-03-10; A and B since the 1st, C since the 8th.
const QByteArray record = R"({"items": ["A", "B", "C"], "history": {
    "2024-03-01": ["A"], "2024-03-08": ["A", "B"], "2024-03-09": ["B"], "2024-03-10": ["B"]},
    "task_periods": {"A": [{"from": "2024-03-01"}], "B": [{"from": "2024-03-01"}],
                     "C": [{"from": "2024-03-08"}]}})";

std::unique_ptr<WindowFixture> open_fixture(const QByteArray &content = record)
{
    return std::make_unique<WindowFixture>(content, QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
}

HistoryWindow *open_history(WindowFixture &fixture)
{
    fixture.window->show_history();
    return fixture.window->findChild<HistoryWindow *>();
}

QString tool_tip_of(HistoryWindow *window, const QDate &day)
{
    auto *map = window->findChild<YearMap *>();
    window->show_year(day.year());
    return map->index_of(day).data(Qt::ToolTipRole).toString();
}

QStringList column(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts.append(table->item(row, column)->text());
    return texts;
}

// Answers the rename dialog when it opens: each name typed in turn and Enter pressed; what
// the dialog said after each is kept.
void when_rename_opens(const QStringList &typed, QStringList *seen)
{
    when_dialog_opens(nullptr, [typed, seen](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        seen->append(dialog->windowTitle() + QStringLiteral(": ") + edit->text());
        for (const QString &name : typed) {
            edit->clear();
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
            auto *refusal = dialog->findChild<QLabel *>(QStringLiteral("refusal_label"));
            seen->append(dialog->isVisible() ? refusal->text() : QStringLiteral("accepted"));
        }
    });
}

// Clicks an item's check box, where the style draws it.
void click_box_of(QListWidget *list, int row)
{
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(list->item(row));
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    Pointer().click(list->viewport(), box.center());
}

DaysOff days_off_in(const Json &file)
{
    return DaysOff::read(file.value(DaysOff::member_name, Json::object()));
}

} // namespace

class TestCorrections : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_fusion(); }

    void a_past_day_is_marked_and_unmarked_from_the_keyboard()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        HistoryWindow *window = open_history(*fixture);
        const QDate eighth(2024, 3, 8);
        window->show_day(eighth);
        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        list->setFocus();
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down); // C
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(entry_of(fixture->file(), "2024-03-08"), (QStringList{"A", "B", "C"}));
        QCOMPARE(tool_tip_of(window, eighth), QStringLiteral("2024-03-08 \u00b7 3 of 3 done"));
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        QCOMPARE(column(tasks, 4), (QStringList{"2", "3", "1"}));
        // The keys stay where they were, and Space takes the mark off again.
        QTRY_COMPARE(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(entry_of(fixture->file(), "2024-03-08"), (QStringList{"A", "B"}));
        QCOMPARE(tool_tip_of(window, eighth), QStringLiteral("2024-03-08 \u00b7 2 of 3 done"));
        // The main window's today is untouched.
        QCOMPARE(fixture->marked_names(), QStringList{QStringLiteral("B")});
    }

    // The map's cursor chosen by the keys, the day's list follows; after a tick there the cursor
    // stays on that day, and the next arrow goes on from it.
    void the_chosen_day_stays_after_a_tick()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        HistoryWindow *window = open_history(*fixture);
        auto *map = window->findChild<YearMap *>();
        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        auto *heading = window->findChild<QLabel *>(QStringLiteral("day_label"));
        map->setFocus();
        QTest::keyClick(map, Qt::Key_Up);
        QTest::keyClick(map, Qt::Key_Up);
        QCOMPARE(heading->text(), QStringLiteral("2024-03-08 \u00b7 2 of 3 done"));
        QCOMPARE(list->accessibleName(), QStringLiteral("Tasks of 2024-03-08"));

        for (const bool by_key : {true, false}) {
            list->setFocus();
            list->setCurrentRow(2);
            if (by_key)
                QTest::keyClick(list, Qt::Key_Space);
            else
                click_box_of(list, 2);
            QTRY_COMPARE(entry_of(fixture->file(), "2024-03-08").size(), by_key ? 3 : 2);
            QTRY_COMPARE(day_items(window).last(),
                         by_key ? QStringLiteral("[x] C") : QStringLiteral("[ ] C"));
            QCOMPARE(map->current_day(), QDate(2024, 3, 8));
            QVERIFY(heading->text().startsWith(QStringLiteral("2024-03-08")));
        }
        map->setFocus();
        QTest::keyClick(map, Qt::Key_Up);
        QCOMPARE(map->current_day(), QDate(2024, 3, 7));
        QCOMPARE(heading->text(), QStringLiteral("2024-03-07 \u00b7 0 of 2 done"));
    }

    // S on the day's list skips the task the keys are on and again takes the skip back; the
    // right button offers the same; a skipped task is not done, and is not counted.
    void a_task_is_skipped_by_key_and_by_menu()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        HistoryWindow *window = open_history(*fixture);
        const QDate eighth(2024, 3, 8);
        window->go_to_day(eighth);
        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        QCOMPARE(day_items(window), (QStringList{"[x] A", "[x] B", "[ ] C"}));
        list->setFocus();
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_S);
        QTRY_COMPARE(day_items(window), (QStringList{"[x] A", "[x] B", "[-] C (skipped)"}));
        QCOMPARE(list->item(2)->data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("C: skipped"));
        QVERIFY(days_off_in(fixture->file()).skipped(eighth, QStringLiteral("C")));
        QCOMPARE(tool_tip_of(window, eighth), QStringLiteral("2024-03-08 \u00b7 2 of 2 done"));
        QTRY_COMPARE(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key_S);
        QTRY_COMPARE(day_items(window), (QStringList{"[x] A", "[x] B", "[ ] C"}));
        QVERIFY(!fixture->file().contains(DaysOff::member_name));

        // The right button over A, which was done: skipped, and so no longer done. The menu is
        // in the window's dark colours.
        QColor ground;
        const QList<MenuItem> offered =
            choose_from_menu(list->viewport(), QStringLiteral("Skip"), &ground);
        QCOMPARE(offered.first().text, QStringLiteral("Skip"));
        QVERIFY2(std::abs(ground.lightness() - theme::list.lightness()) <= 8,
                 qPrintable(ground.name()));
        QTRY_COMPARE(day_items(window), (QStringList{"[-] A (skipped)", "[x] B", "[ ] C"}));
        QCOMPARE(entry_of(fixture->file(), "2024-03-08"), QStringList{"B"});
        // Its box clicked: done, and no longer skipped.
        click_box_of(list, 0);
        QTRY_COMPARE(day_items(window), (QStringList{"[x] A", "[x] B", "[ ] C"}));
        QVERIFY(!days_off_in(fixture->file()).skipped(eighth, QStringLiteral("A")));
        // A day before the first recorded one is judged against no list: no skip is taken.
        window->go_to_day(QDate(2024, 2, 20));
        QCOMPARE(day_items(window), (QStringList{"[ ] A", "[ ] B"}));
        list->setFocus();
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_S);
        QCoreApplication::processEvents(); // a skip asked for is sent once the key is handled
        QVERIFY(!days_off_in(fixture->file()).skipped(QDate(2024, 2, 20), QStringLiteral("A")));
        window->go_to_day(eighth);
        // Undone from the history window: skipped again.
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE(day_items(window), (QStringList{"[-] A (skipped)", "[x] B", "[ ] C"}));
    }

    // N on the day's list, or "Note…" from the right button, asks for a note on the task's day;
    // it shows in the row, in the map's tooltip and in what a screen reader hears, and a mark
    // in the day's cell. One too long is refused in the dialog, which says why and stays open.
    // Today's is asked for from the main window's menu too.
    void a_note_is_typed_on_a_tasks_day()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        HistoryWindow *window = open_history(*fixture);
        const QDate eighth(2024, 3, 8);
        window->go_to_day(eighth);
        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        auto *map = window->findChild<YearMap *>();
        QVERIFY(!map->index_of(eighth).data(YearModel::NoteRole).toBool());
        const QString long_note = QString(1001, u'x');
        QString refusal;
        bool still_open = false;
        when_dialog_opens(nullptr, [&](QWidget *dialog) {
            auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("note_text"));
            text->setPlainText(long_note);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            refusal = dialog->findChild<QLabel *>(QStringLiteral("note_problem"))->text();
            still_open = dialog->isVisible();
            text->setPlainText(u"pool closed\nswam in the lake 🏊"_qs);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        list->setFocus();
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_N);
        QTRY_COMPARE(day_items(window).last(), u"[ ] C\npool closed\u2026"_qs);
        QCOMPARE(refusal, u"A note can be at most 1000 characters long; this one has 1001."_qs);
        QVERIFY(still_open);
        QCOMPARE(list->item(2)->data(Qt::AccessibleTextRole).toString(),
                 u"C: not done; note: pool closed\nswam in the lake 🏊"_qs);
        QCOMPARE(tool_tip_of(window, eighth),
                 u"2024-03-08 \u00b7 2 of 3 done\nC: pool closed\u2026"_qs);
        QCOMPARE(map->index_of(eighth).data(Qt::AccessibleTextRole).toString(),
                 u"2024-03-08 \u00b7 2 of 3 done\nC: pool closed\nswam in the lake 🏊"_qs);
        QVERIFY(map->index_of(eighth).data(YearModel::NoteRole).toBool());
        QVERIFY(
            fixture->file()["day_details"] ==
            Json::parse(R"({"2024-03-08": {"C": {"note": "pool closed\nswam in the lake 🏊"}}})"));

        // Taken out from the right button's "Note…": an empty note is none.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("note_text"))
                ->setPlainText(u"  "_qs);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        const QRect c_row = list->visualItemRect(list->item(2));
        const QList<MenuItem> offered =
            choose_from_menu(list->viewport(), u"Note\u2026"_qs, nullptr, c_row.center());
        QCOMPARE(offered.at(1).text, u"Note\u2026"_qs);
        QTRY_COMPARE(day_items(window).last(), u"[ ] C"_qs);
        QVERIFY(!fixture->file().contains("day_details"));

        // Today's, from the main window.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("note_text"))
                ->setPlainText(u"rest"_qs);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        choose_from_menu(fixture->row(QStringLiteral("A")), u"Note\u2026"_qs);
        QTRY_VERIFY(fixture->file().contains("day_details"));
        QVERIFY(fixture->file()["day_details"] ==
                Json::parse(R"({"2024-03-10": {"A": {"note": "rest"}}})"));
        window->go_to_day(QDate(2024, 3, 10));
        QCOMPARE(day_items(window).first(), u"[ ] A\nrest"_qs);
    }

    // A holiday ahead, entered once in the history window, is drawn as off; "Not Off" makes a
    // day like any again.
    void a_holiday_is_entered_ahead()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        HistoryWindow *window = open_history(*fixture);
        const auto enter = [window](const QDate &from, const QDate &to, const QString &note,
                                    const char *button) {
            when_dialog_opens(nullptr, [=](QWidget *dialog) {
                dialog->findChild<QDateEdit *>(QStringLiteral("to"))->setDate(to);
                dialog->findChild<QDateEdit *>(QStringLiteral("from"))->setDate(from);
                auto *note_edit = dialog->findChild<QLineEdit *>(QStringLiteral("note"));
                QTest::keyClicks(note_edit, note);
                if (button) // else Enter in the note
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(button)),
                                      Qt::LeftButton);
                else
                    QTest::keyClick(note_edit, Qt::Key_Return);
            });
            QTest::mouseClick(window->findChild<QToolButton *>(QStringLiteral("days_off_button")),
                              Qt::LeftButton);
        };
        enter(QDate(2024, 3, 12), QDate(2024, 3, 15), QStringLiteral("Holiday"), "take_off");
        QTRY_COMPARE(days_off_in(fixture->file()).off.size(), size_t(4));
        QCOMPARE(tool_tip_of(window, QDate(2024, 3, 13)),
                 QStringLiteral("2024-03-13 \u00b7 day off: Holiday"));
        QCOMPARE(tool_tip_of(window, QDate(2024, 3, 16)),
                 QStringLiteral("2024-03-16 \u00b7 after today"));
        // Drawn apart from the blank days after today, from the outline of a day not tracked
        // and from a day with nothing done.
        auto *map = window->findChild<YearMap *>();
        const QImage drawn = map->viewport()->grab().toImage();
        const auto cell_image = [&](const QDate &day) {
            return drawn.copy(map->visualRect(map->index_of(day)));
        };
        QVERIFY(cell_image(QDate(2024, 3, 13)) != cell_image(QDate(2024, 3, 16)));
        QVERIFY(cell_image(QDate(2024, 3, 13)) != cell_image(QDate(2024, 2, 13)));
        QVERIFY(cell_image(QDate(2024, 3, 13)) != cell_image(QDate(2024, 3, 5)));
        // A note edited into the file at length is cut short where the heading shows it.
        QVERIFY(fixture->record->set_days_off(QDate(2024, 3, 20), QDate(2024, 3, 20),
                                              QString(60, u'x')));
        QCOMPARE(tool_tip_of(window, QDate(2024, 3, 20)),
                 QStringLiteral("2024-03-20 \u00b7 day off: ") + QString(39, u'x') + u'\u2026');
        // A screen reader hears it whole, on the day's cell and over its list.
        const QString whole = QStringLiteral("2024-03-20 \u00b7 day off: ") + QString(60, u'x');
        QCOMPARE(map->index_of(QDate(2024, 3, 20)).data(Qt::AccessibleTextRole).toString(), whole);
        enter(QDate(2024, 3, 12), QDate(2024, 3, 12), QString(), "not_off");
        QTRY_COMPARE(days_off_in(fixture->file()).off.size(), size_t(4));
        QCOMPARE(tool_tip_of(window, QDate(2024, 3, 12)),
                 QStringLiteral("2024-03-12 \u00b7 after today"));
        // Enter takes the days off, as the default button does.
        enter(QDate(2024, 3, 18), QDate(2024, 3, 18), QStringLiteral("Trip"), nullptr);
        QTRY_COMPARE(days_off_in(fixture->file()).off.size(), size_t(5));
        QCOMPARE(days_off_in(fixture->file()).day_off(QDate(2024, 3, 18)),
                 std::optional<QString>(QStringLiteral("Trip")));
        // A click on the day ahead takes the cursor there, and its heading is heard whole.
        QTest::mouseClick(map->viewport(), Qt::LeftButton, {},
                          map->visualRect(map->index_of(QDate(2024, 3, 20))).center());
        QCOMPARE(map->current_day(), QDate(2024, 3, 20));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("day_label"))->accessibleName(), whole);
    }

    // A "days_off" member edited by hand into another form: a change of days off says why it
    // can't be made, and the file is left as it is.
    void days_off_of_another_form_are_told_of()
    {
        WindowFixture fixture(R"({"items": ["A", "B"], "days_off": "in a notebook"})");
        SeenDialog seen;
        when_box_opens(&seen, QMessageBox::Ok);
        choose_from_menu(fixture.row(QStringLiteral("B")), QStringLiteral("Skip Today"));
        QTRY_VERIFY(!seen.text.isEmpty());
        QCOMPARE(seen.text,
                 QStringLiteral("Days off, skips and weekdays can't be saved to \"%1\": "
                                "its member \"days_off\" is not an object, as Daily "
                                "Tallyrow writes it.\n\nIt has been left as it is. Close "
                                "Daily Tallyrow, correct the file, and start it again.")
                     .arg(fixture.path));
        QVERIFY(fixture.file()["days_off"] == "in a notebook");
    }

    // After midnight with no event in the window (a wake from sleep), "Skip Today" and "Take
    // Today Off" write nothing for the day that ended: the window turns to the new day.
    void todays_menu_items_after_midnight_turn_to_the_new_day()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        const QString shown = fixture->text_of("date_label");
        fixture->now = fixture->now.addDays(1);
        choose_from_menu(fixture->row(QStringLiteral("B")), QStringLiteral("Skip Today"));
        QTRY_VERIFY(fixture->text_of("date_label") != shown);
        fixture->now = fixture->now.addDays(1);
        const QString second = fixture->text_of("date_label");
        choose_from_menu(fixture->row(QStringLiteral("B")), QStringLiteral("Take Today Off"));
        QTRY_VERIFY(fixture->text_of("date_label") != second);
        QVERIFY(!fixture->file().contains(DaysOff::member_name));
        QCOMPARE(fixture->record->today(), fixture->now.date());
    }

    // The right button over a task skips it today, takes today off, or gives it weekdays; the
    // main window's boxes and count stay as they are, and each row says why.
    void today_is_skipped_taken_off_and_given_weekdays_from_the_menu()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture(); // Sunday; B marked
        QCheckBox *b = fixture->check_box(QStringLiteral("B"));
        // The menu is in the window's dark colours, not the desktop's.
        QColor ground;
        choose_from_menu(fixture->row(QStringLiteral("B")), QStringLiteral("Skip Today"), &ground);
        QVERIFY2(std::abs(ground.lightness() - theme::list.lightness()) <= 8,
                 qPrintable(ground.name()));
        QTRY_COMPARE(b->toolTip(), QStringLiteral("skipped today"));
        QCOMPARE(b->accessibleDescription(), QStringLiteral("skipped today"));
        // Skipped is not done: its box is unticked, and the main window counts as always.
        QVERIFY(!b->isChecked());
        QCOMPARE(fixture->text_of("progress_label"), QStringLiteral("0 of 3 complete"));
        const QList<MenuItem> offered =
            choose_from_menu(fixture->row(QStringLiteral("B")), QStringLiteral("Don't Skip Today"));
        QVERIFY(std::any_of(offered.begin(), offered.end(), [](const MenuItem &item) {
            return item.text == QStringLiteral("Don't Skip Today");
        }));
        QTRY_COMPARE(b->toolTip(), QString());
        // Marked again with a double click.
        Pointer().double_click(b);
        QTRY_VERIFY(b->isChecked());

        choose_from_menu(fixture->row(QStringLiteral("B")), QStringLiteral("Take Today Off"));
        QTRY_COMPARE(fixture->check_box(QStringLiteral("C"))->toolTip(),
                     QStringLiteral("day off today"));
        QVERIFY(fixture->check_box(QStringLiteral("B"))->isChecked());
        QCOMPARE(fixture->text_of("progress_label"), QStringLiteral("1 of 3 complete"));
        choose_from_menu(fixture->row(QStringLiteral("B")), QStringLiteral("Take Today Off"));
        QTRY_COMPARE(fixture->check_box(QStringLiteral("C"))->toolTip(), QString());
        QVERIFY(!fixture->file().contains(DaysOff::member_name));

        // C on weekdays only, from today, a Sunday.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            dialog->findChild<QCheckBox *>(QStringLiteral("weekday_6"))->setChecked(false);
            dialog->findChild<QCheckBox *>(QStringLiteral("weekday_7"))->setChecked(false);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        choose_from_menu(fixture->row(QStringLiteral("C")), QStringLiteral("Task\u2026"));
        QTRY_COMPARE(fixture->check_box(QStringLiteral("C"))->toolTip(),
                     QStringLiteral("not due today"));
        QVERIFY(fixture->file()[DaysOff::member_name]["weekdays"] ==
                Json::parse(R"({"C": [{"from": "2024-03-10", "days": [1, 2, 3, 4, 5]}]})"));
        HistoryWindow *window = open_history(*fixture);
        QCOMPARE(day_items(window), (QStringList{"[ ] A", "[x] B", "[ ] C (not due)"}));
        QCOMPARE(tool_tip_of(window, QDate(2024, 3, 10)),
                 QStringLiteral("2024-03-10 (today) \u00b7 1 of 2 done"));
    }

    // "Task…" gives a task a goal of times in days, saying what it means by today's example;
    // met, the task is not due today in either window, and undo takes the goal back whole.
    void a_goal_is_set_from_the_task_dialog()
    {
        // A was done on the 8th and 9th; today is the 10th.
        std::unique_ptr<WindowFixture> fixture = open_fixture(
            R"({"items": ["A", "B"], "history": {"2024-03-08": ["A"], "2024-03-09": ["A", "B"]},
                "task_periods": {"A": [{"from": "2024-03-01"}], "B": [{"from": "2024-03-01"}]}})");
        QString explained;
        when_dialog_opens(nullptr, [&explained](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), u"Task"_qs);
            QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("every_day"))->isChecked());
            dialog->findChild<QLineEdit *>(QStringLiteral("task_question"))
                ->setText(u"Did you go?"_qs);
            dialog->findChild<QPlainTextEdit *>(QStringLiteral("task_description"))
                ->setPlainText(u"Any gym will do"_qs);
            dialog->findChild<QSpinBox *>(QStringLiteral("goal_days"))->setValue(7);
            dialog->findChild<QSpinBox *>(QStringLiteral("goal_times"))->setValue(2);
            QVERIFY(
                dialog->findChild<QRadioButton *>(QStringLiteral("times_in_days"))->isChecked());
            explained = dialog->findChild<QLabel *>(QStringLiteral("goal_meaning"))->text();
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        choose_from_menu(fixture->row(QStringLiteral("A")), u"Task\u2026"_qs);
        QTRY_COMPARE(fixture->check_box(QStringLiteral("A"))->toolTip(),
                     u"Did you go?\nAny gym will do\ngoal met"_qs);
        QCOMPARE(fixture->check_box(QStringLiteral("A"))->accessibleDescription(),
                 u"Did you go?\nAny gym will do\ngoal met"_qs);
        QVERIFY(explained.endsWith(u"Today: done 2 of 2 times in the last 7 days."_qs));
        QVERIFY(fixture->file()["task_details"] == Json::parse(R"({"A": {
            "description": [{"from": "2024-03-10", "text": "Any gym will do"}],
            "goal": [{"from": "2024-03-10", "times": 2, "days": 7}],
            "question": [{"from": "2024-03-10", "text": "Did you go?"}]}})"));
        QCOMPARE(fixture->text_of("progress_label"),
                 u"0 of 2 complete"_qs); // the window's own count
        HistoryWindow *window = open_history(*fixture);
        QCOMPARE(day_items(window), (QStringList{"[ ] A (goal met)", "[ ] B"}));
        QCOMPARE(tool_tip_of(window, QDate(2024, 3, 10)),
                 u"2024-03-10 (today) \u00b7 0 of 1 done"_qs);
        QVERIFY(fixture->record->undo());
        QTRY_COMPARE(fixture->check_box(QStringLiteral("A"))->toolTip(), QString());
        QVERIFY(!fixture->file().contains("task_details"));
    }

    // A measured task takes an amount instead of a flip: a double click in the main window,
    // its box in the history's day list. One that is no number is refused in the dialog, which
    // stays open; the row says the amount beside its target, and the per-task table the
    // average.
    void a_measured_task_takes_an_amount()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        TaskSettings settings;
        settings.measure = TaskDetails::Measure{u"glasses"_qs, 8, false};
        QVERIFY(fixture->record->set_task_settings("A", settings));
        QTRY_COMPARE(fixture->check_box(QStringLiteral("A"))->toolTip(),
                     u"no amount of 8 glasses"_qs);
        QStringList refusals;
        when_dialog_opens(nullptr, [&refusals](QWidget *dialog) {
            QCOMPARE(dialog->windowTitle(), u"Amount"_qs);
            auto *text = dialog->findChild<QLineEdit *>(QStringLiteral("amount_text"));
            for (const QString &typed : {u"lots"_qs, u"nan"_qs, u"1000001"_qs}) {
                text->setText(typed);
                QTest::mouseClick(
                    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                    Qt::LeftButton);
                refusals.append(
                    dialog->findChild<QLabel *>(QStringLiteral("amount_problem"))->text());
            }
            text->setText(u"9"_qs);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        Pointer().double_click(fixture->check_box(QStringLiteral("A")));
        QTRY_VERIFY(fixture->check_box(QStringLiteral("A"))->isChecked());
        QCOMPARE(refusals,
                 (QStringList{u"\"lots\" is not a number."_qs, u"\"nan\" is not a number."_qs,
                              u"An amount is from 0 to "_qs +
                                  QLocale().toString(1000000.0, 'f', 0) + u'.'}));
        QCOMPARE(fixture->check_box(QStringLiteral("A"))->toolTip(), u"9 of 8 glasses"_qs);
        QCOMPARE(fixture->check_box(QStringLiteral("A"))->accessibleDescription(),
                 u"9 of 8 glasses"_qs);
        QVERIFY(entry_of(fixture->file(), "2024-03-10").contains("A"));

        // Cancelled: nothing changes, and the box shows the record's mark.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            QTest::mouseClick(
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                Qt::LeftButton);
        });
        Pointer().double_click(fixture->check_box(QStringLiteral("A")));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(fixture->check_box(QStringLiteral("A"))->isChecked());

        // In the history, today's row: its box asks for the amount; 5 is under the target.
        HistoryWindow *window = open_history(*fixture);
        QCOMPARE(day_items(window).first(), u"[x] A \u00b7 9 of 8 glasses"_qs);
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            auto *text = dialog->findChild<QLineEdit *>(QStringLiteral("amount_text"));
            QCOMPARE(text->text(), u"9"_qs);
            text->setText(u"5"_qs);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        click_box_of(window->findChild<QListWidget *>(QStringLiteral("day_list")), 0);
        QTRY_COMPARE(day_items(window).first(), u"[ ] A \u00b7 5 of 8 glasses"_qs);
        QVERIFY(!fixture->check_box(QStringLiteral("A"))->isChecked());
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        QCOMPARE(column(tasks, 6), (QStringList{QLocale().toString(5.0, 'f', 1) + u" glasses"_qs,
                                                QString(), QString()}));

        // After midnight with no event in the window (a wake from sleep), a double click asks
        // nothing for the day that ended: the window turns to the new day. A dialog asked for
        // would be open when the event loop first turns.
        window->close();
        const QString shown = fixture->text_of("date_label");
        fixture->now = fixture->now.addDays(1);
        bool asked = false;
        QTimer::singleShot(0, [&asked] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                asked = true;
                dialog->close();
            }
        });
        Pointer().double_click(fixture->check_box(QStringLiteral("A")));
        QTRY_VERIFY(fixture->text_of("date_label") != shown);
        QVERIFY(!asked);
        QVERIFY(!fixture->record->marks().contains("A"));
        QVERIFY(!entry_of(fixture->file(), day_key(fixture->now.date())).contains("A"));
        QVERIFY(!fixture->record->day_details().amount(fixture->now.date(), "A"));
    }

    void a_mark_set_on_today_shows_in_the_main_window()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        HistoryWindow *window = open_history(*fixture);
        window->show_day(QDate(2024, 3, 10));
        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        QListWidgetItem *a = list->item(0);
        QCOMPARE(a->text(), QStringLiteral("A"));
        Pointer pointer;
        // A click on the check box, where the style draws it.
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualItemRect(a);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        pointer.click(list->viewport(), box.center());
        QTRY_COMPARE(fixture->marked_names(), (QStringList{"A", "B"}));
        QCOMPARE(fixture->text_of("progress_label"), QStringLiteral("2 of 3 complete"));
        QCOMPARE(entry_of(fixture->file(), "2024-03-10"), (QStringList{"A", "B"}));
    }

    void rename_from_the_menu_and_with_f2_keeps_the_record()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        HistoryWindow *window = open_history(*fixture);
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        const QStringList figures = column(tasks, 4);

        // Refused in the dialog, which stays open, then taken.
        QStringList seen;
        when_rename_opens({"C", " ", " Bee "}, &seen);
        choose_from_menu(fixture->row(QStringLiteral("B")), QStringLiteral("Rename\u2026"));
        QCOMPARE(seen, (QStringList{"Rename Item: B", "\"C\" is already on the list.",
                                    "A task needs a name.", "accepted"}));
        QCOMPARE(fixture->shown_names(), (QStringList{"A", "Bee", "C"}));
        QCOMPARE(column(tasks, 0), (QStringList{"A", "Bee", "C"}));
        QCOMPARE(column(tasks, 4), figures);
        QCOMPARE(fixture->marked_names(), QStringList{QStringLiteral("Bee")});
        QCOMPARE(entry_of(fixture->file(), "2024-03-09"), QStringList{QStringLiteral("Bee")});

        // F2 renames the selected task, and the selection follows it.
        fixture->window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), fixture->window.get());
        Pointer pointer;
        pointer.click(fixture->row(QStringLiteral("C")));
        seen.clear();
        when_rename_opens({"Sea"}, &seen);
        QTest::keyClick(fixture->window.get(), Qt::Key_F2);
        QCOMPARE(seen, (QStringList{"Rename Item: C", "accepted"}));
        QCOMPARE(fixture->text_of("selection_label"), QStringLiteral("Sea"));
        QCOMPARE(fixture->shown_names(), (QStringList{"A", "Bee", "Sea"}));
    }

    void the_rename_refusal_goes_once_the_name_is_typed_anew()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        QList<bool> shown;
        when_dialog_opens(nullptr, [&shown](QWidget *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>();
            auto *refusal = dialog->findChild<QLabel *>(QStringLiteral("refusal_label"));
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("C"));
            QTest::keyClick(edit, Qt::Key_Return);
            shown.append(refusal->isVisible());
            QTest::keyClick(edit, Qt::Key_X);
            shown.append(refusal->isVisible());
            qobject_cast<QDialog *>(dialog)->reject();
        });
        choose_from_menu(fixture->row(QStringLiteral("B")), QStringLiteral("Rename\u2026"));
        QCOMPARE(shown, (QList<bool>{true, false}));
    }

    void a_name_with_an_ampersand_shows_whole_in_the_menu()
    {
        std::unique_ptr<WindowFixture> fixture =
            open_fixture(R"({"items": ["R&D"], "history": {}})");
        Pointer pointer;
        pointer.double_click(fixture->check_box(QStringLiteral("R&D")));
        QList<MenuItem> offered = choose_from_menu(fixture->row(QStringLiteral("R&D")), {});
        // A single & would mark a shortcut key and not be shown.
        QCOMPARE(offered[0].text, QStringLiteral("Undo Mark \"R&&D\""));
        QVERIFY(fixture->record->undo());
        offered = choose_from_menu(fixture->row(QStringLiteral("R&D")), {});
        QCOMPARE(offered[1].text, QStringLiteral("Redo Mark \"R&&D\""));
    }

    void undo_and_redo_from_the_keyboard_and_the_menu()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        Pointer pointer;
        pointer.click(fixture->row(QStringLiteral("B")));
        press_and_answer(*fixture, "remove_task", QMessageBox::Yes);
        QCOMPARE(fixture->shown_names(), (QStringList{"A", "C"}));

        // The menu names the change; choosing it takes it back: B at its place, marked.
        const QList<MenuItem> offered = choose_from_menu(fixture->row(QStringLiteral("A")),
                                                         QStringLiteral("Undo Remove \"B\""));
        QCOMPARE(offered[0].text, QStringLiteral("Undo Remove \"B\""));
        QCOMPARE(fixture->shown_names(), (QStringList{"A", "B", "C"}));
        QCOMPARE(fixture->marked_names(), QStringList{QStringLiteral("B")});
        QCOMPARE(names_in(fixture->file()["items"]), (QStringList{"A", "B", "C"}));

        // Shortcuts reach the active window only.
        fixture->window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), fixture->window.get());
        QTest::keyClick(fixture->window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(fixture->shown_names(), (QStringList{"A", "C"}));
        QCOMPARE(fixture->text_of("selection_label"), QStringLiteral("(none)"));
        QTest::keyClick(fixture->window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(names_in(fixture->file()["items"]), (QStringList{"A", "B", "C"}));

        // An undo that takes the selected task away takes the selection with it.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            qobject_cast<QInputDialog *>(dialog)->setTextValue(QStringLiteral("D"));
            qobject_cast<QInputDialog *>(dialog)->accept();
        });
        QTest::mouseClick(fixture->button("add_task"), Qt::LeftButton);
        pointer.click(fixture->row(QStringLiteral("D")));
        QCOMPARE(fixture->text_of("selection_label"), QStringLiteral("D"));
        fixture->window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), fixture->window.get());
        QTest::keyClick(fixture->window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(fixture->shown_names(), (QStringList{"A", "B", "C"}));
        QCOMPARE(fixture->text_of("selection_label"), QStringLiteral("(none)"));
        press_and_answer(*fixture, "remove_task", QMessageBox::Yes); // nothing selected: told so
        QCOMPARE(fixture->shown_names(), (QStringList{"A", "B", "C"}));

        // A mark set in the history window is taken back with Ctrl+Z there.
        HistoryWindow *window = open_history(*fixture);
        window->show_day(QDate(2024, 3, 9));
        auto *list = window->findChild<QListWidget *>(QStringLiteral("day_list"));
        list->item(0)->setCheckState(Qt::Checked); // A
        QTRY_COMPARE(entry_of(fixture->file(), "2024-03-09"), (QStringList{"A", "B"}));
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(entry_of(fixture->file(), "2024-03-09"), QStringList{QStringLiteral("B")});
        QCOMPARE(tool_tip_of(window, QDate(2024, 3, 9)),
                 QStringLiteral("2024-03-09 \u00b7 1 of 3 done"));
    }
};

QTEST_MAIN(TestCorrections)
#include "test_corrections.moc"
