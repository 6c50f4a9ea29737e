#pragma once

#include <QTime>

#include <optional>

class QString;

// What the user chose for reminders and for starting at login. They belong to this machine
// and this user, not to the data file, which a sync tool carries to other machines: they are
// kept with QSettings in the user's configuration folder (~/.config/tallyrow/tallyrow.conf).
struct ReminderSettings {
    std::optional<QTime> remind_at; // none: no reminder
    bool only_when_tasks_left = true;
    bool start_at_login = false;

    static ReminderSettings load();
    // False, and why, when the settings file can't be written.
    bool save(QString *error) const;
};
