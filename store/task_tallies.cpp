/*
 * Walks the span a day at a time and adds each day's done and due counts to three tallies at once:
 * its week, its month and its weekday. With a task named, the same walk also gathers the amounts
 * and their targets. A span whose last day is before its first leaves the lists empty.
 */
#include "store/task_tallies.h"

namespace {

// The tally of the week or month that begins on `from`, the last one when it is that one.
TaskTallies::Tally &tally_from(std::vector<TaskTallies::Tally> &tallies, const QDate &from)
{
    // Comparing with the last tally is enough because the days come in ascending order.
    if (tallies.empty() || tallies.back().from != from)
        tallies.push_back({from});
    return tallies.back();
}

} // namespace

TaskTallies::TaskTallies(const Figures &figures, const QString &task, const QDate &first,
                         const QDate &last)
{
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // Wednesday 2026-12-16 is day 3, so it goes back two days to Monday the 14th.
        Tally &week = tally_from(by_week, day.addDays(1 - day.dayOfWeek()));
        Tally &month = tally_from(by_month, QDate(day.year(), day.month(), 1));
        Tally &weekday = by_weekday[size_t(day.dayOfWeek() - 1)];
        int done = 0, due = 0;
        if (task.isEmpty()) {
            const Figures::DayKind kind = figures.kind_of(day);
            if (kind == Figures::DayKind::Tracked || kind == Figures::DayKind::DayOff) {
                done = figures.done_count(day);
                due = kind == Figures::DayKind::DayOff ? done : figures.due_count(day);
            }
        } else {
            const Figures::TaskDay of_task = figures.task_day(task, day);
            done = of_task.done;
            due = of_task.due;
            if (const std::optional<double> amount = figures.day_details().amount(day, task);
                amount && day <= figures.today()) {
                const std::optional<TaskDetails::Measure> measure =
                    figures.task_details().measure(task, day);
                measured.push_back(
                    {day, *amount, measure ? std::optional(measure->target) : std::nullopt});
                // Later days overwrite the unit; days without an amount never set it.
                if (measure)
                    measured_in = measure->unit;
            }
        }
        for (Tally *tally : {&week, &month, &weekday}) {
            tally->done += done;
            tally->due += due;
        }
    }
}
