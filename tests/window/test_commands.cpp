/*
 * Drives the task window through its buttons and rows, then checks what it shows, what its dialogs
 * ask and what reaches the file on disk. Each test builds its own WindowFixture from JSON text,
 * selects a row with a Pointer where the command needs one, and clicks a button. A click that
 * opens a dialog does not return until the dialog is closed, so the handler that answers it must
 * be registered before the click, and the values it saw are checked afterwards. Comparing raw file
 * bytes proves that nothing was saved; comparing parsed JSON checks what was.
 */
#include "tests/support/file_size_limit.h"
#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/theme.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QStyleFactory>

namespace {

// Written compactly, unlike anything the program writes: unchanged bytes mean no save.
const QByteArray three_tasks =
    R"({"items":["A","B","C"],"history":{"2024-02-29":["A","B"],"2024-03-01":["B"]}})";

// Types `text` into the Add dialog and presses Return.
void type_into_add_dialog(SeenDialog *seen, const QString &text)
{
    // Registers the answer and returns at once; the caller's next click opens the dialog. The
    // title is not set in this handler, so a test that reads it relies on when_dialog_opens to
    // fill it in. A null `seen` is for callers that don't look at the texts.
    when_dialog_opens(seen, [seen, text](QWidget *dialog) {
        if (seen)
            seen->text = dialog->findChild<QLabel *>()->text();
        auto *edit = dialog->findChild<QLineEdit *>();
        edit->insert(text); // as pasted: not every character can be typed here
        // Return accepts the dialog, which lets the click that opened it come back to the test.
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

} // namespace

// QtTest runs each private slot as a test, and a slot named with `_data` supplies the rows for the
// slot of the same name without it. In these tests today is 2024-03-01: the names in that entry
// are the ones shown as marked, while 2024-02-29 is a past day that commands must leave as it is.
class TestCommands : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test function, so the style is in place before a
    // window is built.
    void initTestCase() { use_fusion(); }

    // Each row gives the text typed and the full list expected afterwards. The rule they pin down:
    // white space is cut from both ends, then an empty name or one already on the list is dropped,
    // with case counting as a difference.
    void add_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("items");
        const QStringList unchanged = {"A", "B", "C"};
        QTest::newRow("white space at the ends")
            << " \tWalk the dog  " << unchanged + QStringList{"Walk the dog"};
        QTest::newRow("inner space kept") << "a  b" << unchanged + QStringList{"a  b"};
        QTest::newRow("another case is another name") << "b" << unchanged + QStringList{"b"};
        QTest::newRow("a duplicate") << "B" << unchanged;
        // Cutting the ideographic space, the plain space and the no-break space leaves "B", which
        // the list already holds, so the comparison has to come after the trimming.
        QTest::newRow("a duplicate but for white space") << "\u3000 B\u00a0" << unchanged;
        QTest::newRow("empty") << "" << unchanged;
        QTest::newRow("spaces") << "   " << unchanged;
        QTest::newRow("no-break spaces") << "\u00a0\u00a0" << unchanged;
        QTest::newRow("ideographic space") << "\u3000" << unchanged;
        QTest::newRow("ideographic spaces around")
            << "\u3000x\u3000" << unchanged + QStringList{"x"};
        // U+200B is a format character in Unicode, not white space, so trimming keeps it and a
        // name that looks empty is accepted.
        QTest::newRow("zero-width space is a name")
            << "\u200b" << unchanged + QStringList{"\u200b"};
        QTest::newRow("markup is a name")
            << "<b>x</b> & y" << unchanged + QStringList{"<b>x</b> & y"};
    }

    void add()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, items);
        WindowFixture fixture(three_tasks);
        SeenDialog seen;
        type_into_add_dialog(&seen, typed);
        QTest::mouseClick(fixture.button("add_task"), Qt::LeftButton);

        QCOMPARE(seen.title, QStringLiteral("Add Item"));
        QCOMPARE(seen.text, QStringLiteral("Task name:"));
        QCOMPARE(fixture.shown_names(), items);
        // The list starts with three names, so a row expecting three is one where the input must
        // be refused; the compact bytes must then still be there. A row expecting four must have
        // been saved, and the file is parsed instead.
        if (items.size() == 3) {
            QCOMPARE(fixture.file_bytes(), three_tasks);
        } else {
            const Json file = fixture.file();
            QCOMPARE(names_in(file["items"]), items);
            // Saving a new task rewrites the whole file, so the past day's entry is checked to
            // have come through it.
            QCOMPARE(names_in(file["history"]["2024-02-29"]), (QStringList{"A", "B"}));
        }
    }

    void the_add_dialog_is_the_standard_one()
    {
        WindowFixture fixture(three_tasks);
        // Seen while the dialog is open, checked once it is closed.
        bool is_input = false, modal = false, empty = false, entry_focused = false;
        QWidget *parent = nullptr;
        // The handler stores what it sees and checks nothing itself: a failing QVERIFY or QCOMPARE
        // returns from the function it stands in, which here would be the lambda, leaving the
        // dialog open and the click waiting.
        when_dialog_opens(nullptr, [&](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            auto *entry = dialog->findChild<QLineEdit *>();
            is_input = input != nullptr;
            parent = dialog->parentWidget();
            modal = dialog->isModal();
            empty = input && input->textValue().isEmpty();
            // Focus arrives through events after the dialog is shown, so this keeps processing
            // them until the entry has it or the wait times out.
            entry_focused =
                QTest::qWaitFor([entry] { return entry && QApplication::focusWidget() == entry; });
            // The dialog has to be closed on both paths, or the click below would never return.
            // Escape cancels it, which is why the file must be unchanged at the end.
            if (entry)
                QTest::keyClick(entry, Qt::Key_Escape);
            else
                dialog->close();
        });
        QTest::mouseClick(fixture.button("add_task"), Qt::LeftButton);
        QVERIFY(is_input);
        QCOMPARE(parent, fixture.window.get());
        QVERIFY(modal);
        QVERIFY(empty);
        QVERIFY(entry_focused);
        QCOMPARE(fixture.file_bytes(), three_tasks);
    }

    void add_keeps_the_selection_and_does_not_select_the_new_task()
    {
        WindowFixture fixture(three_tasks);
        Pointer pointer;
        pointer.click(fixture.row("B"));
        type_into_add_dialog(nullptr, QStringLiteral("D"));
        QTest::mouseClick(fixture.button("add_task"), Qt::LeftButton);
        QCOMPARE(fixture.shown_names(), (QStringList{"A", "B", "C", "D"}));
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("B"));
        QCOMPARE(fixture.row("B")->palette().color(QPalette::Window), theme::selected_row);
        QCOMPARE(fixture.row("D")->palette().color(QPalette::Window), theme::list);
        // Marked and selected are separate states. B is marked because today's entry names it, and
        // D, which that entry lacks, must come in unmarked.
        QCOMPARE(fixture.marked_names(), QStringList{"B"});
    }

    void remove_without_a_selection_only_informs()
    {
        WindowFixture fixture(three_tasks);
        // With nothing selected the box has an Ok to press, where the real question is answered
        // with Yes or No.
        const SeenDialog seen = press_and_answer(fixture, "remove_task", QMessageBox::Ok);
        QCOMPARE(seen.title, QStringLiteral("Remove"));
        QCOMPARE(seen.text, QStringLiteral("Click an item to select it first."));
        QCOMPARE(fixture.file_bytes(), three_tasks);
    }

    void remove_answered_no_changes_nothing()
    {
        WindowFixture fixture(three_tasks);
        Pointer pointer;
        pointer.click(fixture.row("B"));
        const SeenDialog seen = press_and_answer(fixture, "remove_task", QMessageBox::No);
        QCOMPARE(seen.title, QStringLiteral("Remove"));
        QCOMPARE(seen.text, QStringLiteral("Remove \"B\"?"));
        QCOMPARE(fixture.file_bytes(), three_tasks);
        QCOMPARE(fixture.shown_names(), (QStringList{"A", "B", "C"}));
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("B"));
    }

    void remove_answered_yes_and_adding_back()
    {
        const QString long_name = QStringLiteral("A task whose name is longer than the label");
        // Starts from the usual three tasks and adds a fourth to both the list and today's entry,
        // so two of four tasks are marked before the removal.
        Json document = Json::parse(three_tasks.toStdString());
        document["items"].push_back(long_name.toStdString());
        document["history"]["2024-03-01"].push_back(long_name.toStdString());
        WindowFixture fixture(QByteArray::fromStdString(document.dump()));
        QCOMPARE(fixture.marked_names(), (QStringList{"B", long_name}));

        Pointer pointer;
        pointer.click(fixture.row(long_name));
        // The label keeps the first 21 characters and puts three dots after them, while the
        // question checked below must give the name in full.
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("A task whose name is ..."));
        const SeenDialog seen = press_and_answer(fixture, "remove_task", QMessageBox::Yes);
        QCOMPARE(seen.text, QStringLiteral("Remove \"") + long_name + QStringLiteral("\"?"));

        QCOMPARE(fixture.shown_names(), (QStringList{"A", "B", "C"}));
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("(none)"));
        // Today's entry still holds two names, B and the removed one, but only names on the list
        // count: B alone makes it 1 of 3.
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("1 of 3 complete"));
        Json file = fixture.file();
        QCOMPARE(names_in(file["items"]), (QStringList{"A", "B", "C"}));
        // Remove takes the name out of "items" and leaves the history alone, which is what lets
        // the mark return later.
        QCOMPARE(names_in(file["history"]["2024-03-01"]), (QStringList{"B", long_name}));

        // Today's entry still holds it, so it comes back marked.
        type_into_add_dialog(nullptr, long_name);
        QTest::mouseClick(fixture.button("add_task"), Qt::LeftButton);
        QCOMPARE(fixture.marked_names(), (QStringList{"B", long_name}));

        // Today's entry keeps its mark while it is off the list, through a flip of another task.
        pointer.click(fixture.row(long_name));
        // The task had to be clicked again first, because adding it back does not select it.
        press_and_answer(fixture, "remove_task", QMessageBox::Yes);
        pointer.double_click(fixture.check_box("A"));
        // A was marked last and yet comes first in the entry, so a flip does not simply append.
        // The name that is off the list has to survive this rewrite too.
        QCOMPARE(names_in(fixture.file()["history"]["2024-03-01"]),
                 (QStringList{"A", "B", long_name}));
        type_into_add_dialog(nullptr, long_name);
        QTest::mouseClick(fixture.button("add_task"), Qt::LeftButton);
        QCOMPARE(fixture.marked_names(), (QStringList{"A", "B", long_name}));
    }

    void question_boxes_show_names_as_plain_text()
    {
        WindowFixture fixture(R"({"items":["<i>x</i>"]})");
        Pointer pointer;
        pointer.click(fixture.row("<i>x</i>"));
        // Both variables start with the value that fails the check, so the test cannot pass if the
        // handler never runs.
        Qt::TextFormat format = Qt::RichText;
        bool yes_is_default = false;
        when_dialog_opens(nullptr, [&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            format = box->textFormat();
            yes_is_default = box->defaultButton() == box->button(QMessageBox::Yes);
            // Some button must be pressed to end the click below; No leaves the task in place.
            box->button(QMessageBox::No)->click();
        });
        QTest::mouseClick(fixture.button("remove_task"), Qt::LeftButton);
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(yes_is_default);
    }

    // An empty `selected` means no row is clicked first. Where the expected items equal the
    // starting order, the move is one that must have no effect: at an end of the list, without a
    // selection, or with a single task.
    void move_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("up") << three_tasks << "B" << QByteArray("move_up")
                            << QStringList{"B", "A", "C"};
        QTest::newRow("down") << three_tasks << "B" << QByteArray("move_down")
                              << QStringList{"A", "C", "B"};
        QTest::newRow("last up") << three_tasks << "C" << QByteArray("move_up")
                                 << QStringList{"A", "C", "B"};
        // There is no place above the first task, so it stays put; the list does not wrap round to
        // the end.
        QTest::newRow("first up") << three_tasks << "A" << QByteArray("move_up")
                                  << QStringList{"A", "B", "C"};
        QTest::newRow("last down")
            << three_tasks << "C" << QByteArray("move_down") << QStringList{"A", "B", "C"};
        QTest::newRow("no selection up")
            << three_tasks << "" << QByteArray("move_up") << QStringList{"A", "B", "C"};
        QTest::newRow("no selection down")
            << three_tasks << "" << QByteArray("move_down") << QStringList{"A", "B", "C"};
        const QByteArray one = R"({"items":["A"]})";
        QTest::newRow("one task up") << one << "A" << QByteArray("move_up") << QStringList{"A"};
        QTest::newRow("one task down") << one << "A" << QByteArray("move_down") << QStringList{"A"};
    }

    void move()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, selected);
        QFETCH(QByteArray, button);
        QFETCH(QStringList, items);

        WindowFixture fixture(content);
        // Taken before the click, so that the expected items can be compared with it to tell a
        // real move from one that must do nothing.
        const QStringList before = fixture.shown_names();
        Pointer pointer;
        if (!selected.isEmpty())
            pointer.click(fixture.row(selected));
        QTest::mouseClick(fixture.button(button.constData()), Qt::LeftButton);

        QCOMPARE(fixture.shown_names(), items);
        // A move without effect must not save, so the compact content stays byte for byte.
        // Otherwise the file must hold the new order.
        if (items == before) {
            QCOMPARE(fixture.file_bytes(), content);
        } else {
            const Json file = fixture.file();
            QCOMPARE(names_in(file["items"]), items);
            QCOMPARE(names_in(file["history"]["2024-02-29"]), (QStringList{"A", "B"}));
            // The selection belongs to the task, not to the place. When B moves up from the second
            // row to the first, the label still says B and the highlight is on B's new row. The
            // mark travels in the same way.
            QCOMPARE(fixture.text_of("selection_label"), selected);
            QCOMPARE(fixture.row(selected)->palette().color(QPalette::Window), theme::selected_row);
            QCOMPARE(fixture.marked_names(), QStringList{"B"});
        }
    }

    void moves_do_nothing_after_a_remove()
    {
        WindowFixture fixture(three_tasks);
        Pointer pointer;
        pointer.click(fixture.row("B"));
        press_and_answer(fixture, "remove_task", QMessageBox::Yes);
        // The removal has already rewritten the file, so the moves are compared with these bytes
        // and not with the starting text.
        const QByteArray after_remove = fixture.file_bytes();
        QTest::mouseClick(fixture.button("move_up"), Qt::LeftButton);
        QTest::mouseClick(fixture.button("move_down"), Qt::LeftButton);
        QCOMPARE(fixture.file_bytes(), after_remove);
        QCOMPARE(fixture.shown_names(), (QStringList{"A", "C"}));
    }

    void clear_all_answered_yes()
    {
        WindowFixture fixture(three_tasks);
        Pointer pointer;
        pointer.click(fixture.row("C"));
        const SeenDialog seen = press_and_answer(fixture, "clear_all", QMessageBox::Yes);
        QCOMPARE(seen.title, QStringLiteral("Clear"));
        QCOMPARE(seen.text, QStringLiteral("Uncheck everything for today?"));
        // Clearing removes today's marks and nothing else: C stays selected and all three tasks
        // stay on the list, giving 0 of 3.
        QVERIFY(fixture.marked_names().isEmpty());
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("0 of 3 complete"));
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("C"));
        QCOMPARE(fixture.row("C")->palette().color(QPalette::Window), theme::selected_row);
        const QByteArray written = fixture.file_bytes();
        // Today's entry is kept as an empty list and not deleted. The raw text is searched here,
        // so the two-space indentation is checked as well: names sit three levels deep, behind six
        // spaces.
        QVERIFY(written.contains("\"2024-03-01\": []"));
        QVERIFY(written.contains("\"2024-02-29\": [\n      \"A\",\n      \"B\"\n    ]"));
    }

    void clear_all_with_nothing_marked_on_a_day_without_an_entry_still_writes()
    {
        const QByteArray content = R"({"items":["A"],"note":true})";
        WindowFixture fixture(content);
        press_and_answer(fixture, "clear_all", QMessageBox::Yes);
        // An entry for today is created even though there was no mark to clear. The unknown key
        // "note" is kept in its place, and "history", which the input lacked, is added after it.
        QCOMPARE(fixture.file_bytes(),
                 QByteArray("{\n  \"items\": [\n    \"A\"\n  ],\n  \"note\": true,\n"
                            "  \"history\": {\n    \"2024-03-01\": []\n  }\n}"));
    }

    void clear_all_answered_no_changes_nothing()
    {
        WindowFixture fixture(three_tasks);
        press_and_answer(fixture, "clear_all", QMessageBox::No);
        QCOMPARE(fixture.marked_names(), QStringList{"B"});
        QCOMPARE(fixture.file_bytes(), three_tasks);
    }

    void the_remove_question_reads_left_to_right_with_any_name_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Arabic") << QStringLiteral("قراءة الكتاب");
        QTest::newRow("Hebrew") << QStringLiteral("לקרוא ספר");
        // This name begins with right-to-left letters and ends in left-to-right ones, so both
        // directions meet inside the quotes.
        QTest::newRow("mixed") << QStringLiteral("מהיר Walk 5 km");
        QTest::newRow("CJK") << QStringLiteral("本を読む");
    }

    void the_remove_question_reads_left_to_right_with_any_name()
    {
        QFETCH(QString, name);
        Document document = empty_document();
        add_task(document, name);
        WindowFixture fixture(QByteArray::fromStdString(written_form(document)));
        Pointer pointer;
        pointer.click(fixture.row(name));
        QString shown;
        // Starting below zero makes the final check fail if the handler never measures a position.
        qreal remove_x = -1, name_x = -1;
        when_dialog_opens(nullptr, [&](QWidget *dialog) {
            if (auto *view = dialog->findChild<QPlainTextEdit *>())
                shown = view->toPlainText();
            remove_x = x_in_message_text(dialog, 0, 0);
            // `Remove "` is eight characters long, positions 0 to 7, so position 8 is the first
            // character of the name.
            name_x = x_in_message_text(dialog, 0, 8);
            qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::No)->click();
        });
        QTest::mouseClick(fixture.button("remove_task"), Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("Remove \"") + name + QStringLiteral("\"?"));
        // "Remove" first, at the left edge; the name after it.
        QVERIFY2(remove_x >= 0 && remove_x < name_x,
                 qPrintable(QStringLiteral("%1 %2").arg(remove_x).arg(name_x)));
    }

    void remove_forgets_the_selection()
    {
        WindowFixture fixture(three_tasks);
        Pointer pointer;
        pointer.click(fixture.row("B"));
        press_and_answer(fixture, "remove_task", QMessageBox::Yes);
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("(none)"));

        // The next Remove asks for a selection, not about the task already gone.
        const SeenDialog seen = press_and_answer(fixture, "remove_task", QMessageBox::Ok);
        QCOMPARE(seen.text, QStringLiteral("Click an item to select it first."));
        // The second press must not have taken another task: B went with the first, and A and C
        // are still there.
        QCOMPARE(names_in(fixture.file()["items"]), (QStringList{"A", "C"}));
    }

    void a_name_held_twice_counts_as_the_list_holds_it()
    {
        // A hand-edited list: the total is what "items" holds, and Remove takes the first.
        WindowFixture fixture(R"({"items":["A","B","A"],"history":{"2024-03-01":["A"]}})");
        // The total counts both places that hold "A", giving 3, but the completed count takes the
        // marked name once, giving 1.
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("1 of 3 complete"));
        Pointer pointer;
        // Picked by position, since two rows share the name "A".
        pointer.click(fixture.rows().at(2));
        press_and_answer(fixture, "remove_task", QMessageBox::Yes);
        // The third row was clicked, yet the first "A" goes, leaving B, A. Removing the clicked
        // row would have left A, B.
        QCOMPARE(names_in(fixture.file()["items"]), (QStringList{"B", "A"}));
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("1 of 2 complete"));
    }

    void rows_show_their_tasks_after_every_command()
    {
        // Rows are kept across commands and given the task now at their place: every part of
        // what a row shows must follow its task.
        const QString long_name =
            QStringLiteral("A task whose name is far too long for the width of the list & more");
        WindowFixture fixture(QByteArray::fromStdString(
            written_json({{"items", {"A", long_name.toStdString(), "C"}},
                          {"history", {{"2024-03-01", {long_name.toStdString()}}}}})));
        // The long task is the one that is marked, selected and too wide to fit, so every property
        // tested here must hold for its row and for no other. A row that kept something from the
        // task it showed before fails, and `step` tells after which command.
        const auto check_rows = [&](const QStringList &names, const char *step) {
            const QList<TaskRow *> rows = fixture.rows();
            QCOMPARE(fixture.shown_names(), names);
            for (TaskRow *row : rows) {
                const bool is_long = row->name() == long_name;
                const QCheckBox *check = row;
                // A single & in a check box's text marks a shortcut key, so it must be doubled to
                // be shown. The name is copied first because replace() changes the string it is
                // called on.
                QVERIFY2(check->text() == QString(row->name()).replace("&", "&&"), step);
                QVERIFY2(check->isChecked() == is_long, step);
                QVERIFY2(check->toolTip() == (is_long ? long_name : QString()), step);
                QVERIFY2(row->palette().color(QPalette::Window) ==
                             (is_long ? theme::selected_row : theme::list),
                         step);
            }
            // One task stays marked at each of these steps, so just the total changes: 3 at first,
            // 4 once D is added, 3 again after A is removed.
            QCOMPARE(fixture.text_of("progress_label"),
                     QStringLiteral("1 of %1 complete").arg(names.size()));
        };
        Pointer pointer;
        pointer.click(fixture.row(long_name));
        check_rows({"A", long_name, "C"}, "selected");
        QTest::mouseClick(fixture.button("move_up"), Qt::LeftButton);
        check_rows({long_name, "A", "C"}, "moved up");
        QTest::mouseClick(fixture.button("move_down"), Qt::LeftButton);
        QTest::mouseClick(fixture.button("move_down"), Qt::LeftButton);
        check_rows({"A", "C", long_name}, "moved down twice");
        type_into_add_dialog(nullptr, QStringLiteral("D"));
        QTest::mouseClick(fixture.button("add_task"), Qt::LeftButton);
        check_rows({"A", "C", long_name, "D"}, "added");

        // The double click lands on the task now in that place.
        pointer.double_click(fixture.rows().at(2));
        // The first double click takes the mark off and leaves an empty entry; the second puts it
        // back, so the later check_rows call finds the task marked again.
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), QStringList{});
        pointer.double_click(fixture.rows().at(2));
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), QStringList{long_name});

        pointer.click(fixture.row("A"));
        press_and_answer(fixture, "remove_task", QMessageBox::Yes);
        // Removing A cleared the selection, and check_rows expects the long task to be
        // highlighted, so it is selected once more.
        pointer.click(fixture.row(long_name));
        check_rows({"C", long_name, "D"}, "removed above");
    }

    void a_command_whose_save_fails_keeps_its_change()
    {
        WindowFixture fixture(three_tasks);
        SeenDialog warning;
        {
            // The limit lasts as long as this block. `warning` is declared outside it so that it
            // can be checked afterwards, and the later move must be able to save.
            const FileSizeLimit full_disk(10);
            type_into_add_dialog(nullptr, QStringLiteral("D"));
            // Two dialogs open during one click, first Add and then the warning. The zero timer
            // fires when events are next processed, so the watch for the warning is set up after
            // the one for the Add dialog and does not take its place.
            QTimer::singleShot(0, [&warning] { when_box_opens(&warning, QMessageBox::Ok); });
            QTest::mouseClick(fixture.button("add_task"), Qt::LeftButton);
        }
        // The warning must name the file that could not be written.
        QVERIFY2(warning.text.contains(fixture.path), qPrintable(warning.text));
        QCOMPARE(fixture.file_bytes(), three_tasks);
        QCOMPARE(fixture.shown_names(), (QStringList{"A", "B", "C", "D"}));

        Pointer pointer;
        pointer.click(fixture.row("D"));
        QTest::mouseClick(fixture.button("move_up"), Qt::LeftButton);
        // The earlier bytes had no D, so finding it here shows that the next successful save
        // writes the kept change along with the new one: A, B, C, D becomes A, B, D, C.
        QCOMPARE(names_in(fixture.file()["items"]), (QStringList{"A", "B", "D", "C"}));
    }

    // The file was made unusable by another program, then repaired: the change is merged and
    // written, and the box that said it could not be saved goes, as it no longer holds.
    void the_failed_save_box_goes_once_the_change_is_written()
    {
        WindowFixture fixture(three_tasks);
        // The text stops in the middle of the list, so it cannot be parsed when the double click
        // tries to save.
        QVERIFY(write_file(fixture.path, R"({"items": ["A", "B", )"));
        bool closed_by_itself = false;
        when_dialog_opens(nullptr, [&fixture, &closed_by_itself](QWidget *box) {
            // Runs while the box is open. The repaired file also has a task E that the window has
            // not seen, which lets the test tell a merge from an overwrite.
            write_file(fixture.path, R"({"items": ["A", "B", "C", "E"], "history": {}})");
            // A box that stays is closed here, after a while, so that the test ends.
            QTimer::singleShot(20000, box, &QWidget::close);
            // Closing a QDialog from outside rejects it and does not emit accepted, so the
            // fallback timer leaves the flag false and the test fails, as it should, when the box
            // did not go by itself.
            QObject::connect(qobject_cast<QDialog *>(box), &QDialog::accepted,
                             [&closed_by_itself] { closed_by_itself = true; });
        });
        Pointer pointer;
        // Comes back once the box is closed, by itself or by the timer, so the flag is settled
        // before it is checked.
        pointer.double_click(fixture.check_box(QStringLiteral("A")));
        QVERIFY(closed_by_itself);
        // E comes from the other program and the mark on A from this window; both must be in the
        // file.
        QCOMPARE(names_in(fixture.file()["items"]), (QStringList{"A", "B", "C", "E"}));
        QVERIFY(names_in(fixture.file()["history"]["2024-03-01"]).contains(QStringLiteral("A")));
        QVERIFY(!fixture.record->has_unsaved_change());
    }
};

// Provides main() with a QApplication and runs the slots. As the Q_OBJECT class is defined in this
// source file, its moc code has to be included after it.
QTEST_MAIN(TestCommands)
#include "test_commands.moc"
