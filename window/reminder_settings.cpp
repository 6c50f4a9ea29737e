/*
 * Reads and writes the reminder and login choices through QSettings. Loading and saving open the
 * same store and must agree on its keys and on the time format, and having no reminder is stored
 * as an empty time.
 */
#include "window/reminder_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {

QSettings settings_file()
{
    // QSettings can't be copied; the object returned is built directly in the caller's variable.
    return QSettings(QStringLiteral("tallyrow"), QStringLiteral("tallyrow"));
}

} // namespace

ReminderSettings ReminderSettings::load()
{
    const QSettings file = settings_file();
    ReminderSettings settings;
    const QTime at = QTime::fromString(file.value(QStringLiteral("reminder/time")).toString(),
                                       QStringLiteral("HH:mm"));
    // A missing key, an empty text and a time such as "25:00" all parse as invalid, and leave the
    // reminder unset.
    if (at.isValid())
        settings.remind_at = at;
    settings.only_when_tasks_left =
        file.value(QStringLiteral("reminder/only_when_tasks_left"), true).toBool();
    settings.start_at_login = file.value(QStringLiteral("login/start"), false).toBool();
    return settings;
}

bool ReminderSettings::save(QString *error) const
{
    QSettings file = settings_file();
    file.setValue(QStringLiteral("reminder/time"),
                  remind_at ? remind_at->toString(QStringLiteral("HH:mm")) : QString());
    file.setValue(QStringLiteral("reminder/only_when_tasks_left"), only_when_tasks_left);
    file.setValue(QStringLiteral("login/start"), start_at_login);
    // setValue() only changes values in memory, so a failure to write shows in status() only after
    // this.
    file.sync();
    if (file.status() == QSettings::NoError)
        return true;
    *error =
        QCoreApplication::translate("ReminderSettings", "The settings can't be written to \"%1\".")
            .arg(QDir::toNativeSeparators(file.fileName()));
    return false;
}
