#pragma once

#include "store/document/document.h"
#include "store/sync/stamp.h"
#include "store/sync/stamp_register.h"

#include <QString>
#include <QtGlobal>

#include <map>
#include <string>
#include <string_view>
#include <tuple>

// When each decision about the record was made, so that two versions of the data file merge
// without knowing how they parted: for each day and task the latest mark or unmark wins, for
// each task the latest add, removal or rename, for the order the latest move. Kept in the
// document's member "sync", which older copies keep as a member they don't know:
//
//   {"clock": S, "floor": S, "order": S,
//    "tasks": {"Read": ["on", S], "Walk": ["off", S]},
//    "renames": {"Run": ["Jog", S]},
//    "marks": {"2026-12-16": {"Read": S}},
//    "skips": {"2026-12-16": {"Swim": S}}, "days_off": {"2026-12-24": S}, "weekdays": {"Swim": S},
//    "day_details": {"2026-12-16": {"Swim": {"note": S}}}, "task_details": {"Gym": {"goal": S}},
//    "floors": {"<machine>": S},
//    "seen": {"<machine>": {"<machine>": S}},
//    "heard": {"<machine>": {"<other machine>": [S of its note, S when it was first read]}}}
//
// A stamp S is as `stamp.h` has it. Each kind of decision is a register of the last decision
// on each key (`StampRegister`). A decision gets the stamp of its machine's clock, and one
// above the one it replaces whatever the clocks say: a decision made after another one was
// seen wins over it. Decisions made apart are ordered by their machines' clocks. A machine's stamps
// at or below its entry in "floors" are settled: every machine waited for has had them for a
// month, they were dropped, and they count as none ("floor", the least of them, is for
// versions that settled every machine at once, and is read as every named machine's floor
// where "floors" is missing). A stamp past the year 9999 is no stamp.
class SyncState {
public:
    using Stamp = ::Stamp;

    // When `machine` first read another machine's latest note of what it has seen: a note
    // unchanged for long, by this machine's clock, tells that the other fell silent.
    struct Heard {
        Stamp report, at;
        friend bool operator==(const Heard &, const Heard &) = default;
    };

    static constexpr const char *member_name = "sync";

    // This machine's name in stamps for the data file at `path`: two copies on one machine
    // that use files of their own are two machines to the merge.
    static std::string machine_for(const QString &path);

    // The state a document carries; parts that don't have the form above are passed over.
    static SyncState of(const Document &document);
    // Whether the member may be written: absent, or an object. One edited by hand into another
    // form is left as it is, and no decision is kept.
    static bool member_writable(const Document &document);
    // Writes the state into the document where it differs from its member.
    void write_into(Document &document) const;

    // A stamp for a decision made now by `machine`: by its clock, and after its own floor. Each
    // decision noted with it is kept after the one it replaces (so a later one seen wins).
    Stamp next_stamp(qint64 now_ms, const std::string &machine);
    void mark_decided(const std::string &day, const std::string &task, const Stamp &stamp)
    {
        noted(marks, {day, task}, {}, stamp);
    }
    void task_decided(const std::string &task, bool on, const Stamp &stamp);
    void task_renamed(const std::string &from, const std::string &to, const Stamp &stamp);
    void order_decided(const Stamp &stamp) { noted(order, {}, {}, stamp); }
    void skip_decided(const std::string &day, const std::string &task, const Stamp &stamp)
    {
        noted(skips, {day, task}, {}, stamp);
    }
    void day_off_decided(const std::string &day, const Stamp &stamp)
    {
        noted(days_off, day, {}, stamp);
    }
    void weekdays_decided(const std::string &task, const Stamp &stamp)
    {
        noted(weekdays, task, {}, stamp);
    }
    // A field of a task's day (see `DayDetails`): day, task, field.
    using DayTaskField = std::tuple<std::string, std::string, std::string>;
    void day_detail_decided(const DayTaskField &key, const Stamp &stamp)
    {
        noted(day_details, key, {}, stamp);
    }
    // A field of a task's settings (see `TaskDetails`).
    void task_detail_decided(const std::string &task, const std::string &field, const Stamp &stamp)
    {
        noted(task_details, {task, field}, {}, stamp);
    }

    // The stamp of the last decision on the mark of `task` on `day`; none when it is settled.
    Stamp mark_stamp(const std::string &day, const std::string &task) const
    {
        return live(marks.stamp_of(DayTaskView(day, task)));
    }
    Stamp task_stamp(const std::string &task) const { return live(tasks.stamp_of(task)); }
    Stamp order_stamp() const { return live(order.stamp_of(std::monostate())); }
    Stamp skip_stamp(const std::string &day, const std::string &task) const
    {
        return live(skips.stamp_of(DayTaskView(day, task)));
    }
    Stamp day_off_stamp(const std::string &day) const { return live(days_off.stamp_of(day)); }
    Stamp weekdays_stamp(const std::string &task) const { return live(weekdays.stamp_of(task)); }
    Stamp day_detail_stamp(const DayTaskField &key) const
    {
        return live(day_details.stamp_of(key));
    }
    Stamp task_detail_stamp(const std::string &task, const std::string &field) const
    {
        return live(task_details.stamp_of(DayTaskView(task, field)));
    }

    // This state as this machine believes it at `now_ms`: a machine's floor more than a day
    // ahead of this clock, and beyond what that machine noted it has seen, is none a machine
    // could have settled, and is passed over.
    // Taken from a state just read: nothing of it is copied.
    SyncState believed_at(qint64 now_ms) &&;
    // This state settled as far as `other`: a floor of its own beyond other's was not believed.
    SyncState settled_as(const SyncState &other) const;
    // Both states in one: each decision the later of the two, so that the result is the same
    // whatever the order states meet in.
    static SyncState merged(const SyncState &a, const SyncState &b);
    // The renames this state holds that `side` has not heard of, each to the task's last name:
    // there, the task still goes by its old name, and what was decided under it is the
    // renamed task's. On a side that has heard of a rename, a task of the old name is another.
    std::map<std::string, std::string> renames_unknown_to(const SyncState &side) const;
    // Puts the decisions about renamed tasks under their new names, the later where both are
    // held.
    void follow_renames(const std::map<std::string, std::string> &renames);

    // Notes what `machine` has seen, and drops the stamps every machine has had for a month:
    // a machine has had another's stamps up to that one's note of what it has seen, as read on
    // the first; a month is counted on the clock of the machine that made the stamps. A machine
    // whose note has not changed for three months of this machine's clock is no longer waited
    // for, and its own stamps are no longer settled.
    void settle(const std::string &machine, qint64 now_ms);

    friend bool operator==(const SyncState &, const SyncState &) = default;

private:
    using Stamps = std::map<std::string, Stamp>;
    using DayTask = std::pair<std::string, std::string>;
    using DayTaskView = std::pair<std::string_view, std::string_view>;
    // By day, then task; found without copying either.
    struct DayTaskOrder {
        using is_transparent = void;
        template <typename A, typename B> bool operator()(const A &a, const B &b) const
        {
            return std::pair<std::string_view, std::string_view>(a.first, a.second) <
                   std::pair<std::string_view, std::string_view>(b.first, b.second);
        }
    };

    Stamp live(const Stamp &stamp) const;
    // The clock here, or just after the floor of `machine`'s stamps: what it decides next
    // counts.
    std::uint64_t least_now(qint64 now_ms, const std::string &machine) const;
    bool is_settled(const Stamp &stamp) const;
    // Every register of decisions, by its name in the member: each is read, written, merged
    // and settled alike.
    static constexpr auto registers();
    template <typename Visit> void for_each_register(Visit visit);
    template <typename Visit> void for_each_register(Visit visit) const;
    // Notes a decision in `decisions`; the clock stays at or above every stamp known.
    template <typename Register>
    void noted(Register &decisions, const typename Register::KeyType &key,
               const typename Register::ValueType &value, const Stamp &stamp)
    {
        const Stamp &kept = decisions.set(key, value, stamp);
        clock = std::max(clock, kept);
    }

    Stamp clock;
    StampRegister<std::monostate> order;
    StampRegister<std::string, bool> tasks;          // on the list or taken off it, by task
    StampRegister<std::string, std::string> renames; // the new name, by the old
    StampRegister<DayTask, std::monostate, DayTaskOrder> marks, skips;
    StampRegister<std::string> days_off;                               // by day
    StampRegister<std::string> weekdays;                               // by task
    StampRegister<DayTaskField> day_details;                           // by day, task and field
    StampRegister<DayTask, std::monostate, DayTaskOrder> task_details; // by task and field
    Stamps floors;                                                     // by machine
    std::map<std::string, Stamps> seen;                                // who, then whose
    std::map<std::string, std::map<std::string, Heard>> heard;         // who, then of whom
};
