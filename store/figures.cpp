/*
 * Works out streaks, counts and kinds of days from a document as they stand on one day,
 * `day_today`. The constructor gives every name a number and fills tables indexed by it, with the
 * days done kept sorted and in step with `entries`, which holds the same facts by day. Periods
 * tell when a task was listed and the `DueRule` whether it was due; the queries combine the two.
 * `update_entry` replaces a single day without reading the document again. Days after today are
 * kept out of `entries`, so they reach no streak.
 */
#include "store/figures.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// The streaks and counts of `days`, earliest first, as they stand on `today`; a run goes on
// across the days that are `excused`.
template <typename Excused>
Figures::Streaks streaks_of(const std::vector<QDate> &days, const QDate &today, Excused excused)
{
    // Looks only at the days strictly between the two, so neighbouring days are bridged at once.
    // From the 3rd to the 5th, the 4th must be excused.
    const auto bridged = [&excused](const QDate &from, const QDate &to) {
        for (QDate day = from.addDays(1); day < to; day = day.addDays(1)) {
            if (!excused(day))
                return false;
        }
        return true;
    };
    Figures::Streaks streaks;
    if (days.empty())
        return streaks;
    streaks.all_days = static_cast<int>(days.size());
    // Today is one of the 30 days: on 30 June the first is 1 June.
    const QDate month_start = today.addDays(-29);
    int run = 0;
    for (size_t i = 0; i < days.size(); ++i) {
        // The first day, or one after a gap that is not excused, starts a new run at 1. Excused
        // days carry a run across but add nothing to it.
        run = i > 0 && bridged(days[i - 1], days[i]) ? run + 1 : 1;
        streaks.best_streak = std::max(streaks.best_streak, run);
        if (days[i] >= month_start)
            ++streaks.last_30_days;
    }
    // The run that ends on the last day counts while today is the next day it can go on.
    if (days.back() <= today && bridged(days.back(), today))
        streaks.current_streak = run;
    return streaks;
}

} // namespace

Figures::Figures(const Document &document, const QDate &today)
    : day_today(today)
    , off(DaysOff::of(document))
    , details(DayDetails::of(document))
    , settings(TaskDetails::of(document))
    , rule(DueRule::of(document))
    , first_tracked(today)
    , task_list(task_names(document))
{
    // Gathers a sum and a number of days for each name, from which `figures_of` takes the average.
    // Amounts on days after today are left out.
    for (const auto &[key, value] : details.values) {
        if (std::get<2>(key) == "amount" && date_of_key(std::get<0>(key)) <= today) {
            auto &[sum, days] = amounts[std::get<1>(key)];
            sum += value.get<double>();
            ++days;
        }
    }
    // The listed names are numbered first, before any from the entries. `number_of` makes room in
    // `in_task_list` for a new name before it is indexed.
    for (const QString &name : task_list)
        in_task_list[number_of(name)] = true;
    for (const Document::Day &entry : document.days()) {
        const QDate day = date_of_key(entry.key);
        // An entry whose key is no date can only be counted; one with a date is also remembered by
        // day, so that `kind_of` can tell it from an empty day.
        if (!day.isValid() || entry.other) {
            ++left_out_entries;
            if (day.isValid())
                left_out_days.insert(day);
        } else if (day <= today) {
            add_entry(day, entry.names, document.names(), Order::Later);
            first_tracked = std::min(first_tracked, day);
        }
    }
    // Sorted once at the end: a file may hold its days in any order, and keeping each list
    // sorted while reading made a record of years written newest first quadratic.
    for (std::vector<QDate> &days : days_done)
        std::sort(days.begin(), days.end());
    // Follows the entries, because the first period may move `first_tracked` to a day before the
    // earliest entry.
    read_periods(TaskPeriods::of(document, today));
    read_days_off();
    const auto periods = document.members().find(TaskPeriods::member_name);
    periods_kept = periods != document.members().end() && periods->is_object();
}

void Figures::read_periods(const TaskPeriods &periods)
{
    // The constructor has numbered the whole of `task_list`, so the first loop stays within this
    // size. The second may add names, which is why it compares with `ordered.size()` before
    // indexing.
    std::vector<bool> ordered(names.size(), false);
    for (const QString &name : task_list) {
        const int number = number_of(name);
        if (!ordered[number]) {
            ordered[number] = true;
            listed_order.push_back(number);
        }
    }
    // Adds one on the day a period starts and takes one off the day after it ends; an open period
    // takes nothing off. With one task from the 1st and another from the 3rd to the 5th, the
    // changes are +1 on the 1st, +1 on the 3rd and -1 on the 6th, and the running sizes 1, 2 and
    // 1.
    std::map<QDate, int> changes;
    for (const TaskPeriods::Task &task : periods.tasks()) {
        const int number = number_of(task.name);
        periods_of[number] = task.periods;
        if (number >= static_cast<int>(ordered.size()) || !ordered[number])
            listed_order.push_back(number);
        for (const TaskPeriods::Period &period : task.periods) {
            ++changes[period.from];
            if (period.until.isValid())
                --changes[period.until.addDays(1)];
        }
    }
    int size = 0;
    for (const auto &[day, change] : changes)
        list_sizes.emplace_back(day, size += change);
    if (const QDate first = periods.first_day(); first.isValid() && first < first_tracked)
        first_tracked = first;
}

void Figures::update_entry(const Document &document, const QDate &day)
{
    // The old entry is taken out of both tables before the new one goes in, or its days would be
    // counted twice. The `lower_bound` finds the very day, since each number in `entries` has that
    // day in its sorted `days_done`.
    if (const auto old = entries.find(day); old != entries.end()) {
        for (const int number : old->second) {
            std::vector<QDate> &days = days_done[number];
            days.erase(std::lower_bound(days.begin(), days.end(), day));
        }
        entries.erase(old);
    }
    left_out_days.erase(day);
    if (day > day_today)
        return;
    const Document::Day *entry = document.find_day(day_key(day));
    if (!entry)
        return;
    if (entry->other) {
        left_out_days.insert(day);
    } else {
        // The leading `::` picks the free function; a plain `done_on` here would find the member
        // of the same name.
        if (!rule.always_due())
            rule.set_entry(day, ::done_on(document, day_key(day)));
        add_entry(day, entry->names, document.names(), Order::Now);
        first_tracked = std::min(first_tracked, day);
    }
}

void Figures::add_entry(const QDate &day, const std::vector<NameTable::Number> &entry,
                        const NameTable &entry_names, Order order)
{
    // Each name once: marked with the number of this entry, not searched for among the names
    // before it, which an entry of thousands of names made quadratic.
    ++entries_added;
    // `entry` holds the document's own numbers for names, so each is turned into text and then
    // into a number of this class. An entry of A, B, A gives A and B.
    std::vector<int> done;
    done.reserve(entry.size());
    for (const NameTable::Number name : entry) {
        const int number = number_of(entry_names.text(name));
        // `entries_added` is at least 1 here and a new name's mark is 0, so a name just added is
        // not mistaken for one already seen.
        if (last_entry_of[number] != entries_added) {
            last_entry_of[number] = entries_added;
            done.push_back(number);
        }
    }
    for (const int number : done) {
        std::vector<QDate> &days = days_done[number];
        // After construction the lists are sorted and must stay so, hence the insertion in place;
        // while constructing, the caller sorts them afterwards.
        if (order == Order::Now)
            days.insert(std::upper_bound(days.begin(), days.end(), day), day);
        else
            days.push_back(day);
    }
    entries[day] = std::move(done);
}

// The tables indexed by number grow together here, one element for each new name. A table added to
// the class must grow here too, and a reference into one may dangle after this call.
int Figures::number_of(const std::string &name)
{
    const auto [place, added] = numbers.try_emplace(name, static_cast<int>(names.size()));
    if (added) {
        names.push_back(QString::fromStdString(name));
        in_task_list.push_back(false);
        days_done.emplace_back();
        last_entry_of.push_back(0);
        periods_of.emplace_back();
        rule_task_of.push_back(rule.task(name));
    }
    return place->second;
}

bool Figures::listed_on(int number, const QDate &day) const
{
    const std::vector<TaskPeriods::Period> &periods = periods_of[number];
    return std::any_of(periods.begin(), periods.end(),
                       [&day](const TaskPeriods::Period &period) { return period.covers(day); });
}

// Appends in the order of the rule's tasks, so a task's place in the table is its number in the
// rule. It must run once only.
void Figures::read_days_off()
{
    for (DueRule::Task task = 0; task < rule.task_count(); ++task)
        number_of_rule_task.push_back(number_of(rule.name(task)));
}

bool Figures::excused(int number, const QDate &day) const
{
    // A day on which the task was not listed is not excused, so a gap off the list ends a streak.
    return !rule.always_due() && listed_on(number, day) && !due_on(number, day);
}

bool Figures::done_by(int number, const QDate &day) const
{
    const auto entry = entries.find(day);
    return entry != entries.end() &&
           std::find(entry->second.begin(), entry->second.end(), number) != entry->second.end();
}

// The order of the tests decides where several hold: a left-out day before the first tracked one
// is `LeftOut`, and a day with no task listed is `NoTasks`, not a day off, though nothing was due
// on either.
Figures::DayKind Figures::kind_of(const QDate &day) const
{
    const int listed = task_count_on(day);
    if (day > day_today) // only a day taken off ahead is known to have nothing due
        return listed > 0 && rule.day_off(day) ? DayKind::DayOff : DayKind::AfterToday;
    if (left_out_days.count(day))
        return DayKind::LeftOut;
    if (day < first_tracked)
        return DayKind::NotTracked;
    if (listed == 0)
        return DayKind::NoTasks;
    return due_count(day) == 0 ? DayKind::DayOff : DayKind::Tracked;
}

QStringList Figures::done_on(const QDate &day) const
{
    QStringList done;
    const auto entry = entries.find(day);
    if (entry != entries.end()) {
        for (const int number : entry->second)
            done.append(names[number]);
    }
    return done;
}

// Follows `listed_order`: today's list first, then the tasks known only from their periods.
QStringList Figures::tasks_on(const QDate &day) const
{
    QStringList listed;
    for (const int number : listed_order) {
        if (listed_on(number, day))
            listed.append(names[number]);
    }
    return listed;
}

int Figures::task_count_on(const QDate &day) const
{
    // Finds the first change after `day`; the one before it gives the size in force. With changes
    // on the 1st, 3rd and 6th, the 4th takes the size of the 3rd. Before the first change nothing
    // was listed.
    const auto after = std::upper_bound(
        list_sizes.begin(), list_sizes.end(), day,
        [](const QDate &wanted, const std::pair<QDate, int> &size) { return wanted < size.first; });
    return after == list_sizes.begin() ? 0 : std::prev(after)->second;
}

Figures::TaskDay Figures::task_day(const QString &name, const QDate &day) const
{
    const auto found = numbers.find(name.toStdString());
    if (found == numbers.end() || day > day_today || day < first_tracked ||
        left_out_days.count(day))
        return {};
    const int number = found->second;
    const bool done = done_by(number, day);
    // A task done counts in the first value even when it was not due or not listed that day.
    return {done || (listed_on(number, day) && !excused(number, day)), done};
}

bool Figures::ever_listed(const QString &name) const
{
    const auto found = numbers.find(name.toStdString());
    if (found == numbers.end())
        return false;
    // Without periods in the document nothing tells when a task was listed, so any name met in it
    // will do.
    return !periods_kept || !periods_of[found->second].empty();
}

int Figures::due_count(const QDate &day) const
{
    const int listed = task_count_on(day);
    if (rule.always_due() || listed == 0)
        return listed;
    if (rule.day_off(day))
        return 0; // a task done anyway counts in its own figures, not in the day's
    // Starts from the listed tasks and takes off those neither due nor done. With 5 listed and 2
    // of them not due, one of which was done anyway, the count is 4, so a task in `done_count` is
    // also counted here. The set keeps a task reported twice from being taken off twice.
    std::set<int> not_due;
    rule.for_each_maybe_not_due(day, [&](DueRule::Task task) {
        const int number = number_of_rule_task[task];
        if (listed_on(number, day) && !due_on(number, day) && !done_by(number, day))
            not_due.insert(number);
    });
    return listed - static_cast<int>(not_due.size());
}

int Figures::done_count(const QDate &day) const
{
    const auto entry = entries.find(day);
    if (entry == entries.end())
        return 0;
    // Names done on a day they were not listed are left out, so that the result can be compared
    // with `due_count`.
    return static_cast<int>(
        std::count_if(entry->second.begin(), entry->second.end(),
                      [this, &day](int number) { return listed_on(number, day); }));
}

QList<Figures::TaskFigures> Figures::task_figures() const
{
    QList<TaskFigures> figures;
    std::vector<bool> listed(names.size(), false); // a hand-edited list may hold a name twice
    for (const QString &name : task_list) {
        // `at` finds each name, since the constructor numbered the whole list.
        const int number = numbers.at(name.toStdString());
        if (!listed[number]) {
            listed[number] = true;
            figures.append(figures_of(number));
        }
    }
    return figures;
}

std::vector<int> Figures::removed_numbers() const
{
    std::vector<int> removed;
    for (int number = 0; number < static_cast<int>(names.size()); ++number) {
        // Having a day done is required here, and the sort below relies on it when it calls
        // `front`, which is the earliest day as the lists are sorted.
        if (!in_task_list[number] && !days_done[number].empty())
            removed.push_back(number);
    }
    std::sort(removed.begin(), removed.end(), [this](int a, int b) {
        const QDate first_a = days_done[a].front(), first_b = days_done[b].front();
        return first_a != first_b ? first_a < first_b : names[a] < names[b];
    });
    return removed;
}

QList<Figures::TaskFigures> Figures::removed_task_figures() const
{
    QList<TaskFigures> figures;
    for (const int number : removed_numbers())
        figures.append(figures_of(number));
    return figures;
}

QStringList Figures::removed_tasks() const
{
    QStringList removed;
    for (const int number : removed_numbers())
        removed.append(names[number]);
    return removed;
}

Figures::Streaks Figures::perfect_days() const
{
    std::vector<QDate> perfect;
    for (const auto &[day, done] : entries) {
        const int due = due_count(day);
        // Without `due > 0` a day off with nothing done would be perfect, as 0 equals 0. Such days
        // bridge a streak below instead of adding to it.
        if (due > 0 && done_count(day) == due)
            perfect.push_back(day);
    }
    return streaks_of(perfect, day_today, [this](const QDate &day) {
        return !rule.always_due() && kind_of(day) == DayKind::DayOff;
    });
}

Figures::TaskFigures Figures::figures_of(int number) const
{
    TaskFigures figures;
    const std::vector<QDate> &done = days_done[number];
    const auto excused_on = [this, number](const QDate &day) { return excused(number, day); };
    if (const DueRule::Task task = rule_task_of[number]; rule.has_goal(task)) {
        // A task with a goal is in a streak on the days its goal is met, done or not; its
        // counts are of the days done.
        const std::vector<QDate> met_alone = rule.goal_met_days(task, day_today);
        std::vector<QDate> met;
        met.reserve(met_alone.size() + done.size());
        // `merge` needs both lists sorted and keeps a day found in both twice, which would
        // lengthen the streak; the two must have no day in common.
        std::merge(done.begin(), done.end(), met_alone.begin(), met_alone.end(),
                   std::back_inserter(met));
        // Assigns only the `Streaks` part. Its counts include days the goal was met without the
        // task being done, so the next two statements replace them with counts of `done`.
        static_cast<Streaks &>(figures) = streaks_of(met, day_today, excused_on);
        figures.all_days = static_cast<int>(done.size());
        figures.last_30_days = static_cast<int>(
            done.end() - std::lower_bound(done.begin(), done.end(), day_today.addDays(-29)));
    } else {
        static_cast<Streaks &>(figures) = streaks_of(done, day_today, excused_on);
    }
    figures.name = names[number];
    if (!done.empty())
        figures.first_day = done.front();
    // The unit and average are set only for a task that has a measure today. The average is over
    // the days with an amount: 4 and 6 give 5, however many days lie between. A name in `amounts`
    // has at least one day, so the division is never by 0.
    if (const std::optional<TaskDetails::Measure> measure =
            settings.measure(figures.name, day_today)) {
        figures.unit = measure->unit;
        if (const auto found = amounts.find(figures.name.toStdString()); found != amounts.end())
            figures.average_amount = found->second.first / found->second.second;
    }
    return figures;
}
