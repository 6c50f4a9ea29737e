// The settings dialog and what it puts in place: the reminder's systemd timer and the start at
// login's autostart entry, each in a configuration folder of the test's own, with no systemd
// user session to reach.

#include "tests/support/window_fixture.h"
#include "window/desktop_setup.h"
#include "window/reminder_settings.h"
#include "window/settings_dialog.h"

#include <QDialogButtonBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimeEdit>

namespace {

// Runs `program` with `arguments`; its exit status, or -1 when it could not be started.
int run(const QString &program, const QStringList &arguments, QByteArray *said = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(30000))
        return -1;
    if (said)
        *said = process.readAll();
    return process.exitCode();
}

// Opens the dialog with Ctrl+, on the main window and gives it to `use` while it is shown.
void with_settings_dialog(WindowFixture &fixture, const std::function<void(SettingsDialog *)> &use)
{
    bool used = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<SettingsDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        use(dialog);
        used = true;
        if (dialog->isVisible())
            dialog->reject();
    });
    fixture.window->activateWindow();
    QTest::keyClick(fixture.window.get(), Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(used);
}

// Why `systemd-analyze verify` can't be used here, or nothing: it is missing, or it can't
// check a unit that is right (as an ordinary user where /run/systemd is not writable).
QString why_systemd_cant_verify()
{
    if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
        return QStringLiteral("systemd-analyze is not installed");
    QTemporaryDir folder;
    const QString unit = folder.filePath(QStringLiteral("right.service"));
    write_file(unit, "[Service]\nType=oneshot\nExecStart=/bin/true\n");
    QByteArray said;
    if (run(QStringLiteral("systemd-analyze"), {QStringLiteral("verify"), unit}, &said) != 0)
        return QStringLiteral("systemd-analyze verify fails on a right unit here: ") +
               QString::fromLocal8Bit(said).trimmed();
    return {};
}

void press_ok(SettingsDialog *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        use_fusion();
        // Nothing of the user's own: settings, autostart and units go to folders of the test,
        // and systemctl --user finds no session.
        QVERIFY(config.isValid() && runtime.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    }

    // The start at login: an autostart entry that the desktop accepts, which starts this
    // program on this data file, kept across a restart, and gone when turned off.
    void start_at_login_is_an_autostart_entry_and_survives_a_restart()
    {
        WindowFixture fixture;
        with_settings_dialog(fixture, [](SettingsDialog *dialog) {
            auto *start = dialog->findChild<QCheckBox *>(QStringLiteral("start_at_login"));
            QVERIFY(!start->isChecked()); // off unless chosen
            QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("only_when_left"))->isChecked());
            QTest::mouseClick(start, Qt::LeftButton, {}, QPoint(8, start->height() / 2));
            press_ok(dialog);
            QVERIFY(!dialog->isVisible());
        });
        const QString entry = DesktopSetup::autostart_file();
        QVERIFY(entry.startsWith(config.path()));
        const QByteArray text = read_file(entry);
        QVERIFY2(text.contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() +
                               "\" \"--data\" \"" + fixture.path.toUtf8() + "\""),
                 text.constData());
        QByteArray said;
        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
            QVERIFY2(run(QStringLiteral("desktop-file-validate"), {entry}, &said) == 0,
                     said.constData());

        // Started again, the setting stands; turned off, the entry goes.
        QVERIFY(ReminderSettings::load().start_at_login);
        WindowFixture again;
        with_settings_dialog(again, [](SettingsDialog *dialog) {
            auto *start = dialog->findChild<QCheckBox *>(QStringLiteral("start_at_login"));
            QVERIFY(start->isChecked());
            start->setChecked(false);
            press_ok(dialog);
        });
        QVERIFY(!QFile::exists(entry));
        QVERIFY(!ReminderSettings::load().start_at_login);
    }

    // Without a systemd user session (or a notification service) the reminder can't be set up:
    // the dialog says so and stays open, and no unit file is left behind.
    void a_reminder_that_cant_be_set_up_says_why_and_leaves_nothing()
    {
        WindowFixture fixture;
        with_settings_dialog(fixture, [](SettingsDialog *dialog) {
            dialog->findChild<QCheckBox *>(QStringLiteral("remind"))->setChecked(true);
            dialog->findChild<QTimeEdit *>(QStringLiteral("remind_at"))->setTime(QTime(21, 30));
            press_ok(dialog);
            QVERIFY(dialog->isVisible());
            auto *problem = dialog->findChild<QLabel *>(QStringLiteral("problem"));
            QVERIFY(problem->isVisible());
            QVERIFY2(problem->text().startsWith("The reminder can't be set up: "),
                     qPrintable(problem->text()));
            // Shown whole: the dialog grows to the message's wrapped lines.
            QTRY_VERIFY2(problem->height() >= problem->heightForWidth(problem->width()),
                         qPrintable(QStringLiteral("%1 of %2 pixels")
                                        .arg(problem->height())
                                        .arg(problem->heightForWidth(problem->width()))));
            QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("remind"))->isChecked());
        });
        QVERIFY(!QFile::exists(DesktopSetup::timer_file()));
        QVERIFY(!QFile::exists(DesktopSetup::service_file()));
        QVERIFY(!ReminderSettings::load().remind_at);
    }

    // The units the reminder installs, as systemd reads them, for a path with a space and a
    // percent sign.
    void the_reminders_units_are_what_systemd_accepts()
    {
        QTemporaryDir units;
        const QString program = units.filePath(QStringLiteral("tally row%"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        const DesktopSetup setup(
            {program, QStringLiteral("--data"), QStringLiteral("/home/a user/100% done.json")});
        const QString service = units.filePath(QStringLiteral("tallyrow-reminder.service"));
        const QString timer = units.filePath(QStringLiteral("tallyrow-reminder.timer"));
        QVERIFY(write_file(service, setup.service_text().toUtf8()));
        QVERIFY(write_file(timer, DesktopSetup::timer_text(QTime(7, 5)).toUtf8()));
        QVERIFY(setup.service_text().contains("ExecStart=\"" + program.chopped(1) +
                                              "%%\" \"--data\" \"/home/a user/100%% "
                                              "done.json\" \"--remind\""));
        QVERIFY(DesktopSetup::timer_text(QTime(7, 5)).contains("OnCalendar=*-*-* 07:05:00"));
        // The program a click on the reminder starts is not ended with the reminder's unit.
        QVERIFY(setup.service_text().contains("\nKillMode=process\n"));
        // A machine asleep at that time reminds when it wakes.
        QVERIFY(DesktopSetup::timer_text(QTime(7, 5)).contains("\nPersistent=true\n"));
        if (const QString why = why_systemd_cant_verify(); !why.isEmpty())
            QSKIP(qPrintable(why));
        QByteArray said;
        QVERIFY2(run(QStringLiteral("systemd-analyze"), {QStringLiteral("verify"), timer, service},
                     &said) == 0,
                 said.constData());
    }

    // A path goes into the autostart entry and the reminder's unit as the desktop and systemd
    // read it back, whatever it holds; one that can't be written safely is refused with a
    // message and leaves neither file. The entry is read back by starting it with `gio launch`
    // (the program a script that writes down how it was called); systemd's check finds the
    // program by the unit's path.
    void paths_reach_the_desktops_files_as_they_are_data()
    {
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("autostart");
        QTest::addColumn<bool>("reminder");
        QTest::newRow("space") << " " << true << true;
        QTest::newRow("percent sign") << "%" << false << true;
        QTest::newRow("dollar sign") << "$" << true << true;
        QTest::newRow("dollar and brace") << "${HOME}" << true << true;
        QTest::newRow("backslash") << "\\" << true << false;
        QTest::newRow("quotation mark") << "\"" << true << false;
        QTest::newRow("apostrophe") << "'" << true << false;
        QTest::newRow("backtick") << "`" << true << true;
        QTest::newRow("semicolon") << " ; " << true << true;
        QTest::newRow("shell's characters") << "~#&|<>*?()" << true << true;
        QTest::newRow("letters beyond ASCII") << "é ✔ 日" << true << true;
        QTest::newRow("newline") << "\nTerminal=true" << false << false;
        QTest::newRow("carriage return") << "\r" << false << false;
        QTest::newRow("tab") << "\t" << false << false;
        QTest::newRow("delete") << "\x7f" << false << false;
    }
    void paths_reach_the_desktops_files_as_they_are()
    {
        QFETCH(QString, character);
        QFETCH(bool, autostart);
        QFETCH(bool, reminder);
        QTemporaryDir folder;
        const QString called = folder.filePath(QStringLiteral("called"));
        const QString program = folder.filePath(QStringLiteral("tally") + character + "row");
        QVERIFY(write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" +
                                        QFile::encodeName(called) + "'\n"));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        const QString data = QStringLiteral("/home/a user/100% ") + character + ".json";
        const DesktopSetup setup({program, QStringLiteral("--data"), data});
        const bool control = !autostart && !reminder;
        if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
            QSKIP("gio (Debian's libglib2.0-bin) is not installed");

        // The autostart entry, each path character of its own.
        QString error;
        QCOMPARE(setup.set_start_at_login(true, &error), autostart);
        const QString entry = DesktopSetup::autostart_file();
        if (!autostart) {
            QVERIFY(!QFile::exists(entry));
            QVERIFY2(error.startsWith("Daily Tallyrow can't be set to start at login: the "),
                     qPrintable(error));
            QVERIFY2(error.contains(control ? "control character" : "percent sign"),
                     qPrintable(error));
        } else {
            QByteArray said;
            QVERIFY2(run(QStringLiteral("desktop-file-validate"), {entry}, &said) == 0,
                     said.constData());
            QCOMPARE(run(QStringLiteral("gio"), {QStringLiteral("launch"), entry}, &said), 0);
            QTRY_VERIFY(QFile::exists(called) && read_file(called).endsWith('\n'));
            QCOMPARE(QString::fromUtf8(read_file(called)),
                     QStringList({program, QStringLiteral("--data"), data}).join(u'\n') + u'\n');
            QVERIFY(setup.set_start_at_login(false, &error));
        }

        // The reminder's units.
        QCOMPARE(setup.set_reminder(QTime(7, 5), &error), false); // no notification service here
        if (!reminder) {
            QVERIFY2(error.startsWith("The reminder can't be set up: the "), qPrintable(error));
            QVERIFY2(
                error.contains(control ? "control character" : "quotation mark or a backslash"),
                qPrintable(error));
            QVERIFY2(!error.contains(u'\n') && !error.contains(u'\r'), qPrintable(error));
        } else {
            QCOMPARE(error, "The reminder can't be set up: the desktop has no notification "
                            "service.");
            const QString service = folder.filePath(QStringLiteral("tallyrow-reminder.service"));
            const QString timer = folder.filePath(QStringLiteral("tallyrow-reminder.timer"));
            QVERIFY(write_file(service, setup.service_text().toUtf8()));
            QVERIFY(write_file(timer, DesktopSetup::timer_text(QTime(7, 5)).toUtf8()));
            if (const QString why = why_systemd_cant_verify(); !why.isEmpty())
                QSKIP(qPrintable(why));
            QByteArray said;
            QVERIFY2(run(QStringLiteral("systemd-analyze"),
                         {QStringLiteral("verify"), timer, service}, &said) == 0,
                     said.constData());
        }
        QVERIFY(!QFile::exists(DesktopSetup::service_file()));
    }

private:
    QTemporaryDir config;
    QTemporaryDir runtime;
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
