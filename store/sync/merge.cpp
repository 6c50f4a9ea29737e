#include "store/sync/merge.h"

#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/task_details.h"
#include "store/document/task_periods.h"
#include "store/sync/merge_side.h"
#include "store/sync/sync_state.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Whether a name is in the result where the sides differ: the later decision's side; without
// one, the side that changed it from the base (`in_base` none without a base), or, with no
// base, the one that has it.
bool kept(const std::string &name, const NameSet &ours, const NameSet &theirs,
          const NameSet *in_base, const SyncState::Stamp &ours_decided,
          const SyncState::Stamp &theirs_decided)
{
    const bool in_ours = ours.contains(name), in_theirs = theirs.contains(name);
    if (in_ours == in_theirs)
        return in_ours;
    if (ours_decided != theirs_decided)
        return ours_decided > theirs_decided ? in_ours : in_theirs;
    if (in_base)
        return in_ours == in_base->contains(name) ? in_theirs : in_ours;
    return true;
}

// The later of two whole values where neither carries a time: the one changed from the base;
// without one, theirs, which stands in the file.
template <typename Value>
const Value *changed_one(const Value *base, const Value *ours, const Value *theirs, bool has_base)
{
    // A null pointer stands for a value that is absent, and two absent values are the same. This
    // makes a removal count as a change like any other.
    const auto same = [](const Value *a, const Value *b) { return a ? b && *a == *b : !b; };
    if (same(ours, theirs))
        return ours;
    // Where both sides changed the value, ours is returned. The result may be null, which means
    // the winning side has no such value, and it is always one of the pointers passed in, so
    // callers can compare it with theirs to see who won.
    if (has_base)
        return same(ours, base) ? theirs : ours;
    return theirs ? theirs : ours;
}

// Brings both kinds of day to Json, so that a list of names on one side can be compared with
// another kind of value on the other. `day` must not be null.
Json day_value(const MergeSide &side, const Document::Day *day)
{
    if (day->other)
        return *day->other;
    return Json(side.names_on(day));
}

// A day's names as both sides left it, in our order with theirs after; as theirs stand when
// they hold the same names, so that two machines don't write the same day back and forth.
Names merged_day(const std::string &key, const MergeSide *base, const MergeSide &ours,
                 const MergeSide &theirs)
{
    const Names our_names = ours.names_on(ours.day(key)),
                their_names = theirs.names_on(theirs.day(key));
    const NameSet our_set = set_of(our_names), their_set = set_of(their_names);
    std::optional<Names> base_names;
    std::optional<NameSet> base_set;
    if (base) {
        base_names = base->names_on(base->day(key));
        base_set = set_of(*base_names);
    }
    Names merged;
    NameSet taken;
    for (const Names *side : {&our_names, &their_names}) {
        for (const std::string &name : *side) {
            if (!taken.insert(name).second)
                continue;
            if (kept(name, our_set, their_set, base_set ? &*base_set : nullptr,
                     ours.sync.mark_stamp(key, name), theirs.sync.mark_stamp(key, name)))
                merged.push_back(name);
        }
    }
    const auto same_names = [](Names one, Names other) {
        std::sort(one.begin(), one.end());
        std::sort(other.begin(), other.end());
        return one == other;
    };
    return same_names(merged, their_names) ? their_names : merged;
}

void merge_days(Document &result, const MergeSide *base, const MergeSide &ours,
                const MergeSide &theirs)
{
    const auto merge_day = [&](const std::string &key) {
        const Document::Day *our_day = ours.day(key), *their_day = theirs.day(key);
        if ((our_day && our_day->other) ||
            (their_day && their_day->other)) { // not a list of names: a value as a whole
            const auto value_in = [&key](const MergeSide *side) -> std::optional<Json> {
                const Document::Day *day = side ? side->day(key) : nullptr;
                return day ? std::optional<Json>(day_value(*side, day)) : std::nullopt;
            };
            const std::optional<Json> base_value = value_in(base), our_value = value_in(&ours),
                                      their_value = value_in(&theirs);
            const std::optional<Json> *chosen =
                changed_one(base_value ? &base_value : nullptr, our_value ? &our_value : nullptr,
                            their_value ? &their_value : nullptr, base != nullptr);
            if (chosen && *chosen && !(their_value && **chosen == *their_value))
                result.set_day_value(key, **chosen);
            return;
        }
        const Names merged = merged_day(key, base, ours, theirs);
        if (their_day && merged == theirs.names_on(their_day))
            return;
        QStringList names;
        for (const std::string &name : merged)
            names.append(QString::fromStdString(name));
        set_done_on(result, key, names);
    };
    for (const Document::Day &day : theirs.document().days()) {
        const Document::Day *our_day = ours.day(day.key);
        // Most days stand as both sides have them.
        if (our_day && ours.same_names(*our_day, theirs, day))
            continue;
        merge_day(day.key);
    }
    for (const Document::Day &day : ours.document().days()) {
        if (!theirs.day(day.key))
            merge_day(day.key);
    }
}

Json merged_items(const MergeSide *base, const MergeSide &ours, const MergeSide &theirs)
{
    const auto on_list = [&](const std::string &name) {
        return kept(name, ours.in_list, theirs.in_list, base ? &base->in_list : nullptr,
                    ours.sync.task_stamp(name), theirs.sync.task_stamp(name));
    };
    // The order of the later move; where neither side's carries a time, ours where it differs
    // from the base, else theirs.
    const SyncState::Stamp ours_moved = ours.sync.order_stamp(),
                           theirs_moved = theirs.sync.order_stamp();
    const auto in_order_of_base = [base](const MergeSide &side) {
        Names shared, in_base;
        for (const std::string &name : side.listed) {
            if (base->in_list.contains(name))
                shared.push_back(name);
        }
        for (const std::string &name : base->listed) {
            if (side.in_list.contains(name))
                in_base.push_back(name);
        }
        return shared == in_base;
    };
    const bool ours_first = ours_moved != theirs_moved ? ours_moved > theirs_moved
                            : ours_moved.empty()       ? base && !in_order_of_base(ours)
                                                       : ours.listed <= theirs.listed;
    const MergeSide &first = ours_first ? ours : theirs, &second = ours_first ? theirs : ours;
    Json items = Json::array();
    NameSet taken;
    for (const Names *side : {&first.listed, &second.listed}) {
        for (const std::string &name : *side) {
            if (!taken.contains(name) && on_list(name)) {
                taken.insert(name);
                items.push_back(name);
            }
        }
    }
    return items;
}

// Each task's periods on both sides, joined; of a task no longer on the list, those that ended,
// where it has any: one still open on a side is open only because that side never heard of
// the removal.
std::optional<Json> merged_periods(const MergeSide *base, const MergeSide &ours,
                                   const MergeSide &theirs, const Json &items, const QDate &today)
{
    const Json *our_member = member_of(ours.document(), TaskPeriods::member_name);
    const Json *their_member = member_of(theirs.document(), TaskPeriods::member_name);
    if (!our_member && !their_member)
        return std::nullopt;
    if ((our_member && !our_member->is_object()) || (their_member && !their_member->is_object())) {
        const Json *base_member =
            base ? member_of(base->document(), TaskPeriods::member_name) : nullptr;
        const Json *chosen = changed_one(base_member, our_member, their_member, base != nullptr);
        return chosen ? std::optional<Json>(*chosen) : std::nullopt;
    }
    // A side of a version that kept no periods has its tasks on the list from the first day it
    // records, as it shows them alone.
    Json implied;
    if (!our_member || !their_member) {
        implied = TaskPeriods::of((our_member ? theirs : ours).document(), today).to_json();
        (our_member ? their_member : our_member) = &implied;
    }
    // In one order whichever side is which: the tasks of the merged list in its order, then
    // the others by name. Two machines that merged the same versions in another order would
    // otherwise hold the same periods in two orders, and the sync tool would keep trading them.
    const Names listed = items.get<Names>();
    const NameSet in_list = set_of(listed);
    // Each side's periods by task, found without the ordered object's linear search.
    std::unordered_map<std::string_view, const Json *> of_ours, of_theirs;
    for (auto [side, found] :
         {std::pair(our_member, &of_ours), std::pair(their_member, &of_theirs)}) {
        if (!side)
            continue;
        for (const auto &[task, value] : side->get_ref<const Json::object_t &>())
            found->emplace(task, &value);
    }
    std::vector<std::string> tasks;
    std::set<std::string> others;
    for (const auto *found : {&of_theirs, &of_ours}) {
        for (const auto &[task, value] : *found) {
            if (!in_list.contains(task))
                others.emplace(task);
        }
    }
    for (const std::string &task : listed) {
        if (of_theirs.contains(task) || of_ours.contains(task))
            tasks.push_back(task);
    }
    tasks.insert(tasks.end(), others.begin(), others.end());
    Json merged = Json::object();
    for (const std::string &task : tasks) {
        std::vector<TaskPeriods::Period> periods;
        for (const auto *found : {&of_ours, &of_theirs}) {
            if (const auto value = found->find(task); value != found->end()) {
                const auto read = TaskPeriods::read(*value->second);
                periods.insert(periods.end(), read.begin(), read.end());
            }
        }
        if (!in_list.contains(task) &&
            std::any_of(periods.begin(), periods.end(),
                        [](const auto &period) { return period.until.isValid(); }))
            std::erase_if(periods, [](const auto &period) { return !period.until.isValid(); });
        // Task names are unique: appended without the object's search.
        merged.get_ref<Json::object_t &>().emplace_back(
            task, TaskPeriods::written(TaskPeriods::united(std::move(periods))));
    }
    return merged;
}

// A value both sides may hold or not: the later decision's; without one, as `changed_one`.
template <typename Value>
std::optional<Value> decided(const std::optional<Value> &base, const std::optional<Value> &ours,
                             const std::optional<Value> &theirs, const SyncState::Stamp &ours_at,
                             const SyncState::Stamp &theirs_at, bool has_base)
{
    if (ours == theirs)
        return ours;
    // The later side wins even when it holds nothing: a day off taken back after the other side
    // set it comes out as none, and the caller leaves it out.
    if (ours_at != theirs_at)
        return ours_at > theirs_at ? ours : theirs;
    const auto pointer = [](const std::optional<Value> &value) {
        return value ? &*value : nullptr;
    };
    const Value *chosen = changed_one(pointer(base), pointer(ours), pointer(theirs), has_base);
    return chosen ? std::optional<Value>(*chosen) : std::nullopt;
}

// Turns a missing key into none, the form in which `decided` expects an absent value.
template <typename Map>
std::optional<typename Map::mapped_type> find_in(const Map &map, const auto &key)
{
    const auto found = map.find(key);
    return found == map.end() ? std::nullopt : std::optional(found->second);
}

// The member `name` where a side holds it in another form than an object (a hand edit's):
// taken whole, the side that changed it from the base. Whether it was so, or neither holds it.
bool merged_whole(Document &result, const MergeSide *base, const MergeSide &ours,
                  const MergeSide &theirs, const char *name)
{
    const Json *our_member = member_of(ours.document(), name);
    const Json *their_member = member_of(theirs.document(), name);
    if (!our_member && !their_member)
        return true;
    if ((!our_member || our_member->is_object()) && (!their_member || their_member->is_object()))
        return false;
    const Json *base_member = base ? member_of(base->document(), name) : nullptr;
    if (const Json *chosen = changed_one(base_member, our_member, their_member, base != nullptr);
        chosen && chosen != their_member)
        result.set_member(name, *chosen);
    return true;
}

// Each day off, skip and task's weekdays as the later decision left it.
void merge_days_off(Document &result, const MergeSide *base, const MergeSide &ours,
                    const MergeSide &theirs)
{
    if (merged_whole(result, base, ours, theirs, DaysOff::member_name))
        return;
    const DaysOff our_days_off = DaysOff::of(ours.document()),
                  their_days_off = DaysOff::of(theirs.document());
    const DaysOff base_days_off = base ? DaysOff::of(base->document()) : DaysOff();
    const bool has_base = base != nullptr;
    DaysOff merged;
    const auto each_key = [](const auto &one, const auto &two, auto work) {
        std::set<std::string> keys;
        for (const auto *map : {&one, &two}) {
            for (const auto &entry : *map)
                keys.insert(entry.first);
        }
        for (const std::string &key : keys)
            work(key);
    };
    each_key(our_days_off.off, their_days_off.off, [&](const std::string &day) {
        if (auto note = decided(find_in(base_days_off.off, day), find_in(our_days_off.off, day),
                                find_in(their_days_off.off, day), ours.sync.day_off_stamp(day),
                                theirs.sync.day_off_stamp(day), has_base))
            merged.off.emplace(day, std::move(*note));
    });
    each_key(our_days_off.schedules, their_days_off.schedules, [&](const std::string &task) {
        if (auto entries = decided(
                find_in(base_days_off.schedules, task), find_in(our_days_off.schedules, task),
                find_in(their_days_off.schedules, task), ours.sync.weekdays_stamp(task),
                theirs.sync.weekdays_stamp(task), has_base))
            merged.schedules.emplace(task, std::move(*entries));
    });
    each_key(our_days_off.skips, their_days_off.skips, [&](const std::string &day) {
        const auto skipped = [&day](const DaysOff &side, const std::string &task) {
            const auto found = side.skips.find(day);
            return found != side.skips.end() && found->second.count(task)
                       ? std::optional<bool>(true)
                       : std::nullopt;
        };
        std::set<std::string> tasks;
        for (const DaysOff *side : {&our_days_off, &their_days_off}) {
            if (const auto found = side->skips.find(day); found != side->skips.end())
                tasks.insert(found->second.begin(), found->second.end());
        }
        for (const std::string &task : tasks) {
            if (decided(skipped(base_days_off, task), skipped(our_days_off, task),
                        skipped(their_days_off, task), ours.sync.skip_stamp(day, task),
                        theirs.sync.skip_stamp(day, task), has_base))
                merged.skips[day].insert(task);
        }
    });
    merged.write_into(result);
}

// A member of fields (`DayDetails`, `TaskDetails`): each key's value as the later decision on it
// left it, by `stamp_of` the side's stamp of a key.
template <typename Details, typename Map, typename StampOf>
void merge_fields(Document &result, const MergeSide *base, const MergeSide &ours,
                  const MergeSide &theirs, Map Details::*values, StampOf stamp_of)
{
    if (merged_whole(result, base, ours, theirs, Details::member_name))
        return;
    const Details our_details = Details::of(ours.document()),
                  their_details = Details::of(theirs.document()),
                  base_details = base ? Details::of(base->document()) : Details();
    std::set<typename Map::key_type> keys;
    for (const Details *side : {&our_details, &their_details}) {
        for (const auto &[key, value] : side->*values)
            keys.insert(key);
    }
    Details merged;
    for (const auto &key : keys) {
        if (auto chosen =
                decided(find_in(base_details.*values, key), find_in(our_details.*values, key),
                        find_in(their_details.*values, key), stamp_of(ours.sync, key),
                        stamp_of(theirs.sync, key), base != nullptr))
            (merged.*values).emplace_hint((merged.*values).end(), key, std::move(*chosen));
    }
    merged.write_into(result);
}

bool program_member(const std::string &name)
{
    return name == "items" || name == "history" || name == TaskPeriods::member_name ||
           name == SyncState::member_name || name == DaysOff::member_name ||
           name == DayDetails::member_name || name == TaskDetails::member_name;
}

// Members the program does not use: theirs, unless ours changed them.
void merge_other_members(Document &result, const Document *base, const Document &ours)
{
    const Json &our_members = ours.members();
    if (!our_members.is_object())
        return;
    std::vector<std::string> names;
    for (const Document *side : {&ours, base}) {
        if (side && side->members().is_object()) {
            for (const auto &[name, value] : side->members().items())
                names.push_back(name);
        }
    }
    for (const std::string &name : names) {
        if (program_member(name))
            continue;
        const Json *base_value = base ? member_of(*base, name.c_str()) : nullptr;
        const Json *our_value = member_of(ours, name.c_str()),
                   *their_value = member_of(result, name.c_str());
        const Json *chosen = changed_one(base_value, our_value, their_value, base != nullptr);
        if (chosen == their_value)
            continue;
        if (chosen)
            result.set_member(name, *chosen);
        else
            result.remove_member(name);
    }
}

} // namespace

Document merged_document(const Document *base, const Document &ours, const Document &theirs,
                         qint64 now_ms)
{
    if (!ours.members().is_object() || !theirs.members().is_object())
        return ours.members().is_object() ? ours : theirs;
    const SyncState both = SyncState::merged(SyncState::of(ours).believed_at(now_ms),
                                             SyncState::of(theirs).believed_at(now_ms));
    const MergeSide our_side(ours, both), their_side(theirs, both);
    std::optional<MergeSide> base_held;
    if (base && base->members().is_object())
        base_held.emplace(*base, both);
    const MergeSide *base_side = base_held ? &*base_held : nullptr;

    Document result = their_side.document();
    const Json items = merged_items(base_side, our_side, their_side);
    if (const Json *listed = member_of(result, "items"); !listed || *listed != items)
        result.items() = items;
    if (ours.holds_days() || theirs.holds_days())
        merge_days(result, base_side, our_side, their_side);
    const QDate today = QDateTime::fromMSecsSinceEpoch(now_ms).date();
    if (std::optional<Json> periods =
            merged_periods(base_side, our_side, their_side, items, today)) {
        if (const Json *stored = member_of(result, TaskPeriods::member_name);
            !stored || *stored != *periods)
            result.set_member(TaskPeriods::member_name, std::move(*periods));
    }
    merge_days_off(result, base_side, our_side, their_side);
    merge_fields(result, base_side, our_side, their_side, &DayDetails::values,
                 [](const SyncState &sync, const DayDetails::Key &key) {
                     return sync.day_detail_stamp(key);
                 });
    merge_fields(result, base_side, our_side, their_side, &TaskDetails::timelines,
                 [](const SyncState &sync, const TaskDetails::Key &key) {
                     return sync.task_detail_stamp(key.first, key.second);
                 });
    merge_other_members(result, base_side ? &base_side->document() : nullptr, our_side.document());
    SyncState::merged(our_side.sync, their_side.sync).write_into(result);
    return result;
}
