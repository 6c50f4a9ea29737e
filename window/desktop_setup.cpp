#include "window/desktop_setup.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString timer_name = QStringLiteral("tallyrow-reminder.timer");

// `DesktopSetup` is no QObject and has no `tr` of its own; this one looks texts up under the
// class's name.
QString tr(const char *text)
{
    return QCoreApplication::translate("DesktopSetup", text);
}

QString config_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// An argument of a command line in a unit file or a desktop entry: quoted, with the
// characters either gives a meaning escaped. `%` is doubled by the caller's rules.
QString quoted(QString argument, const QString &escaped_characters)
{
    // The backslash must come first in `escaped_characters`, as both callers have it: a later
    // round would double the backslashes put before the other characters. With it first, a"b
    // becomes "a\"b".
    for (const QChar c : escaped_characters)
        argument.replace(c, QStringLiteral("\\") + c);
    return u'"' + argument + u'"';
}

// systemd expands `$` in the arguments but not in the program's path, which it takes literally.
QString unit_command(const QStringList &command)
{
    QStringList words;
    for (qsizetype i = 0; i < command.size(); ++i) {
        QString word = command[i];
        word.replace(u'%', QStringLiteral("%%"));
        if (i > 0)
            word.replace(u'$', QStringLiteral("$$"));
        words.append(quoted(word, QStringLiteral("\\\"")));
    }
    return words.join(u' ');
}

QString desktop_command(const QStringList &command)
{
    // Here `$` is escaped by a backslash within the quotes, not doubled. The argument a$b first
    // becomes "a\$b" and then, with the backslashes of the whole value doubled, "a\\$b".
    QStringList words;
    for (QString word : command)
        words.append(quoted(word.replace(u'%', QStringLiteral("%%")), QStringLiteral("\\\"`$")));
    // The value itself is a string whose backslashes are escaped once more.
    return words.join(u' ').replace(u'\\', QStringLiteral("\\\\"));
}

bool is_control(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// A path as a message can show it: each control character as the replacement character.
QString shown(QString path)
{
    std::replace_if(path.begin(), path.end(), is_control, QChar(QChar::ReplacementCharacter));
    return QDir::toNativeSeparators(path);
}

// Why `command` can't be written into the desktop's files, or nothing: a line break, a tab or
// another control character would end the line or be changed on the way, in a unit and a
// desktop entry alike. The file's reader takes no program whose path holds one of `refused`,
// and `refusal` says why.
QString unwritable(const QStringList &command, const QString &refused, const char *refusal)
{
    for (const QString &word : command) {
        if (std::any_of(word.begin(), word.end(), is_control))
            return tr("the path \"%1\" holds a line break or another control character")
                .arg(shown(word));
    }
    const QString program = command.value(0);
    if (std::any_of(refused.begin(), refused.end(), [&](QChar c) { return program.contains(c); }))
        return tr("the program's path \"%1\" holds %2").arg(shown(program), tr(refusal));
    return {};
}

bool write_text(const QString &path, const QString &text, QString *error)
{
    // A folder that can't be made shows up as a failed `open` just after. QSaveFile writes to a
    // temporary file and renames it in `commit`, so a failure leaves an earlier file as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit())
        return true;
    *error =
        tr("\"%1\" can't be written: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    return false;
}

// Runs `systemctl --user` with `arguments`; false, and what it said, when it fails.
bool systemctl(const QStringList &arguments, QString *error)
{
    QProcess process;
    process.start(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments);
    if (!process.waitForStarted()) {
        *error = tr("systemd is not installed here");
        return false;
    }
    process.waitForFinished(30000);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    *error = tr("there is no systemd user session to run it (systemctl said: %1)").arg(said);
    return false;
}

bool notifications_available()
{
    // `interface()` is null without a session bus. A service that isn't running yet counts too if
    // the bus can start it on demand.
    const QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    return bus && (bus->isServiceRegistered(service).value() ||
                   bus->activatableServiceNames().value().contains(service));
}

} // namespace

DesktopSetup::DesktopSetup(QStringList program_command)
    : command(std::move(program_command))
{
}

QString DesktopSetup::service_file()
{
    return config_folder() + QStringLiteral("/systemd/user/tallyrow-reminder.service");
}

QString DesktopSetup::timer_file()
{
    return config_folder() + QStringLiteral("/systemd/user/") + timer_name;
}

QString DesktopSetup::autostart_file()
{
    return config_folder() + QStringLiteral("/autostart/org.tallyrow.tallyrow.desktop");
}

QString DesktopSetup::service_text() const
{
    return QStringLiteral("[Unit]\n"
                          "Description=Daily Tallyrow reminder\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          // The window a click on the reminder opens outlives the reminder.
                          "KillMode=process\n"
                          "ExecStart=%1\n")
        .arg(unit_command(command + QStringList{QStringLiteral("--remind")}));
}

QString DesktopSetup::timer_text(const QTime &at)
{
    return QStringLiteral("[Unit]\n"
                          "Description=Daily Tallyrow reminder at %1\n"
                          "\n"
                          "[Timer]\n"
                          "OnCalendar=*-*-* %1:00\n"
                          // A machine asleep or off at that time reminds when it is back.
                          "Persistent=true\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n")
        .arg(at.toString(QStringLiteral("HH:mm")));
}

QString DesktopSetup::autostart_text() const
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Daily Tallyrow\n"
                          "Comment=Tick off your recurring tasks, day by day\n"
                          "Exec=%1\n"
                          "Icon=org.tallyrow.tallyrow\n"
                          "Terminal=false\n")
        .arg(desktop_command(command));
}

bool DesktopSetup::set_reminder(const std::optional<QTime> &at, QString *error) const
{
    if (!at) {
        QString ignored;
        const bool installed = QFile::exists(timer_file());
        if (installed)
            systemctl({QStringLiteral("disable"), QStringLiteral("--now"), timer_name}, &ignored);
        QFile::remove(timer_file());
        QFile::remove(service_file());
        if (installed)
            systemctl({QStringLiteral("daemon-reload")}, &ignored);
        return true;
    }
    QString why = unwritable(command, QStringLiteral("\"'\\"),
                             QT_TR_NOOP("a quotation mark or a backslash, which systemd refuses "
                                        "in the path of a program it starts"));
    if (why.isEmpty() && !notifications_available()) {
        *error = tr("The reminder can't be set up: the desktop has no notification service.");
        return false;
    }
    if (why.isEmpty() && write_text(service_file(), service_text(), &why) &&
        write_text(timer_file(), timer_text(*at), &why) &&
        systemctl({QStringLiteral("daemon-reload")}, &why) &&
        systemctl({QStringLiteral("enable"), QStringLiteral("--now"), timer_name}, &why) &&
        systemctl({QStringLiteral("restart"), timer_name}, &why))
        return true;
    // Nothing half-installed: a timer enabled before a later step failed is disabled too.
    QString ignored;
    systemctl({QStringLiteral("disable"), QStringLiteral("--now"), timer_name}, &ignored);
    QFile::remove(timer_file());
    QFile::remove(service_file());
    systemctl({QStringLiteral("daemon-reload")}, &ignored);
    *error = tr("The reminder can't be set up: %1.").arg(why);
    return false;
}

bool DesktopSetup::set_start_at_login(bool start, QString *error) const
{
    if (!start) {
        QFile::remove(autostart_file());
        return true;
    }
    QString why = unwritable(command, QStringLiteral("%"),
                             QT_TR_NOOP("a percent sign, by which the desktop can't find it"));
    if (why.isEmpty() && write_text(autostart_file(), autostart_text(), &why))
        return true;
    QFile::remove(autostart_file()); // one written for another path would start that one
    *error = tr("Daily Tallyrow can't be set to start at login: %1.").arg(why);
    return false;
}
