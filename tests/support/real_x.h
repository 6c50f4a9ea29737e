#pragma once

// Tests under a real X server (a private Xvfb), driven by real X input from xdotool: what a
// person's clicks and keys deliver, which synthetic Qt events may not.

#include "tests/support/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

// Runs xdotool with `arguments` and gives what it printed.
inline QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000))
        qWarning("xdotool %s did not finish", qPrintable(arguments.join(u' ')));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline void double_click_at(QPoint global)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
             QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
}

inline void click_at(QPoint global)
{
    xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

// Gives the window the keyboard focus and presses Return there, as a person would.
inline void press_return_in(const QString &window)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"),
             QStringLiteral("Return")});
}

// Where the check box of a task lies in the window of the program that reads `content`: the
// same window built here tells.
inline QPoint check_box_offset(const QByteArray &content, const QString &name)
{
    WindowFixture here(content);
    QCheckBox *check = here.check_box(name);
    return check->mapTo(here.window.get(), QPoint(20, check->height() / 2));
}

// The ids of the visible windows of the process `pid` whose title is `title`, now.
inline QStringList visible_windows(qint64 pid, const QString &title)
{
    return xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                    QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
                    QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)})
        .split(u'\n', Qt::SkipEmptyParts);
}

// The id of the first visible window of the process `pid` whose title is `title`, once it
// is shown; empty if none is within ten seconds.
inline QString window_of(qint64 pid, const QString &title)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QStringList found = visible_windows(pid, title);
        if (!found.isEmpty())
            return found.first();
        QTest::qWait(100);
    }
    return {};
}

// Where the window `window` lies on the screen.
inline QPoint origin_of(const QString &window)
{
    const QString shell =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    const auto x = QRegularExpression(QStringLiteral("X=(\\d+)")).match(shell);
    const auto y = QRegularExpression(QStringLiteral("Y=(\\d+)")).match(shell);
    return QPoint(x.captured(1).toInt(), y.captured(1).toInt());
}

// Runs `test` under a private X server of its own, so that nothing needs a display of the
// machine's and every window is on a screen of known size.
template <typename Test> int run_under_private_x(int argc, char *argv[], const QString &screen_size)
{
    QProcess xvfb;
    // Ends with the test, also when the test is killed or aborts.
    xvfb.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The server picks a free display and names it once it listens, so that two runs at once
    // never meet.
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), screen_size + QStringLiteral("x24"),
                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!xvfb.waitForStarted()) {
        qCritical("Xvfb could not be started; install the xvfb package");
        return 1;
    }
    QByteArray number;
    while (!number.endsWith('\n') && xvfb.waitForReadyRead(30000))
        number += xvfb.readAllStandardOutput();
    const QString display = u':' + QString::fromLatin1(number.trimmed());
    // A display that answers, and with this server's screen: not one of somebody else's.
    QProcess info;
    info.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display});
    if (!info.waitForFinished(30000) || info.exitCode() != 0 ||
        !info.readAllStandardOutput().contains(" " + screen_size.toLatin1() + " pixels")) {
        qCritical("Xvfb does not answer on %s; install the x11-utils package for xdpyinfo",
                  qPrintable(display));
        return 1;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        qCritical("xdotool is missing; install the xdotool package");
        return 1;
    }

    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // A session bus and a runtime folder of the test's own, as a desktop session gives: the
    // programs find each other on it, and nothing is left in the machine's.
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Services are not started on demand: a notification sent while no test runs a
    // notification service would start the machine's own, and the next test would meet it.
    const QString bus_config = QDir(runtime.path()).filePath(QStringLiteral("bus.conf"));
    QFile config(bus_config);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                     "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                     "busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" +
                     QFile::encodeName(runtime.path()) +
                     "</listen>"
                     "<auth>EXTERNAL</auth><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n") < 0)
        qCritical("the bus's configuration could not be written");
    config.close();
    QProcess bus;
    bus.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--config-file=") + bus_config, QStringLiteral("--nofork"),
               QStringLiteral("--print-address=1")});
    if (!bus.waitForReadyRead(10000)) {
        qCritical("dbus-daemon could not be started; install the dbus-daemon package");
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    int result = 0;
    {
        QApplication application(argc, argv);
        Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    bus.terminate();
    bus.waitForFinished();
    xvfb.terminate();
    xvfb.waitForFinished();
    return result;
}
