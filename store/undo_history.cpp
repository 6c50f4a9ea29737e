#include "store/undo_history.h"

#include "store/document/days_off.h"
#include "store/document/task_periods.h"

namespace {

// The values of an array, or the members of an object, as one sequence.
qsizetype size_of(const Json &value)
{
    return value.is_structured() ? qsizetype(value.size()) : 0;
}

bool same_at(const Json &one, qsizetype i, const Json &other, qsizetype j)
{
    if (one.is_array())
        return one[size_t(i)] == other[size_t(j)];
    // An ordered object is a vector of its members; its [] looks a key up.
    return *(one.get_ref<const Json::object_t &>().begin() + i) ==
           *(other.get_ref<const Json::object_t &>().begin() + j);
}

// `value` from `from` on, `count` of them.
Json slice(const Json &value, qsizetype from, qsizetype count)
{
    if (value.is_array())
        return Json(value.begin() + from, value.begin() + from + count);
    Json part = Json::object();
    const auto &members = value.get_ref<const Json::object_t &>();
    for (qsizetype i = from; i < from + count; ++i)
        part.get_ref<Json::object_t &>().push_back(*(members.begin() + i));
    return part;
}

// Trims `was` to what lies between what it shares with `now` at the start and the end, and
// gives that part of `now`: of a list of thousands only the few changed are copied.
Snapshot::Part keep_only_the_middle(Snapshot::Part &was, const Json &now)
{
    if (was.middle.type() != now.type() || !now.is_structured())
        return {now};
    const qsizetype was_size = size_of(was.middle), is_size = size_of(now);
    const qsizetype shorter = std::min(was_size, is_size);
    qsizetype front = 0, back = 0;
    while (front < shorter && same_at(was.middle, front, now, front))
        ++front;
    while (front + back < shorter &&
           same_at(was.middle, was_size - 1 - back, now, is_size - 1 - back))
        ++back;
    was.middle = slice(was.middle, front, was_size - front - back);
    was.shared_front = front;
    was.shared_back = back;
    return {slice(now, front, is_size - front - back), front, back};
}

// `part` put back into `now`, the value as it stands.
Json put_back(const Snapshot::Part &part, const Json &now)
{
    if (part.shared_front == 0 && part.shared_back == 0)
        return part.middle;
    Json whole = slice(now, 0, part.shared_front);
    const Json tail = slice(now, size_of(now) - part.shared_back, part.shared_back);
    for (const Json *piece : {&part.middle, &tail}) {
        if (whole.is_array())
            whole.insert(whole.end(), piece->begin(), piece->end());
        else
            for (const auto &member : piece->get_ref<const Json::object_t &>())
                whole.get_ref<Json::object_t &>().push_back(member);
    }
    return whole;
}

// What `now` holds where it differs from `before`, which is trimmed to the same.
Snapshot keep_only_the_difference(Snapshot &before, const Document &now)
{
    Snapshot after;
    const Json &members = now.members();
    if (before.list) {
        Snapshot::List &was = *before.list;
        Snapshot::List is{keep_only_the_middle(was.items, members.at("items")), std::nullopt};
        if (const auto periods = members.find(TaskPeriods::member_name); periods != members.end())
            is.task_periods = was.task_periods ? keep_only_the_middle(*was.task_periods, *periods)
                                               : Snapshot::Part{*periods};
        if (was == is)
            before.list = std::nullopt;
        else
            after.list = std::move(is);
    }
    if (before.days_off) {
        const auto days_off = members.find(DaysOff::member_name);
        const Json is = days_off == members.end() ? Json() : *days_off;
        if (*before.days_off == is)
            before.days_off = std::nullopt;
        else
            after.days_off = is;
    }
    for (Snapshot::Entry &was : before.days) {
        Snapshot::Entry &is = after.days.emplace_back(Snapshot::Entry{was.key, std::nullopt});
        if (now.find_day(was.key))
            is.names = done_on(now, was.key);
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
    return after;
}

} // namespace

Snapshot Snapshot::of(const Document &document, const std::vector<std::string> &day_keys)
{
    Snapshot taken;
    const Json &members = document.members();
    taken.list.emplace().items.middle = members.at("items");
    if (const auto periods = members.find(TaskPeriods::member_name); periods != members.end())
        taken.list->task_periods = Part{*periods};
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
        const Json &members = document.members();
        Json items = put_back(list->items, members.at("items"));
        document.items() = std::move(items);
        if (list->task_periods) {
            const auto now = members.find(TaskPeriods::member_name);
            document.set_member(
                TaskPeriods::member_name,
                put_back(*list->task_periods, now == members.end() ? Json::object() : *now));
        } else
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

void UndoHistory::keep(QString name, Snapshot before, const Document &now, Rename renamed)
{
    Snapshot after = keep_only_the_difference(before, now);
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
