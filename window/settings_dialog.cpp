/*
 * Shows the stored reminder settings as a form and, on OK, applies them before saving them. The
 * constructor loads ReminderSettings into the widgets; accept reads the widgets back, asks the
 * DesktopSetup to put the reminder and the login start in place, and saves what succeeded.
 * Problems are gathered along the way and shown together, so one failure does not stop the later
 * steps.
 */
#include "window/settings_dialog.h"

#include "window/reminder_settings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

SettingsDialog::SettingsDialog(DesktopSetup desktop_setup, QWidget *parent)
    : QDialog(parent)
    , setup(std::move(desktop_setup))
{
    setWindowTitle(tr("Settings"));
    setObjectName(QStringLiteral("settings_dialog"));
    const ReminderSettings settings = ReminderSettings::load();

    remind = new QCheckBox(tr("Remind me at"));
    remind->setObjectName(QStringLiteral("remind"));
    remind->setChecked(settings.remind_at.has_value());
    // With no reminder stored the field offers 20:00, which counts only if the box is ticked.
    remind_at = new QTimeEdit(settings.remind_at.value_or(QTime(20, 0)));
    remind_at->setObjectName(QStringLiteral("remind_at"));
    remind_at->setDisplayFormat(QStringLiteral("HH:mm"));
    remind_at->setAccessibleName(tr("Reminder time"));
    // Set by hand once, since toggled is emitted only on a change and the box was ticked or not
    // before the connection below.
    remind_at->setEnabled(remind->isChecked());
    connect(remind, &QCheckBox::toggled, remind_at, &QWidget::setEnabled);
    only_when_left = new QCheckBox(tr("Only when tasks are left"));
    only_when_left->setObjectName(QStringLiteral("only_when_left"));
    only_when_left->setChecked(settings.only_when_tasks_left);
    start_at_login = new QCheckBox(tr("Start Daily Tallyrow when I log in"));
    start_at_login->setObjectName(QStringLiteral("start_at_login"));
    start_at_login->setChecked(settings.start_at_login);
    problem = new QLabel;
    problem->setObjectName(QStringLiteral("problem"));
    problem->setWordWrap(true);
    problem->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    auto *remind_row = new QHBoxLayout;
    remind_row->addWidget(remind);
    remind_row->addWidget(remind_at);
    remind_row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(remind_row);
    layout->addWidget(only_when_left);
    layout->addSpacing(8);
    layout->addWidget(start_at_login);
    layout->addWidget(problem);
    layout->addWidget(buttons);
}

// Setting up comes before saving, so that the file records what is in place, not what was asked.
// If the reminder fails and the login start works, the file gets no reminder and a login start,
// and the dialog stays open with one message.
void SettingsDialog::accept()
{
    ReminderSettings settings;
    if (remind->isChecked())
        settings.remind_at = remind_at->time();
    settings.only_when_tasks_left = only_when_left->isChecked();
    settings.start_at_login = start_at_login->isChecked();
    QStringList problems;
    QString why;
    // Called with an empty time too, when the box is not ticked.
    if (!setup.set_reminder(settings.remind_at, &why)) {
        problems.append(why);
        settings.remind_at.reset();
        // Unticking also disables the time field through toggled, and means that a second OK asks
        // for no reminder unless the user ticks it again.
        remind->setChecked(false);
    }
    if (!setup.set_start_at_login(settings.start_at_login, &why)) {
        problems.append(why);
        settings.start_at_login = false;
        start_at_login->setChecked(false);
    }
    if (!settings.save(&why))
        problems.append(why);
    if (problems.isEmpty()) {
        QDialog::accept();
        return;
    }
    problem->setText(problems.join(u'\n'));
    problem->show();
    // Tall enough for the message's wrapped lines, and no narrower than it was.
    const int width = this->width();
    // The label has just been shown, so the layout must be worked out anew before heightForWidth
    // is asked; the height then grows or stays, but does not shrink.
    layout()->activate();
    resize(width, std::max(height(), heightForWidth(width)));
}
