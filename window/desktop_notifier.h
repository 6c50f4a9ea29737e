#pragma once

#include <QObject>
#include <QString>

// Says something to the user without a window of ours: a notification of the desktop, through
// the freedesktop Notifications service on the session bus. A new one takes the place of the
// last one still shown, so that a busy sync does not pile them up. Where there is no such
// service, nothing is shown and the program goes on.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);

    // Shows `body` under the title "Daily Tallyrow".
    void notify(const QString &body);

private:
    uint shown_id = 0; // the one to take the place of; 0 for none
};
