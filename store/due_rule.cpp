#include "store/due_rule.h"

DueRule::DueRule(const DaysOff &days_off)
{
    for (const auto &[key, note] : days_off.off)
        off_days.insert(date_of_key(key).toJulianDay());
    for (const auto &[key, tasks] : days_off.skips) {
        for (const std::string &name : tasks)
            skips.emplace(date_of_key(key).toJulianDay(), number_of(name));
    }
    for (const auto &[name, task_schedules] : days_off.schedules) {
        const Task number = number_of(name);
        for (const DaysOff::Schedule &schedule : task_schedules)
            schedule_of[number].emplace_back(date_of_key(schedule.from).toJulianDay(),
                                             schedule.days);
        scheduled.push_back(number);
    }
}

DueRule::Task DueRule::task(const std::string &name) const
{
    const auto found = numbers.find(name);
    return found == numbers.end() ? unnamed : found->second;
}

DueRule::Reason DueRule::why_not_due(Task task, const QDate &day) const
{
    // A skip is told before the day off it falls on: it is the task's own.
    const qint64 julian = day.toJulianDay();
    if (task != unnamed && skips.count({julian, task}))
        return Reason::Skipped;
    if (off_days.count(julian))
        return Reason::DayOff;
    if (task == unnamed)
        return Reason::Due;
    DaysOff::Weekdays weekdays = DaysOff::every_day;
    for (const auto &[from, days] : schedule_of[task]) {
        if (from > julian)
            break;
        weekdays = days;
    }
    return weekdays & DaysOff::weekday_bit(day.dayOfWeek()) ? Reason::Due : Reason::NotAWeekday;
}

DueRule::Task DueRule::number_of(const std::string &name)
{
    const auto [place, added] = numbers.try_emplace(name, static_cast<Task>(names.size()));
    if (added) {
        names.push_back(name);
        schedule_of.emplace_back();
    }
    return place->second;
}
