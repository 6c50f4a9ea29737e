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

using namespace stamps;

constexpr qint64 day_ms = 24LL * 60 * 60 * 1000;
constexpr qint64 settle_after_ms = 30 * day_ms;
constexpr qint64 machine_forgotten_after_ms = 90 * day_ms;
// How far ahead of this machine's clock a machine's floor is believed without that machine's
// own note to vouch for it.
constexpr qint64 believed_ahead_ms = day_ms;

// A name the program would give a task: a rename to any other (blank, say) is no rename.
bool is_task_name(const std::string &name)
{
    const QString text = QString::fromStdString(name);
    return !text.isEmpty() && trim_task_name(text) == text;
}

void keep_later(Stamp &kept, const Stamp &other)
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

// How each register stands in the member: {key: value}, with the value the stamp alone or
// [value, stamp]; the marks and skips {day: {task: stamp}}. A part of another form is passed
// over.
template <typename Value> std::optional<Value> read_value(const Json &value);
template <> std::optional<bool> read_value(const Json &value)
{
    if (value == "on" || value == "off")
        return value == "on";
    return std::nullopt;
}
template <> std::optional<std::string> read_value(const Json &value)
{
    if (value.is_string() && is_task_name(value.get_ref<const std::string &>()))
        return value.get<std::string>();
    return std::nullopt;
}

Json written_value(bool on)
{
    return on ? "on" : "off";
}
Json written_value(const std::string &to)
{
    return to;
}

template <typename Value> void read_entries(const Json &object, auto put)
{
    if (!object.is_object())
        return;
    for (const auto &[key, value] : object.items()) {
        if constexpr (std::is_same_v<Value, std::monostate>) {
            if (is_stamp(value))
                put(key, std::monostate(), value.template get<std::string>());
        } else if (value.is_array() && value.size() == 2 && is_stamp(value[1])) {
            if (std::optional<Value> read = read_value<Value>(value[0]))
                put(key, std::move(*read), value[1].template get<std::string>());
        }
    }
}

template <typename Value>
Json written_entry(const typename StampRegister<std::string, Value>::Entry &entry)
{
    if constexpr (std::is_same_v<Value, std::monostate>)
        return entry.stamp;
    else
        return Json::array({written_value(entry.value), entry.stamp});
}

template <typename Value>
void read_register(const Json &member, const char *name,
                   StampRegister<std::string, Value> &decisions)
{
    if (const auto found = member.find(name); found != member.end())
        read_entries<Value>(*found, [&](const std::string &key, Value value, const Stamp &stamp) {
            decisions.take(key, {std::move(value), stamp});
        });
}

template <typename Order>
void read_register(
    const Json &member, const char *name,
    StampRegister<std::pair<std::string, std::string>, std::monostate, Order> &decisions)
{
    const auto found = member.find(name);
    if (found == member.end() || !found->is_object())
        return;
    for (const auto &[day, tasks] : found->items()) {
        read_entries<std::monostate>(
            tasks, [&](const std::string &task, std::monostate, const Stamp &stamp) {
                decisions.take({day, task}, {{}, stamp});
            });
    }
}

void read_register(const Json &member, const char *name,
                   StampRegister<SyncState::DayTaskField> &decisions)
{
    const auto found = member.find(name);
    if (found == member.end() || !found->is_object())
        return;
    for (const auto &[day, tasks] : found->items()) {
        if (!tasks.is_object())
            continue;
        for (const auto &[task, fields] : tasks.items()) {
            read_entries<std::monostate>(
                fields, [&](const std::string &field, std::monostate, const Stamp &stamp) {
                    decisions.take({day, task, field}, {{}, stamp});
                });
        }
    }
}

void read_register(const Json &member, const char *name, StampRegister<std::monostate> &decisions)
{
    if (const auto found = member.find(name); found != member.end() && is_stamp(*found))
        decisions.take({}, {{}, found->get<std::string>()});
}

Json written(const StampRegister<std::monostate> &decisions)
{
    return decisions.stamp_of(std::monostate());
}

template <typename Value> Json written(const StampRegister<std::string, Value> &decisions)
{
    return object_of(decisions, written_entry<Value>);
}

template <typename Order>
Json written(
    const StampRegister<std::pair<std::string, std::string>, std::monostate, Order> &decisions)
{
    Json by_day = Json::object();
    auto &days = by_day.get_ref<Json::object_t &>();
    for (const auto &[key, entry] : decisions) {
        if (days.empty() || days.back().first != key.first)
            days.emplace_back(key.first, Json::object());
        // Sorted by day, then task: appended without the ordered object's search.
        days.back().second.get_ref<Json::object_t &>().emplace_back(key.second, entry.stamp);
    }
    return by_day;
}

Json written(const StampRegister<SyncState::DayTaskField> &decisions)
{
    // Sorted by day, task and field: appended without the ordered object's search.
    Json by_day = Json::object();
    auto &days = by_day.get_ref<Json::object_t &>();
    for (const auto &[key, entry] : decisions) {
        const auto &[day, task, field] = key;
        if (days.empty() || days.back().first != day)
            days.emplace_back(day, Json::object());
        auto &tasks = days.back().second.get_ref<Json::object_t &>();
        if (tasks.empty() || tasks.back().first != task)
            tasks.emplace_back(task, Json::object());
        tasks.back().second.get_ref<Json::object_t &>().emplace_back(field, entry.stamp);
    }
    return by_day;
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

constexpr auto SyncState::registers()
{
    // In the order the member holds them.
    return std::tuple(std::pair("order", &SyncState::order), std::pair("tasks", &SyncState::tasks),
                      std::pair("renames", &SyncState::renames),
                      std::pair("marks", &SyncState::marks), std::pair("skips", &SyncState::skips),
                      std::pair("days_off", &SyncState::days_off),
                      std::pair("weekdays", &SyncState::weekdays),
                      std::pair("day_details", &SyncState::day_details),
                      std::pair("task_details", &SyncState::task_details));
}

template <typename Visit> void SyncState::for_each_register(Visit visit)
{
    std::apply([&](auto... parts) { (visit(parts.first, this->*parts.second), ...); }, registers());
}

template <typename Visit> void SyncState::for_each_register(Visit visit) const
{
    std::apply([&](auto... parts) { (visit(parts.first, this->*parts.second), ...); }, registers());
}

SyncState SyncState::of(const Document &document)
{
    SyncState state;
    const Json *member = member_of(document, SyncState::member_name);
    if (!member || !member->is_object())
        return state;
    const auto stamp_in = [member](const char *name) {
        const auto found = member->find(name);
        return found != member->end() && is_stamp(*found) ? found->get<std::string>() : Stamp();
    };
    state.clock = stamp_in("clock");
    state.for_each_register(
        [member](const char *name, auto &decisions) { read_register(*member, name, decisions); });
    const auto read_stamps = [](const Json &object, Stamps &stamps) {
        if (!object.is_object())
            return;
        for (const auto &[key, stamp] : object.items()) {
            if (is_stamp(stamp))
                stamps[key] = stamp.get<std::string>();
        }
    };
    if (const auto found = member->find("seen"); found != member->end() && found->is_object()) {
        for (const auto &[who, whose] : found->items())
            read_stamps(whose, state.seen[who]);
        std::erase_if(state.seen, [](const auto &who) { return who.second.empty(); });
    }
    if (const auto found = member->find("floors"); found != member->end())
        read_stamps(*found, state.floors);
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
        state.for_each_register([&](const char *, const auto &decisions) {
            for (const auto &[key, decision] : decisions)
                state.floors[machine_of(decision.stamp)] = floor;
        });
        for (const auto &[who, whose] : state.seen)
            state.floors[who] = floor;
    }
    state.for_each_register([&](const char *, const auto &decisions) {
        for (const auto &[key, decision] : decisions)
            keep_later(state.clock, decision.stamp);
    });
    return state;
}

bool SyncState::member_writable(const Document &document)
{
    const Json *member = member_of(document, SyncState::member_name);
    return !member || member->is_object();
}

void SyncState::write_into(Document &document) const
{
    if (!member_writable(document) ||
        (clock.empty() && !member_of(document, SyncState::member_name)))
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
    for_each_register([&members](const char *name, const auto &decisions) {
        if (!decisions.empty())
            members.emplace_back(name, written(decisions));
    });
    const auto stamps_of = [](const Stamps &stamps) {
        return object_of(stamps, [](const Stamp &stamp) { return Json(stamp); });
    };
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
    const Json *stored = member_of(document, SyncState::member_name);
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

void SyncState::task_decided(const std::string &task, bool on, const Stamp &stamp)
{
    noted(tasks, task, on, stamp);
}

void SyncState::task_renamed(const std::string &from, const std::string &to, const Stamp &stamp)
{
    // One stamp for all it decides, after what gave either name its place, so that the rename
    // is followed after the one that led to the old name.
    const Stamp at = later_than(
        stamp, std::max({tasks.stamp_of(from), tasks.stamp_of(to), renames.stamp_of(from)}));
    follow_renames({{from, to}}); // the task's marks were decided under its old name
    task_decided(from, false, at);
    task_decided(to, true, at);
    noted(renames, from, to, at);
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
    std::apply([&](auto... parts) { ((state.*parts.second).merge(b.*parts.second), ...); },
               registers());
    const auto keep_later_stamps = [](Stamps &kept, const Stamps &other) {
        for (const auto &[key, stamp] : other)
            keep_later(kept[key], stamp);
    };
    for (const auto &[who, whose] : b.seen)
        keep_later_stamps(state.seen[who], whose);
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
        state.for_each_register([&state](const char *, auto &decisions) {
            decisions.drop_if([&state](const Stamp &stamp) { return state.is_settled(stamp); });
        });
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
            const auto *rename = renames.find(std::string(name));
            path.push_back(name);
            const auto *next = renames.find(rename->value);
            if (!next || next->stamp <= rename->stamp) {
                reached = rename->value;
                break;
            }
            name = rename->value;
        }
        for (const std::string_view step : path)
            last_of.emplace(step, reached);
        return std::string(reached);
    };
    std::map<std::string, std::string> unknown;
    for (const auto &[task, rename] : renames) {
        const auto *known = side.renames.find(task);
        if (known && known->stamp >= rename.stamp)
            continue;
        if (std::string name = last_name(task); name != task)
            unknown.emplace(task, std::move(name));
    }
    return unknown;
}

void SyncState::follow_renames(const std::map<std::string, std::string> &renamed)
{
    if (renamed.empty())
        return; // as most merges meet: the decisions are not gone through
    // All at once: names swapped through a third move each to its own place.
    const auto new_name = [&renamed](const std::string &task) -> std::optional<std::string> {
        const auto found = renamed.find(task);
        return found == renamed.end() ? std::nullopt : std::optional(found->second);
    };
    const auto new_day_and_name = [&new_name](const DayTask &key) -> std::optional<DayTask> {
        if (std::optional<std::string> to = new_name(key.second))
            return DayTask{key.first, std::move(*to)};
        return std::nullopt;
    };
    marks.rekey(new_day_and_name);
    skips.rekey(new_day_and_name);
    day_details.rekey([&new_name](const DayTaskField &key) -> std::optional<DayTaskField> {
        if (std::optional<std::string> to = new_name(std::get<1>(key)))
            return DayTaskField{std::get<0>(key), std::move(*to), std::get<2>(key)};
        return std::nullopt;
    });
    weekdays.rekey(new_name);
    task_details.rekey([&new_name](const DayTask &key) -> std::optional<DayTask> {
        if (std::optional<std::string> to = new_name(key.first))
            return DayTask{std::move(*to), key.second};
        return std::nullopt;
    });
    tasks.rekey(new_name);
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
