/*
 * Prepares one side of a merge so that it can be compared with the other by task name and by day.
 * The constructor settles the side's sync state, finds the renames it had not heard of, and makes
 * a renamed copy of the document only if something in it may need one. The day index and the list
 * are then built from whichever document was chosen, and the lookups answer from that one. When no
 * copy is made the side points into the caller's document, which must therefore outlive it.
 */
#include "store/sync/merge_side.h"

#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/task_details.h"
#include "store/document/task_periods.h"

#include <algorithm>
#include <map>
#include <set>

NameSet set_of(const Names &names)
{
    return NameSet(names.begin(), names.end());
}

namespace {

using Renames = std::map<std::string, std::string>;

// A list that is absent, or is not an array of strings, gives no names.
Names listed_names(const Document &document)
{
    Names names;
    if (const Json *items = member_of(document, "items"); items && is_array_of_strings(*items)) {
        for (const Json &name : *items)
            names.push_back(name.get<std::string>());
    }
    return names;
}

// Whether anything of `document` goes by a name that was renamed since.
bool holds_renamed(const Document &document, const Renames &renames)
{
    if (renames.empty())
        return false;
    // The mere presence of one of these members is enough, without a search for the names in it:
    // at worst a copy is made that changes nothing.
    if (member_of(document, DaysOff::member_name) || member_of(document, DayDetails::member_name) ||
        member_of(document, TaskDetails::member_name))
        return true; // skips, weekdays, goals and a day's details go by task names
    const Names listed = listed_names(document);
    NameSet named = set_of(listed);
    if (const Json *periods = member_of(document, TaskPeriods::member_name);
        periods && periods->is_object()) {
        for (const auto &[task, value] : periods->items())
            named.insert(task);
    }
    // The name table is asked for the old name, which saves walking the days.
    for (const auto &[from, to] : renames) {
        if (named.contains(from) || document.names().find(from))
            return true;
    }
    return false;
}

// The document with each renamed task under its last name: in the list, in the days, in the
// periods.
Document under_new_names(const Document &document, const Renames &renames)
{
    Document renamed = document;
    Json items = Json::array();
    // Renaming can bring two entries to one name; the first keeps its place. With Walk renamed
    // Jog, the list Walk, Read, Jog becomes Jog, Read.
    std::set<std::string> taken;
    for (std::string name : listed_names(document)) {
        if (const auto found = renames.find(name); found != renames.end())
            name = found->second;
        if (taken.insert(name).second)
            items.push_back(name);
    }
    if (const Json *listed = member_of(document, "items"); listed && *listed != items)
        renamed.items() = std::move(items);
    renamed.rename_in_days(renames);
    if (const Json *periods = member_of(document, TaskPeriods::member_name);
        periods && periods->is_object()) {
        // Each renamed task's periods under its last name, joined with those held there.
        std::map<std::string, std::vector<TaskPeriods::Period>> gathered;
        // Gathered in a pass of its own, as a task's present name may stand before or after its
        // old one in the object.
        for (const auto &[task, value] : periods->items()) {
            if (const auto found = renames.find(task); found != renames.end()) {
                const auto read = TaskPeriods::read(value);
                auto &into = gathered[found->second];
                into.insert(into.end(), read.begin(), read.end());
            }
        }
        Json moved = Json::object();
        auto &members = moved.get_ref<Json::object_t &>(); // keys unique: no search
        for (const auto &[task, value] : periods->items()) {
            // Old names are dropped here, their periods being in `gathered` already. A task that
            // others were renamed to adds its own periods there and is written once, after the
            // untouched tasks, which keeps the keys unique.
            if (renames.contains(task))
                continue;
            if (const auto found = gathered.find(task); found != gathered.end()) {
                const auto read = TaskPeriods::read(value);
                found->second.insert(found->second.end(), read.begin(), read.end());
            } else {
                members.emplace_back(task, value);
            }
        }
        for (auto &[task, joined] : gathered)
            members.emplace_back(task,
                                 TaskPeriods::written(TaskPeriods::united(std::move(joined))));
        renamed.set_member(TaskPeriods::member_name, std::move(moved));
    }
    // This member and the two below are read from the original and written into the copy; one that
    // is not writable stays as it was copied.
    if (DaysOff::member_writable(document)) {
        DaysOff days_off = DaysOff::of(document);
        days_off.renamed(renames);
        days_off.write_into(renamed);
    }
    if (DayDetails::member_writable(document)) {
        DayDetails details = DayDetails::of(document);
        details.renamed(renames);
        details.write_into(renamed);
    }
    if (TaskDetails::member_writable(document)) {
        TaskDetails details = TaskDetails::of(document);
        details.renamed(renames);
        details.write_into(renamed);
    }
    return renamed;
}

} // namespace

MergeSide::MergeSide(const Document &document, const SyncState &both)
    : sync(SyncState::of(document).settled_as(both))
{
    // Worked out before follow_renames changes `sync`, and kept, since the document must be put
    // under the same names.
    const Renames renames = both.renames_unknown_to(sync);
    sync.follow_renames(renames);
    if (holds_renamed(document, renames))
        document_renamed = under_new_names(document, renames);
    doc = document_renamed ? &*document_renamed : &document;
    for (const Document::Day &day : doc->days())
        days.emplace(day.key, &day);
    listed = listed_names(*doc);
    in_list = set_of(listed);
}

// Null when this side lacks the day, which names_on accepts.
const Document::Day *MergeSide::day(std::string_view key) const
{
    const auto found = days.find(key);
    return found == days.end() ? nullptr : found->second;
}

// Compares texts, since each side numbers names in its own table. A day with `other` gives false
// even against an equal one, so false does not prove a difference.
bool MergeSide::same_names(const Document::Day &day, const MergeSide &other,
                           const Document::Day &other_day) const
{
    if (day.other || other_day.other || day.names.size() != other_day.names.size())
        return false;
    for (size_t i = 0; i < day.names.size(); ++i) {
        if (doc->names().text(day.names[i]) != other.doc->names().text(other_day.names[i]))
            return false;
    }
    return true;
}

// A missing day and one holding `other` both give an empty list.
Names MergeSide::names_on(const Document::Day *day) const
{
    Names names;
    if (day && !day->other) {
        for (const NameTable::Number number : day->names)
            names.push_back(doc->names().text(number));
    }
    return names;
}
