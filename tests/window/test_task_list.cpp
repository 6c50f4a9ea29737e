// The rows of the task list: marks and flips by mouse and screen reader, names, tooltips, the
// selection, and scrolling.

#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/list_viewport.h"
#include "window/theme.h"

#include <QAccessible>
#include <QScrollBar>
#include <QStyleOptionButton>

// Drives a real window from WindowFixture with pointer, wheel and screen reader actions, then
// compares what the widgets show with what the data file holds. Qt Test runs the private slots one
// by one, and the tests build their own fixtures, so no marks or scroll positions pass between
// them. A flip is followed from the row through the marks and progress label to the history entry
// for 2024-03-01, the day the fixture's window works on. Scrolling that follows a selection or a
// rebuild may come only after the event that caused it, so those checks retry or first wait for
// deferred work.
class TestTaskList : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test. The checks below measure pixels and colours,
    // which differ between widget styles.
    void initTestCase() { use_fusion(); }

    void marks_of_other_days_are_not_shown()
    {
        // The history has A under 2024-02-29 alone, while the window's day is 2024-03-01, so A
        // gets a row but no mark.
        WindowFixture fixture(
            data_file({QStringLiteral("A")}, {QStringLiteral("A")}, "2024-02-29"));
        QVERIFY(fixture.marked_names().isEmpty());
    }

    void a_click_on_a_check_box_selects_without_flipping()
    {
        WindowFixture fixture(data_file({QStringLiteral("A"), QStringLiteral("B")}));
        // The raw bytes are kept rather than parsed JSON, so a rewrite that changed only the
        // layout would fail the comparison too.
        const QByteArray before = fixture.file_bytes();
        Pointer pointer;
        pointer.click(fixture.check_box(QStringLiteral("B")));
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("B"));
        // A plain QCheckBox toggles on a single click, so the row has to hold that back and leave
        // flipping to the double click.
        QVERIFY(!fixture.check_box(QStringLiteral("B"))->isChecked());
        QCOMPARE(background_of(fixture.row(QStringLiteral("B"))), theme::selected_row);
        QCOMPARE(fixture.file_bytes(), before);
    }

    void a_double_click_on_a_check_box_flips_and_saves()
    {
        // The "extra" member is there to show that a save carries over members that have nothing
        // to do with the marks, in their old place.
        WindowFixture fixture(R"({"items": ["A", "B", "C"], "extra": 1})");
        Pointer pointer;
        pointer.double_click(fixture.check_box(QStringLiteral("C")));
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("C"));
        QCOMPARE(fixture.marked_names(), QStringList{QStringLiteral("C")});
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("1 of 3 complete"));
        // "history" did not exist: it is created after every other member.
        QCOMPARE(fixture.file_bytes(),
                 QByteArray("{\n  \"items\": [\n    \"A\",\n    \"B\",\n    \"C\"\n  ],\n"
                            "  \"extra\": 1,\n  \"history\": {\n    \"2024-03-01\": [\n"
                            "      \"C\"\n    ]\n  }\n}"));

        // A is flipped after C and yet comes first in the entry: the order follows the task list,
        // not the time of the flips.
        pointer.double_click(fixture.check_box(QStringLiteral("A")));
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"),
                 (QStringList{QStringLiteral("A"), QStringLiteral("C")}));

        // Flipping the same mark twice leaves the marks as they were, written in list order.
        pointer.double_click(fixture.check_box(QStringLiteral("C")));
        pointer.double_click(fixture.check_box(QStringLiteral("C")));
        QCOMPARE(fixture.marked_names(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"),
                 (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    }

    void a_flip_rewrites_today_in_list_order_keeping_removed_tasks()
    {
        // Today's entry is out of list order and names a task that is no longer in "items".
        // Flipping B turns C, Gone, A into A, B, C, Gone: listed tasks in list order, then the
        // removed one, whose history must not be lost.
        WindowFixture fixture(
            R"({"items": ["A", "B", "C"], "history": {"2024-03-01": ["C", "Gone", "A"],
                                                                     "2024-02-29": ["Gone"]}})");
        // "Gone" is marked in the file but has no row, so it does not count among the marked
        // names.
        QCOMPARE(fixture.marked_names(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        Pointer pointer;
        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        const Json file = fixture.file();
        QCOMPARE(entry_of(file, "2024-03-01"),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                              QStringLiteral("Gone")}));
        // A flip touches today's entry alone. The days also keep the file's order: sorted by date,
        // 2024-02-29 would come first and the next check would fail.
        QCOMPARE(entry_of(file, "2024-02-29"), QStringList{QStringLiteral("Gone")});
        QCOMPARE(QString::fromStdString(file["history"].begin().key()),
                 QStringLiteral("2024-03-01"));
    }

    void a_double_click_beside_the_check_box_only_selects()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}));
        const QByteArray before = fixture.file_bytes();
        QWidget *row = fixture.row(QStringLiteral("A"));
        Pointer pointer;
        // The last column but one of the row lies in the margin to the right of the box. It still
        // belongs to the row, so it selects, but it must not flip.
        pointer.double_click(row, QPoint(row->width() - 2, row->height() / 2));
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("A"));
        QVERIFY(fixture.marked_names().isEmpty());
        QCOMPARE(fixture.file_bytes(), before);
    }

    // The name lights up where a double click flips it: on the box, not in the row's margins.
    void the_name_lights_up_on_the_box_alone()
    {
        WindowFixture fixture(data_file({QStringLiteral("A"), QStringLiteral("B")}));
        TaskRow *a = fixture.row(QStringLiteral("A"));
        TaskRow *b = fixture.row(QStringLiteral("B"));
        const auto name_colour = [](const TaskRow *row) {
            return row->palette().color(QPalette::WindowText);
        };
        // The pointer goes from right margin to box to left margin without leaving row A, so enter
        // and leave events alone can't pass this: the row has to follow moves inside itself.
        Pointer pointer;
        pointer.move(a, QPoint(a->width() - 2, a->height() / 2));
        QCOMPARE(name_colour(a), theme::name);
        pointer.move(a, a->box().center());
        QCOMPARE(name_colour(a), theme::hovered_name);
        pointer.move(a, QPoint(1, a->height() / 2));
        QCOMPARE(name_colour(a), theme::name);
        pointer.move(a, a->box().center());
        // Straight from one box to the next, with no stop in a margin: A must go dark on being
        // left, not only on a move outside its box.
        pointer.move(b);
        QCOMPARE(name_colour(a), theme::name);
        QCOMPARE(name_colour(b), theme::hovered_name);
        // Selecting it keeps it lit, and leaving it keeps it selected.
        pointer.click(b);
        QCOMPARE(name_colour(b), theme::hovered_name);
        QCOMPARE(background_of(b), theme::selected_row);
        // This point is below both rows, so B loses the pointer without another row gaining it.
        // Hover colours the name and selection the background, and neither may reset the other.
        pointer.move(fixture.widget("list_view"), QPoint(20, 200));
        QCOMPARE(name_colour(b), theme::name);
        QCOMPARE(background_of(b), theme::selected_row);
    }

    void a_press_between_rows_selects_nothing()
    {
        WindowFixture fixture(data_file({QStringLiteral("A"), QStringLiteral("B")}));
        QWidget *a = fixture.row(QStringLiteral("A"));
        QWidget *inner = a->parentWidget();
        Pointer pointer;
        // QRect's bottom() is the last pixel row inside the rectangle, so one more is the first
        // pixel of the gap, in the coordinates of the rows' parent.
        pointer.click(inner, QPoint(20, a->geometry().bottom() + 1)); // the 2-pixel gap
        pointer.click(fixture.widget("list_view"), QPoint(20, 200));  // below the last row
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("(none)"));
    }

    void names_are_shown_as_plain_text()
    {
        const QString name = QStringLiteral("<b>Tom</b> & Jerry");
        WindowFixture fixture(data_file({name}));
        QCheckBox *check = fixture.check_box(name);
        QCOMPARE(check->text(), QStringLiteral("<b>Tom</b> && Jerry")); // no shortcut letter
        QVERIFY(check->shortcut().isEmpty());
        Pointer pointer;
        pointer.click(check);
        QCOMPARE(fixture.text_of("selection_label"), name);
        // QLabel's default format guesses from the text and would draw this name as bold "Tom"
        // without its tags. Comparing the text alone would not show that.
        QCOMPARE(fixture.widget<QLabel>("selection_label")->textFormat(), Qt::PlainText);
    }

    // Rows stand one below the other, 2 pixels apart, each as high as its name needs: a name
    // another font draws (an emoji, a script the list's font lacks) may be taller.
    void each_row_is_as_high_as_its_name_needs()
    {
        WindowFixture fixture(
            data_file({QStringLiteral("Read"), QStringLiteral("读书"), QStringLiteral("Walk 🐕"),
                       QStringLiteral("لقراءة"), QStringLiteral("पढ़ना")}));
        // A failed QVERIFY in here returns from the lambda only and the test goes on, so the
        // step's name in the message tells which state of the list was wrong.
        const auto check_rows = [&fixture](const char *step) {
            const QList<TaskRow *> rows = fixture.rows();
            // The first row starts one pixel down. A row of 25 pixels at 1 ends at 25, so the next
            // must start at 25 + 1 + 2 = 28, leaving pixels 26 and 27 as the gap.
            int top = 1;
            for (const TaskRow *row : rows) {
                QVERIFY2(row->y() == top, step);
                // A separate check box with the same text and font gives the height the name
                // needs, including fonts Qt falls back to; the row adds four pixels to it. The
                // row's text has its ampersands doubled already, so it can be passed on unchanged.
                QCheckBox plain(row->text()); // as high as a check box of that name
                plain.setFont(row->font());
                QVERIFY2(row->height() == plain.sizeHint().height() + 4, step);
                top = row->geometry().bottom() + 1 + 2;
            }
            // Takes back the gap counted after the last row and adds the one-pixel bottom margin:
            // a single row of 25 pixels gives 28 - 2 + 1 = 27.
            QVERIFY2(fixture.widget("list_rows")->height() == top - 2 + 1, step);
        };
        check_rows("as read");
        // The order matters: the second rename takes the name that the first one frees. Both rows
        // change script, so a height kept from the old name would show up here.
        QVERIFY(fixture.record->rename_task(QStringLiteral("Read"), QStringLiteral("读书 📚")));
        QVERIFY(fixture.record->rename_task(QStringLiteral("读书"), QStringLiteral("Read")));
        check_rows("renamed");
        QVERIFY(fixture.record->remove_task(QStringLiteral("Walk 🐕")));
        check_rows("removed");
    }

    void check_boxes_tell_a_screen_reader_their_task_and_mark()
    {
        WindowFixture fixture(data_file({QStringLiteral("Tom & Jerry"), QStringLiteral("B")},
                                        {QStringLiteral("Tom & Jerry")}));
        QAccessibleInterface *tom =
            QAccessible::queryAccessibleInterface(fixture.check_box(QStringLiteral("Tom & Jerry")));
        QVERIFY(tom);
        // The check box's own text holds the ampersand doubled, but a screen reader must get the
        // task's name as it is.
        QCOMPARE(tom->text(QAccessible::Name), QStringLiteral("Tom & Jerry"));
        QVERIFY(tom->state().checkable);
        QVERIFY(tom->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(fixture.check_box(QStringLiteral("B")))
                     ->state()
                     .checked);
    }

    void cut_names_can_be_read_whole_in_a_tooltip()
    {
        const QString short_name = QStringLiteral("Read");
        const QString long_name =
            QStringLiteral("A task whose name is far too long to fit inside the check box");
        const QString hebrew = QStringLiteral("לקרוא ספר");
        WindowFixture fixture(data_file({short_name, long_name, hebrew}));
        QCOMPARE(fixture.check_box(short_name)->toolTip(), QString());
        QCOMPARE(fixture.check_box(hebrew)->toolTip(), QString());
        QCOMPARE(fixture.check_box(long_name)->toolTip(), long_name);

        Pointer pointer;
        pointer.click(fixture.row(long_name));
        QCOMPARE(fixture.widget("selection_label")->toolTip(), long_name);
        pointer.click(fixture.row(short_name));
        QCOMPARE(fixture.widget("selection_label")->toolTip(), QString());

        // A right-to-left name stands at the label's left edge, like any other.
        pointer.click(fixture.row(hebrew));
        const QImage label = fixture.widget("selection_label")->grab().toImage();
        // The top right corner is taken as free of text and gives the colour that counts as
        // background.
        const QColor background = label.pixelColor(label.width() - 1, 0);
        // Starts at the full width and shrinks with each find, so later lines are searched only to
        // the left of the best column so far. If nothing is drawn it stays at the width and the
        // check below fails, as it does for a right-aligned name.
        int leftmost_ink = label.width();
        for (int y = 0; y < label.height(); ++y) {
            for (int x = 0; x < leftmost_ink; ++x) {
                if (label.pixelColor(x, y) != background)
                    leftmost_ink = x;
            }
        }
        QVERIFY2(leftmost_ink < 4, qPrintable(QString::number(leftmost_ink)));
    }

    // Near the box's edge, kerning and rounding decide: a name gets its tooltip exactly when
    // its drawn width is more than the box leaves it.
    void names_near_the_edge_get_a_tooltip_exactly_when_cut()
    {
        const QString text = QStringLiteral("AVATAR Tofu, Wavy fiddle yTTy LT office Vow Ta To");
        QStringList names;
        // Gives names from 10 to 49 characters of the text, each with its length in front, as in
        // "10AVATAR Tof". They grow by one character at a time, so some end close to the box's
        // edge on either side.
        for (qsizetype length = 10; length <= text.size(); ++length)
            names.append(QString::number(length) + text.left(length));
        WindowFixture fixture(data_file(names));
        int cut = 0;
        for (const QString &name : names) {
            TaskRow *check = fixture.row(name);
            QStyleOptionButton option;
            option.initFrom(check);
            // initFrom() sets the whole row's rectangle, but the check box is drawn in the box
            // alone. Without this line the room would include the margins and some cut names would
            // count as fitting.
            option.rect = check->box();
            const int room =
                check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
            // A name exactly as wide as the room is not cut, hence the strict comparison.
            const bool is_cut = check->fontMetrics().horizontalAdvance(name) > room;
            cut += is_cut;
            QVERIFY2(check->toolTip() == (is_cut ? name : QString()), qPrintable(name));
        }
        QVERIFY(cut > 0 && cut < names.size()); // both sides of the edge were tried
    }

    void the_selection_label_shortens_long_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        const QString n24 = QStringLiteral("abcdefghijklmnopqrstuvwx");
        QTest::newRow("24") << n24 << n24;
        // The limit is 24 characters with the dots included: a longer name keeps its first 21,
        // here a to u, and gets three dots.
        QTest::newRow("25") << n24 + u'y' << QStringLiteral("abcdefghijklmnopqrstu...");
        // Code points, not UTF-16 units: 24 emoji are shown whole.
        QString emoji;
        for (int i = 0; i < 24; ++i)
            emoji += QStringLiteral("\U0001F600");
        QTest::newRow("24 astral") << emoji << emoji;
        // Each emoji takes two UTF-16 units, so left(42) is 21 emoji. Cutting at 21 units instead
        // would split one in half.
        QTest::newRow("25 astral") << emoji + u'z' << emoji.left(42) + QStringLiteral("...");
    }

    void the_selection_label_shortens_long_names()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        WindowFixture fixture(data_file({name}));
        // Read before the selection, while the label shows no task, so that the last check proves
        // a long name does not widen it.
        const int width = fixture.widget("selection_label")->width();
        Pointer pointer;
        pointer.click(fixture.check_box(name));
        QCOMPARE(fixture.text_of("selection_label"), shown);
        QCOMPARE(fixture.widget("selection_label")->width(), width);
    }

    void selecting_recolours_only_the_old_and_new_rows()
    {
        WindowFixture fixture(
            data_file({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        Pointer pointer;
        pointer.click(fixture.row(QStringLiteral("A")));
        pointer.click(fixture.check_box(QStringLiteral("C")));
        const QColor plain = theme::list, selected = theme::selected_row;
        QCOMPARE(background_of(fixture.row(QStringLiteral("A"))), plain);
        QCOMPARE(background_of(fixture.row(QStringLiteral("B"))), plain);
        QCOMPARE(background_of(fixture.row(QStringLiteral("C"))), selected);
        // As drawn: the margins beside the box hold nothing but the row's colour.
        for (const auto &[name, colour] :
             {std::pair(QStringLiteral("A"), plain), std::pair(QStringLiteral("C"), selected)}) {
            // Drawing the row catches a palette that is right but not painted. Columns 1 and width
            // - 2 lie in the margins on either side of the box, so no part of the name or its
            // frame gets in the way.
            const QImage drawn = fixture.row(name)->grab().toImage();
            for (int y = 0; y < drawn.height(); ++y) {
                QCOMPARE(drawn.pixelColor(1, y), colour);
                QCOMPARE(drawn.pixelColor(drawn.width() - 2, y), colour);
            }
        }

        // The selection survives a rebuild.
        emit fixture.record->list_changed();
        QCOMPARE(background_of(fixture.row(QStringLiteral("C"))), selected);
        QCOMPARE(background_of(fixture.row(QStringLiteral("A"))), plain);
    }

    void selecting_scrolls_a_partly_hidden_row_into_view()
    {
        WindowFixture fixture(data_file(numbered_tasks(20)));
        auto *canvas = fixture.widget<ListViewport>("list_view");
        QWidget *inner = canvas->contents();
        QVERIFY(inner->height() > canvas->height());
        QCOMPARE(canvas->view_top(), 0);

        // The first row that reaches below the viewport's bottom edge.
        QString below;
        for (const QString &name : numbered_tasks(20)) {
            // With the view at 0 the viewport shows pixel rows 0 to height - 1, so a bottom equal
            // to the height is already one pixel out of view.
            if (fixture.row(name)->geometry().bottom() >= canvas->height()) {
                below = name;
                break;
            }
        }
        TaskRow *row = fixture.row(below);
        // Counts the pixel rows of the box that are in view. With a viewport of 240, a row at 225
        // and a box 2 pixels into it, that is 240 - 225 - 2 = 13. The press goes one pixel below
        // the box's top and needs that part to be visible.
        const int visible = canvas->height() - row->y() - row->box().y();
        QVERIFY2(visible > 3, "the row's check box must show a little");
        // Near its top; the second press still finds the same box there.
        Pointer pointer;
        pointer.double_click(row, row->box().topLeft() + QPoint(10, 1));
        // The view moves just far enough for the row's last pixel to stand at the viewport's
        // bottom edge: for a row of 27 pixels at 225 in a viewport of 240, to 12.
        QTRY_COMPARE(canvas->view_top(), row->y() + row->height() - canvas->height());
        QCOMPARE(fixture.marked_names(), QStringList{below});

        // A row above the view: its top goes to the viewport's top edge.
        canvas->move_to_fraction(1.0);
        const int bottom_top = canvas->view_top();
        QWidget *first_visible = nullptr;
        for (const QString &name : numbered_tasks(20)) {
            // The first row with at least its last pixel in view; the check after the loop makes
            // sure that its top is cut off, as otherwise there would be nothing to scroll.
            if (fixture.row(name)->geometry().bottom() >= bottom_top) {
                first_visible = fixture.row(name);
                break;
            }
        }
        QVERIFY(first_visible->y() < bottom_top);
        pointer.click(first_visible, QPoint(10, first_visible->height() - 2)); // the part in view
        QTRY_COMPARE(canvas->view_top(), first_visible->y());

        // A row that is fully visible does not move the view.
        const int top = canvas->view_top();
        const QList<TaskRow *> rows = fixture.rows();
        QWidget *fully_visible = rows.at(rows.indexOf(first_visible) + 1);
        pointer.click(fully_visible);
        // The view is expected to stay, so a retrying comparison would pass at once, before a
        // wrong scroll had run. Waiting first gives such a scroll the chance to happen.
        QVERIFY(fixture.wait_for_deferred_work());
        QCOMPARE(canvas->view_top(), top);
        // The edge case: this row's top now stands exactly at the viewport's top, which counts as
        // fully visible.
        pointer.click(first_visible);
        QVERIFY(fixture.wait_for_deferred_work());
        QCOMPARE(canvas->view_top(), top);
    }

    void the_wheel_scrolls_only_over_the_uncovered_viewport()
    {
        WindowFixture fixture(data_file(numbered_tasks(20)));
        auto *canvas = fixture.widget<ListViewport>("list_view");
        QWidget *inner = canvas->contents();
        // Right of the contents, where the viewport itself is uncovered. The next check makes sure
        // such a strip exists, or the wheel events would miss the viewport.
        const QPoint beside_rows(inner->width() + 5, 100);
        QVERIFY(beside_rows.x() < canvas->width());
        // The largest view top: there the last pixel of the contents meets the viewport's bottom
        // edge.
        const int room = inner->height() - canvas->height();

        Pointer::wheel(canvas, beside_rows, -120);
        QCOMPARE(canvas->view_top(), 22);
        Pointer::wheel(canvas, beside_rows, -1); // any size counts as one unit
        QCOMPARE(canvas->view_top(), 44);
        Pointer::wheel(fixture.check_box(QStringLiteral("Task 3")), QPoint(5, 5), -120);
        Pointer::wheel(inner, QPoint(1, 1), -120); // the margin beside the rows
        QCOMPARE(canvas->view_top(), 44);
        // Fifty steps of 22 pixels are 1100, more than is left to the end, so the view has to stop
        // at the limit.
        for (int i = 0; i < 50; ++i)
            Pointer::wheel(canvas, beside_rows, -120);
        QCOMPARE(canvas->view_top(), room);
        QCOMPARE(fixture.widget<QScrollBar>("scroll_bar")->value(), room);
        // Twice the usual wheel delta still moves by one step of 22: only the direction counts.
        Pointer::wheel(canvas, beside_rows, 240);
        QCOMPARE(canvas->view_top(), room - 22);
        for (int i = 0; i < 50; ++i)
            Pointer::wheel(canvas, beside_rows, 120);
        QCOMPARE(canvas->view_top(), 0);
    }

    void when_all_rows_fit_the_wheel_lowers_them_at_most_to_the_bottom()
    {
        WindowFixture fixture(data_file(numbered_tasks(3)));
        auto *canvas = fixture.widget<ListViewport>("list_view");
        QWidget *inner = canvas->contents();
        // Negative here, as the contents are shorter than the viewport: 90 pixels in 290 would
        // give -200. A negative view top means lowered rows, and this is the lowest they may go.
        const int room = inner->height() - canvas->height();
        QVERIFY(room < 0);
        const QPoint below_rows(20, 210);

        Pointer::wheel(canvas, below_rows, 120);
        QCOMPARE(canvas->view_top(), -22);
        // Lowered rows count as being at the top; the fraction does not go below zero with the
        // view top.
        QCOMPARE(canvas->top_fraction(), 0.0);
        // The pointer moves up to y = 1 because the rows would soon come down over the earlier
        // point, and a wheel turned over rows does nothing. Twenty steps ask for 440 pixels, so
        // the limit must stop them.
        for (int i = 0; i < 20; ++i)
            Pointer::wheel(canvas, QPoint(20, 1), 120); // above the lowered rows
        QCOMPARE(canvas->view_top(), room);
        QCOMPARE(inner->geometry().bottom(), canvas->height() - 1);
        Pointer::wheel(canvas, QPoint(20, 1), -120);
        QCOMPARE(canvas->view_top(), room + 22);

        // Selecting does not move them; the next rebuild shows them at the top again.
        Pointer pointer;
        pointer.click(fixture.row(QStringLiteral("Task 1")));
        QVERIFY(fixture.wait_for_deferred_work());
        QCOMPARE(canvas->view_top(), room + 22);
        // A rebuild restores the view from its fraction, which is 0.0 for lowered rows, so they
        // return to the top.
        emit fixture.record->list_changed();
        QTRY_COMPARE(canvas->view_top(), 0);
    }

    void the_scrollbar_moves_the_view_and_follows_it()
    {
        WindowFixture fixture(data_file(numbered_tasks(20)));
        auto *canvas = fixture.widget<ListViewport>("list_view");
        auto *scroll_bar = fixture.widget<QScrollBar>("scroll_bar");
        // The bar's value is the view top in pixels, one to one. The test goes both ways, from bar
        // to view and from view to bar.
        scroll_bar->setValue(37);
        QCOMPARE(canvas->view_top(), 37);
        canvas->move_to_fraction(0.0);
        QCOMPARE(scroll_bar->value(), 0);
    }

    void a_rebuild_with_fewer_rows_keeps_the_fraction_read_before_it()
    {
        WindowFixture fixture(data_file(numbered_tasks(30)));
        auto *canvas = fixture.widget<ListViewport>("list_view");
        const int before = canvas->contents()->height();
        // One row and the 2-pixel gap that goes with it. This holds for whichever row is removed
        // because the numbered names need equal heights.
        const int after = before - fixture.rows().first()->height() - 2; // one row fewer
        // A view top whose share of the shorter list ends in a half or more, so that rounding
        // and cutting off differ.
        int top = 100;
        // With rows of 26 pixels, before is 840 and after is 812. A top of 100 then maps to 96.67,
        // which rounds to 97 but cuts off to 96, so the loop stops at once. Each further pixel
        // would lower the fractional part by 1/30 until it wraps round, so the loop ends for other
        // heights too.
        while (std::fmod(double(top) * after / before, 1.0) < 0.5)
            ++top;
        fixture.widget<QScrollBar>("scroll_bar")->setValue(top);
        QCOMPARE(canvas->view_top(), top);

        Pointer pointer;
        pointer.click(fixture.row(QStringLiteral("Task 7"))); // in full view: no scrolling
        QVERIFY(fixture.wait_for_deferred_work());
        QCOMPARE(canvas->view_top(), top);
        press_and_answer(fixture, "remove_task", QMessageBox::Yes);
        QVERIFY(fixture.wait_for_deferred_work());
        QCOMPARE(canvas->contents()->height(), after);
        // The share is top / before, read while the removed row still counts. Read after the
        // removal, it would cancel out against the new height and leave the view at its old top.
        QCOMPARE(canvas->view_top(),
                 static_cast<int>(std::floor(double(top) / before * after + 0.5)));
    }

    void a_rebuild_keeps_the_view_fraction()
    {
        WindowFixture fixture(data_file(numbered_tasks(30)));
        auto *canvas = fixture.widget<ListViewport>("list_view");
        const int total = canvas->contents()->height();
        canvas->move_to_fraction(0.5);
        // Half the height, with a half pixel rounded up: 841 gives 421 and 840 gives 420.
        QCOMPARE(canvas->view_top(), (total + 1) / 2);
        emit fixture.record->list_changed();
        QTRY_COMPARE(canvas->view_top(), (total + 1) / 2);
    }

    void a_screen_readers_toggle_is_a_saved_flip()
    {
        WindowFixture fixture(data_file({QStringLiteral("A"), QStringLiteral("B")}));
        QAccessibleActionInterface *b =
            QAccessible::queryAccessibleInterface(fixture.check_box(QStringLiteral("B")))
                ->actionInterface();
        QVERIFY(b);
        // No pointer is involved here: the flip has to reach the file and the progress label by
        // way of the check box's change itself, not through the mouse handling.
        b->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(fixture.marked_names(), QStringList{QStringLiteral("B")});
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), QStringList{QStringLiteral("B")});
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("1 of 2 complete"));

        // Pressing does the same, once.
        b->doAction(QAccessibleActionInterface::pressAction());
        // A press may take effect a moment later, as a button is shown held down first, so this
        // check retries. Flipping twice would leave B marked.
        QTRY_VERIFY(fixture.marked_names().isEmpty());
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), QStringList{});
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("0 of 2 complete"));
    }
};

// Supplies main() with a QApplication and runs the class's private slots, calling a test once for
// each row of its _data slot. The moc file is included below because the Q_OBJECT class is defined
// in a source file, not a header.
QTEST_MAIN(TestTaskList)
#include "test_task_list.moc"
