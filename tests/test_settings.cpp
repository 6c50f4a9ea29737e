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
        if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
            QSKIP("systemd-analyze is not installed");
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
        QByteArray said;
        QVERIFY2(run(QStringLiteral("systemd-analyze"), {QStringLiteral("verify"), timer, service},
                     &said) == 0,
                 said.constData());
    }

private:
    QTemporaryDir config;
    QTemporaryDir runtime;
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
