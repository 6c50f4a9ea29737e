#include "store/sync/sync_state.h"

#include "store/task_name.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr qint64 day_ms = 24LL * 60 * 60 * 1000;
constexpr qint64 settle_after_ms = 30 * day_ms;
constexpr qint64 machine_forgotten_after_ms = 90 * day_ms;
// How far ahead of this machine's clock a machine's floor is believed without that machine's
// own note to vouch for it.
constexpr qint64 believed_ahead_ms = day_ms;
constexpr int count_bits = 12; // decisions within one millisecond
// The last millisecond of the year 9999: a stamp beyond it is no time a clock shows.
constexpr std::uint64_t latest_time = ((253402300800000ULL - 1) << count_bits) | 0xfff;

bool is_hex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool is_stamp(const Json &value)
{
    if (!value.is_string())
        return false;
    const std::string &text = value.get_ref<const std::string &>();
    return text.size() == 25 && text[16] == '-' && is_hex(std::string_view(text).substr(0, 16)) &&
           is_hex(std::string_view(text).substr(17)) &&
           std::stoull(text.substr(0, 16), nullptr, 16) <= latest_time;
}

std::uint64_t time_of(const SyncState::Stamp &stamp)
{
    return stamp.empty() ? 0 : std::stoull(stamp.substr(0, 16), nullptr, 16);
}

// A name the program would give a task: a rename to any other (blank, say) is no rename.
bool is_task_name(const std::string &name)
{
    const QString text = QString::fromStdString(name);
    return !text.isEmpty() && trim_task_name(text) == text;
}

std::string machine_of(const SyncState::Stamp &stamp)
{
    return stamp.substr(17);
}

SyncState::Stamp stamp_at(std::uint64_t time, const std::string &machine)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(time));
    return text + ("-" + machine);
}

std::uint64_t time_at_ms(qint64 ms)
{
    return std::min(static_cast<std::uint64_t>(std::max<qint64>(ms, 0)) << count_bits, latest_time);
}

// `stamp`, or one just after `replaced` by the same machine where that is not earlier: a
// decision made here after another was seen wins over it, whatever the clocks said.
SyncState::Stamp later_than(const SyncState::Stamp &stamp, const SyncState::Stamp &replaced)
{
    if (stamp > replaced)
        return stamp;
    return stamp_at(std::min(time_of(replaced) + 1, latest_time), machine_of(stamp));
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
    state.order = stamp_in("order");
    if (const auto tasks = member->find("tasks"); tasks != member->end() && tasks->is_object()) {
        for (const auto &[task, value] : tasks->items()) {
            if (value.is_array() && value.size() == 2 && value[0].is_string() &&
                is_stamp(value[1]) && (value[0] == "on" || value[0] == "off"))
                state.tasks.emplace(task,
                                    TaskDecision{value[0] == "on", value[1].get<std::string>()});
        }
    }
    if (const auto renames = member->find("renames");
        renames != member->end() && renames->is_object()) {
        for (const auto &[task, value] : renames->items()) {
            if (value.is_array() && value.size() == 2 && value[0].is_string() &&
                is_stamp(value[1]) && is_task_name(value[0].get_ref<const std::string &>()))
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
    read_flat("floors", state.floors);
    if (const auto notes = member->find("heard"); notes != member->end() && notes->is_object()) {
        for (const auto &[who, of_whom] : notes->items()) {
            if (!of_whom.is_object())
                continue;
            for (const auto &[whom, value] : of_whom.items()) {
                if (value.is_array() && value.size() == 2 && is_stamp(value[0]) &&
                    is_stamp(value[1]))
                    state.heard[who][whom] = {value[0].get<std::string>(),
                                              value[1].get<std::string>()};
            }
        }
    }
    // A file of a version that settled every machine at once: its floor holds for every
    // machine it names.
    if (const Stamp floor = stamp_in("floor"); !floor.empty() && !member->contains("floors")) {
        state.for_each_stamp([&](const Stamp &stamp) { state.floors[machine_of(stamp)] = floor; });
        for (const auto &[who, whose] : state.seen)
            state.floors[who] = floor;
    }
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

bool SyncState::member_writable(const Document &document)
{
    const Json *member = member_of(document);
    return !member || member->is_object();
}

void SyncState::write_into(Document &document) const
{
    if (!member_writable(document) || (clock.empty() && !member_of(document)))
        return;
    Json member = Json::object();
    auto &members = member.get_ref<Json::object_t &>();
    members.emplace_back("clock", clock);
    if (!floors.empty()) // the least, for versions that settle every machine at once
        members.emplace_back(
            "floor",
            std::min_element(floors.begin(), floors.end(), [](const auto &a, const auto &b) {
                return a.second < b.second;
            })->second);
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
    if (!floors.empty())
        members.emplace_back("floors", stamps_of(floors));
    members.emplace_back("seen", object_of(seen, stamps_of));
    if (!heard.empty())
        members.emplace_back("heard", object_of(heard, [](const std::map<std::string, Heard> &of) {
                                 return object_of(of, [](const Heard &last) {
                                     return Json::array({last.report, last.at});
                                 });
                             }));
    // Last, wherever it stood: two machines that put it apart would write the file back and
    // forth, each with its order of members.
    const Json *stored = member_of(document);
    const bool last = stored && &document.members().back() == stored;
    if (stored && !last)
        document.remove_member(member_name);
    if (!stored || !last || *stored != member)
        document.set_member(member_name, std::move(member));
}

std::uint64_t SyncState::least_now(qint64 now_ms, const std::string &machine) const
{
    const auto floor = floors.find(machine);
    return std::max(time_at_ms(now_ms),
                    floor == floors.end() ? 0 : std::min(time_of(floor->second) + 1, latest_time));
}

SyncState::Stamp SyncState::next_stamp(qint64 now_ms, const std::string &machine)
{
    // A stamp from a clock elsewhere, however far ahead, moves no clock here; a decision made
    // after another one was seen is later than it all the same (see noted()).
    const Stamp stamp = stamp_at(least_now(now_ms, machine), machine);
    keep_later(clock, stamp);
    return stamp;
}

void SyncState::noted(Stamp &slot, const Stamp &stamp)
{
    slot = later_than(stamp, slot);
    keep_later(clock, slot);
}

void SyncState::task_decided(const std::string &task, bool on, const Stamp &stamp)
{
    TaskDecision &decision = tasks[task];
    decision = {on, later_than(stamp, decision.stamp)};
    keep_later(clock, decision.stamp);
}

void SyncState::task_renamed(const std::string &from, const std::string &to, const Stamp &stamp)
{
    // One stamp for all it decides, after what gave either name its place, so that the rename
    // is followed after the one that led to the old name.
    Stamp replaced;
    for (const std::string *name : {&from, &to}) {
        if (const auto found = tasks.find(*name); found != tasks.end())
            keep_later(replaced, found->second.stamp);
    }
    if (const auto found = renames.find(from); found != renames.end())
        keep_later(replaced, found->second.stamp);
    const Stamp at = later_than(stamp, replaced);
    follow_renames({{from, to}}); // the task's marks were decided under its old name
    task_decided(from, false, at);
    task_decided(to, true, at);
    renames[from] = {to, at};
}

SyncState::Stamp SyncState::live(const Stamp &stamp) const
{
    return stamp.empty() || is_settled(stamp) ? Stamp() : stamp;
}

bool SyncState::is_settled(const Stamp &stamp) const
{
    const auto floor = floors.find(machine_of(stamp));
    return floor != floors.end() && stamp <= floor->second;
}

template <typename Visit> void SyncState::for_each_stamp(Visit visit) const
{
    for (const auto *nested : {&marks, &skips}) {
        for (const auto &[day, stamps] : *nested) {
            for (const auto &[task, stamp] : stamps)
                visit(stamp);
        }
    }
    for (const Stamps *stamps : {&days_off, &weekdays}) {
        for (const auto &[key, stamp] : *stamps)
            visit(stamp);
    }
    for (const auto &[task, decision] : tasks)
        visit(decision.stamp);
    for (const auto &[task, rename] : renames)
        visit(rename.stamp);
    if (!order.empty())
        visit(order);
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

SyncState SyncState::believed_at(qint64 now_ms) &&
{
    // A machine's stamps are settled at most up to what it noted it has seen itself: a floor
    // within that is believed whatever this clock says, so that a machine whose clock is behind
    // settles as the others do.
    const auto noted_by_its_machine = [this](const auto &floor) {
        const auto who = seen.find(floor.first);
        if (who == seen.end())
            return false;
        const auto own = who->second.find(who->first);
        return own != who->second.end() && floor.second <= own->second;
    };
    std::erase_if(floors, [&](const auto &floor) {
        return time_of(floor.second) > time_at_ms(now_ms + believed_ahead_ms) &&
               !noted_by_its_machine(floor);
    });
    return std::move(*this);
}

SyncState SyncState::settled_as(const SyncState &other) const
{
    SyncState state = *this;
    state.floors = other.floors;
    return merged(state, SyncState());
}

SyncState SyncState::merged(const SyncState &a, const SyncState &b)
{
    SyncState state = a;
    keep_later(state.clock, b.clock);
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
    keep_later_stamps(state.floors, b.floors);
    for (const auto &[who, of_whom] : b.heard) {
        for (const auto &[whom, last] : of_whom) {
            Heard &kept = state.heard[who][whom];
            if (std::tie(last.at, last.report) > std::tie(kept.at, kept.report))
                kept = last;
        }
    }
    // What one side settled is settled for both.
    if (!state.floors.empty()) {
        const auto settled = [&](const auto &entry) {
            return state.is_settled(entry.second.stamp);
        };
        std::erase_if(state.tasks, settled);
        std::erase_if(state.renames, settled);
        const auto drop_settled = [&](Stamps &stamps) {
            std::erase_if(stamps,
                          [&](const auto &entry) { return state.is_settled(entry.second); });
        };
        for (auto *nested : {&state.marks, &state.skips}) {
            for (auto &[day, stamps] : *nested)
                drop_settled(stamps);
            std::erase_if(*nested, [](const auto &day) { return day.second.empty(); });
        }
        drop_settled(state.days_off);
        drop_settled(state.weekdays);
        if (!state.order.empty() && state.is_settled(state.order))
            state.order.clear();
    }
    return state;
}

std::map<std::string, std::string> SyncState::renames_unknown_to(const SyncState &side) const
{
    // Where each rename leads in the end: renamed again later, to the last name. Stamps only
    // grow along the way, so a rename undone ends where it began; each is followed once,
    // however long the chains.
    std::unordered_map<std::string_view, std::string_view> last_of;
    const auto last_name = [&](const std::string &task) {
        std::vector<std::string_view> path;
        std::string_view name = task, reached;
        for (;;) {
            if (const auto known = last_of.find(name); known != last_of.end()) {
                reached = known->second;
                break;
            }
            const auto rename = renames.find(std::string(name));
            path.push_back(name);
            const auto next = renames.find(rename->second.to);
            if (next == renames.end() || next->second.stamp <= rename->second.stamp) {
                reached = rename->second.to;
                break;
            }
            name = next->first;
        }
        for (const std::string_view step : path)
            last_of.emplace(step, reached);
        return std::string(reached);
    };
    std::map<std::string, std::string> unknown;
    for (const auto &[task, rename] : renames) {
        const auto known = side.renames.find(task);
        if (known != side.renames.end() && known->second.stamp >= rename.stamp)
            continue;
        if (std::string name = last_name(task); name != task)
            unknown.emplace(task, std::move(name));
    }
    return unknown;
}

void SyncState::follow_renames(const std::map<std::string, std::string> &renamed)
{
    const auto move_stamp = [](Stamps &stamps, const std::string &from, const std::string &to) {
        const auto old = stamps.find(from);
        if (old == stamps.end())
            return;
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

void SyncState::settle(const std::string &machine, qint64 now_ms)
{
    const std::uint64_t now = least_now(now_ms, machine);
    // What the others are known to have seen, this machine has seen too: it read their notes.
    // What it claims of itself goes no further than its own clock.
    std::map<std::string, Stamp> &mine = seen[machine];
    for (const auto &[who, whose] : seen) {
        for (const auto &[other, stamp] : whose)
            keep_later(mine[other], stamp);
    }
    mine[machine] = std::min(clock, stamp_at(now, machine));

    // A machine is no longer waited for when nothing new came from it for three months of this
    // machine's clock: both times are read here, so a clock wrong elsewhere silences no one.
    std::map<std::string, Heard> &heard_here = heard[machine];
    const auto report_of = [](const auto &who) {
        const auto own = who.second.find(who.first);
        return own == who.second.end() ? Stamp() : own->second;
    };
    for (const auto &who : seen) {
        Heard &last = heard_here[who.first];
        if (who.first != machine && (last.at.empty() || last.report != report_of(who)))
            last = {report_of(who), stamp_at(now, machine)};
    }
    std::erase_if(seen, [&](const auto &who) {
        return who.first != machine &&
               (report_of(who).empty() || std::min(time_of(heard_here[who.first].at), now) +
                                                  time_at_ms(machine_forgotten_after_ms) <
                                              now);
    });
    heard_here.erase(machine);
    std::erase_if(heard_here, [&](const auto &whom) { return !seen.count(whom.first); });
    if (heard_here.empty())
        heard.erase(machine);

    const auto month_before = [](std::uint64_t time) {
        return time - std::min(time, time_at_ms(settle_after_ms));
    };
    // Each machine's stamps on their own: settled up to what every machine waited for has read
    // of it, and a month before that machine's own note of itself, by its own clock, so that a
    // clock wrong elsewhere settles nothing early. Only those of machines waited for: one
    // forgotten, or never heard of, may still bring what it decided and never sent.
    bool moved = false;
    for (const auto &whose : seen) {
        const std::string &of = whose.first;
        Stamp settled = stamp_at(month_before(time_of(report_of(whose))), "00000000");
        for (const auto &[who, read] : seen) {
            const auto had = read.find(of);
            settled = had == read.end() ? Stamp() : std::min(settled, had->second);
        }
        if (Stamp &floor = floors[of]; settled > floor) {
            floor = settled;
            moved = true;
        }
    }
    std::erase_if(floors, [](const auto &floor) { return floor.second.empty(); });
    if (moved)
        *this = merged(*this, SyncState());
}
