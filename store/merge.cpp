/*
 * Merges two versions of the document that grew apart, given the version they last had in common.
 * It works on the JSON of the three: the result starts as a copy of theirs, and our changes since
 * the base are laid over it. Task list, days and task periods each have a rule of their own; any
 * other member is taken whole from one side. An absent value takes part like any other, which is
 * how a removal is told from something never there.
 */
#include "store/merge.h"

#include "store/task_periods.h"

#include <QDate>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

using Value = std::optional<Json>; // none: the member is absent

Value member_of(const Json &object, const std::string &name)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(name);
    // A copy, so the result does not depend on `object` living on. A member holding JSON null is a
    // value here, not an absent one.
    return found == object.end() ? Value() : Value(*found);
}

// An absent value, or anything but a list of strings, gives no names.
std::vector<std::string> names_of(const Value &list)
{
    std::vector<std::string> names;
    if (list && is_array_of_strings(*list)) {
        for (const Json &name : *list)
            names.push_back(name.get<std::string>());
    }
    return names;
}

bool holds(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Names both changed since the base: added on either side, kept where neither took them out;
// in our order, with their new ones after.
Json merged_names(const Value &base, const Value &ours, const Value &theirs)
{
    const std::vector<std::string> b = names_of(base), o = names_of(ours), t = names_of(theirs);
    Json merged = Json::array();
    // The array keeps the order, the set only drops repeats: a name added on both sides comes out
    // once.
    std::set<std::string> taken;
    const auto keep = [&](const std::string &name) {
        if (taken.insert(name).second)
            merged.push_back(name);
    };
    // With base [A, B], ours [A, B, C] and theirs [B, D], A is dropped because they removed it, B
    // and C stay, and D follows from the loop below: [B, C, D].
    for (const std::string &name : o) {
        if (!holds(b, name) || holds(t, name))
            keep(name);
    }
    for (const std::string &name : t) {
        // A name that is in the base and in theirs but not in ours was removed by us, so it is not
        // brought back.
        if (!holds(b, name))
            keep(name);
    }
    return merged;
}

// Absent counts as a list without names, so a day that one side added or removed can still be
// merged name by name.
bool is_names(const Value &value)
{
    return !value || is_array_of_strings(*value);
}

// One member as both sides left it: the side that changed it, or, where both did, `both`.
template <typename Both>
Value merged_member(const Value &base, const Value &ours, const Value &theirs, Both both)
{
    // An unchanged side yields to the other even where the other has no value: that is a removal,
    // and it is returned as none.
    if (ours == base)
        return theirs;
    if (theirs == base || ours == theirs)
        return ours;
    return both();
}

// The members of an object by name: an ordered object finds a member by searching its
// members one by one, and a record of years holds thousands of days.
std::unordered_map<std::string_view, const Json *> members_by_name(const Json *object)
{
    // The keys are views into the strings of `object`, which must outlive the index and stay
    // unmodified while it is used.
    std::unordered_map<std::string_view, const Json *> index;
    if (object && object->is_object()) {
        for (const auto &[key, value] : object->get_ref<const Json::object_t &>())
            index.emplace(key, &value);
    }
    return index;
}

// Decides each day on its own, so that changes to different days never compete. A null argument
// stands for a document without a record and reads as having no days.
Json merged_days(const Json *base, const Json *ours, const Json *theirs)
{
    const auto b_days = members_by_name(base), o_days = members_by_name(ours),
               t_days = members_by_name(theirs);
    const auto day_in = [](const auto &days, std::string_view key) {
        const auto found = days.find(key);
        return found == days.end() ? Value() : Value(*found->second);
    };
    Json days = Json::object();
    auto &merged = days.get_ref<Json::object_t &>();
    const auto merge_day = [&](const std::string &key) {
        const auto b_day = b_days.find(key), o_day = o_days.find(key), t_day = t_days.find(key);
        const Json *b = b_day == b_days.end() ? nullptr : b_day->second;
        const Json *o = o_day == o_days.end() ? nullptr : o_day->second;
        const Json *t = t_day == t_days.end() ? nullptr : t_day->second;
        // Compares through the pointers, so the many days that did not change are not copied just
        // to be compared. Two absent days are the same; an absent and a present one are not.
        const auto same = [](const Json *x, const Json *y) { return x ? y && *x == *y : !y; };
        // Day names are unique: appended without the object's search through those before.
        if (same(o, b)) {
            // We left the day as it was, so theirs stands; if they removed it, nothing is appended
            // and it stays out.
            if (t)
                merged.emplace_back(key, *t);
        } else if (same(t, b) || same(o, t)) {
            if (o)
                merged.emplace_back(key, *o);
        } else if (is_names(day_in(b_days, key)) && is_names(day_in(o_days, key)) &&
                   is_names(day_in(t_days, key))) {
            // If the base has [A], we removed the day and they made it [A, B], the result is [B]:
            // our removal covers A, while B is new.
            merged.emplace_back(
                key, merged_names(day_in(b_days, key), day_in(o_days, key), day_in(t_days, key)));
        } else if (o || t) {
            merged.emplace_back(key, o ? *o : *t); // not lists of names: ours, where we have one
        }
    };
    // Their days come first in their order, then those only we have. A day found only in the base
    // was removed by both and is never visited.
    if (theirs && theirs->is_object()) {
        for (const auto &[key, value] : theirs->get_ref<const Json::object_t &>())
            merge_day(key);
    }
    if (ours && ours->is_object()) {
        for (const auto &[key, value] : ours->get_ref<const Json::object_t &>()) {
            // Days that theirs holds were merged in the loop above; appending one again would put
            // the same key in the object twice.
            if (!t_days.count(key))
                merge_day(key);
        }
    }
    return days;
}

// Each task's periods on both sides, joined: its first day the earlier of the two.
Json united_periods(const Json &ours, const Json &theirs)
{
    const auto mine = members_by_name(&ours), other = members_by_name(&theirs);
    const auto periods_of = [](const auto &tasks, const std::string &task) {
        const auto found = tasks.find(task);
        return found == tasks.end() ? std::vector<TaskPeriods::Period>()
                                    : TaskPeriods::read(*found->second);
    };
    Json united = Json::object();
    std::set<std::string> seen;
    for (const Json *side : {&theirs, &ours}) {
        // Both sides must be objects, as `get_ref` throws on any other type; the caller checks
        // this first.
        for (const auto &[task, value] : side->get_ref<const Json::object_t &>()) {
            if (!seen.insert(task).second)
                continue;
            // One visit joins the periods of both sides, so a task met again on the second side is
            // skipped. A task that one side lacks adds no periods from there.
            std::vector<TaskPeriods::Period> periods = periods_of(mine, task);
            const std::vector<TaskPeriods::Period> others = periods_of(other, task);
            periods.insert(periods.end(), others.begin(), others.end());
            // Task names are unique: appended without the object's search.
            united.get_ref<Json::object_t &>().emplace_back(
                task, TaskPeriods::written(TaskPeriods::united(std::move(periods))));
        }
    }
    return united;
}

} // namespace

Document merged_document(const Document &base, const Document &ours, const Document &theirs)
{
    const Json b = base.to_json(), o = ours.to_json(), t = theirs.to_json();
    // Starting from theirs keeps what only they added or changed without further work; below, only
    // our changes need to be applied.
    Json result = t.is_object() ? t : Json::object();
    // Members the program does not use: theirs, unless ours changed them.
    for (const Json *side : {&o, &b}) {
        if (!side->is_object())
            continue;
        // Going through ours finds what we added or changed, going through the base finds what we
        // removed. A name in both is handled twice with the same outcome.
        for (auto member = side->begin(); member != side->end(); ++member) {
            const std::string &name = member.key();
            if (name == "items" || name == "history" || name == TaskPeriods::member_name)
                continue;
            const Value mine = member_of(o, name);
            // No change on our side leaves theirs in place. Otherwise ours wins, even if they
            // changed the member too: with base 1, ours 2 and theirs 3 the result is 2.
            if (mine == member_of(b, name))
                continue;
            if (mine)
                result[name] = *mine;
            else
                result.erase(name);
        }
    }
    if (const Value items =
            merged_member(member_of(b, "items"), member_of(o, "items"), member_of(t, "items"), [&] {
                return Value(merged_names(member_of(b, "items"), member_of(o, "items"),
                                          member_of(t, "items")));
            }))
        result["items"] = *items;
    const auto days_of = [](const Json &document) -> const Json * {
        if (!document.is_object())
            return nullptr;
        const auto days = document.find("history");
        return days == document.end() ? nullptr : &*days;
    };
    // If neither side has the member, the result does not get an empty one.
    if (days_of(o) || days_of(t))
        result["history"] = merged_days(days_of(b), days_of(o), days_of(t));
    const Value periods = merged_member(
        member_of(b, TaskPeriods::member_name), member_of(o, TaskPeriods::member_name),
        member_of(t, TaskPeriods::member_name), [&]() -> Value {
            const Value mine = member_of(o, TaskPeriods::member_name);
            const Value other = member_of(t, TaskPeriods::member_name);
            // Periods can be joined only when both sides hold objects; failing that, ours is
            // taken, or theirs where we have none.
            if (!mine || !other || !mine->is_object() || !other->is_object())
                return mine ? mine : other;
            return united_periods(*mine, *other);
        });
    if (periods)
        result[TaskPeriods::member_name] = *periods;
    else
        result.erase(TaskPeriods::member_name);
    return Document(result);
}

// For two versions with no known common one. Against an empty base nothing counts as removed, so
// task lists [A, B] and [B, C] give [A, B, C], and where other members differ ours wins.
Document united_document(const Document &ours, const Document &theirs)
{
    return merged_document(Document(Json::object()), ours, theirs);
}
