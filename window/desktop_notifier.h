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
    // The same from a process of its own, for a window it has not opened: waits for the
    // service's answer, at most two seconds, and then until the notification is clicked
    // (`clicked`) or closed, at most an hour. False, and why, when nothing was shown.
    static bool notify_and_wait(const QString &body, bool *clicked, QString *error);

signals:
    void open_wanted();
    void closed();

private slots:
    void take_action(uint id, const QString &action);
    void note_closed(uint id, uint reason);

private:
    uint shown_id = 0; // the one to take the place of; 0 for none
};
