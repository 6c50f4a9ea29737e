#include "store/undo_history.h"

#include "store/days_off.h"
#include "store/task_periods.h"

namespace {

// Keeps of each side only what the change made differ.
void keep_only_the_difference(Snapshot &before, Snapshot &after)
{
    if (before.list == after.list)
        before.list = after.list = std::nullopt;
    if (before.days_off == after.days_off)
        before.days_off = after.days_off = std::nullopt;
    for (size_t day = 0; day < before.days.size(); ++day) {
        Snapshot::Entry &was = before.days[day], &is = after.days[day];
        if (!was.names || !is.names)
            continue;
        const qsizetype shorter = std::min(was.names->size(), is.names->size());
        qsizetype front = 0, back = 0;
        while (front < shorter && was.names->at(front) == is.names->at(front))
            ++front;
        while (front + back < shorter && was.names->at(was.names->size() - 1 - back) ==
                                             is.names->at(is.names->size() - 1 - back))
            ++back;
        for (Snapshot::Entry *side : {&was, &is}) {
            side->names = side->names->mid(front, side->names->size() - front - back);
            side->shared_front = front;
            side->shared_back = back;
        }
    }
}

} // namespace

Snapshot Snapshot::of(const Document &document, const std::vector<std::string> &day_keys)
{
    Snapshot taken;
    const Json &members = document.members();
    taken.list.emplace().items = members.at("items");
    if (const auto periods = members.find(TaskPeriods::member_name); periods != members.end())
        taken.list->task_periods = *periods;
    const auto days_off = members.find(DaysOff::member_name);
    taken.days_off = days_off == members.end() ? Json() : *days_off;
    for (const std::string &key : day_keys) {
        std::optional<QStringList> names;
        if (document.find_day(key))
            names = done_on(document, key);
        taken.days.push_back({key, std::move(names)});
    }
    return taken;
}

std::vector<std::string> Snapshot::day_keys() const
{
    std::vector<std::string> keys;
    for (const Entry &entry : days)
        keys.push_back(entry.key);
    return keys;
}

void Snapshot::restore_into(Document &document) const
{
    if (list) {
        document.items() = list->items;
        if (list->task_periods)
            document.set_member(TaskPeriods::member_name, *list->task_periods);
        else
            document.remove_member(TaskPeriods::member_name);
    }
    if (days_off) {
        if (days_off->is_null())
            document.remove_member(DaysOff::member_name);
        else
            document.set_member(DaysOff::member_name, *days_off);
    }
    for (const Entry &entry : days) {
        if (!entry.names) {
            document.remove_day(entry.key);
            continue;
        }
        const QStringList now = done_on(document, entry.key);
        set_done_on(document, entry.key,
                    now.mid(0, entry.shared_front) + *entry.names +
                        now.mid(now.size() - entry.shared_back));
    }
}

void UndoHistory::keep(QString name, Snapshot before, Snapshot after, Rename renamed)
{
    keep_only_the_difference(before, after);
    undo_steps.push_back({std::move(name), std::move(before), std::move(after), renamed});
    if (undo_steps.size() > limit)
        undo_steps.erase(undo_steps.begin());
    redo_steps.clear();
}

QString UndoHistory::undo_name() const
{
    return undo_steps.empty() ? QString() : undo_steps.back().name;
}

QString UndoHistory::redo_name() const
{
    return redo_steps.empty() ? QString() : redo_steps.back().name;
}

const UndoHistory::Step *UndoHistory::step_back()
{
    if (undo_steps.empty())
        return nullptr;
    redo_steps.push_back(std::move(undo_steps.back()));
    undo_steps.pop_back();
    return &redo_steps.back();
}

const UndoHistory::Step *UndoHistory::step_on()
{
    if (redo_steps.empty())
        return nullptr;
    undo_steps.push_back(std::move(redo_steps.back()));
    redo_steps.pop_back();
    return &undo_steps.back();
}

bool UndoHistory::forget()
{
    ++forgotten;
    if (undo_steps.empty() && redo_steps.empty())
        return false;
    undo_steps.clear();
    redo_steps.clear();
    return true;
}
