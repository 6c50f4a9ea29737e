#pragma once

#include <QStringList>
#include <QTime>

#include <optional>

// What starts the program without the user: a systemd user timer that runs the reminder at a
// time of day, and an XDG autostart entry that starts it at login. Each is installed whole or
// not at all, and removed when turned off.
class DesktopSetup {
public:
    // `command`: the program and its arguments, as the timer and the autostart entry run it.
    explicit DesktopSetup(QStringList command);

    // Installs the timer for `at`, or removes it. False, and why, when it can't be done; then
    // nothing of it is left installed.
    bool set_reminder(const std::optional<QTime> &at, QString *error) const;
    bool set_start_at_login(bool start, QString *error) const;

    static QString service_file();
    static QString timer_file();
    static QString autostart_file();

    // The files' contents, as written.
    QString service_text() const;
    static QString timer_text(const QTime &at);
    QString autostart_text() const;

private:
    QStringList command;
};
