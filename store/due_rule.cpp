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
    // Each name of the table looked up once: a record of years holds few names many times.
    constexpr Task not_looked_up = unnamed - 1;
    std::vector<Task> task_of_number;
    for (const Document::Day &entry : document.days()) {
        const QDate day = date_of_key(entry.key);
        if (!day.isValid() || entry.other)
            continue;
        for (const NameTable::Number number : entry.names) {
            if (number >= task_of_number.size())
                task_of_number.resize(number + 1, not_looked_up);
            Task &task = task_of_number[number];
            if (task == not_looked_up)
                task = rule.task(document.names().text(number));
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
        if (was != is)
            met_of[task].reset();
    }
}

bool DueRule::goal_met(Task task, qint64 julian) const
{
    if (goal_of[task].empty())
        return false;
    const MetDays &days = met_days(task);
    const qint64 place = julian - days.first;
    return place >= 0 && place < static_cast<qint64>(days.met.size()) && days.met[size_t(place)];
}

const DueRule::MetDays &DueRule::met_days(Task task) const
{
    std::optional<MetDays> &cached = met_of[task];
    if (cached)
        return *cached;
    MetDays days;
    const std::vector<qint64> &done = done_of[task];
    if (done.empty())
        return cached.emplace(days);
    int longest = 1;
    for (const GoalFrom &entry : goal_of[task]) {
        if (entry.goal)
            longest = std::max(longest, entry.goal->days);
    }
    days.first = done.front();
    const qint64 last = done.back() + longest - 1;
    // Done days up to each day, counted once: any run of days is then a difference.
    std::vector<int> done_up_to(static_cast<size_t>(last - days.first + 1));
    for (size_t place = 0, next = 0; place < done_up_to.size(); ++place) {
        const qint64 day = days.first + static_cast<qint64>(place);
        const int before = place > 0 ? done_up_to[place - 1] : 0;
        const bool done_then = next < done.size() && done[next] == day;
        next += done_then;
        done_up_to[place] = before + done_then;
    }
    days.met.resize(done_up_to.size());
    size_t entry = 0;
    std::optional<TaskDetails::Goal> goal;
    for (size_t place = 0; place < done_up_to.size(); ++place) {
        const qint64 day = days.first + static_cast<qint64>(place);
        while (entry < goal_of[task].size() && goal_of[task][entry].from <= day)
            goal = goal_of[task][entry++].goal;
        if (!goal)
            continue;
        const int done_then = done_up_to[place] - (place > 0 ? done_up_to[place - 1] : 0);
        const qint64 start = static_cast<qint64>(place) - goal->days;
        const int in_run = done_up_to[place] - (start >= 0 ? done_up_to[size_t(start)] : 0);
        days.met[place] = !done_then && in_run >= goal->times;
    }
    return cached.emplace(std::move(days));
}

std::vector<QDate> DueRule::goal_met_days(Task task, const QDate &until) const
{
    std::vector<QDate> days;
    if (!has_goal(task))
        return days;
    const MetDays &met = met_days(task);
    const qint64 last = until.toJulianDay() - met.first;
    for (qint64 place = 0; place < static_cast<qint64>(met.met.size()) && place <= last; ++place) {
        if (met.met[size_t(place)])
            days.push_back(QDate::fromJulianDay(met.first + place));
    }
    return days;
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
    // Done that day, it counts as done; met by the days before, it is not due.
    return goal_met(task, julian) ? Reason::GoalMet : Reason::Due;
}

DueRule::Task DueRule::number_of(const std::string &name)
{
    const auto [place, added] = numbers.try_emplace(name, static_cast<Task>(names.size()));
    if (added) {
        names.push_back(name);
        schedule_of.emplace_back();
        goal_of.emplace_back();
        done_of.emplace_back();
        met_of.emplace_back();
    }
    return place->second;
}
