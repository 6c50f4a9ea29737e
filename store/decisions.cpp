/*
 * Compares a snapshot from before a change with the document after it, and enters the differences
 * in a copy of the document's sync state under one shared stamp. Task list, day details, task
 * details and days off are compared only where the snapshot holds them. Old names are first
 * translated through the rename, so that a renamed task does not look like one removed and another
 * added. The copy goes back into the document at the very end, and only if it differs from a state
 * that merely took a stamp.
 */
#include "store/decisions.h"

#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/task_details.h"
#include "store/sync/sync_state.h"

#include <QSet>

#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Calls `differs` with each key whose value is not the same in both maps.
template <typename Map, typename Differs>
void for_each_difference(const Map &one, const Map &other, Differs differs)
{
    // Two passes, one from each side, so that keys missing from either map are found. The second
    // pass skips keys that `one` holds, as the first has dealt with them: {a:1, b:2} against {b:3,
    // c:4} reports a and b, then c.
    for (const Map *side : {&one, &other}) {
        const Map &rest = side == &one ? other : one;
        for (const auto &[key, value] : *side) {
            const auto found = rest.find(key);
            if ((found == rest.end() || found->second != value) &&
                (side == &one || !one.count(key)))
                differs(key);
        }
    }
}

void note_days_off(SyncState &sync, const DaysOff &was, const DaysOff &now,
                   const SyncState::Stamp &stamp)
{
    for_each_difference(was.off, now.off,
                        [&](const std::string &day) { sync.day_off_decided(day, stamp); });
    for_each_difference(was.schedules, now.schedules,
                        [&](const std::string &task) { sync.weekdays_decided(task, stamp); });
    for_each_difference(was.skips, now.skips, [&](const std::string &day) {
        // A day without an entry counts as an empty set, so the first skip of a day and the
        // removal of its last one are compared like any other.
        const auto tasks_of = [&day](const DaysOff &side) {
            const auto found = side.skips.find(day);
            return found == side.skips.end() ? std::set<std::string>() : found->second;
        };
        const std::set<std::string> before = tasks_of(was), after = tasks_of(now);
        // Only tasks in one of the two sets are stamped: {A, B} turned into {B, C} decides A and
        // C, and leaves the earlier decision on B alone.
        for (const auto *side : {&before, &after}) {
            for (const std::string &task : *side) {
                if (!(side == &before ? after : before).count(task))
                    sync.skip_decided(day, task, stamp);
            }
        }
    });
}

// Each field of the day's details that the change set, changed or took out.
void note_day_details(SyncState &sync, const std::string &day, const Json &was, const Json &now,
                      const std::map<std::string, std::string> &renames,
                      const SyncState::Stamp &stamp)
{
    if (was == now)
        return;
    // The bare value is put back under its day, the form that the reader takes. Only the old side
    // needs the renames: the new one already uses the new name.
    DayDetails before = DayDetails::read(Json{{day, was}});
    before.renamed(renames);
    const DayDetails after = DayDetails::read(Json{{day, now}});
    for_each_difference(before.values, after.values,
                        [&](const DayDetails::Key &key) { sync.day_detail_decided(key, stamp); });
}

} // namespace

void note_decisions(Document &data, const Snapshot &before, const Rename &renamed, qint64 now,
                    const std::string &machine)
{
    if (!SyncState::member_writable(data))
        return;
    const SyncState before_decisions = SyncState::of(data).believed_at(now);
    SyncState sync = before_decisions;
    // Taken once, so that everything this change decided carries the same stamp. Taking it may
    // alter `sync` itself, which the comparison at the end allows for.
    const SyncState::Stamp stamp = sync.next_stamp(now, machine);
    const auto as_named_now = [&renamed](QStringList names) {
        for (QString &name : names) {
            if (renamed && name == renamed->first)
                name = renamed->second;
        }
        return names;
    };
    // The list as it was, whole: compared first, as most changes leave it as it is. Names are
    // compared as the file holds them, and looked up in sets: a list may hold thousands.
    const Json &listed = data.members().at("items");
    if (const Json *was_listed = before.items_taken(); was_listed && *was_listed != listed) {
        const std::string from = renamed ? renamed->first.toStdString() : std::string();
        // Declared outside the loop because the views in `was` may point into it. The other views
        // point into the snapshot and the document, so the list must not be altered while they are
        // in use.
        const std::string to = renamed ? renamed->second.toStdString() : std::string();
        std::vector<std::string_view> was, now_listed;
        for (const Json &name : *was_listed) {
            const std::string &text = name.get_ref<const std::string &>();
            was.push_back(renamed && text == from ? std::string_view(to) : std::string_view(text));
        }
        for (const Json &name : listed)
            now_listed.push_back(name.get_ref<const std::string &>());
        if (renamed)
            sync.task_renamed(from, to, stamp);
        const std::unordered_set<std::string_view> in_was(was.begin(), was.end());
        const std::unordered_set<std::string_view> in_now(now_listed.begin(), now_listed.end());
        // The tasks on both lists, in the old order and in the new. From [A, B, C] to [C, A, D], D
        // is put on and B taken off, leaving [A, C] against [C, A]: a move. Adding or removing a
        // task that is listed once leaves the two equal.
        std::vector<std::string_view> kept_order, kept_now;
        for (const std::string_view name : now_listed) {
            if (!in_was.contains(name))
                sync.task_decided(std::string(name), true, stamp);
            else
                kept_now.push_back(name);
        }
        for (const std::string_view name : was) {
            if (!in_now.contains(name))
                sync.task_decided(std::string(name), false, stamp);
            else
                kept_order.push_back(name);
        }
        if (kept_order != kept_now)
            sync.order_decided(stamp);
    }
    std::map<std::string, std::string> renames;
    if (renamed)
        renames.emplace(renamed->first.toStdString(), renamed->second.toStdString());
    for (const Snapshot::Entry &entry : before.days) {
        if (entry.details)
            note_day_details(sync, entry.key, *entry.details,
                             DayDetails::day_value(data, entry.key), renames, stamp);
        // A day that had no entry counts as one with no marks, so every name done on it now is a
        // new decision.
        const QStringList was = as_named_now(entry.names.value_or(QStringList()));
        const QStringList now_done = done_on(data, entry.key);
        const QSet<QString> in_was(was.begin(), was.end());
        const QSet<QString> in_now(now_done.begin(), now_done.end());
        for (const QString &name : was) {
            if (!in_now.contains(name))
                sync.mark_decided(entry.key, name.toStdString(), stamp);
        }
        for (const QString &name : now_done) {
            if (!in_was.contains(name))
                sync.mark_decided(entry.key, name.toStdString(), stamp);
        }
    }
    if (before.task_details) {
        TaskDetails was = TaskDetails::read(*before.task_details);
        was.renamed(renames);
        for_each_difference(was.timelines, TaskDetails::of(data).timelines,
                            [&](const TaskDetails::Key &key) {
                                sync.task_detail_decided(key.first, key.second, stamp);
                            });
    }
    if (before.days_off) {
        DaysOff was = DaysOff::read(*before.days_off);
        was.renamed(renames);
        note_days_off(sync, was, DaysOff::of(data), stamp);
    }
    // Takes the same stamp from the same starting state, so that the stamp alone does not count as
    // a difference. Without this, a change that decided nothing could still rewrite the sync
    // state.
    SyncState undecided = before_decisions;
    undecided.next_stamp(now, machine);
    if (sync == undecided)
        return; // nothing decided: written again, or changed back as it was
    sync.settle(machine, now);
    sync.write_into(data);
}
