// The main window as a user first sees it: its colours, size and widgets, its buttons, icon and
// progress, and the order the focus takes.

#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/list_viewport.h"
#include "window/progress_bar.h"
#include "window/theme.h"
#include "window/window_icon.h"

// Checks the main window from the outside: widgets are looked up by object name and their text,
// size, palette, grabbed pixels or focus are compared with fixed values. Tests that need a window
// build their own WindowFixture, mostly from a task file made by data_file, so no state passes
// from one test to the next. Functions ending in _data fill a table, and Qt Test runs the function
// of the same name without that ending once for each row. Marks and moves are made with pointer
// and key events, and the result is read back from the widgets.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test, so the style is set before a window is built
    // or measured.
    void initTestCase() { use_fusion(); }

    // The colours every other test names: the window's look, fixed once here.
    void the_theme_holds_the_windows_colours_data()
    {
        // Values are streamed into a row in the order of the columns, and QFETCH later finds them
        // by column name and type.
        QTest::addColumn<QColor>("named");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("window") << theme::window << QColor(0x1e, 0x1e, 0x1e);
        QTest::newRow("list") << theme::list << QColor(0x2a, 0x2a, 0x2a);
        QTest::newRow("selected row") << theme::selected_row << QColor(0x3d, 0x5a, 0x80);
        QTest::newRow("name") << theme::name << QColor(0xdd, 0xdd, 0xdd);
        // The column holds QColor, so the Qt::white enum has to be wrapped: streamed bare, it
        // would have another type than the column and Qt Test would stop on the mismatch.
        QTest::newRow("hovered name") << theme::hovered_name << QColor(Qt::white);
        QTest::newRow("indicator") << theme::indicator << QColor(0x44, 0x44, 0x44);
        QTest::newRow("selection") << theme::selection << QColor(0x4a, 0x9e, 0xff);
        QTest::newRow("progress fill") << theme::progress_fill << QColor(0x51, 0xcf, 0x66);
        QTest::newRow("progress trough") << theme::progress_trough << QColor(0x33, 0x33, 0x33);
        QTest::newRow("progress text") << theme::progress_text << QColor(0xaa, 0xaa, 0xaa);
        QTest::newRow("date") << theme::date << QColor(0x88, 0x88, 0x88);
        QTest::newRow("add") << theme::add_button << QColor(0x4a, 0x9e, 0xff);
        QTest::newRow("remove") << theme::remove_button << QColor(0xff, 0x6b, 0x6b);
        QTest::newRow("clear") << theme::clear_button << QColor(0xf0, 0xa5, 0x00);
        QTest::newRow("end of day") << theme::end_of_day_button << QColor(0x51, 0xcf, 0x66);
        QTest::newRow("move") << theme::move_button << QColor(0x55, 0x55, 0x55);
    }

    void the_theme_holds_the_windows_colours()
    {
        QFETCH(QColor, named);
        QFETCH(QColor, colour);
        QCOMPARE(named, colour);
    }

    void an_empty_list()
    {
        WindowFixture fixture;
        QVERIFY(fixture.startup_error.isEmpty());
        QCOMPARE(fixture.window->windowTitle(), QStringLiteral("Daily Tallyrow"));
        QCOMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-01"));
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("0 of 0 complete"));
        // With no tasks the share done would be 0 divided by 0. The bar has to give a plain 0.0,
        // as a NaN would fail this comparison.
        QCOMPARE(fixture.widget<ProgressBar>("progress_bar")->filled_width(), 0.0);
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("(none)"));
        QVERIFY(fixture.shown_names().isEmpty());
        // The labels are gathered in the order of the names below, so one comparison covers text
        // and order, and a failure shows which entry differs.
        QStringList buttons;
        for (const char *name :
             {"move_up", "move_down", "add_task", "remove_task", "clear_all", "end_of_day"})
            buttons.append(fixture.button(name)->text());
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the QCOMPARE macro.
        QCOMPARE(buttons, (QStringList{QStringLiteral("\u25B2"), QStringLiteral("\u25BC"),
                                       QStringLiteral("+ Add"), QStringLiteral("- Remove"),
                                       QStringLiteral("Clear All"), QStringLiteral("End of Day")}));
        // The visible text of these two buttons is just an arrow, so the accessible name is what
        // tells a screen reader what they do.
        QCOMPARE(fixture.button("move_up")->accessibleName(), QStringLiteral("Move up"));
        QCOMPARE(fixture.button("move_down")->accessibleName(), QStringLiteral("Move down"));
        // Opening the window on an empty list must not create the task file.
        QVERIFY(!fixture.file_exists());
    }

    void the_window_has_a_fixed_size_and_its_widgets_their_looks()
    {
        WindowFixture fixture(data_file({QStringLiteral("Read")}));
        QWidget *root = fixture.window.get();
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(root->minimumSize(), root->maximumSize());
        QCOMPARE(root->size(), root->minimumSize());
        QCOMPARE(background_of(root), theme::window);

        auto *canvas = fixture.widget<ListViewport>("list_view");
        QCOMPARE(canvas->height(), 220);
        QVERIFY(canvas->width() >= 300);
        QCOMPARE(fixture.widget("progress_bar")->size(), QSize(300, 8));
        QCOMPARE(fixture.widget("list_frame")->palette().color(QPalette::Window), theme::list);

        auto *sel_label = fixture.widget<QLabel>("selection_label");
        // The width is counted in digits of the label's own font, so the test holds for whatever
        // font is installed: if a '0' is 7 pixels wide, the label must be 22 * 7 = 154 pixels.
        QCOMPARE(sel_label->width(), QFontMetrics(sel_label->font()).horizontalAdvance(u'0') * 22);
        QCOMPARE(sel_label->font().pointSize(), 8);
        QVERIFY(sel_label->font().italic());
        QCOMPARE(sel_label->palette().color(QPalette::WindowText), theme::selection);

        TaskRow *check = fixture.row(QStringLiteral("Read"));
        // The same measure as for the selection label, with 34 digits: at 7 pixels a digit, 238
        // pixels.
        QCOMPARE(check->box().width(), QFontMetrics(check->font()).horizontalAdvance(u'0') * 34);
        QCOMPARE(check->font().pointSize(), 9);
        QCOMPARE(check->palette().color(QPalette::WindowText), theme::name);
        QCOMPARE(check->palette().color(QPalette::Base), theme::indicator);
        QCOMPARE(background_of(fixture.row(QStringLiteral("Read"))), theme::list);
        QCOMPARE(check->focusPolicy(), Qt::NoFocus);
    }

    // The buttons are drawn by hand, as a style sheet drew them before, which cost a
    // millisecond of each start: the same pixels plain, focused, pressed, and both.
    void the_buttons_look_as_they_always_did_data()
    {
        // In the padding column the QSize width is the left and right padding and its height the
        // top and bottom one, so QSize(8, 4) becomes "4px 8px" in the style sheet.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QSize>("padding");
        QTest::newRow("+ Add") << "add_task" << theme::add_button << QSize(8, 4);
        QTest::newRow("- Remove") << "remove_task" << theme::remove_button << QSize(8, 4);
        QTest::newRow("Clear All") << "clear_all" << theme::clear_button << QSize(8, 4);
        QTest::newRow("End of Day") << "end_of_day" << theme::end_of_day_button << QSize(8, 4);
        QTest::newRow("move up") << "move_up" << theme::move_button << QSize(6, 2);
        QTest::newRow("move down") << "move_down" << theme::move_button << QSize(6, 2);
    }

    // Builds a second button with the style sheet as a reference, then compares the two in size
    // and in four states, pixel by pixel.
    void the_buttons_look_as_they_always_did()
    {
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        QFETCH(QSize, padding);
        WindowFixture fixture(data_file({QStringLiteral("Read")}));
        // A widget has the keyboard focus only while its window is active, so without this wait
        // the focused states might be drawn as unfocused ones.
        fixture.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        QPushButton *button = fixture.button(qPrintable(name));
        // The reference shares the real button's parent, which also deletes it. No layout is told
        // about it, so it is given its size and shown by hand below.
        auto *styled = new QPushButton(button->text(), button->parentWidget());
        styled->setFont(theme::font(9));
        // The first arg fills both places marked %1. For "+ Add" the padding is 4px 8px, and 5px
        // 7px 3px 9px when pressed (top, right, bottom, left): the text moves one pixel down and
        // right while the button keeps its size.
        styled->setStyleSheet(
            QStringLiteral("QPushButton { background-color: %1; color: white; border: 1px solid %1;"
                           " padding: %2px %3px; }"
                           "QPushButton:focus { border: 1px dotted white; }"
                           "QPushButton:pressed { padding: %4px %5px %6px %7px; }")
                .arg(colour.name())
                .arg(padding.height())
                .arg(padding.width())
                .arg(padding.height() + 1)
                .arg(padding.width() - 1)
                .arg(padding.height() - 1)
                .arg(padding.width() + 1));
        styled->resize(styled->sizeHint());
        styled->show();
        QCOMPARE(button->size(), styled->size());
        // For the unfocused look the focus is moved to the window itself, which takes it from
        // whichever button had it. setDown changes the look without emitting clicked, so no task
        // is added or removed while drawing.
        const auto drawn_as = [&fixture](QPushButton *drawn, bool focused, bool pressed) {
            (focused ? static_cast<QWidget *>(drawn) : fixture.window.get())->setFocus();
            drawn->setDown(pressed);
            return pixels_of(drawn);
        };
        // Both calls set focus and pressed state afresh, so the result doesn't depend on which
        // argument is evaluated first or on the state left by the last round.
        for (const bool focused : {false, true}) {
            for (const bool pressed : {false, true})
                QCOMPARE(drawn_as(button, focused, pressed), drawn_as(styled, focused, pressed));
        }
    }

    // The window's icon is made from pixels decoded as the program was built, so that no
    // image is read at start: the icon's files, pixel for pixel, in the sizes a window shows.
    void the_window_icon_is_the_icons_files()
    {
        const QIcon icon = window_icon();
        // The list is compared in order as well as in content, so an added, lost or moved size
        // fails here.
        QCOMPARE(icon.availableSizes(),
                 (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
        for (const QSize &size : icon.availableSizes()) {
            // TALLYROW_ICONS must be a string literal, as it is joined to the rest of the path at
            // compile time. For 16 by 16 the path ends in "/tallyrow-16.png".
            const QImage file(QStringLiteral(TALLYROW_ICONS "/tallyrow-%1.png").arg(size.width()));
            // QImage gives a null image when a file can't be read. Checking that first tells a
            // missing file from one with other pixels.
            QVERIFY(!file.isNull());
            // QImages of different formats compare unequal even if they show the same picture, so
            // both sides are converted to one format.
            QCOMPARE(
                icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                file.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }

    void progress_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("done");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("width");
        const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
        QTest::newRow("none") << QStringList{} << QStringList{} << "0 of 0 complete" << 0.0;
        // The bar is 300 pixels wide, so one task done of two fills 300 * 1 / 2 = 150.
        QTest::newRow("one of two")
            << QStringList{a, b} << QStringList{b} << "1 of 2 complete" << 150.0;
        QTest::newRow("all") << QStringList{a, b} << QStringList{a, b} << "2 of 2 complete"
                             << 300.0;
        QTest::newRow("one of three")
            << QStringList{a, b, c} << QStringList{c} << "1 of 3 complete" << 100.0;
        // "Gone" is marked done but is no longer among the items. Counting it would give 2 of 2
        // and a full bar instead of 1 of 2 and 150 pixels.
        QTest::newRow("a removed task is not counted")
            << QStringList{a, b} << QStringList{QStringLiteral("Gone"), a} << "1 of 2 complete"
            << 150.0;
    }

    void progress()
    {
        QFETCH(QStringList, items);
        QFETCH(QStringList, done);
        QFETCH(QString, text);
        QFETCH(double, width);

        WindowFixture fixture(data_file(items, done));
        QCOMPARE(fixture.text_of("progress_label"), text);
        QCOMPARE(fixture.widget<ProgressBar>("progress_bar")->filled_width(), width);
        // Done tasks stay in the list and keep their place.
        QCOMPARE(fixture.shown_names(), items);
    }

    void the_progress_bar_draws_its_share()
    {
        WindowFixture fixture(
            data_file({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                      {QStringLiteral("A")}));
        // Counts fill-coloured pixels from the left edge along row 4, half way down the 8-pixel
        // bar. The width is tested before the pixel is read, so a full bar ends the loop without
        // reading past the edge.
        const auto green_width = [&fixture] {
            const QImage image = fixture.widget("progress_bar")->grab().toImage();
            int width = 0;
            while (width < image.width() && image.pixelColor(width, 4) == theme::progress_fill)
                ++width;
            return width;
        };
        QCOMPARE(green_width(), 100);
        Pointer pointer;
        // A double click on the box flips the mark once: with A and C done the fill is 300 * 2 / 3
        // = 200 pixels.
        pointer.double_click(fixture.check_box(QStringLiteral("C")));
        QCOMPARE(green_width(), 200);
        // Unmarking both brings the fill back to nothing, so the bar has to shrink as well as
        // grow.
        pointer.double_click(fixture.check_box(QStringLiteral("A")));
        pointer.double_click(fixture.check_box(QStringLiteral("C")));
        QCOMPARE(green_width(), 0);
    }

    void only_the_buttons_take_the_focus_in_order()
    {
        WindowFixture fixture(data_file({QStringLiteral("A"), QStringLiteral("B")}));
        fixture.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        const QStringList order = {"move_up",     "move_down", "add_task",
                                   "remove_task", "clear_all", "end_of_day"};
        QStringList seen;
        fixture.button("move_up")->setFocus();
        // One step more than there are buttons: the seventh name shows that Tab wraps from
        // "end_of_day" back to "move_up" without stopping at a row or the list.
        for (int i = 0; i < order.size() + 1; ++i) {
            seen.append(QApplication::focusWidget()->objectName());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(seen, order + QStringList{"move_up"});
        fixture.button("end_of_day")->setFocus();
        // Shift+Tab reaches Qt widgets as Key_Backtab, so that is the key sent to walk backwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("clear_all"));

        // A click on a check box does not take the focus, and space presses the focused button.
        Pointer pointer;
        // The click selects B, and the move button acts on the selected task: A, B becomes B, A.
        pointer.click(fixture.check_box(QStringLiteral("B")));
        fixture.button("move_up")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(fixture.shown_names(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        QVERIFY(!fixture.check_box(QStringLiteral("B"))->hasFocus());
    }
};

// The class has Q_OBJECT and is declared in a .cpp file, so the moc output has to be included
// after it for the program to link.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
