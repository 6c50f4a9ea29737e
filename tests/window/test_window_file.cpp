// The data file as the window tells of it: a failed save, closing with a change unsaved, odd
// members, Show Data File, and a file that can't be used.

#include "store/exchange/exchange.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/loop_backup_fixture.h"
#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"
#include "window/message_box.h"

#include <QFileDialog>

// Each test builds its own WindowFixture, so documents and files don't carry over from one to the
// next. Answers to boxes and dialogs are arranged before the action that opens them, since a modal
// box would otherwise hold the test up.
class TestWindowFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test calls this slot once, before the first test. The module folder is a string
        // literal that the build has to define.
        use_fusion();
        Exchange::set_module_folder(QStringLiteral(TALLYROW_EXCHANGE_FOLDER));
    }

    void a_failed_save_is_told_and_kept_for_the_next()
    {
        WindowFixture fixture(data_file({QStringLiteral("A"), QStringLiteral("B")}));
        // The bytes from before the failure, to compare with afterwards.
        const QByteArray before = fixture.file_bytes();
        Pointer pointer;
        SeenDialog seen;
        {
            // Writing more than 10 bytes fails while this object lives. Its block ends before the
            // second click, so that save has room again.
            const FileSizeLimit full_disk(10);
            when_box_opens(&seen, QMessageBox::Ok);
            pointer.double_click(fixture.check_box(QStringLiteral("A")));
        }
        QCOMPARE(seen.title, QStringLiteral("Daily Tallyrow"));
        QVERIFY2(seen.text.contains(fixture.path) &&
                     seen.text.contains(QStringLiteral("File too large")),
                 qPrintable(seen.text));
        // A failed save must leave the old file whole, not cut off at the limit.
        QCOMPARE(fixture.file_bytes(), before);
        // The window shows what the document holds.
        QCOMPARE(fixture.marked_names(), QStringList{QStringLiteral("A")});
        QCOMPARE(fixture.text_of("progress_label"), QStringLiteral("1 of 2 complete"));

        // This click marks only B, yet the entry then holds A as well: the mark whose save failed
        // stayed in the document and went out with the next save.
        pointer.double_click(fixture.check_box(QStringLiteral("B")));
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"),
                 (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    }

    void closing_with_an_unsaved_change_tries_again_and_asks()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}));
        Pointer pointer;
        {
            // Made after the fixture, so that the data file itself is written without the limit.
            const FileSizeLimit full_disk(10);
            // The first box is the warning about the failed save. Its text is checked in the test
            // above, so nothing is recorded here.
            when_box_opens(nullptr, QMessageBox::Ok);
            pointer.double_click(fixture.check_box(QStringLiteral("A")));

            SeenDialog seen;
            // The second box comes from closing, which tries the save again and fails again.
            // Cancel has to make close() return false and keep the window with its change.
            when_box_opens(&seen, QMessageBox::Cancel);
            QVERIFY(!fixture.window->close());
            QVERIFY(seen.text.contains(QStringLiteral("If you close now, they are lost.")));
        }
        // With room again, closing saves the change first.
        QVERIFY(fixture.window->close());
        // The entry shows that closing wrote the mark; nothing was clicked after the failed save.
        QCOMPARE(entry_of(fixture.file(), "2024-03-01"), QStringList{QStringLiteral("A")});
    }

    void discard_closes_while_the_disk_stays_full()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}));
        const QByteArray before = fixture.file_bytes();
        Pointer pointer;
        // Unlike in the test above, the limit lasts to the end of the test, so the save tried on
        // closing can't succeed.
        const FileSizeLimit full_disk(10);
        when_box_opens(nullptr, QMessageBox::Ok);
        pointer.double_click(fixture.check_box(QStringLiteral("A")));
        SeenDialog seen;
        when_box_opens(&seen, QMessageBox::Discard);
        QVERIFY(fixture.window->close());
        QVERIFY(seen.text.contains(QStringLiteral("If you close now, they are lost.")));
        // Discard gives up the mark: the file still has the bytes it had before the click.
        QCOMPARE(fixture.file_bytes(), before);
    }

    void a_member_named_twice_is_read_once()
    {
        // The second "items" replaces the first, so X is gone, and the "history" between them
        // doesn't disturb this.
        WindowFixture fixture(R"({"items": ["X"], "history": {}, "items": ["Read", "Walk"]})");
        QCOMPARE(fixture.shown_names(),
                 (QStringList{QStringLiteral("Read"), QStringLiteral("Walk")}));
        Pointer pointer;
        // The mark is there to force a save, which shows how the members are written back.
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
        // The first arg() fills in the path of the notes and the second the exit code, so the last
        // line reads "exit 3" in the second row. The %s is no place marker of QString and reaches
        // printf as it is.
        QVERIFY(write_file(opener, QStringLiteral("#!/bin/sh\nprintf '%s' \"$*\" > '%1'\nexit %2\n")
                                       .arg(asked)
                                       .arg(exit_code)
                                       .toUtf8()));
        // The script needs both permissions: one to be started, the other so that the shell can
        // read it.
        QVERIFY(QFile::setPermissions(opener, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        SeenDialog seen;
        if (exit_code)
            when_box_opens(&seen, QMessageBox::Ok);
        const QList<MenuItem> offered =
            choose_from_menu(fixture.row(QStringLiteral("A")), QStringLiteral("Show Data File"));
        // The opener is a process of its own, so the test lets events run until its notes appear.
        // PATH is put back only then, as the search for the opener depends on it.
        QTRY_VERIFY(QFile::exists(asked));
        qputenv("PATH", path);
        // What is opened is the folder, given as a file URL, not the data file itself.
        QCOMPARE(QString::fromUtf8(read_file(asked)),
                 QUrl::fromLocalFile(fixture.folder.path()).toString());
        QCOMPARE(offered.size(), 15);
        QCOMPARE(offered.last().text, QStringLiteral("Show Data File"));
        QCOMPARE(offered.last().tool_tip, fixture.path);
        // Using the menu on a row does not select that row.
        QCOMPARE(fixture.text_of("selection_label"), QStringLiteral("(none)"));
        // The script writes its notes before it exits, so the message can come later than the
        // file; hence the comparison that waits.
        if (exit_code)
            QTRY_COMPARE(seen.text,
                         QStringLiteral("The folder \"%1\" of the data file could not be opened: "
                                        "no file manager answered.")
                             .arg(fixture.folder.path()));
    }

    // "Import…" asks for a file, imports it as one change and says what came; what it
    // can't import is told, and nothing changes.
    void import_asks_for_a_file_and_says_what_came()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}));
        const QString backup = fixture.folder.filePath(QStringLiteral("loop.db"));
        {
            LoopBackupFixture loop(backup, 25);
            // One mark, on the day before the fixture's own date, gives the "1 day done" expected
            // below.
            loop.add_day(loop.add({.name = "Walk"}, false), fixture.now.date().addDays(-1));
        }
        const QString text = fixture.folder.filePath(QStringLiteral("notes.txt"));
        QVERIFY(write_file(text, "A, B\n"));
        // The refused file comes first, in the same window, so the backup also shows that a
        // refusal leaves importing usable.
        for (const QString &file : {text, backup}) {
            const QByteArray before = fixture.file_bytes();
            // The file name is captured by value because the function runs later, when the dialog
            // opens. A failed QVERIFY inside leaves only this function, before the null pointer is
            // used.
            when_dialog_opens(nullptr, [file](QWidget *dialog) {
                auto *files = qobject_cast<QFileDialog *>(dialog);
                QVERIFY(files);
                files->selectFile(file);
                // QFileDialog makes done() protected; calling it by name through the meta-object
                // gets round that.
                QMetaObject::invokeMethod(files, "done", Q_ARG(int, QDialog::Accepted));
            });
            MessageBox::set_next_answer(QMessageBox::Ok);
            choose_from_menu(fixture.row(QStringLiteral("A")), QStringLiteral("Import\u2026"));
            QTRY_VERIFY(!MessageBox::last_answered().text.isEmpty());
            if (file == text) {
                QCOMPARE(MessageBox::last_answered().text,
                         QStringLiteral(
                             "The file \"%1\" can't be imported: it is not a file "
                             "Tallyrow can import (a backup of Loop Habit Tracker or Tickmate, or "
                             "a CSV export of Loop or HabitBull). Nothing was changed.")
                             .arg(text));
                QCOMPARE(fixture.file_bytes(), before);
            } else {
                QCOMPARE(MessageBox::last_answered().text,
                         QStringLiteral("1 task, 1 day done from loop.db (a Loop backup)."));
                // The imported task goes after those already on the list.
                QCOMPARE(fixture.record->tasks(), (QStringList{"A", "Walk"}));
                QVERIFY(fixture.row(QStringLiteral("Walk")));
                // The undo step is named after the file, without its folder.
                QCOMPARE(fixture.record->undo_name(), QStringLiteral("Import \"loop.db\""));
            }
        }
    }

    // "Export\u2026" asks where, adds the ending of the kind chosen when the name lacks one,
    // writes the list, and says what went; the data file is not written.
    void export_asks_where_and_says_what_went()
    {
        WindowFixture fixture(data_file({QStringLiteral("A")}));
        // Gives the export its one day done.
        QVERIFY(fixture.record->flip_mark(QStringLiteral("A")));
        // Read after the mark is set, so that a save made for the mark can't be taken for one made
        // by the export.
        const QByteArray before = fixture.file_bytes();
        // Has no ending on purpose: with the Loop filter chosen below, the file written must be
        // habits.db.
        const QString chosen = fixture.folder.filePath(QStringLiteral("habits"));
        when_dialog_opens(nullptr, [chosen](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            files->selectNameFilter(QStringLiteral("Loop backup (*.db)"));
            files->selectFile(chosen);
            QMetaObject::invokeMethod(files, "done", Q_ARG(int, QDialog::Accepted));
        });
        MessageBox::set_next_answer(QMessageBox::Ok);
        choose_from_menu(fixture.row(QStringLiteral("A")), QStringLiteral("Export\u2026"));
        QTRY_VERIFY(!MessageBox::last_answered().text.isEmpty());
        QCOMPARE(MessageBox::last_answered().text,
                 QStringLiteral("1 task, 1 day done to habits.db (a Loop backup)."));
        QVERIFY(QFileInfo(chosen + QStringLiteral(".db")).size() > 0);
        QCOMPARE(fixture.file_bytes(), before);
    }

    void a_file_that_cannot_be_used_stops_the_start()
    {
        // The 2 is a number where a task name is needed, which makes the whole list unusable.
        const QByteArray content = "{\"items\": [\"A\", 2]}";
        WindowFixture fixture(content);
        const QString error = fixture.startup_error;
        QVERIFY2(error.contains(fixture.path) &&
                     error.contains(QStringLiteral("\"items\" is not a list of task names")),
                 qPrintable(error));
        QVERIFY(!fixture.window); // no window is built at all
        // A refused file is left byte for byte as it was, so the user can still correct it.
        QCOMPARE(fixture.file_bytes(), content);
    }
};

// These tests show real widgets, so they need the application object for widgets that QTEST_MAIN
// creates.
QTEST_MAIN(TestWindowFile)
#include "test_window_file.moc"
