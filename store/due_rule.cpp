#include "store/due_rule.h"

#include <algorithm>

DueRule::DueRule(const DaysOff &days_off, const TaskDetails &details)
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
    for (const auto &[key, timeline] : details.timelines) {
        if (key.second != "goal")
            continue;
        const Task number = number_of(key.first);
        for (const TaskDetails::Entry &entry : timeline) {
            std::optional<TaskDetails::Goal> goal;
            if (!entry.value.empty())
                goal = TaskDetails::Goal{entry.value["times"].get<int>(),
                                         entry.value["days"].get<int>()};
            goal_of[number].push_back({date_of_key(entry.from).toJulianDay(), goal});
        }
        goal_tasks.push_back(number);
    }
}

DueRule DueRule::of(const Document &document)
{
    DueRule rule(DaysOff::of(document), TaskDetails::of(document));
    if (rule.goal_tasks.empty())
        return rule;
    for (const Document::Day &entry : document.days()) {
        const QDate day = date_of_key(entry.key);
        if (!day.isValid() || entry.other)
            continue;
        for (const NameTable::Number number : entry.names) {
            const Task task = rule.task(document.names().text(number));
            if (rule.has_goal(task))
                rule.done_of[task].push_back(day.toJulianDay());
        }
    }
    for (std::vector<qint64> &days : rule.done_of) {
        std::sort(days.begin(), days.end());
        days.erase(std::unique(days.begin(), days.end()), days.end());
    }
    return rule;
}

void DueRule::set_entry(const QDate &day, const QStringList &done)
{
    const qint64 julian = day.toJulianDay();
    for (const Task task : goal_tasks) {
        std::vector<qint64> &days = done_of[task];
        const auto place = std::lower_bound(days.begin(), days.end(), julian);
        const bool was = place != days.end() && *place == julian;
        const bool is = done.contains(QString::fromStdString(names[task]));
        if (was && !is)
            days.erase(place);
        else if (is && !was)
            days.insert(place, julian);
    }
}

int DueRule::done_in(Task task, const QDate &day, int days) const
{
    if (!has_goal(task))
        return 0;
    const std::vector<qint64> &done = done_of[task];
    const qint64 last = day.toJulianDay();
    return static_cast<int>(std::upper_bound(done.begin(), done.end(), last) -
                            std::lower_bound(done.begin(), done.end(), last - days + 1));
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
    if (!(weekdays & DaysOff::weekday_bit(day.dayOfWeek())))
        return Reason::NotAWeekday;
    std::optional<TaskDetails::Goal> goal;
    for (const GoalFrom &entry : goal_of[task]) {
        if (entry.from > julian)
            break;
        goal = entry.goal;
    }
    // Done that day, it counts as done; met by the days before, it is not due.
    if (goal && done_in(task, day, 1) == 0 && done_in(task, day, goal->days) >= goal->times)
        return Reason::GoalMet;
    return Reason::Due;
}

DueRule::Task DueRule::number_of(const std::string &name)
{
    const auto [place, added] = numbers.try_emplace(name, static_cast<Task>(names.size()));
    if (added) {
        names.push_back(name);
        schedule_of.emplace_back();
        goal_of.emplace_back();
        done_of.emplace_back();
    }
    return place->second;
}
