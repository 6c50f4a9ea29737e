/*
 * Runs one single-shot timer that emits day_may_have_changed when the wait computed from the
 * injected clock is over. The constructor arms it once, and the signal doesn't arm it again:
 * whoever handles it must call arm(), or arm_soon() to retry after a second, or no further signal
 * comes.
 */
#include "store/day_watcher.h"

#include <QTimeZone>

#include <algorithm>

namespace {

constexpr qint64 longest_wait = 10 * 60 * 1000;
constexpr qint64 wait_for_a_confused_clock = 1000;

} // namespace

DayWatcher::DayWatcher(Clock now_clock, QObject *parent)
    : QObject(parent)
    , clock(std::move(now_clock))
    , timer(this)
{
    timer.setObjectName(QStringLiteral("midnight_timer"));
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &DayWatcher::day_may_have_changed);
    arm();
}

void DayWatcher::arm()
{
    timer.start(msecs_until_next_day(clock()));
}

void DayWatcher::arm_soon()
{
    timer.start(wait_for_a_confused_clock);
}

int msecs_until_next_day(const QDateTime &now)
{
    const QDate tomorrow = now.date().addDays(1);
    // Not midnight: where a daylight-saving change skips it, the day starts at 01:00.
    const QDateTime next_start =
        now.timeSpec() == Qt::TimeZone
            ? tomorrow.startOfDay(now.timeZone())
            : tomorrow.startOfDay(now.timeSpec(),
                                  now.timeSpec() == Qt::OffsetFromUTC ? now.offsetFromUtc() : 0);
    // At 23:55 this leaves 300000 ms; at noon the cap below cuts 43200000 to 600000, which also
    // keeps the cast within int.
    const qint64 left = next_start.isValid() ? now.msecsTo(next_start) : longest_wait;
    if (left <= 0)
        return wait_for_a_confused_clock;
    return static_cast<int>(std::min(left, longest_wait));
}
