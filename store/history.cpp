/*
 * Turns a document's day entries into two indexes that must agree: the names done on each day, and
 * the days on which each name was done. Names become small numbers on first sight, and those
 * numbers index several vectors that grow together. The constructor numbers today's tasks, reads
 * every entry and then sorts the day lists; update_entry takes one day out of both indexes and
 * reads it in again. The queries only read these indexes, and the streaks rely on the day lists
 * being sorted.
 */
#include "store/history.h"

#include <algorithm>

namespace {

// A member name that is a real day written as the program writes one: YYYY-MM-DD.
QDate day_of(const std::string &key)
{
    // The length is checked first, so the fixed positions read here and below exist. A short form
    // such as 2024-1-5 is refused.
    if (key.size() != 10 || key[4] != '-' || key[7] != '-')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            if (key[i] < '0' || key[i] > '9')
                return {};
            // Builds the number digit by digit: "2024" gives 2, 20, 202, 2024.
            parts[part] = parts[part] * 10 + (key[i] - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]); // invalid for 2024-02-30
}

} // namespace

History::History(const Document &document, const QDate &today)
    : day_today(today)
    , task_list(task_names(document))
{
    for (const QString &name : task_list)
        in_task_list[number_of(name.toStdString())] = true;
    for (const Document::Day &entry : document.days()) {
        const QDate day = day_of(entry.key);
        // An unreadable entry is counted even when its day is after today, while a readable one
        // after today is passed over uncounted.
        if (!day.isValid() || entry.other)
            ++left_out_entries;
        else if (day <= today)
            add_entry(day, entry.names, document.names(), Order::Later);
    }
    // Sorted once at the end: a file may hold its days in any order, and keeping each list
    // sorted while reading made a record of years written newest first quadratic.
    for (std::vector<QDate> &days : days_done)
        std::sort(days.begin(), days.end());
}

void History::update_entry(const Document &document, const QDate &day)
{
    // The day leaves each name's list before the entry goes, since the entry is what tells which
    // lists hold it. The binary search needs those lists sorted.
    if (const auto old = entries.find(day); old != entries.end()) {
        for (const int number : old->second) {
            std::vector<QDate> &days = days_done[number];
            days.erase(std::lower_bound(days.begin(), days.end(), day));
        }
        entries.erase(old);
    }
    if (day > day_today)
        return;
    const Document::Day *entry = document.find_day(day_key(day));
    if (entry && !entry->other)
        add_entry(day, entry->names, document.names(), Order::Now);
}

void History::add_entry(const QDate &day, const std::vector<NameTable::Number> &entry,
                        const NameTable &entry_names, Order order)
{
    // Each name once: marked with the number of this entry, not searched for among the names
    // before it, which an entry of thousands of names made quadratic.
    ++entries_added;
    std::vector<int> done;
    done.reserve(entry.size());
    for (const NameTable::Number name : entry) {
        const int number = number_of(entry_names.text(name));
        // The count was raised before this loop, so it is at least 1 and the 0 of a new name never
        // matches. An entry of A, B, A gives A, B.
        if (last_entry_of[number] != entries_added) {
            last_entry_of[number] = entries_added;
            done.push_back(number);
        }
    }
    for (const int number : done) {
        std::vector<QDate> &days = days_done[number];
        if (order == Order::Now)
            days.insert(std::upper_bound(days.begin(), days.end(), day), day);
        else
            days.push_back(day);
    }
    entries[day] = std::move(done);
}

int History::number_of(const std::string &name)
{
    // The next free number is the count of names so far. A known name keeps its number and nothing
    // grows.
    const auto [place, added] = numbers.try_emplace(name, static_cast<int>(names.size()));
    if (added) {
        names.push_back(QString::fromStdString(name));
        in_task_list.push_back(false);
        days_done.emplace_back();
        last_entry_of.push_back(0);
    }
    return place->second;
}

QDate History::first_day() const
{
    // The map is ordered by date, so its first key is the earliest day.
    return entries.empty() ? day_today : entries.begin()->first;
}

QStringList History::done_on(const QDate &day) const
{
    QStringList done;
    const auto entry = entries.find(day);
    if (entry != entries.end()) {
        for (const int number : entry->second)
            done.append(names[number]);
    }
    return done;
}

int History::done_count(const QDate &day) const
{
    const auto entry = entries.find(day);
    if (entry == entries.end())
        return 0;
    // Names no longer on today's list are in the entry too, but don't count here.
    return static_cast<int>(std::count_if(entry->second.begin(), entry->second.end(),
                                          [this](int number) { return in_task_list[number]; }));
}

QList<History::TaskFigures> History::task_figures() const
{
    QList<TaskFigures> figures;
    std::vector<bool> listed(names.size(), false); // a hand-edited list may hold a name twice
    for (const QString &name : task_list) {
        // The constructor numbered every name of the list, so this lookup finds it.
        const int number = numbers.at(name.toStdString());
        if (!listed[number]) {
            listed[number] = true;
            figures.append(figures_of(number));
        }
    }
    return figures;
}

QList<History::TaskFigures> History::removed_task_figures() const
{
    QList<TaskFigures> figures;
    for (int number = 0; number < static_cast<int>(names.size()); ++number) {
        // A name can keep its number after update_entry took away its last day; it has no figures
        // to show.
        if (!in_task_list[number] && !days_done[number].empty())
            figures.append(figures_of(number));
    }
    // Names first done on the same day are ordered by name.
    std::sort(figures.begin(), figures.end(), [](const TaskFigures &a, const TaskFigures &b) {
        return a.first_day != b.first_day ? a.first_day < b.first_day : a.name < b.name;
    });
    return figures;
}

History::TaskFigures History::figures_of(int number) const
{
    TaskFigures figures;
    figures.name = names[number];
    const std::vector<QDate> &days = days_done[number];
    if (days.empty())
        return figures;
    figures.first_day = days.front();
    figures.all_days = static_cast<int>(days.size());
    // Today is one of the 30 days, hence 29 back: from 30 January this is 1 January.
    const QDate month_start = day_today.addDays(-29);
    int run = 0;
    for (size_t i = 0; i < days.size(); ++i) {
        // Done on the 1st, 2nd, 3rd and 5th, the run goes 1, 2, 3, 1 and the best is 3. After the
        // loop it holds the length of the latest run, which the current streak needs.
        run = i > 0 && days[i - 1].addDays(1) == days[i] ? run + 1 : 1;
        figures.best_streak = std::max(figures.best_streak, run);
        if (days[i] >= month_start)
            ++figures.last_30_days;
    }
    // The run that ends on the last day done counts while that day is today or yesterday.
    if (days.back() == day_today || days.back() == day_today.addDays(-1))
        figures.current_streak = run;
    return figures;
}
