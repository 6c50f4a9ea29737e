#pragma once

#include "store/document/days_off.h"
#include "store/document/task_details.h"

#include <QDate>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Whether a task is due on a day, and if not, why: the one rule the figures, the reminder, the
// main window's notes and the day view ask. A task on the list is due on a day that is not
// off, when it is not skipped on it, the day is one of its weekdays then, and, for a task with
// a goal of N times in M days then, the goal is not met without it: done fewer than N times in
// that day and the M - 1 before it. Whether it was on the list is the task periods' to say.
// Indexed once by day number and task number: the figures of years ask for every day between
// two done ones.
class DueRule {
public:
    enum class Reason { Due, DayOff, Skipped, NotAWeekday, GoalMet };
    // A task the days off name, by number; any other task is `unnamed`, due on every day not
    // off.
    using Task = int;
    static constexpr Task unnamed = -1;

    explicit DueRule(const DaysOff &days_off, const TaskDetails &details = {});
    // The rule of a document: its days off, goals, and the days each task with a goal was done.
    static DueRule of(const Document &document);
    // The same, asked only about `day`: of the days done, those a goal can reach it from.
    static DueRule on(const Document &document, const QDate &day);
    // The names an entry holds now, for the days done that goals count.
    void set_entry(const QDate &day, const QStringList &done);

    Task task(const std::string &name) const;
    Task task(const QString &name) const { return task(name.toStdString()); }
    const std::string &name(Task task) const { return names[task]; }
    int task_count() const { return static_cast<int>(names.size()); }

    // Whether every task is due on every day it is on the list.
    bool always_due() const
    {
        return off_days.empty() && skips.empty() && scheduled.empty() && goal_tasks.empty();
    }
    // Whether the task ever has a goal.
    bool has_goal(Task task) const { return task != unnamed && !goal_of[task].empty(); }
    // The days up to `until` on which the task's goal is met without it being done, in order.
    std::vector<QDate> goal_met_days(Task task, const QDate &until) const;
    bool day_off(const QDate &day) const { return off_days.count(day.toJulianDay()) > 0; }
    Reason why_not_due(Task task, const QDate &day) const;
    Reason why_not_due(const QString &name, const QDate &day) const
    {
        return why_not_due(task(name), day);
    }
    bool due(Task task, const QDate &day) const { return why_not_due(task, day) == Reason::Due; }
    bool due(const QString &name, const QDate &day) const { return due(task(name), day); }
    // Calls `visit` with each task that may be not due on `day` though the day is not off:
    // those skipped on it, then those with weekdays or goals of their own (a task may come
    // twice).
    // Few tasks are: the rest of a list of thousands is due.
    template <typename Visit> void for_each_maybe_not_due(const QDate &day, Visit visit) const
    {
        const qint64 julian = day.toJulianDay();
        for (auto skip = skips.lower_bound({julian, 0});
             skip != skips.end() && skip->first == julian; ++skip)
            visit(skip->second);
        for (const Task task : scheduled)
            visit(task);
        for (const Task task : goal_tasks) {
            if (goal_met(task, julian))
                visit(task);
        }
    }

private:
    Task number_of(const std::string &name);
    // The rule, of the days done from the day `first_key` on.
    static DueRule read(const Document &document, const std::string &first_key);

    std::vector<std::string> names;
    std::unordered_map<std::string, Task> numbers;
    std::set<qint64> off_days;                                         // by day number
    std::set<std::pair<qint64, Task>> skips;                           // day, task
    std::vector<std::vector<std::pair<qint64, unsigned>>> schedule_of; // by task: from, days
    std::vector<Task> scheduled;                                       // tasks with weekdays
    struct GoalFrom {
        qint64 from; // day number
        std::optional<TaskDetails::Goal> goal;
    };
    std::vector<std::vector<GoalFrom>> goal_of; // by task
    std::vector<std::vector<qint64>> done_of;   // by task with a goal: days done, in order
    // Of a task with a goal, whether its goal is met without it being done, for each day of the
    // runs of days a goal can reach from a day done (each run from its first day); made when
    // first asked for. Marks years apart cost nothing between them, and a day is looked up in
    // constant time within its run.
    struct MetRun {
        qint64 first = 0;
        std::vector<char> met;
    };
    using MetDays = std::vector<MetRun>;
    const MetDays &met_days(Task task) const;
    bool goal_met(Task task, qint64 julian) const;
    mutable std::vector<std::optional<MetDays>> met_of; // by task
    mutable std::vector<size_t> run_last_found;         // by task: the figures go day by day
    std::vector<Task> goal_tasks;
};
