#pragma once

#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/document.h"
#include "store/document/task_periods.h"
#include "store/due_rule.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// What the record of past days says, for looking back: which tasks were done on which day,
// judged against the tasks that were due that day, and the streaks and counts of each task and
// of the days with every due task done. A task is due on a day when it was on the list that day,
// the day was not off, the task not skipped and the day one of its weekdays; one done counts as
// due, but on a day off, which stays a day off for the day's figures. A day with nothing due
// neither breaks nor extends a streak, and a task's streak runs across the days it was not due.
// Read-only, worked out once from a document and a day. Entries whose name is not a real day
// (YYYY-MM-DD) or whose value is not a list of names are left out of every figure, and counted;
// days after `today` count nowhere.
class Figures {
public:
    struct Streaks {
        int current_streak = 0; // days in a row, ending today, or yesterday while today is not
        int best_streak = 0;
        int last_30_days = 0; // days among the 30 that end today
        int all_days = 0;
    };
    struct TaskFigures : Streaks {
        QString name;
        QDate first_day; // invalid when never done
        // Of a task measured today: the average of the days with an amount, and the unit.
        std::optional<double> average_amount;
        QString unit;
    };

    enum class DayKind {
        Tracked,    // judged against the tasks on the list that day
        NoTasks,    // tracked, but the list was empty
        DayOff,     // nothing due, though tasks were on the list; after today, taken off
        NotTracked, // before the first day the file records
        AfterToday, // and not off
        LeftOut,    // its entry is not a list of task names
    };

    Figures(const Document &document, const QDate &today);

    // Reads the entry of `day` again from `document`, where nothing else has changed: a
    // flip rewrites one entry, and the rest of a record of years need not be read again.
    void update_entry(const Document &document, const QDate &day);

    QDate today() const { return day_today; }
    // The first day the file records: its earliest entry, or the earliest day a task was on
    // the list; today when there is none.
    QDate first_day() const { return first_tracked; }
    int left_out() const { return left_out_entries; }
    // Today's tasks, in list order.
    const QStringList &tasks() const { return task_list; }

    DayKind kind_of(const QDate &day) const;
    bool has_entry(const QDate &day) const { return entries.count(day) > 0; }
    // The names of a day's entry, in its order, each once.
    QStringList done_on(const QDate &day) const;
    // The tasks on the list at the end of `day`: today's in list order, then the others.
    QStringList tasks_on(const QDate &day) const;
    int task_count_on(const QDate &day) const;
    // Whether the task was ever on the list; in a file that never kept when tasks were on it,
    // every name it holds was.
    bool ever_listed(const QString &name) const;
    // How many of the tasks on the list that day were due: none on a day off.
    int due_count(const QDate &day) const;
    // How many of the tasks on the list that day the entry of `day` holds.
    int done_count(const QDate &day) const;
    // Of one task on a day up to today, as its own figures judge it: whether it was due (on the
    // list and not excused, or done) and whether it was done.
    struct TaskDay {
        bool due = false;
        bool done = false;
    };
    TaskDay task_day(const QString &name, const QDate &day) const;
    const DaysOff &days_off() const { return off; }
    // The notes on tasks' days, and the tasks' goals.
    const DayDetails &day_details() const { return details; }
    const TaskDetails &task_details() const { return settings; }
    const DueRule &due_rule() const { return rule; }

    // Today's tasks, in list order.
    QList<TaskFigures> task_figures() const;
    // Names found only in past entries, by the day they were first done.
    QList<TaskFigures> removed_task_figures() const;
    // Their names alone, in that order.
    QStringList removed_tasks() const;
    // The days with every due task done.
    Streaks perfect_days() const;

private:
    TaskFigures figures_of(int number) const;
    std::vector<int> removed_numbers() const;
    bool listed_on(int number, const QDate &day) const;
    // Whether a task that was on the list was not due on `day`.
    bool excused(int number, const QDate &day) const;
    bool due_on(int number, const QDate &day) const { return rule.due(rule_task_of[number], day); }
    bool done_by(int number, const QDate &day) const;
    void read_days_off();

    // Names are kept once each and entries refer to them by number: a record of years holds
    // the same few names tens of thousands of times.
    int number_of(const std::string &name);
    int number_of(const QString &name) { return number_of(name.toStdString()); }
    // Whether each name's days are put in order now, or all at once after the last entry.
    enum class Order { Now, Later };
    void add_entry(const QDate &day, const std::vector<NameTable::Number> &entry,
                   const NameTable &entry_names, Order order);
    void read_periods(const TaskPeriods &periods);

    QDate day_today;
    DaysOff off;
    DayDetails details;
    TaskDetails settings;
    std::unordered_map<std::string, std::pair<double, int>> amounts; // by task: sum, days
    DueRule rule;
    // Each name's task in the rule, and back: streaks ask for each day between two done ones,
    // and text keys made the figures of ten years twenty times slower.
    std::vector<DueRule::Task> rule_task_of; // by name number
    std::vector<int> number_of_rule_task;    // by the rule's task
    bool periods_kept = false;               // the file keeps when tasks were on the list
    QDate first_tracked;
    QStringList task_list;
    std::vector<QString> names;
    std::unordered_map<std::string, int> numbers;
    std::vector<bool> in_task_list;                           // by name number
    std::vector<std::vector<TaskPeriods::Period>> periods_of; // by name number
    std::vector<int> listed_order;                            // names with periods, for tasks_on
    std::vector<std::pair<QDate, int>> list_sizes;            // from each date on, sorted
    std::map<QDate, std::vector<int>> entries;                // valid days up to today
    std::set<QDate> left_out_days;                            // real days, odd values
    std::vector<std::vector<QDate>> days_done;                // by name number, earliest first
    std::vector<std::uint64_t> last_entry_of; // by name number: the entry that held it last
    std::uint64_t entries_added = 0;
    int left_out_entries = 0;
};
