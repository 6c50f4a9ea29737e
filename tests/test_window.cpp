/*
 * Drives a daily check-list window through Qt Test with synthetic pointer, wheel, key and
 * accessibility events, then compares the widgets and the JSON file on disk with exact expected
 * values. A test usually builds file content with data_file or a JSON literal, hands it to a
 * WindowFixture, acts on the window and reads back labels, rows, pixels or bytes. Time comes from
 * the fixture's settable clock, so day changes can be staged, while timers still run in real time.
 * A modal dialog blocks the call that opens it, so its answer is arranged before the action that
 * triggers it. Changes to the process, such as the time zone, the search path and the file size
 * limit, are undone again so that later tests don't inherit them.
 */
#include "tests/support/file_size_limit.h"
#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/list_viewport.h"
#include "window/progress_bar.h"
#include "window/theme.h"
#include "window/window_icon.h"

#include <QAccessible>
#include <QInputDialog>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <cmath>
#include <ctime>

namespace {

// Builds a file's content with the program's own document code, so a test that compares bytes
// before and after an action starts from the form the program itself writes. The default day is
// the one a fixture shows when it is given no clock, so marks passed without a day appear as
// today's.
QByteArray data_file(const QStringList &items, const QStringList &done = {},
                     const char *day = "2024-03-01")
{
    Document document = empty_document();
    for (const QString &name : items)
        document.items().push_back(name.toStdString());
    // Names in `done` needn't be in `items`. The progress and history tests use that to stand for
    // a task that was marked and later removed.
    set_done_on(document, day, done);
    return QByteArray::fromStdString(written_form(document));
}

// Sets the local time zone for as long as it lives.
class TimeZone {
public:
    // Both members are filled in the initialiser list, before the body overwrites TZ. Doing it in
    // the other order would save the new zone and never bring the old one back.
    explicit TimeZone(const QByteArray &zone)
        : saved(qgetenv("TZ"))
        , was_set(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps its own copy of the zone, so changing the variable is not enough:
        // tzset makes it read TZ again. The destructor needs the same call after it restores the
        // variable.
        tzset();
    }
    // Puts the variable back exactly as it was, including not being set at all. An empty TZ and a
    // missing TZ mean different things to the C library, so writing back an empty value would not
    // do.
    ~TimeZone()
    {
        if (was_set)
            qputenv("TZ", saved);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, at the end of its own life, possibly while the
    // other object is still meant to hold it.
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    QByteArray saved;
    // qgetenv returns an empty array both for an unset and for an empty variable, so this flag is
    // what tells the two apart.
    bool was_set;
};

// Counts from 1, so a count of 3 gives "Task 1", "Task 2" and "Task 3". A count of 0 gives an
// empty list.
QStringList numbered_tasks(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names.append(QStringLiteral("Task %1").arg(i));
    return names;
}

// Stands in for the desktop's file manager: the URLs it was asked to open.
QImage pixels_of(QWidget *widget)
{
    // Two QImages only compare equal when their formats match too, so every grab is brought to one
    // format before it is compared.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor background_of(QWidget *widget)
{
    return widget->palette().color(QPalette::Window);
}

} // namespace

// Qt Test runs each private slot as a test, except initTestCase and the slots ending in _data.
// Those run before the test of the same name, which is then called once for each row they add. A
// failing QVERIFY or QCOMPARE returns from the function it stands in, so the rest of that test is
// skipped. Tests that need a window build their own fixture, so none depends on what an earlier
// one did to its window.
class TestWindow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test, so the style is settled before any window is
    // built or measured.
    void initTestCase() { use_fusion(); }

    // The colours every other test names: the window's look, fixed once here.
    void the_theme_holds_the_windows_colours_data()
    {
        QTest::addColumn<QColor>("named");
        QTest::addColumn<QColor>("colour");
        // The expected values are written out as numbers on purpose. The other tests compare
        // against the theme's names and would follow a changed constant without failing, so this
        // table is where such a change shows up.
        QTest::newRow("window") << theme::window << QColor(0x1e, 0x1e, 0x1e);
        QTest::newRow("list") << theme::list << QColor(0x2a, 0x2a, 0x2a);
        QTest::newRow("selected row") << theme::selected_row << QColor(0x3d, 0x5a, 0x80);
        QTest::newRow("name") << theme::name << QColor(0xdd, 0xdd, 0xdd);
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
        // Without content there is no data file at all. The window must still open, with an empty
        // list and no error.
        WindowFixture fixture;
        QVERIFY(fixture.startup_error.isEmpty());
        QCOMPARE(fixture.window->windowTitle(), QStringLiteral("Daily Tallyrow"));
        QCOMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-01"));
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("0 of 0 complete"));
        // With no tasks the share would be 0 divided by 0, so this case has to give a plain width
        // of 0.
        QCOMPARE(fixture.widget<ProgressBar>("progress_bar")->filled_width(), 0.0);
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("(none)"));
        QVERIFY(fixture.shown_names().isEmpty());
        QStringList buttons;
        for (const char *name :
             {"move_up", "move_down", "add_task", "remove_task", "clear_all", "end_of_day"})
            buttons.append(fixture.button(name)->text());
        QCOMPARE(buttons, (QStringList{QStringLiteral("\u25B2"), QStringLiteral("\u25BC"),
                                       QStringLiteral("+ Add"), QStringLiteral("- Remove"),
                                       QStringLiteral("Clear All"), QStringLiteral("End of Day")}));
        // The two arrows are bare symbols, which a screen reader can't announce usefully, so these
        // buttons carry a spoken name of their own.
        QCOMPARE(fixture.button("move_up")->accessibleName(), QStringLiteral("Move up"));
        QCOMPARE(fixture.button("move_down")->accessibleName(), QStringLiteral("Move down"));
        // Starting up must not create the file. It stays absent until something is changed and
        // saved.
        QVERIFY(!fixture.file_exists());
    }

    void the_window_has_a_fixed_size_and_its_widgets_their_looks()
    {
        WindowFixture fixture(data_file({QStringLiteral("Read")}));
        QWidget *root = fixture.window.get();
        // Equal minimum and maximum sizes are what keep the user from resizing the window. The
        // next check makes sure the window really has that size.
        QCOMPARE(root->minimumSize(), root->maximumSize());
        QCOMPARE(root->size(), root->minimumSize());
        QCOMPARE(background_of(root), theme::window);

        auto *canvas = fixture.widget<ListViewport>("list_view");
        QCOMPARE(canvas->height(), 220);
        QVERIFY(canvas->width() >= 300);
        QCOMPARE(fixture.widget("progress_bar")->size(), QSize(300, 8));
        QCOMPARE(fixture.widget("list_frame")->palette().color(QPalette::Window), theme::list);

        auto *sel_label = fixture.widget<QLabel>("selection_label");
        // Label and box widths are counted in widths of the digit 0 in the widget's own font, so
        // they follow the font rather than a pixel number. If a 0 is 6 pixels wide, 22 of them
        // make a label of 132 pixels.
        QCOMPARE(sel_label->width(), QFontMetrics(sel_label->font()).horizontalAdvance(u'0') * 22);
        QCOMPARE(sel_label->font().pointSize(), 8);
        QVERIFY(sel_label->font().italic());
        QCOMPARE(sel_label->palette().color(QPalette::WindowText), theme::selection);

        TaskRow *check = fixture.row(QStringLiteral("Read"));
        QCOMPARE(check->box().width(), QFontMetrics(check->font()).horizontalAdvance(u'0') * 34);
        QCOMPARE(check->font().pointSize(), 9);
        QCOMPARE(check->palette().color(QPalette::WindowText), theme::name);
        QCOMPARE(check->palette().color(QPalette::Base), theme::indicator);
        QCOMPARE(background_of(fixture.row(QStringLiteral("Read"))), theme::list);
        // Rows must stay out of the tab order; the focus test further down relies on this.
        QCOMPARE(check->focusPolicy(), Qt::NoFocus);
    }

    // The buttons are drawn by hand, as a style sheet drew them before, which cost a
    // millisecond of each start: the same pixels plain, focused, pressed, and both.
    void the_buttons_look_as_they_always_did_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QSize>("padding");
        // The size holds the horizontal padding as its width and the vertical one as its height,
        // so QSize(8, 4) means 8 pixels left and right, 4 above and below.
        QTest::newRow("+ Add") << "add_task" << theme::add_button << QSize(8, 4);
        QTest::newRow("- Remove") << "remove_task" << theme::remove_button << QSize(8, 4);
        QTest::newRow("Clear All") << "clear_all" << theme::clear_button << QSize(8, 4);
        QTest::newRow("End of Day") << "end_of_day" << theme::end_of_day_button << QSize(8, 4);
        QTest::newRow("move up") << "move_up" << theme::move_button << QSize(6, 2);
        QTest::newRow("move down") << "move_down" << theme::move_button << QSize(6, 2);
    }

    void the_buttons_look_as_they_always_did()
    {
        QFETCH(QString, name);
        QFETCH(QColor, colour);
        QFETCH(QSize, padding);
        WindowFixture fixture(data_file({QStringLiteral("Read")}));
        fixture.window->activateWindow();
        // A button only counts as focused while its window is active. Without this wait the
        // focused cases could compare two unfocused buttons and prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        QPushButton *button = fixture.button(qPrintable(name));
        // The reference button shares the real one's parent, so it is drawn in the same
        // surroundings. The parent owns it and deletes it along with the window.
        auto *styled = new QPushButton(button->text(), button->parentWidget());
        styled->setFont(theme::font(9));
        // A pressed button moves its text one pixel right and down without changing size. The
        // padding is given as top, right, bottom, left: for QSize(8, 4) it goes from 4, 8, 4, 8 to
        // 5, 7, 3, 9, and the sums across and down stay 16 and 8.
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
        // No layout manages this button, so it has to take its preferred size and be shown by hand
        // before its size and pixels mean anything.
        styled->resize(styled->sizeHint());
        styled->show();
        QCOMPARE(button->size(), styled->size());
        // Sets both states afresh on every call, so the order of the calls doesn't matter. Giving
        // the focus to the window takes it away from whichever button had it, and setDown changes
        // only the look, without a click that would run the button's action.
        const auto drawn_as = [&fixture](QPushButton *drawn, bool focused, bool pressed) {
            (focused ? static_cast<QWidget *>(drawn) : fixture.window.get())->setFocus();
            drawn->setDown(pressed);
            return pixels_of(drawn);
        };
        // Goes through all four combinations, because the dotted focus border and the shifted text
        // of a pressed button can occur together.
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
        QCOMPARE(icon.availableSizes(),
                 (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
        for (const QSize &size : icon.availableSizes()) {
            const QImage file(QStringLiteral(TALLYROW_ICONS "/tallyrow-%1.png").arg(size.width()));
            // A missing or unreadable file gives a null image. Checking that first names the real
            // cause instead of reporting differing pixels.
            QVERIFY(!file.isNull());
            // Both sides are converted to the same premultiplied format. That also drops the
            // colour hidden in fully transparent pixels, which nobody can see and which may differ
            // between the two sources.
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
        // A value streamed into a row must have exactly the column's type, so the widths are
        // written 0.0 and 150.0 rather than as integers.
        QTest::addColumn<double>("width");
        const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
        // The bar is 300 pixels wide, so the filled width is 300 times the done tasks divided by
        // all tasks: 1 of 2 gives 150, 1 of 3 gives 100. In the last row two names are marked, but
        // "Gone" is no longer in the list, so just one of them counts.
        QTest::newRow("none") << QStringList{} << QStringList{} << "0 of 0 complete" << 0.0;
        QTest::newRow("one of two")
            << QStringList{a, b} << QStringList{b} << "1 of 2 complete" << 150.0;
        QTest::newRow("all") << QStringList{a, b} << QStringList{a, b} << "2 of 2 complete"
                             << 300.0;
        QTest::newRow("one of three")
            << QStringList{a, b, c} << QStringList{c} << "1 of 3 complete" << 100.0;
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
        QCOMPARE(fixture.shown_names(), items);
    }

    // The only mark lies on the day before the one shown, so the box for "A" must be empty
    // although the file holds its name.
    void marks_of_other_days_are_not_shown()
    {
        WindowFixture fixture(
            data_file({QStringLiteral("A")}, {QStringLiteral("A")}, "2024-02-29"));
        QVERIFY(fixture.marked_names().isEmpty());
    }

    void a_click_on_a_check_box_selects_without_flipping()
    {
        WindowFixture fixture(data_file({QStringLiteral("A"), QStringLiteral("B")}));
        // The bytes are read before the click, so the last check proves that selecting alone
        // writes nothing to the file.
        const QByteArray before = fixture.file_bytes();
        Pointer pointer;
        pointer.click(fixture.check_box(QStringLiteral("B")));
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("B"));
        QVERIFY(!fixture.check_box(QStringLiteral("B"))->isChecked());
        QCOMPARE(background_of(fixture.row(QStringLiteral("B"))), theme::selected_row);
        QCOMPARE(fixture.file_bytes(), before);
    }

    void a_double_click_on_a_check_box_flips_and_saves()
    {
        // The content is written by hand to have a member the program doesn't use, "extra", and no
        // "history". Saving must carry the first along unchanged and add the second.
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

        // "A" is marked after "C" but saved before it: marks are stored in the order of the list,
        // not in the order they were made.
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
        // Today's entry starts out of order and holds a task that has left the list. After "B" is
        // marked, the listed tasks come first in list order, then "Gone", so C, Gone, A becomes A,
        // B, C, Gone. The other day's entry must come through untouched.
        WindowFixture fixture(
            R"({"items": ["A", "B", "C"], "history": {"2024-03-01": ["C", "Gone", "A"],
                                                                     "2024-02-29": ["Gone"]}})");
        QCOMPARE(fixture.marked_names(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        Pointer pointer;
        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        const Json file = fixture.file();
        QCOMPARE(entry_of(file, "2024-03-01"),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                              QStringLiteral("Gone")}));
        QCOMPARE(entry_of(file, "2024-02-29"), QStringList{QStringLiteral("Gone")});
        // The later date stands first in the input and must still do so after the save: the days
        // keep the file's order and are not sorted.
        QCOMPARE(QString::fromStdString(file["history"].begin().key()),
                 QStringLiteral("2024-03-01"));
    }

    void a_double_click_beside_the_check_box_only_selects()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}));
        const QByteArray before = fixture.file_bytes();
        QWidget *row = fixture.row(QStringLiteral("A"));
        Pointer pointer;
        // Two pixels from the right edge is inside the row but outside its box. The row reacts to
        // the click by being selected, but the mark must not change.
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
        // The colour is read from the row's palette, so the check sees what the row was told to
        // use, without depending on how the text is drawn.
        const auto name_colour = [](const TaskRow *row) {
            return row->palette().color(QPalette::WindowText);
        };
        Pointer pointer;
        // The pointer visits the right margin, the box, the left margin and the box again before
        // it moves to the other row. Leaving the box for a margin and leaving the row altogether
        // must both put the light out.
        pointer.move(a, QPoint(a->width() - 2, a->height() / 2));
        QCOMPARE(name_colour(a), theme::name);
        pointer.move(a, a->box().center());
        QCOMPARE(name_colour(a), theme::hovered_name);
        pointer.move(a, QPoint(1, a->height() / 2));
        QCOMPARE(name_colour(a), theme::name);
        pointer.move(a, a->box().center());
        pointer.move(b);
        QCOMPARE(name_colour(a), theme::name);
        QCOMPARE(name_colour(b), theme::hovered_name);
        // Selecting it keeps it lit, and leaving it keeps it selected.
        pointer.click(b);
        QCOMPARE(name_colour(b), theme::hovered_name);
        QCOMPARE(background_of(b), theme::selected_row);
        // With two rows, a height of 200 is far below the last one, so the pointer leaves the row
        // without entering another.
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
        // QRect::bottom() is the last pixel row inside the rectangle, so one more is the first
        // pixel of the gap. The point is given in the parent's coordinates, the same ones the
        // row's geometry uses.
        pointer.click(inner, QPoint(20, a->geometry().bottom() + 1)); // the 2-pixel gap
        pointer.click(fixture.widget("list_view"), QPoint(20, 200));  // below the last row
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("(none)"));
    }

    void names_are_shown_as_plain_text()
    {
        const QString name = QStringLiteral("<b>Tom</b> & Jerry");
        WindowFixture fixture(data_file({name}));
        QCheckBox *check = fixture.check_box(name);
        // A check box reads a single & as the mark of a shortcut letter and would swallow it, so
        // the row doubles it. The label shows plain text and gets the name unchanged, tags
        // included.
        QCOMPARE(check->text(), QStringLiteral("<b>Tom</b> && Jerry")); // no shortcut letter
        QVERIFY(check->shortcut().isEmpty());
        Pointer pointer;
        pointer.click(check);
        QCOMPARE(fixture.text_of("selection_label"), name);
        QCOMPARE(fixture.widget<QLabel>("selection_label")->textFormat(), Qt::PlainText);
    }

    // Rows stand one below the other, 2 pixels apart, each as high as its name needs: a name
    // another font draws (an emoji, a script the list's font lacks) may be taller.
    void each_row_is_as_high_as_its_name_needs()
    {
        WindowFixture fixture(
            data_file({QStringLiteral("Read"), QStringLiteral("读书"), QStringLiteral("Walk 🐕"),
                       QStringLiteral("لقراءة"), QStringLiteral("पढ़ना")}));
        // Walks down the rows and works out where each must begin. If every row were 24 high, the
        // first would stand at 1 and end at 24, the second would begin at 27 and end at 50, and
        // the container would be 52 high: margins of 1 above and below, a gap of 2 between. The
        // failing checks here return from the lambda only, so the step's name tells which call
        // went wrong.
        const auto check_rows = [&fixture](const char *step) {
            const QList<TaskRow *> rows = fixture.rows();
            int top = 1;
            for (const TaskRow *row : rows) {
                QVERIFY2(row->y() == top, step);
                QCheckBox plain(row->text()); // as high as a check box of that name
                plain.setFont(row->font());
                QVERIFY2(row->height() == plain.sizeHint().height() + 4, step);
                top = row->geometry().bottom() + 1 + 2;
            }
            QVERIFY2(fixture.widget("list_rows")->height() == top - 2 + 1, step);
        };
        check_rows("as read");
        // The two renames move the tall and the plain names to other rows, so a row that kept its
        // earlier height would be found out. The first frees the name "Read", which the second
        // then uses.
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
        // The button text holds a doubled &, but the spoken name must have a single one, or a
        // screen reader would read out something other than the task.
        QAccessibleInterface *tom =
            QAccessible::queryAccessibleInterface(fixture.check_box(QStringLiteral("Tom & Jerry")));
        QVERIFY(tom);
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
        // An empty tooltip means none is shown: names that fit need no second copy.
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
        // The colour in the top right corner is taken as the background, since no text is expected
        // there.
        const QColor background = label.pixelColor(label.width() - 1, 0);
        // Starts one past the last column and shrinks with every find, so each later line is
        // searched only to the left of the best column so far. A label with no text at all keeps
        // the full width and fails the check below.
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
        // Each name is one character longer than the one before and begins with its length, from
        // "10AVATAR Tof" on. The widths therefore grow in small steps past the box's edge, through
        // letter pairs that kerning draws closer together.
        for (qsizetype length = 10; length <= text.size(); ++length)
            names.append(QString::number(length) + text.left(length));
        WindowFixture fixture(data_file(names));
        int cut = 0;
        for (const QString &name : names) {
            TaskRow *check = fixture.row(name);
            QStyleOptionButton option;
            option.initFrom(check);
            option.rect = check->box();
            // Asks the style how much of the box is left for text beside the indicator, rather
            // than repeating a number that a change of style or font would make wrong.
            const int room =
                check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
            const bool is_cut = check->fontMetrics().horizontalAdvance(name) > room;
            // The flag adds 1 for each cut name. The count is needed at the end: if all names
            // fitted, or none did, the loop would pass without testing the edge.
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
        // Up to 24 characters are shown whole; a longer name keeps its first 21 and gets three
        // dots, which makes 24 again. Each emoji takes two UTF-16 units, so 21 of them are the 42
        // units kept in the last row. Cutting by units could split an emoji in half.
        QTest::newRow("24") << n24 << n24;
        QTest::newRow("25") << n24 + u'y' << QStringLiteral("abcdefghijklmnopqrstu...");
        // Code points, not UTF-16 units: 24 emoji are shown whole.
        QString emoji;
        for (int i = 0; i < 24; ++i)
            emoji += QStringLiteral("\U0001F600");
        QTest::newRow("24 astral") << emoji << emoji;
        QTest::newRow("25 astral") << emoji + u'z' << emoji.left(42) + QStringLiteral("...");
    }

    void the_selection_label_shortens_long_names()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        WindowFixture fixture(data_file({name}));
        // The width is noted before the selection, because a long name must not push the label
        // wider and shift its neighbours.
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
            // Reads the second column from each side, over the row's whole height. The palette
            // checks above show which colour was set, these show that it reaches the screen.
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
            // The viewport's last visible line is its height minus 1, so a row whose bottom equals
            // the height is already cut by one pixel.
            if (fixture.row(name)->geometry().bottom() >= canvas->height()) {
                below = name;
                break;
            }
        }
        TaskRow *row = fixture.row(below);
        // The number of the box's pixels still in view: the viewport's height less the box's top
        // in list coordinates, which works because the view is at the top. The press below lands
        // one pixel into the box, so a few must be visible.
        const int visible = canvas->height() - row->y() - row->box().y();
        QVERIFY2(visible > 3, "the row's check box must show a little");
        // Near its top; the second press still finds the same box there.
        Pointer pointer;
        pointer.double_click(row, row->box().topLeft() + QPoint(10, 1));
        // The view moves just far enough for the row's last line to meet the lower edge. A row at
        // 209 that is 24 high gives 209 + 24 - 220 = 13. The scrolling comes after the click is
        // handled, hence the retrying comparison; scrolling between the two presses would put
        // another spot under the pointer and lose the flip.
        QTRY_COMPARE(canvas->view_top(), row->y() + row->height() - canvas->height());
        QCOMPARE(fixture.marked_names(), QStringList{below});

        // A row above the view: its top goes to the viewport's top edge.
        canvas->move_to_fraction(1.0);
        const int bottom_top = canvas->view_top();
        QWidget *first_visible = nullptr;
        for (const QString &name : numbered_tasks(20)) {
            if (fixture.row(name)->geometry().bottom() >= bottom_top) {
                first_visible = fixture.row(name);
                break;
            }
        }
        // Makes sure the row found is really cut by the upper edge. Otherwise the click would have
        // nothing to scroll and the next check would hold by accident.
        QVERIFY(first_visible->y() < bottom_top);
        pointer.click(first_visible, QPoint(10, first_visible->height() - 2)); // the part in view
        QTRY_COMPARE(canvas->view_top(), first_visible->y());

        // A row that is fully visible does not move the view.
        const int top = canvas->view_top();
        const QList<TaskRow *> rows = fixture.rows();
        QWidget *fully_visible = rows.at(rows.indexOf(first_visible) + 1);
        pointer.click(fully_visible);
        // To show that nothing moves, the deferred scrolling must get its chance first. Comparing
        // at once would pass even if a scroll were still waiting.
        QVERIFY(fixture.wait_for_deferred_work());
        QCOMPARE(canvas->view_top(), top);
        pointer.click(first_visible);
        QVERIFY(fixture.wait_for_deferred_work());
        QCOMPARE(canvas->view_top(), top);
    }

    void the_wheel_scrolls_only_over_the_uncovered_viewport()
    {
        WindowFixture fixture(data_file(numbered_tasks(20)));
        auto *canvas = fixture.widget<ListViewport>("list_view");
        QWidget *inner = canvas->contents();
        // The wheel is ignored over the rows and their container, so the point lies 5 pixels to
        // the right of them, on the bare viewport.
        const QPoint beside_rows(inner->width() + 5, 100);
        QVERIFY(beside_rows.x() < canvas->width());
        const int room = inner->height() - canvas->height();

        // One wheel event moves the view by 22 pixels, a tenth of its 220, whatever the size of
        // the turn: -120 and -1 move it down by the same step, and 240 moves it up by one step,
        // not two.
        Pointer::wheel(canvas, beside_rows, -120);
        QCOMPARE(canvas->view_top(), 22);
        Pointer::wheel(canvas, beside_rows, -1); // any size counts as one unit
        QCOMPARE(canvas->view_top(), 44);
        Pointer::wheel(fixture.check_box(QStringLiteral("Task 3")), QPoint(5, 5), -120);
        Pointer::wheel(inner, QPoint(1, 1), -120); // the margin beside the rows
        QCOMPARE(canvas->view_top(), 44);
        // Fifty steps ask for 1100 pixels, but the view stops when the last row reaches the lower
        // edge. The scroll bar must agree with that limit.
        for (int i = 0; i < 50; ++i)
            Pointer::wheel(canvas, beside_rows, -120);
        QCOMPARE(canvas->view_top(), room);
        QCOMPARE(fixture.widget<QScrollBar>("scroll_bar")->value(), room);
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
        // Negative here, because the rows are shorter than the view: rows 80 high in a view of 220
        // give -140. It is the lowest view top allowed, with the rows resting on the lower edge.
        const int room = inner->height() - canvas->height();
        QVERIFY(room < 0);
        const QPoint below_rows(20, 210);

        Pointer::wheel(canvas, below_rows, 120);
        // A negative view top means that the rows stand lower than the upper edge. The fraction
        // still reads 0, and that is why the rebuild at the end of this test brings them back to
        // the top.
        QCOMPARE(canvas->view_top(), -22);
        QCOMPARE(canvas->top_fraction(), 0.0);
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
        emit fixture.record->list_changed();
        QTRY_COMPARE(canvas->view_top(), 0);
    }

    void the_scrollbar_moves_the_view_and_follows_it()
    {
        WindowFixture fixture(data_file(numbered_tasks(20)));
        auto *canvas = fixture.widget<ListViewport>("list_view");
        auto *scroll_bar = fixture.widget<QScrollBar>("scroll_bar");
        // The first half checks that the bar moves the view, the second that moving the view by
        // other means updates the bar.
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
        // Removing a row takes away its height and the gap of 2. With rows 24 high, thirty of them
        // make 30 * 24 + 29 * 2 + 2 = 780, and one fewer makes 754.
        const int after = before - fixture.rows().first()->height() - 2; // one row fewer
        // A view top whose share of the shorter list ends in a half or more, so that rounding
        // and cutting off differ.
        int top = 100;
        // Looks for a position where rounding matters. With heights of 780 and 754, a top of 100
        // becomes 96.67 in the shorter list, which rounds to 97 but would be cut to 96, so the
        // search ends there at once.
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
        // The same sum as the fraction read before the rebuild, times the new height, rounded to
        // the nearest pixel with halves going up.
        QCOMPARE(canvas->view_top(),
                 static_cast<int>(std::floor(double(top) / before * after + 0.5)));
    }

    void the_progress_bar_draws_its_share()
    {
        WindowFixture fixture(
            data_file({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                      {QStringLiteral("A")}));
        const auto green_width = [&fixture] {
            const QImage image = fixture.widget("progress_bar")->grab().toImage();
            int width = 0;
            while (width < image.width() && image.pixelColor(width, 4) == theme::progress_fill)
                ++width;
            return width;
        };
        QCOMPARE(green_width(), 100);
        Pointer pointer;
        pointer.double_click(fixture.check_box(QStringLiteral("C")));
        QCOMPARE(green_width(), 200);
        pointer.double_click(fixture.check_box(QStringLiteral("A")));
        pointer.double_click(fixture.check_box(QStringLiteral("C")));
        QCOMPARE(green_width(), 0);
    }

    void a_rebuild_keeps_the_view_fraction()
    {
        WindowFixture fixture(data_file(numbered_tasks(30)));
        auto *canvas = fixture.widget<ListViewport>("list_view");
        const int total = canvas->contents()->height();
        canvas->move_to_fraction(0.5);
        // The fraction is a share of the whole list's height, not of the distance that can be
        // scrolled. Adding 1 before the integer division rounds a half up: 781 gives 391, 780
        // gives 390.
        QCOMPARE(canvas->view_top(), (total + 1) / 2);
        emit fixture.record->list_changed();
        QTRY_COMPARE(canvas->view_top(), (total + 1) / 2);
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
        // Goes one step further than there are buttons, so that the last Tab has to lead back to
        // the first button.
        for (int i = 0; i < order.size() + 1; ++i) {
            seen.append(QApplication::focusWidget()->objectName());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(seen, order + QStringList{"move_up"});
        fixture.button("end_of_day")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("clear_all"));

        // A click on a check box does not take the focus, and space presses the focused button.
        Pointer pointer;
        // Selects "B", so the space key below has something to move: pressing the focused button
        // puts it above "A".
        pointer.click(fixture.check_box(QStringLiteral("B")));
        fixture.button("move_up")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(fixture.shown_names(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        QVERIFY(!fixture.check_box(QStringLiteral("B"))->hasFocus());
    }

    void a_new_day_starts_at_midnight()
    {
        WindowFixture fixture(
            data_file({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("A")}),
            QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 900)));
        Pointer pointer;
        pointer.click(fixture.row(QStringLiteral("B")));
        // The window armed its timer 100 milliseconds before midnight. The clock is put just past
        // midnight first, so the handler reads the new day when the timer fires and the wait below
        // ends soon.
        fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 0, 0, 10));
        QTRY_COMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-02"));
        QVERIFY(fixture.marked_names().isEmpty());
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("B"));
        QCOMPARE(background_of(fixture.row(QStringLiteral("B"))), theme::selected_row);
        QVERIFY(!fixture.file().at("history").contains("2024-03-02")); // nothing written yet

        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        const Json file = fixture.file();
        QCOMPARE(entry_of(file, "2024-03-01"), QStringList{QStringLiteral("A")});
        QCOMPARE(entry_of(file, "2024-03-02"), QStringList{QStringLiteral("B")});
    }

    void a_new_day_is_noticed_when_the_window_is_activated()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}, {QStringLiteral("A")}));
        fixture.now = QDateTime(QDate(2024, 3, 5), QTime(8, 0)); // after a sleep, say
        QEvent activate(QEvent::WindowActivate);
        // Sending the event directly stands for the user coming back to the window. The label is
        // compared at once, without retrying, because the day must turn while the event is being
        // handled.
        QApplication::sendEvent(fixture.window.get(), &activate);
        QCOMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-05"));
        QVERIFY(fixture.marked_names().isEmpty());
    }

    void the_day_turns_where_the_clock_skips_midnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        // Each of these jumps from 23:59:59 straight to 01:00 of the next day.
        QTest::newRow("Santiago") << QByteArray("America/Santiago") << QDate(2026, 9, 5);
        QTest::newRow("Beirut") << QByteArray("Asia/Beirut") << QDate(2026, 3, 28);
        QTest::newRow("Havana") << QByteArray("America/Havana") << QDate(2026, 3, 7);
        // The control case: a zone whose clock doesn't change on that night.
        QTest::newRow("no change") << QByteArray("Europe/Berlin") << QDate(2026, 3, 7);
    }

    void the_day_turns_where_the_clock_skips_midnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/") + QString::fromLatin1(zone)))
            QSKIP("the time zone database is missing; install tzdata");
        // Must come before the fixture. The start time is a local time and has to be read in this
        // zone, and since locals are destroyed in reverse order, the window is gone before the
        // zone is restored.
        const TimeZone in_zone(zone);
        WindowFixture fixture(data_file({QStringLiteral("A")}),
                              QDateTime(day, QTime(23, 59, 59, 500)));
        const auto *timer = fixture.record->findChild<QTimer *>(QStringLiteral("midnight_timer"));
        QVERIFY(timer && timer->isActive());
        // Half a second before the next day starts; a timer due at once would spin.
        QVERIFY2(timer->remainingTime() > 100, qPrintable(QString::number(timer->remainingTime())));

        // startOfDay gives the first moment that exists on that day, which is 01:00 where midnight
        // is skipped. A time written as 00:00 would name a moment that never happens there.
        fixture.now = day.addDays(1).startOfDay().addMSecs(10);
        QTRY_COMPARE(fixture.text_of("date_label"), day.addDays(1).toString(Qt::ISODate));
        // Armed again for the day after, not for a start that has passed.
        QVERIFY(timer->isActive());
        QVERIFY2(timer->remainingTime() > 60000,
                 qPrintable(QString::number(timer->remainingTime())));
    }

    void a_mark_never_lands_under_a_day_that_is_over()
    {
        WindowFixture fixture(
            data_file({QStringLiteral("A"), QStringLiteral("B")}, {QStringLiteral("A")}));
        const QByteArray before = fixture.file_bytes();
        Pointer pointer;

        // Three days later, after a sleep, no timer and no activation has noticed yet.
        fixture.now = QDateTime(QDate(2024, 3, 4), QTime(9, 0));
        // The clock has moved while the window still shows March 1. This double click only turns
        // the day and changes no byte in the file; the user has to repeat it to mark the task
        // under the new date.
        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        // The window turns to the new day instead of marking the old one.
        QTRY_COMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-04"));
        QCOMPARE(fixture.file_bytes(), before);
        QVERIFY(fixture.marked_names().isEmpty());
        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        QCOMPARE(entry_of(fixture.file(), "2024-03-04"), QStringList{QStringLiteral("B")});

        // The clock is set back a day: Clear All clears that day, not the one shown before.
        fixture.now = QDateTime(QDate(2024, 3, 3), QTime(9, 0));
        // The day can also go backwards. The action must first turn to March 3 and clear that,
        // leaving the marks saved for March 4 alone.
        press_and_answer(fixture, "clear_all", QMessageBox::Yes);
        QCOMPARE(fixture.text_of("date_label"), QStringLiteral("2024-03-03"));
        Json file = fixture.file();
        QCOMPARE(entry_of(file, "2024-03-03"), QStringList{});
        QCOMPARE(entry_of(file, "2024-03-04"), QStringList{QStringLiteral("B")});

        // End of Day reports and writes the day it is used on.
        fixture.now = QDateTime(QDate(2024, 3, 5), QTime(22, 0));
        // The window still shows March 3 here, so both the report and the entry written must take
        // their date from the clock at the moment of use.
        const SeenDialog seen = press_and_answer(fixture, "end_of_day", QMessageBox::Ok);
        QVERIFY2(seen.text.startsWith(QStringLiteral("Date: 2024-03-05\nCompleted: 0/2")),
                 qPrintable(seen.text));
        file = fixture.file();
        QCOMPARE(entry_of(file, "2024-03-05"), QStringList{});
        QCOMPARE(entry_of(file, "2024-03-01"), QStringList{QStringLiteral("A")});
        QCOMPARE(entry_of(file, "2024-03-03"), QStringList{});
    }

    void a_new_days_entry_with_other_values_is_kept_and_told()
    {
        WindowFixture fixture(
            R"({"items": ["Walk", "Read"], "history": {"2024-03-02": ["Walk", 7, {"note": "keep"}]}})");
        fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 0, 1));
        SeenDialog seen;
        // The warning blocks sendEvent until it is answered, so the answer is arranged first. By
        // the time the call returns, `seen` holds the box's text.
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
        seen = {};
        when_box_opens(&seen, QMessageBox::Ok);
        pointer.double_click(fixture.check_box(QStringLiteral("Read")));
        QCOMPARE(seen.title, QStringLiteral("Daily Tallyrow"));
        QVERIFY(!fixture.check_box(QStringLiteral("Read"))->isChecked());
        seen = {};
        // Two boxes follow each other here. The answer for the warning is arranged from inside the
        // question, before Yes is pressed, because that press leads straight to the warning.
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
        QCOMPARE(fixture.file_bytes(), before);

        // Other changes are saved with the entry as it was.
        when_dialog_opens(nullptr, [](QWidget *dialog) {
            auto *input = qobject_cast<QInputDialog *>(dialog);
            input->setTextValue(QStringLiteral("Cook"));
            input->accept();
        });
        QTest::mouseClick(fixture.button("add_task"), Qt::LeftButton);
        const Json file = fixture.file();
        QCOMPARE(file["items"].size(), 3u);
        QVERIFY(file["history"]["2024-03-02"] == Json::parse(R"(["Walk", 7, {"note": "keep"}])"));
    }

    void a_clock_beyond_the_year_9999_shows_its_date_and_writes_no_mark()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}),
                              QDateTime(QDate(10000, 1, 1), QTime(9, 0)));
        QCOMPARE(fixture.text_of("date_label"), QStringLiteral("10000-01-01"));
        const QByteArray before = fixture.file_bytes();
        MessageBox::set_next_answer(QMessageBox::Ok);
        Pointer pointer;
        pointer.double_click(fixture.check_box(QStringLiteral("A")));
        // The history's keys have a four-digit year, so a mark on this day has no key to go under.
        // It is refused with a message, and neither the box nor the file changes.
        QVERIFY2(MessageBox::last_answered().text.contains(
                     QStringLiteral("the date 10000-01-01 can't be written as YYYY-MM-DD")),
                 qPrintable(MessageBox::last_answered().text));
        QVERIFY(fixture.marked_names().isEmpty());
        QCOMPARE(fixture.file_bytes(), before);
    }

    void a_screen_readers_toggle_is_a_saved_flip()
    {
        WindowFixture fixture(data_file({QStringLiteral("A"), QStringLiteral("B")}));
        QAccessibleActionInterface *b =
            QAccessible::queryAccessibleInterface(fixture.check_box(QStringLiteral("B")))
                ->actionInterface();
        QVERIFY(b);
        // Assistive tools act on the box directly, without any pointer event, so this path must
        // save the mark and update the progress by itself.
        b->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(fixture.marked_names(), QStringList{QStringLiteral("B")});
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), QStringList{QStringLiteral("B")});
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("1 of 2 complete"));

        // Pressing does the same, once.
        b->doAction(QAccessibleActionInterface::pressAction());
        // The press may take effect after the call returns, so the check keeps trying. If it
        // flipped the mark twice, "B" would end up marked again.
        QTRY_VERIFY(fixture.marked_names().isEmpty());
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), QStringList{});
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("0 of 2 complete"));
    }

    void a_failed_save_is_told_and_kept_for_the_next()
    {
        WindowFixture fixture(data_file({QStringLiteral("A"), QStringLiteral("B")}));
        const QByteArray before = fixture.file_bytes();
        Pointer pointer;
        SeenDialog seen;
        {
            // The limit lasts as long as this block, so the flip inside fails to save and the next
            // one, after it, succeeds.
            const FileSizeLimit full_disk(10);
            when_box_opens(&seen, QMessageBox::Ok);
            pointer.double_click(fixture.check_box(QStringLiteral("A")));
        }
        QCOMPARE(seen.title, QStringLiteral("Daily Tallyrow"));
        QVERIFY2(seen.text.contains(fixture.path) &&
                     seen.text.contains(QStringLiteral("File too large")),
                 qPrintable(seen.text));
        // A save that fails must leave the earlier file whole, not cut short or emptied.
        QCOMPARE(fixture.file_bytes(), before);
        // The window shows what the document holds.
        QCOMPARE(fixture.marked_names(), QStringList{QStringLiteral("A")});
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("1 of 2 complete"));

        // Only "B" is flipped here, yet both names reach the file: the mark that couldn't be saved
        // stayed in the document and goes out with the next save.
        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }

    void closing_with_an_unsaved_change_tries_again_and_asks()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}));
        Pointer pointer;
        {
            const FileSizeLimit full_disk(10);
            when_box_opens(nullptr, QMessageBox::Ok);
            pointer.double_click(fixture.check_box(QStringLiteral("A")));

            SeenDialog seen;
            // Closing first tries to save once more. With the limit still in force that fails too,
            // so the window asks, and Cancel makes close() return false and keeps it open.
            when_box_opens(&seen, QMessageBox::Cancel);
            QVERIFY(!fixture.window->close());
            QVERIFY(seen.text.contains(QStringLiteral("If you close now, they are lost.")));
        }
        // With room again, closing saves the change first.
        QVERIFY(fixture.window->close());
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), QStringList{QStringLiteral("A")});
    }

    void the_new_day_waits_for_a_dialog_of_a_rows_handler()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}),
                              QDateTime(QDate(2024, 3, 1), QTime(23, 59, 59, 800)));
        Pointer pointer;
        QString label_while_open;
        bool row_alive_while_open = false;
        {
            const FileSizeLimit full_disk(10);
            // The flip's save fails: its warning is open while midnight passes.
            when_dialog_opens(nullptr, [&](QWidget *box) {
                fixture.now = QDateTime(QDate(2024, 3, 2), QTime(0, 0, 1));
                QPointer<QCheckBox> check = fixture.check_box(QStringLiteral("A"));
                // Midnight was 200 milliseconds away when the window was built, so 400 are enough
                // for the timer to come due under the open box. Turning the day then could delete
                // the row whose double click is still being handled; the QPointer becomes null if
                // that happens.
                QTest::qWait(400);
                label_while_open = fixture.text_of("date_label");
                row_alive_while_open = !check.isNull();
                qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
            });
            pointer.double_click(fixture.check_box(QStringLiteral("A")));
        }
        QCOMPARE(label_while_open, QStringLiteral("2024-03-01"));
        QVERIFY(row_alive_while_open);
        // Once the box is closed the postponed change may take place. The mark made before
        // midnight belongs to the old day, so the new one starts with none.
        QTRY_COMPARE_WITH_TIMEOUT(fixture.text_of("date_label"), QStringLiteral("2024-03-02"),
                                  3000);
        QVERIFY(fixture.marked_names().isEmpty());
    }

    void discard_closes_while_the_disk_stays_full()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}));
        const QByteArray before = fixture.file_bytes();
        Pointer pointer;
        // Declared in the test's own scope, so it holds through the close as well, and saving
        // again can't succeed. Discard is then the way out, and it gives up the change while the
        // file keeps its earlier bytes.
        const FileSizeLimit full_disk(10);
        when_box_opens(nullptr, QMessageBox::Ok);
        pointer.double_click(fixture.check_box(QStringLiteral("A")));
        SeenDialog seen;
        when_box_opens(&seen, QMessageBox::Discard);
        QVERIFY(fixture.window->close());
        QVERIFY(seen.text.contains(QStringLiteral("If you close now, they are lost.")));
        QCOMPARE(fixture.file_bytes(), before);
    }

    void a_member_named_twice_is_read_once()
    {
        // "items" appears twice, with "history" between. The later value wins, so "X" is never
        // shown, and the save writes the member once, ahead of "history".
        WindowFixture fixture(R"({"items": ["X"], "history": {}, "items": ["Read", "Walk"]})");
        QCOMPARE(fixture.shown_names(),
                 (QStringList{QStringLiteral("Read"), QStringLiteral("Walk")}));
        Pointer pointer;
        pointer.double_click(fixture.check_box(QStringLiteral("Walk")));
        // The last value, at the place of the first.
        QCOMPARE(
            fixture.file_bytes(),
            QByteArray("{\n  \"items\": [\n    \"Read\",\n    \"Walk\"\n  ],\n"
                       "  \"history\": {\n    \"2024-03-01\": [\n      \"Walk\"\n    ]\n  }\n}"));
    }

    // "Show Data File" opens the folder with xdg-open (here a stand-in on PATH that notes what
    // it was asked to open); one that finds nothing to open it with is told of.
    void show_data_file_opens_its_folder_data()
    {
        QTest::addColumn<int>("exit_code");
        QTest::newRow("a file manager answers") << 0;
        QTest::newRow("none answers") << 3;
    }
    void show_data_file_opens_its_folder()
    {
        QFETCH(int, exit_code);
        WindowFixture fixture(data_file({QStringLiteral("A")}));
        QTemporaryDir bin;
        const QString asked = bin.filePath(QStringLiteral("asked"));
        const QString opener = bin.filePath(QStringLiteral("xdg-open"));
        // The script writes its arguments to a file and ends with the exit code of the test's row.
        // QString::arg replaces only numbered markers, so the shell's %s stays as it is.
        QVERIFY(write_file(opener, QStringLiteral("#!/bin/sh\nprintf '%s' \"$*\" > '%1'\nexit %2\n")
                                       .arg(asked)
                                       .arg(exit_code)
                                       .toUtf8()));
        QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        SeenDialog seen;
        // Only a failing opener brings up a warning. Arranging an answer in the other case would
        // leave it waiting for a box that never comes.
        if (exit_code)
            when_box_opens(&seen, QMessageBox::Ok);
        const QList<MenuItem> offered =
            choose_from_menu(fixture.row(QStringLiteral("A")), QStringLiteral("Show Data File"));
        QTRY_VERIFY(QFile::exists(asked));
        qputenv("PATH", path);
        QCOMPARE(QString::fromUtf8(read_file(asked)),
                 QUrl::fromLocalFile(fixture.folder.path()).toString());
        QCOMPARE(offered.size(), 12);
        QCOMPARE(offered.last().text, QStringLiteral("Show Data File"));
        QCOMPARE(offered.last().tool_tip, fixture.path);
        // Opening the row's menu must not select the row.
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("(none)"));
        if (exit_code)
            QTRY_COMPARE(seen.text,
                         QStringLiteral("The folder \"%1\" of the data file could not be opened: "
                                        "no file manager answered.")
                             .arg(fixture.folder.path()));
    }

    void a_file_that_cannot_be_used_stops_the_start()
    {
        // The second item is a number, not a name. The start has to stop with a message that names
        // the file and the member, and the file must keep its bytes so that the user can repair
        // it.
        const QByteArray content = "{\"items\": [\"A\", 2]}";
        WindowFixture fixture(content);
        const QString error = fixture.startup_error;
        QVERIFY2(error.contains(fixture.path) &&
                     error.contains(QStringLiteral("\"items\" is not a list of task names")),
                 qPrintable(error));
        QVERIFY(!fixture.window); // no window is built at all
        QCOMPARE(fixture.file_bytes(), content);
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the class's tests. The include
// after it brings in the meta-object code: the class is declared in a .cpp file, so that code has
// to be compiled here, where the class is known.
QTEST_MAIN(TestWindow)
#include "test_window.moc"
