/*
 * Records a change to a document as two snapshots, before and after, cut down to what differs. A
 * snapshot is taken before the change, `take_days_changed` adds its days once the change is made,
 * and `keep` trims it against the changed document and stores both sides as a step. `step_back`
 * and `step_on` move steps between the two stacks, and `restore_into` writes one side into a
 * document. A trimmed side holds a middle and counts of what it shares with the other, so it fits
 * only a document standing as the other side left it.
 */
#include "store/undo_history.h"

#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/task_details.h"
#include "store/document/task_periods.h"

#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

// The values of an array, or the members of an object, as one sequence.
qsizetype size_of(const Json &value)
{
    // The library gives a string or a number the size 1, so the check is what makes a plain value
    // count as having no parts.
    return value.is_structured() ? qsizetype(value.size()) : 0;
}

// Both values must be of the same structured type, which `middles` checks first. Members of an
// object are compared as key and value together, so a renamed key or a moved member counts as a
// difference.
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
    // The library's iterators over an object cannot be moved by an offset, so its members are
    // copied from the vector beneath, in their order.
    Json part = Json::object();
    const auto &members = value.get_ref<const Json::object_t &>();
    for (qsizetype i = from; i < from + count; ++i)
        part.get_ref<Json::object_t &>().push_back(*(members.begin() + i));
    return part;
}

// The parts of `was` and `now` that lie between what they share at the start and the end:
// of a list of thousands only the few changed are copied.
std::pair<Snapshot::Part, Snapshot::Part> middles(const Json &was, const Json &now)
{
    // Values of different types, or plain ones, have no parts to share: both are kept whole with
    // counts of 0, which `put_back` takes to mean that the middle is the whole value.
    if (was.type() != now.type() || !now.is_structured())
        return {{was}, {now}};
    const qsizetype was_size = size_of(was), is_size = size_of(now);
    const qsizetype shorter = std::min(was_size, is_size);
    qsizetype front = 0, back = 0;
    // From [A, B, C, D] to [A, X, C, D], `front` ends at 1 and `back` at 2, which leaves the
    // middles [B] and [X].
    while (front < shorter && same_at(was, front, now, front))
        ++front;
    // Counting `front` in the bound keeps an element from being shared at both ends. From [A, A]
    // to [A], `front` is 1 and `back` stays 0, so the middles are [A] and []; without the bound
    // the slice of `now` would have a negative length.
    while (front + back < shorter && same_at(was, was_size - 1 - back, now, is_size - 1 - back))
        ++back;
    return {{slice(was, front, was_size - front - back), front, back},
            {slice(now, front, is_size - front - back), front, back}};
}

// `part` put back into `now`, the value as it stands.
Json put_back(const Snapshot::Part &part, const Json &now)
{
    if (part.shared_front == 0 && part.shared_back == 0)
        return part.middle;
    // The shared ends come from `now`, so its start and end must be those the counts were taken
    // from. With the middle [B] and counts 1 and 2, [A, X, C, D] becomes [A] + [B] + [C, D].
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

// The pointer leads into `members` and holds only while that object stands unchanged.
const Json *periods_in(const Json &members)
{
    const auto found = members.find(TaskPeriods::member_name);
    return found == members.end() ? nullptr : &*found;
}

// What `now` holds where it differs from `before`, which is trimmed to the same.
Snapshot keep_only_the_difference(Snapshot &before, const Document &now)
{
    Snapshot after;
    const Json &members = now.members();
    if (before.list || before.list_in) {
        const Json *was_items = nullptr, *was_periods = nullptr;
        if (before.list_in) {
            was_items = &before.list_in->members().at("items");
            was_periods = periods_in(before.list_in->members());
        } else {
            was_items = &before.list->items.middle;
            if (before.list->task_periods)
                was_periods = &before.list->task_periods->middle;
        }
        const Json *is_periods = periods_in(members);
        Snapshot::List was, is;
        std::tie(was.items, is.items) = middles(*was_items, members.at("items"));
        // With periods on one side only there is nothing to compare: that side keeps them whole
        // and the other holds none, which `restore_into` reads as a member to remove.
        if (was_periods && is_periods)
            std::tie(was.task_periods, is.task_periods) = middles(*was_periods, *is_periods);
        else if (was_periods)
            was.task_periods = Snapshot::Part{*was_periods};
        else if (is_periods)
            is.task_periods = Snapshot::Part{*is_periods};
        // `was_items` and `was_periods` may point into this document, so it is let go only after
        // `middles` has copied what it needs.
        before.list_in.reset();
        // For an unchanged list both middles are empty and the counts agree, so neither side keeps
        // a list and `restore_into` leaves items and periods alone.
        if (was == is) {
            before.list = std::nullopt;
        } else {
            before.list = std::move(was);
            after.list = std::move(is);
        }
    }
    for (auto [name, was, is] :
         {std::tuple(DaysOff::member_name, &before.days_off, &after.days_off),
          std::tuple(TaskDetails::member_name, &before.task_details, &after.task_details)}) {
        if (!*was)
            continue;
        const auto found = members.find(name);
        // A missing member is compared as null, the same value `members_of` stores for it, so a
        // member that was added or removed shows up as a difference.
        Json now_value = found == members.end() ? Json() : *found;
        if (**was == now_value)
            *was = std::nullopt;
        else
            *is = std::move(now_value);
    }
    for (Snapshot::Entry &was : before.days) {
        Snapshot::Entry &is = after.days.emplace_back();
        is.key = was.key;
        // A day without an entry now leaves `is.names` unset, which is not the same as an empty
        // list: unset removes the entry on restoring, empty keeps an entry with no names of its
        // own.
        if (now.find_day(was.key))
            is.names = done_on(now, was.key);
        if (Json details = DayDetails::day_value(now, was.key); details != was.details)
            is.details = std::move(details);
        else
            was.details.reset();
        // With an entry on one side only, its names stay whole and both counts stay 0.
        if (!was.names || !is.names)
            continue;
        const qsizetype shorter = std::min(was.names->size(), is.names->size());
        qsizetype front = 0, back = 0;
        while (front < shorter && was.names->at(front) == is.names->at(front))
            ++front;
        // As in `middles`, the bound keeps the ends from overlapping, so the length given to `mid`
        // below cannot fall to -1, which Qt reads as everything to the end. From [Read] to [Read,
        // Swim], `front` is 1, `back` is 0, and the sides keep [] and [Swim].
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

namespace {

// The list, its periods, the days off and the tasks' details of `document`, whole; the list
// left in `as_written` when given.
Snapshot members_of(const Document &document, std::shared_ptr<const Document> as_written)
{
    Snapshot taken;
    const Json &members = document.members();
    if (as_written) {
        taken.list_in = std::move(as_written);
    } else {
        taken.list.emplace().items.middle = members.at("items");
        if (const Json *periods = periods_in(members))
            taken.list->task_periods = Snapshot::Part{*periods};
    }
    const auto days_off = members.find(DaysOff::member_name);
    taken.days_off = days_off == members.end() ? Json() : *days_off;
    const auto task_details = members.find(TaskDetails::member_name);
    taken.task_details = task_details == members.end() ? Json() : *task_details;
    return taken;
}

// `day` is the entry already looked up by the caller, null when there is none. The details are
// read either way, as they are kept apart from the entry.
Snapshot::Entry entry_of(const Document &document, const std::string &key, const Document::Day *day)
{
    Snapshot::Entry entry;
    entry.key = key;
    if (day)
        entry.names = done_on(document, day);
    entry.details = DayDetails::day_value(document, key);
    return entry;
}

// The members of an object by key; none of another value.
std::unordered_map<std::string_view, const Json *> by_key(const Json *value)
{
    // Keys and values are views into `value`, so the map must not outlive it. A null pointer gives
    // an empty map, so a missing member compares as one without any days.
    std::unordered_map<std::string_view, const Json *> members;
    if (value && value->is_object()) {
        for (const auto &[key, member] : value->get_ref<const Json::object_t &>())
            members.emplace(key, &member);
    }
    return members;
}

} // namespace

Snapshot Snapshot::of(const Document &document, const std::vector<std::string> &day_keys)
{
    Snapshot taken = members_of(document, {});
    for (const std::string &key : day_keys)
        taken.days.push_back(entry_of(document, key, document.find_day(key)));
    return taken;
}

Snapshot Snapshot::before_change(const Document &document,
                                 std::shared_ptr<const Document> as_written)
{
    // Not as written, the document is copied whole: its days are read once the change is made.
    std::shared_ptr<const Document> was =
        as_written ? std::move(as_written) : std::make_shared<const Document>(document);
    // `was` is copied here and moved below: the list and the days read the same document, which
    // lives until both `list_in` and `days_in` have let go of it.
    Snapshot taken = members_of(document, was);
    taken.days_in = std::move(was);
    taken.changes_before = document.changes();
    return taken;
}

void Snapshot::take_days_changed(const Document &now)
{
    // Nothing is left to do for a snapshot made by `of`, or on a second call.
    if (!days_in)
        return;
    std::vector<std::string> keys;
    // These views point into `now` and `days_in`, not into `keys`, whose strings may move as it
    // grows.
    std::unordered_set<std::string_view> listed;
    for (const Document::Day &day : now.days()) {
        if (day.changed_at > changes_before && listed.insert(day.key).second)
            keys.push_back(day.key);
    }
    // The days whose details differ; the member is compared only when a member changed.
    if (now.members_changed_at() > changes_before ||
        now.later_members_changed_at() > changes_before) {
        const auto was = by_key(member_of(*days_in, DayDetails::member_name));
        const auto is = by_key(member_of(now, DayDetails::member_name));
        // Both directions are needed: `is` finds details added or changed, `was` finds those
        // removed. A changed day turns up twice, and `listed` lets it in once.
        for (const auto *side : {&is, &was}) {
            const auto &other = side == &is ? was : is;
            for (const auto &[key, value] : *side) {
                const auto found = other.find(key);
                if ((found == other.end() || *found->second != *value) && listed.insert(key).second)
                    keys.emplace_back(key);
            }
        }
    }
    // An import touches thousands of days: those are found by key, not looked for one by one.
    std::unordered_map<std::string_view, const Document::Day *> held;
    if (keys.size() > 16) {
        for (const Document::Day &day : days_in->days())
            held.emplace(day.key, &day);
    }
    for (const std::string &key : keys) {
        const Document::Day *day = nullptr;
        // `held` is empty for 16 keys or fewer, and also when the earlier document had no days.
        if (held.empty()) {
            day = days_in->find_day(key);
        } else if (const auto found = held.find(key); found != held.end()) {
            day = found->second;
        }
        // The entry is read from the earlier document, so a day the change created gets no names,
        // and undoing removes it.
        days.push_back(entry_of(*days_in, key, day));
    }
    days_in.reset();
}

// Once `keep` has trimmed the snapshot, `list` holds only the middle, so this must be asked
// before.
const Json *Snapshot::items_taken() const
{
    if (list_in)
        return &list_in->members().at("items");
    return list ? &list->items.middle : nullptr;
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
        // The new items are built in full before the assignment, because `put_back` reads the
        // shared ends from the items being replaced.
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
    for (const auto &[name, whole] : {std::pair(DaysOff::member_name, &days_off),
                                      std::pair(TaskDetails::member_name, &task_details)}) {
        // Unset means the change left the member alone; a null value, checked next, means it did
        // not exist on this side.
        if (!*whole)
            continue;
        if ((*whole)->is_null())
            document.remove_member(name);
        else
            document.set_member(name, **whole);
    }
    for (const Entry &entry : days) {
        if (entry.details)
            DayDetails::set_day_value(document, entry.key, *entry.details);
        if (!entry.names) {
            document.remove_day(entry.key);
            continue;
        }
        // The current names supply the shared ends. With [Read, Swim] now, an empty `names` and
        // counts 1 and 0, the result is [Read] + [] + [], which undoes the adding of Swim.
        const QStringList now = done_on(document, entry.key);
        set_done_on(document, entry.key,
                    now.mid(0, entry.shared_front) + *entry.names +
                        now.mid(now.size() - entry.shared_back));
    }
}

void UndoHistory::keep(Change change, const Document &now)
{
    // This trims `change.before` in place, so it must run before that is moved into the step.
    Snapshot after = keep_only_the_difference(change.before, now);
    undo_steps.push_back(
        {std::move(change.name), std::move(change.before), std::move(after), change.renamed});
    // One step is added per call, so dropping the oldest one is enough. `step_on` cannot pass the
    // limit, since it only moves back steps that were counted here.
    if (undo_steps.size() > limit)
        undo_steps.erase(undo_steps.begin());
    // The undone steps were trimmed against a document that this change has replaced, so their
    // counts no longer fit.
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

// The document stands at the step's `after`, so `before` is the side that fits it. The pointer
// leads into `redo_steps` and holds only until the history next changes.
const UndoHistory::Step *UndoHistory::step_back()
{
    if (undo_steps.empty())
        return nullptr;
    redo_steps.push_back(std::move(undo_steps.back()));
    undo_steps.pop_back();
    return &redo_steps.back();
}

// The mirror of `step_back`: here the step's `after` is the side that fits the document.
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
    if (undo_steps.empty() && redo_steps.empty())
        return false;
    undo_steps.clear();
    redo_steps.clear();
    return true;
}
