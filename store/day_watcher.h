#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

// Says when the local date may have changed: when the next day starts (also where the clock
// skips that day's midnight), and at least every ten minutes, since a timer stands still while
// the machine sleeps.
class DayWatcher : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    DayWatcher(Clock clock, QObject *parent);

    QDateTime now() const { return clock(); }
    // Waits for the next day's start again.
    void arm();
    // Looks again in a second: the date could not be acted on yet.
    void arm_soon();

signals:
    void day_may_have_changed();

private:
    Clock clock;
    QTimer timer;
};

// How long to wait before looking at the date again, from `now`: until the next day starts,
// even where the clock skips that day's midnight. Never so short that a timer could fire in a
// loop, and never long.
int msecs_until_next_day(const QDateTime &now);
