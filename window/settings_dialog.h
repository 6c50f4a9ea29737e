#pragma once

#include "window/desktop_setup.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTimeEdit;

// "Settings": a reminder at a time of day, and a start at login. OK puts them in place (the
// timer, the autostart entry) and keeps them; what can't be put in place is said in the dialog,
// which stays open, and nothing of it is left half-installed.
class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(DesktopSetup setup, QWidget *parent);

    void accept() override;

private:
    DesktopSetup setup;
    QCheckBox *remind = nullptr;
    QTimeEdit *remind_at = nullptr;
    QCheckBox *only_when_left = nullptr;
    QCheckBox *start_at_login = nullptr;
    QLabel *problem = nullptr;
};
