#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP, which a desktop session sends at logout, and SIGINT and SIGQUIT, which a
// terminal sends for Ctrl+C and Ctrl+\, delivered through the event loop: a save in progress
// finishes first, and the program can then end as a closed window does. One object a process.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    void received(int signal_number);

private:
    void read_signal();

    QSocketNotifier *notifier = nullptr;
};
