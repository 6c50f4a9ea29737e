/*
 * Keeps, inside a document, stamps for the decisions made about it, so that when two copies are
 * merged the later decision wins. of() reads the state from the document, next_stamp() and the
 * recording methods add to it, merged() joins two states entry by entry, and write_into() puts the
 * result back. `clock` holds the latest stamp known, and the next one is made from it. `floor`
 * marks how far decisions are settled: settle() raises it by age and by what the machines in
 * `seen` have caught up with, and merged() drops the decisions at or below it.
 */
#include "store/sync/sync_state.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>

namespace {

// The LL keeps the product in 64 bits: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
constexpr qint64 settle_after_ms = 30LL * 24 * 60 * 60 * 1000;
constexpr qint64 machine_forgotten_after_ms = 90LL * 24 * 60 * 60 * 1000;
// A stamp's time is milliseconds times 4096, and the low 12 bits number the decisions. Should they
// run out within a millisecond, the count carries into the next one and stamps still grow.
constexpr int count_bits = 12; // decisions within one millisecond

bool is_hex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Sixteen hex digits of time, a dash and eight of machine. Fixed width and lower case make plain
// string order the order of time, with the machine breaking ties, and an empty stamp sorts before
// them all. The length is tested first, so that the index and the substr calls stay in range.
bool is_stamp(const Json &value)
{
    if (!value.is_string())
        return false;
    const std::string &text = value.get_ref<const std::string &>();
    return text.size() == 25 && text[16] == '-' && is_hex(std::string_view(text).substr(0, 16)) &&
           is_hex(std::string_view(text).substr(17));
}

// Sixteen hex digits always fit 64 bits. The empty stamp is handled apart, because stoull throws
// when given no digits.
std::uint64_t time_of(const SyncState::Stamp &stamp)
{
    return stamp.empty() ? 0 : std::stoull(stamp.substr(0, 16), nullptr, 16);
}

// Padded with zeros so that string order holds: 1 ms is 4096, written 0000000000001000. `machine`
// has to be eight lower-case hex digits, or is_stamp() refuses the stamp when it is read back.
SyncState::Stamp stamp_at(std::uint64_t time, const std::string &machine)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(time));
    return text + ("-" + machine);
}

// A time before 1970 counts as 0; cast as it is, it would become a huge unsigned number.
std::uint64_t time_at_ms(qint64 ms)
{
    return static_cast<std::uint64_t>(std::max<qint64>(ms, 0)) << count_bits;
}

void keep_later(SyncState::Stamp &kept, const SyncState::Stamp &other)
{
    kept = std::max(kept, other);
}

// Members of a map known to be unique and sorted: appended without the ordered object's search.
template <typename Map, typename Written> Json object_of(const Map &map, Written written)
{
    Json object = Json::object();
    auto &members = object.get_ref<Json::object_t &>();
    members.reserve(map.size());
    for (const auto &[key, value] : map)
        members.emplace_back(key, written(value));
    return object;
}

const Json *member_of(const Document &document)
{
    const Json &members = document.members();
    const auto member = members.find(SyncState::member_name);
    return member == members.end() ? nullptr : &*member;
}

} // namespace

// The path is part of the hash, so two data files on one machine count as two machines. The zero
// byte keeps the id and the path from running together, and eight digits are what is_stamp()
// expects.
std::string SyncState::machine_for(const QString &path)
{
    QByteArray machine = QSysInfo::machineUniqueId();
    if (machine.isEmpty())
        machine = QSysInfo::machineHostName().toUtf8();
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    return QCryptographicHash::hash(machine + '\0' + file, QCryptographicHash::Sha256)
        .toHex()
        .left(8)
        .toStdString();
}

// Entries of the wrong shape are skipped one by one and the rest is still read; a member that is
// no object gives an empty state.
SyncState SyncState::of(const Document &document)
{
    SyncState state;
    const Json *member = member_of(document);
    if (!member || !member->is_object())
        return state;
    const auto stamp_in = [member](const char *name) {
        const auto found = member->find(name);
        return found != member->end() && is_stamp(*found) ? found->get<std::string>() : Stamp();
    };
    state.clock = stamp_in("clock");
    state.floor = stamp_in("floor");
    state.order = stamp_in("order");
    if (const auto tasks = member->find("tasks"); tasks != member->end() && tasks->is_object()) {
        for (const auto &[task, value] : tasks->items()) {
            // The size is checked before the elements are looked at. A valid entry is "on" or
            // "off" followed by a stamp.
            if (value.is_array() && value.size() == 2 && value[0].is_string() &&
                is_stamp(value[1]) && (value[0] == "on" || value[0] == "off"))
                state.tasks.emplace(task,
                                    TaskDecision{value[0] == "on", value[1].get<std::string>()});
        }
    }
    if (const auto renames = member->find("renames");
        renames != member->end() && renames->is_object()) {
        for (const auto &[task, value] : renames->items()) {
            if (value.is_array() && value.size() == 2 && value[0].is_string() && is_stamp(value[1]))
                state.renames.emplace(
                    task, Rename{value[0].get<std::string>(), value[1].get<std::string>()});
        }
    }
    const auto read_stamps = [](const Json &object, Stamps &stamps) {
        if (!object.is_object())
            return;
        for (const auto &[key, stamp] : object.items()) {
            if (is_stamp(stamp))
                stamps[key] = stamp.get<std::string>();
        }
    };
    const auto read_nested = [&](const char *name, std::map<std::string, Stamps> &nested) {
        if (const auto found = member->find(name); found != member->end() && found->is_object()) {
            for (const auto &[key, stamps] : found->items())
                read_stamps(stamps, nested[key]);
            // The lookup above creates an entry even for a key with no valid stamp; such empty
            // ones are removed again.
            std::erase_if(nested, [](const auto &entry) { return entry.second.empty(); });
        }
    };
    read_nested("marks", state.marks);
    read_nested("skips", state.skips);
    read_nested("seen", state.seen);
    const auto read_flat = [&](const char *name, Stamps &stamps) {
        if (const auto found = member->find(name); found != member->end())
            read_stamps(*found, stamps);
    };
    read_flat("days_off", state.days_off);
    read_flat("weekdays", state.weekdays);
    // The clock is raised to the latest decision found, so that the next stamp is later than all
    // of them even if the stored clock was missing or behind.
    for (const auto *nested : {&state.marks, &state.skips}) {
        for (const auto &[day, tasks] : *nested) {
            for (const auto &[task, stamp] : tasks)
                keep_later(state.clock, stamp);
        }
    }
    for (const Stamps *stamps : {&state.days_off, &state.weekdays}) {
        for (const auto &[key, stamp] : *stamps)
            keep_later(state.clock, stamp);
    }
    for (const auto &[task, decision] : state.tasks)
        keep_later(state.clock, decision.stamp);
    for (const auto &[task, rename] : state.renames)
        keep_later(state.clock, rename.stamp);
    keep_later(state.clock, state.order);
    return state;
}

// A member that is something other than an object is left as it stands, not overwritten.
bool SyncState::member_writable(const Document &document)
{
    const Json *member = member_of(document);
    return !member || member->is_object();
}

void SyncState::write_into(Document &document) const
{
    // A document without the member gets none until something has been stamped.
    if (!member_writable(document) || (clock.empty() && !member_of(document)))
        return;
    Json member = Json::object();
    auto &members = member.get_ref<Json::object_t &>();
    // The members go in a fixed order, because the comparison with the stored member further down
    // heeds order as well as content.
    members.emplace_back("clock", clock);
    if (!floor.empty())
        members.emplace_back("floor", floor);
    if (!order.empty())
        members.emplace_back("order", order);
    if (!tasks.empty())
        members.emplace_back("tasks", object_of(tasks, [](const TaskDecision &decision) {
                                 return Json::array({decision.on ? "on" : "off", decision.stamp});
                             }));
    if (!renames.empty())
        members.emplace_back("renames", object_of(renames, [](const Rename &rename) {
                                 return Json::array({rename.to, rename.stamp});
                             }));
    const auto stamps_of = [](const std::map<std::string, Stamp> &stamps) {
        return object_of(stamps, [](const Stamp &stamp) { return Json(stamp); });
    };
    if (!marks.empty())
        members.emplace_back("marks", object_of(marks, stamps_of));
    if (!skips.empty())
        members.emplace_back("skips", object_of(skips, stamps_of));
    if (!days_off.empty())
        members.emplace_back("days_off", stamps_of(days_off));
    if (!weekdays.empty())
        members.emplace_back("weekdays", stamps_of(weekdays));
    members.emplace_back("seen", object_of(seen, stamps_of));
    // Last, wherever it stood: two machines that put it apart would write the file back and
    // forth, each with its order of members.
    const Json *stored = member_of(document);
    const bool last = stored && &document.members().back() == stored;
    if (stored && !last)
        document.remove_member(member_name);
    // After a removal `stored` points at nothing valid; `!last` is tested first, so it is not read
    // then. An equal member already in last place is not set again, which leaves the document
    // unchanged.
    if (!stored || !last || *stored != member)
        document.set_member(member_name, std::move(member));
}

// Stays ahead of the clock even when the machine's time stands still or goes back: a second stamp
// within 1 ms gets 4097 after 4096. The clock is moved along, so each call gives a later stamp.
SyncState::Stamp SyncState::next_stamp(qint64 now_ms, const std::string &machine)
{
    clock = stamp_at(std::max(time_at_ms(now_ms), time_of(clock) + 1), machine);
    return clock;
}

// Sets the slot without comparing, unlike merged(): an older stamp would replace a later one. The
// clock only moves forward.
void SyncState::noted(Stamp &slot, const Stamp &stamp)
{
    slot = stamp;
    keep_later(clock, stamp);
}

void SyncState::task_decided(const std::string &task, bool on, const Stamp &stamp)
{
    tasks[task] = {on, stamp};
    keep_later(clock, stamp);
}

// The old entries have to move first. Run after the two decisions, follow_renames() would take the
// old name's "off" away again, and other machines would not learn that the name was dropped.
void SyncState::task_renamed(const std::string &from, const std::string &to, const Stamp &stamp)
{
    follow_renames({{from, to}}); // the task's marks were decided under its old name
    task_decided(from, false, stamp);
    task_decided(to, true, stamp);
    renames[from] = {to, stamp};
}

// A stamp at or below the floor counts as no stamp at all, the same as a missing one.
SyncState::Stamp SyncState::live(const Stamp &stamp) const
{
    return stamp > floor ? stamp : Stamp();
}

SyncState::Stamp SyncState::live_in(const Stamps &stamps, const std::string &key) const
{
    const auto found = stamps.find(key);
    return found == stamps.end() ? Stamp() : live(found->second);
}

SyncState::Stamp SyncState::live_in(const std::map<std::string, Stamps> &by_day,
                                    const std::string &day, const std::string &task) const
{
    const auto on_day = by_day.find(day);
    return on_day == by_day.end() ? Stamp() : live_in(on_day->second, task);
}

SyncState::Stamp SyncState::task_stamp(const std::string &task) const
{
    const auto found = tasks.find(task);
    return found == tasks.end() ? Stamp() : live(found->second.stamp);
}

// Merging with an empty state adds nothing; it is done for its last step, which drops whatever the
// raised floor has settled.
SyncState SyncState::settled_as(const SyncState &other) const
{
    SyncState state = *this;
    keep_later(state.floor, other.floor);
    return merged(state, SyncState());
}

// Takes the later stamp for each entry and the union of the keys. On equal stamps the entry of `a`
// stays.
SyncState SyncState::merged(const SyncState &a, const SyncState &b)
{
    SyncState state = a;
    keep_later(state.clock, b.clock);
    keep_later(state.floor, b.floor);
    keep_later(state.order, b.order);
    const auto keep_later_of = [](auto &kept, const auto &other) {
        for (const auto &[task, decision] : other) {
            const auto [standing, added] = kept.emplace(task, decision);
            if (!added && decision.stamp > standing->second.stamp)
                standing->second = decision;
        }
    };
    keep_later_of(state.tasks, b.tasks);
    keep_later_of(state.renames, b.renames);
    const auto keep_later_stamps = [](Stamps &kept, const Stamps &other) {
        for (const auto &[key, stamp] : other)
            keep_later(kept[key], stamp);
    };
    for (auto [kept, other] : {std::pair(&state.marks, &b.marks), std::pair(&state.skips, &b.skips),
                               std::pair(&state.seen, &b.seen)}) {
        for (const auto &[key, stamps] : *other)
            keep_later_stamps((*kept)[key], stamps);
    }
    keep_later_stamps(state.days_off, b.days_off);
    keep_later_stamps(state.weekdays, b.weekdays);
    // What one side settled is settled for both.
    if (!state.floor.empty()) {
        const auto settled = [&](const auto &entry) { return entry.second.stamp <= state.floor; };
        std::erase_if(state.tasks, settled);
        std::erase_if(state.renames, settled);
        const auto drop_settled = [&](Stamps &stamps) {
            std::erase_if(stamps, [&](const auto &entry) { return entry.second <= state.floor; });
        };
        // `seen` is left out on purpose of this clearing: its stamps say what machines have read,
        // and settle() needs them even below the floor.
        for (auto *nested : {&state.marks, &state.skips}) {
            for (auto &[day, stamps] : *nested)
                drop_settled(stamps);
            std::erase_if(*nested, [](const auto &day) { return day.second.empty(); });
        }
        drop_settled(state.days_off);
        drop_settled(state.weekdays);
        if (state.order <= state.floor)
            state.order.clear();
    }
    return state;
}

// Gives old name to last name for each rename that `side` lacks or has only with an earlier stamp.
// With A to B at 1 and B to C at 2, a side that knows neither gets A to C and B to C; one that
// knows the first gets only B to C.
std::map<std::string, std::string> SyncState::renames_unknown_to(const SyncState &side) const
{
    std::map<std::string, std::string> unknown;
    for (const auto &[task, rename] : renames) {
        const auto heard = side.renames.find(task);
        if (heard != side.renames.end() && heard->second.stamp >= rename.stamp)
            continue;
        // Renamed again later: to the last name. Stamps only grow along the way, so a rename
        // undone ends where it began.
        std::string name = rename.to;
        Stamp at = rename.stamp;
        // Only later renames are followed, so the walk ends even when names form a circle.
        for (auto next = renames.find(name); next != renames.end() && next->second.stamp > at;
             next = renames.find(name)) {
            name = next->second.to;
            at = next->second.stamp;
        }
        // With A to B at 1 and B back to A at 2, A ends as itself and needs no entry, while B
        // still leads to A.
        if (name != task)
            unknown.emplace(task, name);
    }
    return unknown;
}

// Where the new name already has a stamp or decision, the later of the two stays. The table of
// renames itself is not touched.
void SyncState::follow_renames(const std::map<std::string, std::string> &renamed)
{
    const auto move_stamp = [](Stamps &stamps, const std::string &from, const std::string &to) {
        const auto old = stamps.find(from);
        if (old == stamps.end())
            return;
        // Copied before the erase, which ends the life of the entry it comes from.
        const Stamp stamp = old->second;
        stamps.erase(old);
        keep_later(stamps[to], stamp);
    };
    for (const auto &[from, to] : renamed) {
        for (auto *nested : {&marks, &skips}) {
            for (auto &[day, stamps] : *nested)
                move_stamp(stamps, from, to);
        }
        move_stamp(weekdays, from, to);
        if (const auto old = tasks.find(from); old != tasks.end()) {
            const TaskDecision decision = old->second;
            tasks.erase(old);
            const auto [standing, added] = tasks.emplace(to, decision);
            if (!added && decision.stamp > standing->second.stamp)
                standing->second = decision;
        }
    }
}

// seen[x][y] is the latest stamp of machine y that machine x is known to have read. This method
// brings the notes up to date, forgets silent machines, and then raises the floor as far as age
// and the notes allow.
void SyncState::settle(const std::string &machine, qint64 now_ms)
{
    // What the others are known to have seen, this machine has seen too: it read their notes.
    std::map<std::string, Stamp> &mine = seen[machine];
    // This machine's own entry is among those walked, but it meets only its own keys there, so
    // nothing is added to the map being read.
    for (const auto &[who, whose] : seen) {
        for (const auto &[other, stamp] : whose)
            keep_later(mine[other], stamp);
    }
    mine[machine] = clock;
    const std::uint64_t now = time_at_ms(now_ms);
    // A machine that has no note of itself, or whose own clock is over 90 days old, is forgotten,
    // so that one no longer in use can't hold the floor back forever. This machine is kept in any
    // case.
    std::erase_if(seen, [&](const auto &who) {
        const auto own = who.second.find(who.first);
        return who.first != machine &&
               (own == who.second.end() ||
                time_of(own->second) + time_at_ms(machine_forgotten_after_ms) < now);
    });
    // The subtraction is capped at `now`, so an early clock gives 0 instead of wrapping round. The
    // all-zero machine sorts lowest, which leaves decisions made at exactly that time above the
    // limit.
    Stamp settled = stamp_at(now - std::min(now, time_at_ms(settle_after_ms)), "00000000");
    // The oldest note between remaining machines lowers the limit: on day 100 age alone allows day
    // 70, but if one machine has read another only up to day 60, the floor stops at day 60.
    for (const auto &[who, whose] : seen) {
        for (const auto &[other, stamp] : whose) {
            if (seen.count(other))
                settled = std::min(settled, stamp);
        }
    }
    // The floor never goes down, since decisions below it may already have been dropped.
    if (settled <= floor)
        return;
    floor = settled;
    *this = merged(*this, SyncState());
}
