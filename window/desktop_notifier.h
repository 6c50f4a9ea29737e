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

    // Shows `body` under the title "Daily Tallyrow"; with `opens_window`, clicking it asks for
    // the main window (`open_wanted`).
    void notify(const QString &body, bool opens_window = false);
    // The same from a process that ends right after: waits for the service's answer, at most
    // two seconds. False, and why, when nothing was shown.
    static bool notify_and_wait(const QString &body, QString *error);

signals:
    void open_wanted();

private slots:
    void take_action(uint id, const QString &action);

private:
    uint shown_id = 0; // the one to take the place of; 0 for none
};
