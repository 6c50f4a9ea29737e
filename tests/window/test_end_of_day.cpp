/*
 * Presses the main window's "End of Day" button and checks the report box that opens, the bytes
 * then on disk and what the window still shows. Each test builds its own fixture from a JSON text,
 * which sets the tasks and the history the report is made from. A box is answered either through
 * end_the_day or by a handler given to when_dialog_opens. Such a handler must be set before the
 * click, because the test goes on only once the box is closed.
 */
#include "tests/support/file_size_limit.h"
#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/day_summary.h"

#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>

#include <sys/stat.h>

namespace {

// Tells a file rewritten in place from one put in its place: the bytes may be equal, but the inode
// differs. Gives 0 when stat fails.
ino_t inode_of(const QString &path)
{
    // The word struct is needed, since stat alone names the function called below.
    struct stat status {};
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// Presses "End of Day" and gives what the report box showed.
SeenDialog end_the_day(WindowFixture &fixture)
{
    const SeenDialog seen = press_and_answer(fixture, "end_of_day", QMessageBox::Ok);
    return seen;
}

} // namespace

class TestEndOfDay : public QObject {
    Q_OBJECT

private slots:
    // Set once before the tests, so that the style is in place when the first window is built.
    void initTestCase() { use_fusion(); }

    void the_report_box()
    {
        // Today's entry holds Cook before Read, against the list's order, so that the rewriting of
        // the entry can be seen in the file.
        WindowFixture fixture(
            R"({"items":["Read","Walk","Cook"],"history":{"2024-03-01":["Cook","Read"]}})");
        Pointer pointer;
        pointer.click(fixture.row("Walk"));
        // Kept as pointers: equal ones afterwards show that the rows are the same objects and were
        // not built anew.
        const QList<TaskRow *> rows = fixture.rows();

        const SeenDialog seen = end_the_day(fixture);
        QCOMPARE(seen.title, QStringLiteral("End of Day Summary"));
        QCOMPARE(seen.text, QStringLiteral("Date: 2024-03-01\nCompleted: 2/3\n"
                                           "====================================\n\n"
                                           " COMPLETED:\n   \u2714  Read\n   \u2714  Cook\n\n"
                                           " NOT DONE:\n   \u2718  Walk\n"));
        // Today's entry is rewritten in list order; nothing else changes.
        QVERIFY(fixture.file_bytes().contains(
            "\"2024-03-01\": [\n      \"Read\",\n      \"Cook\"\n    ]"));
        QCOMPARE(fixture.rows(), rows);
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("Walk"));
        QCOMPARE(fixture.marked_names(), (QStringList{"Read", "Cook"}));
    }

    void the_report_is_plain_text_and_owned_by_the_window()
    {
        // The name is markup on purpose. As rich text it would be read as a bold x, as plain text
        // it stands as typed.
        WindowFixture fixture(R"({"items":["<b>x</b>"]})");
        // Seen while the box is open, checked once it is closed.
        Qt::TextFormat format = Qt::RichText;
        // The starting values differ from those expected, so the checks below fail if the handler
        // never ran.
        QWidget *parent = nullptr;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // No QCOMPARE in here: on failure it would return from the lambda before the click on OK
        // and leave the box open.
        when_dialog_opens(nullptr, [&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            format = box->textFormat();
            parent = box->parentWidget();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(fixture.button("end_of_day"), Qt::LeftButton);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(parent, fixture.window.get());
        QCOMPARE(icon, QMessageBox::Information);
    }

    void a_day_without_an_entry_gets_an_empty_one()
    {
        WindowFixture fixture(R"({"items":["Read"]})");
        const SeenDialog seen = end_the_day(fixture);
        QVERIFY(seen.text.startsWith(QStringLiteral("Date: 2024-03-01\nCompleted: 0/1\n")));
        QCOMPARE(fixture.file_bytes(),
                 QByteArray("{\n  \"items\": [\n    \"Read\"\n  ],\n"
                            "  \"history\": {\n    \"2024-03-01\": []\n  }\n}"));
    }

    void with_no_tasks()
    {
        WindowFixture fixture;
        QCOMPARE(
            end_the_day(fixture).text,
            QStringLiteral("Date: 2024-03-01\nCompleted: 0/0\n"
                           "====================================\n\nNo items on the list yet."));
        // The file is there after the press although there was no task to record.
        QVERIFY(fixture.file_exists());
    }

    void a_removed_task_left_in_today_is_neither_counted_nor_listed_but_kept()
    {
        WindowFixture fixture(R"({"items":["Read"],"history":{"2024-03-01":["Gone","Read"]}})");
        const SeenDialog seen = end_the_day(fixture);
        QVERIFY2(!seen.text.contains(QStringLiteral("Gone")), qPrintable(seen.text));
        QVERIFY(seen.text.contains(QStringLiteral("Completed: 1/1\n")));
        // The names on the list come first and the removed one after them, though the entry had
        // Gone in front. The count above is 1/1, not 2/2, as it goes by the list.
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"),
                 (QStringList{QStringLiteral("Read"), QStringLiteral("Gone")}));
    }

    void twice_in_a_row_gives_the_same_report_and_saves_each_time()
    {
        WindowFixture fixture(R"({"items":["Read","Walk"],"history":{"2024-03-01":["Walk"]}})");
        const SeenDialog first = end_the_day(fixture);
        // Taken between the two presses, because the second save writes the same bytes and could
        // not be told by them.
        const ino_t first_file = inode_of(fixture.path);
        const QByteArray first_bytes = fixture.file_bytes();
        const SeenDialog second = end_the_day(fixture);
        QCOMPARE(second.text, first.text);
        QVERIFY(inode_of(fixture.path) != first_file); // a new file replaced the old one
        QCOMPARE(fixture.file_bytes(), first_bytes);
    }

    void a_long_report_scrolls_inside_a_box_that_fits_the_screen()
    {
        Document document = empty_document();
        for (int i = 1; i <= 200; ++i)
            document.items().push_back("Task " + std::to_string(i));
        // Takes the place of "Task 2", so that one name written from right to left stands among
        // the others.
        document.items()[1] = "לקרוא ספר"; // Hebrew
        WindowFixture fixture(QByteArray::fromStdString(written_form(document)));

        // Seen while the box is open, checked once it is closed.
        int box_height = 0, screen_height = 0, scroll_range = 0, room = 0, widest = 0;
        QString shown;
        qreal mark_x = -1, name_x = -1;
        when_dialog_opens(nullptr, [&](QWidget *dialog) {
            box_height = dialog->frameGeometry().height();
            screen_height = dialog->screen()->availableGeometry().height();
            if (auto *view = dialog->findChild<QPlainTextEdit *>()) {
                shown = view->toPlainText();
                scroll_range = view->verticalScrollBar()->maximum();
                // Every line fits beside the scroll bar: none is cut at the right.
                room = view->viewport()->width() -
                       2 * static_cast<int>(view->document()->documentMargin());
                for (const QString &line : shown.split(u'\n'))
                    widest = std::max(widest, view->fontMetrics().horizontalAdvance(line));
            }
            // "   ✘  לקרוא ספר", the seventh line: the mark stays left of the name.
            mark_x = x_in_message_text(dialog, 6, 3);
            name_x = x_in_message_text(dialog, 6, 6);
            qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(fixture.button("end_of_day"), Qt::LeftButton);

        QVERIFY2(box_height <= screen_height,
                 qPrintable(QStringLiteral("%1 > %2").arg(box_height).arg(screen_height)));
        // Guards the next check as well: with no text view in the box, widest and room would both
        // stay 0, and 0 <= 0 holds.
        QVERIFY(scroll_range > 0);
        QVERIFY2(widest <= room, qPrintable(QStringLiteral("%1 > %2").arg(widest).arg(room)));
        QCOMPARE(shown, day_summary(QStringLiteral("2024-03-01"), fixture.shown_names(), {}));
        QVERIFY2(mark_x >= 0 && mark_x < name_x,
                 qPrintable(QStringLiteral("%1 %2").arg(mark_x).arg(name_x)));
    }

    void a_failed_save_is_told_before_the_report()
    {
        const QByteArray content = R"({"items":["Read"],"history":{}})";
        WindowFixture fixture(content);
        Pointer pointer;
        // Makes one good save first, so that there are bytes which the failed save must leave
        // alone.
        pointer.double_click(fixture.check_box("Read"));
        const QByteArray saved = fixture.file_bytes();

        QStringList titles;
        // A std::function, so that the handler can pass it on by name. The first box sets the
        // handler for the second through a timer of 0 ms, which fires after this handler has
        // returned, when OK is already clicked. The second finds two titles and sets no more.
        std::function<void()> answer_next = [&] {
            when_dialog_opens(nullptr, [&](QWidget *dialog) {
                titles.append(dialog->windowTitle());
                if (titles.size() == 1)
                    QTimer::singleShot(0, answer_next);
                qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
            });
        };
        {
            // The block bounds the life of full_disk to the click and its two boxes; the file is
            // read after it.
            const FileSizeLimit full_disk(10);
            answer_next();
            QTest::mouseClick(fixture.button("end_of_day"), Qt::LeftButton);
        }
        QCOMPARE(titles, (QStringList{"Daily Tallyrow", "End of Day Summary"}));
        QCOMPARE(fixture.file_bytes(), saved);
    }
};

QTEST_MAIN(TestEndOfDay)
#include "test_end_of_day.moc"
