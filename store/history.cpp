#include "store/history.h"

#include <QSet>

#include <algorithm>

namespace {

// A member name that is a real day written as the program writes one.
QDate day_of(const std::string &key)
{
    if (key.size() != 10 || key[4] != '-' || key[7] != '-')
        return {};
    return QDate::fromString(QString::fromStdString(key), Qt::ISODate);
}

} // namespace

History::History(const Document &document, const QDate &today)
    : day_today(today)
    , task_list(task_names(document))
{
    const auto history = document.find("history");
    if (history == document.end() || !history->is_object())
        return;
    for (auto entry = history->begin(); entry != history->end(); ++entry) {
        const QDate day = day_of(entry.key());
        if (!day.isValid() || !is_array_of_strings(entry.value())) {
            ++left_out_entries;
            continue;
        }
        if (day > today)
            continue;
        QStringList names;
        for (const Document &name : entry.value()) {
            const QString task = QString::fromStdString(name.get<std::string>());
            if (!names.contains(task))
                names.append(task);
        }
        for (const QString &name : names)
            days_done[name].append(day);
        entries[day] = std::move(names);
    }
    for (QList<QDate> &days : days_done)
        std::sort(days.begin(), days.end());
}

QDate History::first_day() const
{
    return entries.empty() ? day_today : entries.begin()->first;
}

QStringList History::done_on(const QDate &day) const
{
    const auto entry = entries.find(day);
    return entry == entries.end() ? QStringList() : entry->second;
}

int History::done_count(const QDate &day) const
{
    const auto entry = entries.find(day);
    if (entry == entries.end())
        return 0;
    const QSet<QString> tasks(task_list.begin(), task_list.end());
    return static_cast<int>(
        std::count_if(entry->second.begin(), entry->second.end(),
                      [&tasks](const QString &name) { return tasks.contains(name); }));
}

QList<History::TaskFigures> History::task_figures() const
{
    QList<TaskFigures> figures;
    QSet<QString> seen;
    for (const QString &name : task_list) {
        if (!seen.contains(name)) { // a hand-edited list may hold a name twice
            seen.insert(name);
            figures.append(figures_of(name));
        }
    }
    return figures;
}

QList<History::TaskFigures> History::removed_task_figures() const
{
    QList<TaskFigures> figures;
    const QSet<QString> tasks(task_list.begin(), task_list.end());
    for (auto days = days_done.begin(); days != days_done.end(); ++days) {
        if (!tasks.contains(days.key()))
            figures.append(figures_of(days.key()));
    }
    std::sort(figures.begin(), figures.end(), [](const TaskFigures &a, const TaskFigures &b) {
        return a.first_day != b.first_day ? a.first_day < b.first_day : a.name < b.name;
    });
    return figures;
}

History::TaskFigures History::figures_of(const QString &name) const
{
    TaskFigures figures;
    figures.name = name;
    const QList<QDate> days = days_done.value(name);
    if (days.isEmpty())
        return figures;
    figures.first_day = days.first();
    figures.all_days = static_cast<int>(days.size());
    const QDate month_start = day_today.addDays(-29);
    int run = 0;
    for (qsizetype i = 0; i < days.size(); ++i) {
        run = i > 0 && days[i - 1].addDays(1) == days[i] ? run + 1 : 1;
        figures.best_streak = std::max(figures.best_streak, run);
        if (days[i] >= month_start)
            ++figures.last_30_days;
    }
    // The run that ends on the last day done counts while that day is today or yesterday.
    if (days.last() == day_today || days.last() == day_today.addDays(-1))
        figures.current_streak = run;
    return figures;
}
