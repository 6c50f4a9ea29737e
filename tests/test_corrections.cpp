// Correcting the past through the windows: marks set on past days from the history window,
// a task renamed from the menu or with F2, and undo and redo from the keyboard and the menu.

#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/history_window.h"
#include "window/year_map.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

namespace {

// Today is 2024-03-10; A and B since the 1st, C since the 8th.
const QByteArray record = R"({"items": ["A", "B", "C"], "history": {
    "2024-03-01": ["A"], "2024-03-08": ["A", "B"], "2024-03-09": ["B"], "2024-03-10": ["B"]},
    "task_periods": {"A": [{"from": "2024-03-01"}], "B": [{"from": "2024-03-01"}],
                     "C": [{"from": "2024-03-08"}]}})";

// The clock stands at noon on the record's own today. The fixture lives on the heap because its
// record reads the time through a pointer to the fixture, whose address must therefore not change.
std::unique_ptr<WindowFixture> open_fixture(const QByteArray &content = record)
{
    return std::make_unique<WindowFixture>(content, QDateTime(QDate(2024, 3, 10), QTime(12, 0)));
}

// The history window is found as a child of the main window, so the pointer is good only while the
// fixture lives.
HistoryWindow *open_history(WindowFixture &fixture)
{
    fixture.window->show_history();
    return fixture.window->findChild<HistoryWindow *>();
}

// Turns the map to the day's year before asking for its item, so a call also changes which year
// the history window shows.
QString tool_tip_of(HistoryWindow *window, const QDate &day)
{
    auto *map = window->findChild<YearMap *>();
    window->show_year(day.year());
    return map->item_of(day)->toolTip();
}

// Every row needs an item in this column, since an empty cell gives a null item.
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
    // Call this before the step that opens the dialog: a timer answers from within the dialog's
    // event loop. The names are copied, but `seen` must outlive the dialog. The last name has to
    // be one the dialog takes, because nothing here closes it otherwise.
    when_dialog_opens(nullptr, [typed, seen](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>();
        // The first entry holds the title and the name already filled in, such as "Rename Item:
        // B"; one entry for each typed name follows.
        seen->append(dialog->windowTitle() + QStringLiteral(": ") + edit->text());
        for (const QString &name : typed) {
            edit->clear();
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
            auto *refusal = dialog->findChild<QLabel *>(QStringLiteral("refusal_label"));
            // A dialog that took the name is hidden by now, so still being visible means a
            // refusal.
            seen->append(dialog->isVisible() ? refusal->text() : QStringLiteral("accepted"));
        }
    });
}

} // namespace

// Each test builds its own fixture with its own folder and file, so the tests can run in any order
// or alone.
class TestCorrections : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so that every window is created with the same style.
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
        // C's period starts on this very day, so three tasks count for it: A and B were done, and
        // C makes 3 of 3.
        QCOMPARE(tool_tip_of(window, eighth), QStringLiteral("2024-03-08 \u00b7 3 of 3 done"));
        auto *tasks = window->findChild<QTableWidget *>(QStringLiteral("task_table"));
        // The column counts marked days over the whole history: A on the 8th and 1st, B on the
        // 8th, 9th and 10th, and C on the 8th alone, just added.
        QCOMPARE(column(tasks, 4), (QStringList{"2", "3", "1"}));
        // The keys stay where they were, and Space takes the mark off again.
        QTRY_COMPARE(list->currentRow(), 2);
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(entry_of(fixture->file(), "2024-03-08"), (QStringList{"A", "B"}));
        QCOMPARE(tool_tip_of(window, eighth), QStringLiteral("2024-03-08 \u00b7 2 of 3 done"));
        // The main window's today is untouched.
        QCOMPARE(fixture->marked_names(), QStringList{QStringLiteral("B")});
    }

    // A starts unmarked today and B marked, so one click has to bring the list to two marks and
    // leave B's alone.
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
        // Without this feature the style reserves no room for a check box, and the rectangle asked
        // for below would be empty.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        // Item rectangles are in the viewport's coordinates, so the click goes to the viewport and
        // not to the list around it.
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
        // Taken before the rename and compared after it: the counts must carry over to the new
        // name unchanged.
        const QStringList figures = column(tasks, 4);

        // Refused in the dialog, which stays open, then taken.
        QStringList seen;
        // The three names cover a duplicate, a blank and a name with spaces around it, which is
        // taken as "Bee".
        when_rename_opens({"C", " ", " Bee "}, &seen);
        choose_from_menu(fixture->row(QStringLiteral("B")), QStringLiteral("Rename\u2026"));
        QCOMPARE(seen, (QStringList{"Rename Item: B", "\"C\" is already on the list.",
                                    "A task needs a name.", "accepted"}));
        QCOMPARE(fixture->shown_names(), (QStringList{"A", "Bee", "C"}));
        QCOMPARE(column(tasks, 0), (QStringList{"A", "Bee", "C"}));
        QCOMPARE(column(tasks, 4), figures);
        QCOMPARE(fixture->marked_names(), QStringList{QStringLiteral("Bee")});
        // Past entries carry the new name too: the 9th held B and now holds Bee.
        QCOMPARE(entry_of(fixture->file(), "2024-03-09"), QStringList{QStringLiteral("Bee")});

        // F2 renames the selected task, and the selection follows it.
        fixture->window->activateWindow();
        // Activation comes from the window system some time after the request, so the key must
        // wait for it.
        QTRY_COMPARE(QApplication::activeWindow(), fixture->window.get());
        Pointer pointer;
        pointer.click(fixture->row(QStringLiteral("C")));
        // The list still holds the four entries from the first rename, which would spoil the next
        // comparison.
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
            // C is already a task, so Return is refused and the label shows.
            shown.append(refusal->isVisible());
            QTest::keyClick(edit, Qt::Key_X);
            shown.append(refusal->isVisible());
            // Nothing acceptable was typed, so the dialog is dismissed by hand; otherwise it would
            // stay open.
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
        // The double click marks the task, which gives the menu a change to undo.
        pointer.double_click(fixture->check_box(QStringLiteral("R&D")));
        QList<MenuItem> offered = choose_from_menu(fixture->row(QStringLiteral("R&D")), {});
        // A single & would mark a shortcut key and not be shown.
        QCOMPARE(offered[0].text, QStringLiteral("Undo Mark \"R&&D\""));
        QVERIFY(fixture->record->undo());
        // The menu is opened again because `offered` holds copies of the texts from before the
        // undo. Redo stands second, after Undo.
        offered = choose_from_menu(fixture->row(QStringLiteral("R&D")), {});
        QCOMPARE(offered[1].text, QStringLiteral("Redo Mark \"R&&D\""));
    }

    void undo_and_redo_from_the_keyboard_and_the_menu()
    {
        std::unique_ptr<WindowFixture> fixture = open_fixture();
        Pointer pointer;
        pointer.click(fixture->row(QStringLiteral("B")));
        // The click before this selected B, and removal acts on the selected task.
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
        // Redo takes B off again, and with the task gone no selection may remain.
        QTest::keyClick(fixture->window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(fixture->shown_names(), (QStringList{"A", "C"}));
        QCOMPARE(fixture->text_of("selection_label"), QStringLiteral("(none)"));
        QTest::keyClick(fixture->window.get(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(names_in(fixture->file()["items"]), (QStringList{"A", "B", "C"}));

        // An undo that takes the selected task away takes the selection with it.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            // Set up before the button is pressed, as the dialog is answered while it is open. D
            // becomes the newest change, so the next Ctrl+Z takes back D and nothing earlier.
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
        // Checking the item directly stands in for a click; the 9th held only B, so A joins it.
        list->item(0)->setCheckState(Qt::Checked); // A
        QTRY_COMPARE(entry_of(fixture->file(), "2024-03-09"), (QStringList{"A", "B"}));
        window->activateWindow();
        // The history window is a window of its own, and has to be the active one for its shortcut
        // to work.
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(entry_of(fixture->file(), "2024-03-09"), QStringList{QStringLiteral("B")});
        // B alone is left of the three tasks that count on the 9th; D was undone and adds nothing
        // to the total.
        QCOMPARE(tool_tip_of(window, QDate(2024, 3, 9)),
                 QStringLiteral("2024-03-09 \u00b7 1 of 3 done"));
    }
};

// Supplies a main that creates the QApplication these widgets need. The class is declared in a
// source file, so its generated moc code is included below.
QTEST_MAIN(TestCorrections)
#include "test_corrections.moc"
