/*
 * Turns days off, skips, weekday schedules and goals into indexes by Julian day and task number,
 * then answers from them whether a task is due. The constructor numbers the tasks and fills the
 * indexes; `read` adds the days on which tasks with goals were done, and `set_entry` keeps those
 * days current afterwards. `why_not_due` tests the causes in a fixed order and leaves goals to
 * `goal_met`, which looks the day up in the runs `met_days` works out. Those runs are kept until
 * `set_entry` changes that task's days, so const calls write to caches too.
 */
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
        // The number is taken first: `number_of` grows `schedule_of` for a new name, which makes
        // the index below valid.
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
            // An entry with an empty value is kept as no goal, so that the goal before it stops on
            // that day instead of running on.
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
    return read(document, std::string());
}

DueRule DueRule::on(const Document &document, const QDate &day)
{
    // A flip asks of today, and a record of years need not be gone through for it.
    return read(document, day_key(day.addDays(1 - TaskDetails::longest_goal)));
}

DueRule DueRule::read(const Document &document, const std::string &first_key)
{
    DueRule rule(DaysOff::of(document), TaskDetails::of(document));
    // Without goals the days done decide nothing, so the document's days are not gone through.
    if (rule.goal_tasks.empty())
        return rule;
    // Each name of the table looked up once: a record of years holds few names many times.
    constexpr Task not_looked_up = unnamed - 1;
    // From the document's name number to this rule's task number. -2 marks a name not looked up
    // yet, apart from -1 for one looked up and found `unnamed`.
    std::vector<Task> task_of_number;
    for (const Document::Day &entry : document.days()) {
        if (entry.key < first_key) // day keys sort as their days do
            continue;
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
    // `met_days` and `set_entry` need the days ascending and without repeats; a name listed twice
    // in one entry counts as one day.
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
        // All the task's runs are dropped, since one mark changes the counts of the days after it
        // and may join or split runs. Tasks whose mark stays the same keep theirs.
        if (was != is)
            met_of[task].reset();
    }
}

bool DueRule::goal_met(Task task, qint64 julian) const
{
    if (goal_of[task].empty())
        return false;
    const MetDays &runs = met_days(task);
    const auto holds = [julian](const MetRun &run) {
        return julian >= run.first && julian - run.first < static_cast<qint64>(run.met.size());
    };
    // The run that answered last is tried first. Its index may be left over from runs since made
    // anew, so it is checked against their number and bounds before use.
    size_t &last = run_last_found[task];
    if (last >= runs.size() || !holds(runs[last])) {
        // Runs ascend and don't overlap, so only the last one starting on or before the day can
        // hold it.
        const auto after =
            std::upper_bound(runs.begin(), runs.end(), julian,
                             [](qint64 day, const MetRun &run) { return day < run.first; });
        if (after == runs.begin() || !holds(*(after - 1)))
            return false;
        last = static_cast<size_t>(after - 1 - runs.begin());
    }
    return runs[last].met[size_t(julian - runs[last].first)];
}

// With a goal of 2 times in 7 days, done on days 100 and 103, the run goes from 100 to 109. Days
// 104 to 106 are met: both marks lie within their 7 days. Day 107 is not, as its 7 days start at
// 101 and hold one mark.
const DueRule::MetDays &DueRule::met_days(Task task) const
{
    std::optional<MetDays> &cached = met_of[task];
    if (cached)
        return *cached;
    MetDays runs;
    const std::vector<qint64> &done = done_of[task];
    const std::vector<GoalFrom> &goals = goal_of[task];
    // The task's longest goal sets the reach even where a shorter one holds, so one split into
    // runs suits them all. At least 1, so that a run covers the day done itself.
    int longest = 1;
    for (const GoalFrom &entry : goals) {
        if (entry.goal)
            longest = std::max(longest, entry.goal->days);
    }
    size_t entry = 0;
    std::optional<TaskDetails::Goal> goal;
    for (size_t first = 0; first < done.size();) {
        // The days done whose reach overlaps: no day done before them is within any goal's
        // run of days in their reach.
        size_t end = first;
        qint64 last = done[first];
        while (end < done.size() && done[end] <= last) {
            last = std::max(last, done[end] + longest - 1);
            ++end;
        }
        MetRun &run = runs.emplace_back();
        run.first = done[first];
        const size_t length = static_cast<size_t>(last - run.first + 1);
        // Days done up to each day of the run.
        std::vector<int> done_up_to(length);
        for (size_t place = 0, next = first; place < length; ++place) {
            const bool done_then =
                next < end && done[next] == run.first + static_cast<qint64>(place);
            next += done_then;
            done_up_to[place] = (place > 0 ? done_up_to[place - 1] : 0) + done_then;
        }
        run.met.resize(length);
        for (size_t place = 0; place < length; ++place) {
            const qint64 day = run.first + static_cast<qint64>(place);
            // `entry` and `goal` carry over between runs, as both go forward in time; goals that
            // began in a gap are caught up with on the next run's first day.
            while (entry < goals.size() && goals[entry].from <= day)
                goal = goals[entry++].goal;
            if (!goal)
                continue;
            const int done_then = done_up_to[place] - (place > 0 ? done_up_to[place - 1] : 0);
            // The place just before the goal's days. Below zero they open before the run, where no
            // day done is in reach, so nothing is subtracted.
            const qint64 before = static_cast<qint64>(place) - goal->days;
            const int in_run = done_up_to[place] - (before >= 0 ? done_up_to[size_t(before)] : 0);
            run.met[place] = !done_then && in_run >= goal->times;
        }
        first = end;
    }
    return cached.emplace(std::move(runs));
}

std::vector<QDate> DueRule::goal_met_days(Task task, const QDate &until) const
{
    std::vector<QDate> days;
    if (!has_goal(task))
        return days;
    for (const MetRun &run : met_days(task)) {
        for (size_t place = 0; place < run.met.size(); ++place) {
            const qint64 day = run.first + static_cast<qint64>(place);
            // Runs and their days ascend, so the first day past `until` ends the search.
            if (day > until.toJulianDay())
                return days;
            if (run.met[place])
                days.push_back(QDate::fromJulianDay(day));
        }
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
    // `unnamed` is -1 and must not get to the lookups by task below.
    if (task == unnamed)
        return Reason::Due;
    // The last schedule begun by the day holds, which relies on their ascending order; before the
    // first, every weekday counts. With starts 100 and 200, day 150 takes the weekdays of the
    // first.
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
    // A new name's number is its place in `names`, so every vector indexed by task must grow by
    // one here. A known name adds nothing.
    const auto [place, added] = numbers.try_emplace(name, static_cast<Task>(names.size()));
    if (added) {
        names.push_back(name);
        schedule_of.emplace_back();
        goal_of.emplace_back();
        done_of.emplace_back();
        met_of.emplace_back();
        run_last_found.push_back(0);
    }
    return place->second;
}
