// The program under a real X server (a private Xvfb), driven by real X input from xdotool:
// what a person's clicks and keys deliver, which synthetic Qt events may not.

#include "store/disk/data_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/loop_backup_fixture.h"
#include "tests/support/real_x.h"
#include "window/desktop_setup.h"
#include "window/settings_dialog.h"
#include "window/theme.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialogButtonBox>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <csignal>
#include <optional>

namespace {

// Whether the top-level window `upper` stands above `lower` (ids in decimal).
bool stacked_above(const QString &upper, const QString &lower)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"),
                   {QStringLiteral("-root"), QStringLiteral("-children")});
    xwininfo.waitForFinished(10000);
    // Children are listed from the top of the stack to its bottom.
    QStringList order;
    const QRegularExpression id(QStringLiteral("^\\s*0x([0-9a-f]+)"));
    for (const QString &line : QString::fromUtf8(xwininfo.readAllStandardOutput()).split(u'\n')) {
        const QRegularExpressionMatch match = id.match(line);
        if (match.hasMatch())
            order.append(QString::number(match.captured(1).toULongLong(nullptr, 16)));
    }
    return order.indexOf(upper) >= 0 && order.indexOf(upper) < order.indexOf(lower);
}

// Another program's window, shown over the window `covered`.
class AnotherWindow : public QWidget {
public:
    explicit AnotherWindow(const QString &covered)
    {
        setWindowTitle(QStringLiteral("Another program"));
        setGeometry(origin_of(covered).x(), origin_of(covered).y(), 400, 400);
        show();
        if (!QTest::qWaitForWindowExposed(this))
            qWarning("the other window was not shown");
    }
    QString id() const { return QString::number(winId()); }
};

// The lock file that the process `pid` has open, as the kernel lists its open files.
QString lock_file_held_by(qint64 pid)
{
    const QDir open_files(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &open : open_files.entryInfoList(QDir::AllEntries | QDir::System))
        if (open.symLinkTarget().endsWith(QStringLiteral(".lock")))
            return open.symLinkTarget();
    return {};
}

// A data file of one task in `folder` with a second name (a hard link) in `elsewhere`: the
// program tells of it in a box before its window opens.
bool write_data_file_with_a_second_name(const QString &folder, const QString &elsewhere)
{
    const QString data_file = QDir(folder).filePath(QStringLiteral("tallyrow_data.json"));
    const QString second_name = QDir(elsewhere).filePath(QStringLiteral("copy.json"));
    return write_file(data_file, R"({"items": ["Read"]})") &&
           ::link(QFile::encodeName(data_file).constData(),
                  QFile::encodeName(second_name).constData()) == 0;
}

// The program itself, started in a folder of its own beside a data file.
class RunningProgram {
public:
    explicit RunningProgram(const QString &folder, const QStringList &arguments = {})
    {
        const QString copy = QDir(folder).filePath(QStringLiteral("tallyrow"));
        if (!QFile::exists(copy))
            QFile::copy(QStringLiteral(TALLYROW_BINARY), copy);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // A home of its own: the program moves merged conflict copies into its data folder.
        environment.insert(QStringLiteral("HOME"), home.path());
        for (const char *variable :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
            environment.remove(QString::fromLatin1(variable));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QDir::rootPath()); // the data file is found beside the program
        process.start(copy, arguments);
        process.waitForStarted();
    }
    ~RunningProgram()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // The id of the program's first visible window whose title is `title`, once shown.
    QString window(const QString &title) { return window_of(process.processId(), title); }

    // The ids of the program's visible windows whose title is `title`, now.
    QStringList windows(const QString &title)
    {
        return visible_windows(process.processId(), title);
    }

    // Whether its one window titled as the main window is not `box`: the box it showed first
    // is gone, and the main window open.
    bool shows_its_window_alone_after(const QString &box)
    {
        const QStringList shown = windows(QStringLiteral("Daily Tallyrow"));
        return shown.size() == 1 && shown.first() != box;
    }

    // Answers the message box the program shows before it ends, and waits for the end.
    bool dismiss_box_and_finish(const QString &box)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            press_return_in(box);
            if (process.waitForFinished(500))
                return true;
        }
        return false;
    }

    QTemporaryDir home;
    QProcess process;
};

// Debian's dunst on the test's own bus and screen: the desktop's notification service.
class NotificationService {
public:
    NotificationService()
    {
        process.start(QStringLiteral("dunst"), {});
        if (!process.waitForStarted())
            qWarning("dunst could not be started; install the dunst package");
        if (!QTest::qWaitFor([this] { return control({QStringLiteral("is-paused")}) == "false"; },
                             10000))
            qWarning("dunst does not answer");
    }
    ~NotificationService()
    {
        process.terminate();
        process.waitForFinished();
    }

    QString control(const QStringList &arguments)
    {
        QProcess dunstctl;
        dunstctl.start(QStringLiteral("dunstctl"), arguments);
        dunstctl.waitForFinished(5000);
        return QString::fromUtf8(dunstctl.readAllStandardOutput()).trimmed();
    }
    int displayed()
    {
        return control({QStringLiteral("count"), QStringLiteral("displayed")}).toInt();
    }
    // Everything shown so far: those still on the screen are closed into the history first.
    QString shown()
    {
        control({QStringLiteral("close-all")});
        return control({QStringLiteral("history")});
    }
    int count()
    {
        control({QStringLiteral("close-all")});
        return control({QStringLiteral("count"), QStringLiteral("history")}).toInt();
    }

    QProcess process;
};

// Debian's twm on the test's screen while it lives: a window manager, which keeps a minimised
// window hidden until the window asks to be shown again. The other tests have none, so that
// windows stand where the program puts them.
class WindowManager {
public:
    WindowManager()
    {
        const QString settings = folder.filePath(QStringLiteral("twmrc"));
        // In the fonts every X server has: twm ends when its own are missing.
        write_file(settings, "RandomPlacement\nUsePPosition \"on\"\nNoTitle\n"
                             "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                             "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n");
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(QStringLiteral("twm"), {QStringLiteral("-f"), settings});
        if (!process.waitForStarted())
            qWarning("twm could not be started; install the twm package");
    }
    ~WindowManager()
    {
        process.terminate();
        process.waitForFinished();
    }

    // Whether the window `window` is in a frame of the manager's, and so managed.
    static bool manages(const QString &window)
    {
        QProcess xwininfo;
        xwininfo.start(QStringLiteral("xwininfo"),
                       {QStringLiteral("-id"), window, QStringLiteral("-tree")});
        xwininfo.waitForFinished(10000);
        for (const QByteArray &line : xwininfo.readAllStandardOutput().split('\n')) {
            if (line.contains("Parent window id:"))
                return !line.contains("(the root window)");
        }
        return false;
    }

private:
    QTemporaryDir folder;
    QProcess process;
};

// Starts the built program with `arguments` and settings of its own.
void start_program(QProcess &program, const QStringList &arguments, const QString &config)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TALLYROW_BINARY), arguments);
}

// Runs the built program with `arguments` and settings of its own; its exit status.
int run_program(const QStringList &arguments, const QString &config, QByteArray *said = nullptr)
{
    QProcess program;
    start_program(program, arguments, config);
    if (!program.waitForFinished(10000))
        return -1;
    if (said)
        *said = program.readAllStandardError();
    return program.exitCode();
}

} // namespace

class TestRealX : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_fusion(); }

    void a_click_selects_and_a_double_click_flips()
    {
        WindowFixture fixture(R"({"items": ["Read", "Walk"]})");
        QCheckBox *walk = fixture.check_box(QStringLiteral("Walk"));
        const QPoint on_walk = walk->mapToGlobal(QPoint(20, walk->height() / 2));

        click_at(on_walk);
        QTRY_COMPARE(fixture.text_of("selection_label"), QStringLiteral("Walk"));
        QTest::qWait(600); // so that the next click is not taken for the second of a pair
        QVERIFY(!walk->isChecked());
        QCOMPARE(fixture.file_bytes(), QByteArray(R"({"items": ["Read", "Walk"]})"));

        double_click_at(on_walk);
        QTRY_COMPARE(fixture.marked_names(), QStringList{QStringLiteral("Walk")});
        QVERIFY(fixture.file_bytes().contains("\"2024-03-01\": [\n      \"Walk\"\n    ]"));
        QTest::qWait(600);

        double_click_at(on_walk);
        QTRY_VERIFY(fixture.file_bytes().contains("\"2024-03-01\": []"));
        QVERIFY(fixture.marked_names().isEmpty());
    }

    void the_name_under_the_pointer_turns_white()
    {
        WindowFixture fixture(R"({"items": ["Read", "Walk"]})");
        QCheckBox *read = fixture.check_box(QStringLiteral("Read"));
        const QPoint on_read = read->mapToGlobal(QPoint(20, read->height() / 2));
        xdotool({QStringLiteral("mousemove"), QString::number(on_read.x()),
                 QString::number(on_read.y())});
        QTRY_COMPARE(read->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(fixture.check_box(QStringLiteral("Walk"))->palette().color(QPalette::WindowText),
                 theme::name);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("900"), QStringLiteral("700")});
        QTRY_COMPARE(read->palette().color(QPalette::WindowText), theme::name);
    }

    void shift_tab_goes_backwards_round_the_buttons()
    {
        WindowFixture fixture;
        fixture.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        fixture.button("move_up")->setFocus();
        xdotool({QStringLiteral("key"), QStringLiteral("shift+Tab")});
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("end_of_day"));
        xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("move_up"));
    }

    void the_program_saves_a_double_clicked_mark_beside_itself_and_ends_at_logout()
    {
        const QByteArray content = R"({"items": ["Read", "Walk", "Cook"]})";
        const QPoint offset = check_box_offset(content, QStringLiteral("Cook"));
        QTemporaryDir folder;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(data_file, content));

        RunningProgram program(folder.path());
        const QString window = program.window(QStringLiteral("Daily Tallyrow"));
        QVERIFY2(!window.isEmpty(), "the program's window did not appear");
        double_click_at(origin_of(window) + offset);

        // Dates follow the machine's clock here.
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
        QTRY_VERIFY_WITH_TIMEOUT(
            read_file(data_file).contains("\"" + today + "\": [\n      \"Cook\"\n    ]"), 10000);
        QCOMPARE(program.process.state(), QProcess::Running);

        // A logout ends it as closing does.
        program.process.terminate(); // SIGTERM
        QVERIFY(program.process.waitForFinished(10000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
        QCOMPARE(files_in(folder.path()),
                 (QStringList{QStringLiteral("tallyrow"), QStringLiteral("tallyrow_data.json")}));
    }

    void the_program_shows_its_own_icon()
    {
        QTemporaryDir folder;
        RunningProgram program(folder.path());
        const QString window = program.window(QStringLiteral("Daily Tallyrow"));
        QVERIFY2(!window.isEmpty(), "the program's window did not appear");
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON")});
        QVERIFY2(xprop.waitForFinished(10000), "xprop is missing; install the x11-utils package");
        const QString icon = QString::fromUtf8(xprop.readAllStandardOutput());
        QVERIFY2(icon.contains(QStringLiteral("Icon (48 x 48)")), qPrintable(icon.left(300)));
    }

    void a_logout_with_a_change_that_could_not_be_saved_says_so_data()
    {
        QTest::addColumn<int>("signal_number");
        QTest::newRow("SIGHUP, a logout") << SIGHUP;
        QTest::newRow("SIGTERM, a shutdown") << SIGTERM;
        QTest::newRow("SIGINT, Ctrl+C in its terminal") << SIGINT;
        QTest::newRow("SIGQUIT, Ctrl+\\ in its terminal") << SIGQUIT;
    }

    void a_logout_with_a_change_that_could_not_be_saved_says_so()
    {
        QFETCH(int, signal_number);
        const QByteArray content = R"({"items": ["Read", "Walk", "Cook"]})";
        const QPoint offset = check_box_offset(content, QStringLiteral("Cook"));
        QTemporaryDir folder;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(data_file, content));

        // Copied while files may still grow.
        QVERIFY(QFile::copy(QStringLiteral(TALLYROW_BINARY),
                            folder.filePath(QStringLiteral("tallyrow"))));
        std::optional<RunningProgram> program;
        {
            const FileSizeLimit full_disk(10); // the program inherits it
            program.emplace(folder.path());
        }
        const QString window = program->window(QStringLiteral("Daily Tallyrow"));
        QVERIFY2(!window.isEmpty(), "the program's window did not appear");
        double_click_at(origin_of(window) + offset);
        // The warning that the save failed is open when the session ends.
        QTRY_VERIFY_WITH_TIMEOUT(program->windows(QStringLiteral("Daily Tallyrow")).size() == 2,
                                 10000);

        ::kill(program->process.processId(), signal_number);
        QVERIFY(program->process.waitForFinished(10000));
        QCOMPARE(program->process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->process.exitCode(), 1);
        const QString said = QString::fromLocal8Bit(program->process.readAllStandardError());
        QVERIFY2(said.contains(
                     QStringLiteral("could not be saved to \"%1\": File too large").arg(data_file)),
                 qPrintable(said));
        QCOMPARE(read_file(data_file), content);
        QCOMPARE(files_in(folder.path()),
                 (QStringList{QStringLiteral("tallyrow"), QStringLiteral("tallyrow_data.json")}));
    }

    void a_second_start_brings_the_first_window_forward()
    {
        QTemporaryDir folder;
        RunningProgram first(folder.path());
        const QString window = first.window(QStringLiteral("Daily Tallyrow"));
        QVERIFY(!window.isEmpty());
        // The user has gone on in another window, over it.
        AnotherWindow other(window);
        const QString other_id = other.id();
        QTRY_VERIFY(stacked_above(other_id, window));

        RunningProgram second(folder.path());
        QVERIFY(second.process.waitForFinished(10000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0); // quietly: no box, no window of its own
        QTRY_VERIFY_WITH_TIMEOUT(stacked_above(window, other_id), 5000);
        QCOMPARE(first.windows(QStringLiteral("Daily Tallyrow")), QStringList{window});
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    void a_second_start_brings_a_minimised_window_back()
    {
        WindowManager manager;
        QTemporaryDir folder;
        RunningProgram first(folder.path());
        const QString window = first.window(QStringLiteral("Daily Tallyrow"));
        QVERIFY(!window.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(WindowManager::manages(window), 10000);
        xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), window});
        QTRY_VERIFY(first.windows(QStringLiteral("Daily Tallyrow")).isEmpty());

        RunningProgram second(folder.path());
        QVERIFY(second.process.waitForFinished(10000));
        QCOMPARE(second.process.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(first.windows(QStringLiteral("Daily Tallyrow")),
                                  QStringList{window}, 5000);
    }

    // A second start while the first is still starting: the first holds the lock from before
    // it reads its file, and takes its name on the bus only once its window is built (here it
    // waits on a notice about the file first). The second waits for that name and hands over,
    // without a box of its own.
    void a_second_start_waits_for_a_first_still_starting()
    {
        QTemporaryDir folder, elsewhere;
        QVERIFY(write_data_file_with_a_second_name(folder.path(), elsewhere.path()));
        RunningProgram first(folder.path());
        const QString notice = first.window(QStringLiteral("Daily Tallyrow"));
        QVERIFY2(!notice.isEmpty(), "no notice appeared");

        RunningProgram second(folder.path());
        // On the bus, it asks at once; only then does the first go on.
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        const auto second_on_bus = [&] {
            const QStringList names = bus->registeredServiceNames().value();
            return std::any_of(names.begin(), names.end(), [&](const QString &name) {
                return bus->servicePid(name).value() == second.process.processId();
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(second_on_bus(), 10000);
        press_return_in(notice);
        QVERIFY(second.process.waitForFinished(10000));
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process.exitCode(), 0); // quietly: no box, no window of its own
        QTRY_VERIFY_WITH_TIMEOUT(first.shows_its_window_alone_after(notice), 10000);
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    // An import asked for in a terminal while the program runs is made by the running copy,
    // which shows it at once and alone writes the file; the terminal says what came.
    void an_import_from_a_terminal_goes_to_the_running_copy()
    {
        QTemporaryDir folder, elsewhere;
        QVERIFY(QFile::copy(QStringLiteral(TALLYROW_EXCHANGE_MODULE),
                            QDir(folder.path()).filePath(QStringLiteral("tallyrow_exchange.so"))));
        const QString backup = elsewhere.filePath(QStringLiteral("loop.db"));
        {
            LoopBackupFixture loop(backup, 25);
            loop.add_day(loop.add({.name = "Walk"}, false), QDate::currentDate().addDays(-1));
        }
        RunningProgram first(folder.path());
        QVERIFY(!first.window(QStringLiteral("Daily Tallyrow")).isEmpty());
        RunningProgram second(folder.path(), {QStringLiteral("--import"), backup});
        QVERIFY(second.process.waitForFinished(20000));
        QCOMPARE(second.process.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(second.process.readAllStandardOutput()),
                 QStringLiteral("1 task, 1 day done from loop.db (a Loop backup).\n"));
        const QString data_file =
            QDir(folder.path()).filePath(QStringLiteral("tallyrow_data.json"));
        QTRY_VERIFY_WITH_TIMEOUT(read_file(data_file).contains("\"Walk\""), 5000);
        QCOMPARE(first.process.state(), QProcess::Running);
    }

    void a_second_copy_is_refused_where_the_first_cannot_be_reached()
    {
        QTemporaryDir folder;
        // A copy that holds the lock but answers no request: what version 1.0 does, whose lock
        // was a file beside the data file.
        QProcess holder;
        // The one process holds the lock itself, so that killing it frees the lock.
        holder.start(QStringLiteral("sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("exec 9>\"$1\" && flock 9 && echo locked && exec sleep 600"),
                      QStringLiteral("sh"),
                      folder.filePath(QStringLiteral("tallyrow_data.json.lock"))});
        QVERIFY(holder.waitForReadyRead(10000));

        RunningProgram second(folder.path());
        const QString box = second.window(QStringLiteral("Daily Tallyrow"));
        QVERIFY(!box.isEmpty());
        QVERIFY(second.dismiss_box_and_finish(box));
        QCOMPARE(second.process.exitCode(), 1);
        QCOMPARE(holder.state(), QProcess::Running);
        holder.kill();
        holder.waitForFinished();
    }

    void a_copy_killed_outright_leaves_no_lock_in_the_way()
    {
        QTemporaryDir folder;
        RunningProgram first(folder.path());
        QVERIFY(!first.window(QStringLiteral("Daily Tallyrow")).isEmpty());

        // A copy killed outright leaves no lock that keeps the next one out.
        first.process.kill();
        QVERIFY(first.process.waitForFinished());
        RunningProgram third(folder.path());
        QVERIFY(!third.window(QStringLiteral("Daily Tallyrow")).isEmpty());
        // It holds the lock: the lock file names it; and it is not beside the data file.
        QTRY_COMPARE(read_file(lock_file_held_by(third.process.processId())).trimmed(),
                     QByteArray::number(third.process.processId()));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("tallyrow_data.json.lock"))));
        QCOMPARE(third.process.state(), QProcess::Running);
    }

    void a_data_file_with_a_second_name_is_told_before_the_window_opens()
    {
        QTemporaryDir folder, elsewhere;
        QVERIFY(write_data_file_with_a_second_name(folder.path(), elsewhere.path()));
        RunningProgram program(folder.path());
        const QString box = program.window(QStringLiteral("Daily Tallyrow"));
        QVERIFY2(!box.isEmpty(), "no window appeared");
        QCOMPARE(program.windows(QStringLiteral("Daily Tallyrow")).size(), 1); // the box alone
        press_return_in(box);
        // Then the window opens as usual.
        QTRY_VERIFY_WITH_TIMEOUT(program.shows_its_window_alone_after(box), 10000);
        QCOMPARE(program.process.state(), QProcess::Running);
    }

    // Taken in quietly: the desktop's own notification service says so, here Debian's dunst on
    // the test's own bus and screen.
    void changes_merged_from_elsewhere_are_told_by_a_desktop_notification()
    {
        NotificationService notifications;
        QTemporaryDir folder;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(data_file, R"({"items": ["Read", "Walk"], "history": {}})"));
        RunningProgram program(folder.path());
        QVERIFY(!program.window(QStringLiteral("Daily Tallyrow")).isEmpty());

        // Another machine marked Walk today, and its file arrived.
        const std::string today = day_key(QDate::currentDate());
        QVERIFY(write_data_file(
            data_file, R"({"items": ["Read", "Walk"], "history": {")" + today + R"(": ["Walk"]}})",
            nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(
            notifications.shown().contains("From another machine: Walk done today."), 10000);
        QVERIFY(notifications.shown().contains("Daily Tallyrow"));
        // And a conflict copy the sync tool left.
        QVERIFY(write_data_file(folder.filePath("tallyrow_data.sync-conflict-20260101-120000-"
                                                "ABCDEFG.json"),
                                R"({"items": ["Read", "Walk", "Cook"], "history": {}})", nullptr));
        QTRY_VERIFY_WITH_TIMEOUT(
            notifications.shown().contains("A conflict copy left by the sync tool was merged"),
            10000);
    }

    // The reminder's timer runs "tallyrow --remind": today's open tasks in a notification, or
    // nothing when all is done; a file it can't read is said on stderr, with no notification.
    void the_reminder_says_whats_left_today_and_only_then()
    {
        NotificationService notifications;
        QTemporaryDir folder, config;
        const QString data_file = folder.filePath(QStringLiteral("list.json"));
        const std::string today = day_key(QDate::currentDate());
        QVERIFY(write_file(data_file, QByteArray::fromStdString(
                                          R"({"items": ["Read", "Walk", "Cook", "Swim", "Run"],
                                              "history": {")" +
                                          today + R"(": ["Read"]}})")));
        // It waits for a click until the notification is closed, here when it is read.
        QProcess remind;
        start_program(remind, {QStringLiteral("--remind"), QStringLiteral("--data"), data_file},
                      config.path());
        QTRY_VERIFY_WITH_TIMEOUT(notifications.shown().contains("4 of 5 tasks left today"), 5000);
        QVERIFY(remind.waitForFinished(10000));
        QCOMPARE(remind.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(notifications.count(), 1, 5000);

        QVERIFY(write_file(
            data_file, QByteArray::fromStdString(R"({"items": ["Read", "Walk"], "history": {")" +
                                                 today + R"(": ["Walk", "Read"]}})")));
        QCOMPARE(run_program({QStringLiteral("--remind"), QStringLiteral("--data"), data_file},
                             config.path()),
                 0);

        QVERIFY(write_file(data_file, "{\"items\": [\"Read\","));
        QByteArray said;
        QCOMPARE(run_program({QStringLiteral("--remind"), QStringLiteral("--data"), data_file},
                             config.path(), &said),
                 1);
        QVERIFY2(said.contains(QFile::encodeName(data_file)), said.constData());
        QTest::qWait(500); // a notification, had one been sent, would have come by now
        QTRY_COMPARE_WITH_TIMEOUT(notifications.count(), 1, 5000);
    }

    // With no copy running, clicking the reminder opens the program on the reminder's file, in
    // a process that outlives the reminder's.
    void a_reminder_clicked_with_no_copy_running_opens_the_program()
    {
        NotificationService notifications;
        QTemporaryDir folder, config;
        const QString data_file = folder.filePath(QStringLiteral("list.json"));
        QVERIFY(write_file(data_file, R"({"items": ["Read", "Walk"], "history": {}})"));
        QProcess remind;
        start_program(remind, {QStringLiteral("--remind"), QStringLiteral("--data"), data_file},
                      config.path());
        QTRY_COMPARE_WITH_TIMEOUT(notifications.displayed(), 1, 5000);
        notifications.control({QStringLiteral("action"), QStringLiteral("0")});
        QVERIFY(remind.waitForFinished(10000));
        QCOMPARE(remind.exitCode(), 0);

        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("^Daily Tallyrow$")}))
                 .isEmpty(),
            10000);
        const qint64 pid = xdotool({QStringLiteral("getwindowpid"), window}).toLongLong();
        QVERIFY(pid > 0);
        const QString process = QStringLiteral("/proc/%1").arg(pid);
        const auto end = qScopeGuard([&] {
            ::kill(pid_t(pid), SIGTERM);
            QTRY_VERIFY(!QFileInfo::exists(process));
        });
        QVERIFY(read_file(process + QStringLiteral("/cmdline"))
                    .split('\0')
                    .contains(QFile::encodeName(data_file)));
    }

    // With the program running, the timer's reminder is the running copy's, once; clicking it
    // brings the window forward.
    void the_running_copy_reminds_once_and_its_notification_raises_the_window()
    {
        NotificationService notifications;
        QTemporaryDir folder, config;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(data_file, R"({"items": ["Read", "Walk"], "history": {}})"));
        RunningProgram program(folder.path());
        const QString window = program.window(QStringLiteral("Daily Tallyrow"));
        QVERIFY(!window.isEmpty());
        AnotherWindow other(window);
        const QString other_id = other.id();
        QTRY_VERIFY(stacked_above(other_id, window));

        QCOMPARE(run_program({QStringLiteral("--remind"), QStringLiteral("--data"), data_file},
                             config.path()),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(notifications.displayed(), 1, 5000);
        notifications.control({QStringLiteral("action"), QStringLiteral("0")});
        QTRY_VERIFY_WITH_TIMEOUT(stacked_above(window, other_id), 5000);
        const QString shown = notifications.shown();
        QVERIFY(shown.contains("Left today: Read, Walk"));
        QVERIFY2(notifications.count() == 1, qPrintable(shown));
    }

    // A notification service, but no systemd user session (this test's bus and runtime
    // folder are its own): the reminder can't be set up, says why, and leaves no unit file.
    void a_reminder_without_a_systemd_session_leaves_nothing_behind()
    {
        NotificationService notifications;
        QTemporaryDir config;
        const QByteArray config_before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        const DesktopSetup setup({QStringLiteral(TALLYROW_BINARY)});
        QString error;
        const bool set_up = setup.set_reminder(QTime(8, 0), &error);
        const bool left_behind = QFile::exists(DesktopSetup::timer_file()) ||
                                 QFile::exists(DesktopSetup::service_file());
        qputenv("XDG_CONFIG_HOME", config_before);
        QVERIFY(!set_up);
        QVERIFY2(error.startsWith("The reminder can't be set up: ") && error.contains("systemd"),
                 qPrintable(error));
        QVERIFY(!left_behind);
    }

    // With a systemd user session (systemctl here a stand-in that writes down how it was
    // called), OK in the settings enables and starts the reminder's timer; turned off, the
    // timer is disabled and stopped before its units go, so that it reminds no more.
    void a_reminder_turned_off_stops_its_timer()
    {
        NotificationService notifications;
        QTemporaryDir bin, config;
        const QString calls = bin.filePath(QStringLiteral("calls"));
        const QString systemctl = bin.filePath(QStringLiteral("systemctl"));
        QVERIFY(write_file(systemctl,
                           "#!/bin/sh\necho \"$*\" >> '" + QFile::encodeName(calls) + "'\n"));
        QVERIFY(QFile::setPermissions(systemctl, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray path_before = qgetenv("PATH");
        const QByteArray config_before = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path_before);
            qputenv("XDG_CONFIG_HOME", config_before);
        });
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path_before);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        // The calls that pressing OK with the reminder on or off makes.
        const auto settle = [&](bool remind) {
            SettingsDialog dialog(DesktopSetup({QStringLiteral(TALLYROW_BINARY)}), nullptr);
            dialog.show();
            auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("remind"));
            if (box->isChecked() != remind)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            const QStringList made =
                QString::fromUtf8(read_file(calls)).split(u'\n', Qt::SkipEmptyParts);
            QFile::remove(calls);
            return dialog.result() == QDialog::Accepted ? made : QStringList{"not accepted"};
        };
        QCOMPARE(settle(true),
                 (QStringList{"--user daemon-reload", "--user enable --now tallyrow-reminder.timer",
                              "--user restart tallyrow-reminder.timer"}));
        QVERIFY(QFile::exists(DesktopSetup::timer_file()));
        QCOMPARE(settle(false), (QStringList{"--user disable --now tallyrow-reminder.timer",
                                             "--user daemon-reload"}));
        QVERIFY(!QFile::exists(DesktopSetup::timer_file()));
        QVERIFY(!QFile::exists(DesktopSetup::service_file()));
    }

    void a_bad_data_file_stops_the_start_and_is_left_alone()
    {
        QTemporaryDir folder;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        const QByteArray content = "{\"items\": [\"Read\",";
        QVERIFY(write_file(data_file, content));

        RunningProgram program(folder.path());
        const QString box = program.window(QStringLiteral("Daily Tallyrow"));
        QVERIFY2(!box.isEmpty(), "no message box appeared");
        QVERIFY(program.dismiss_box_and_finish(box));
        QCOMPARE(program.process.exitCode(), 1);
        QCOMPARE(read_file(data_file), content);
    }
};

int main(int argc, char *argv[])
{
    return run_under_private_x<TestRealX>(argc, argv, QStringLiteral("1024x768"));
}

#include "test_real_x.moc"
