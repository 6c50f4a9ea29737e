/*
 * Keeps three kinds of exception to a daily routine: whole days off with a note, single tasks
 * skipped on a day, and the weekdays a task is meant for from a given date on. `read` takes the
 * well-formed entries into maps, the getters and setters work on those, and `to_json` gives them
 * back in the stored form. `write_into` joins that with the entries `read` refused, using the same
 * entry tests, so an entry is either in the maps or passed over. Each task's schedules stay sorted
 * by start date, which `weekdays` and `set_weekdays` depend on.
 */
#include "store/document/days_off.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Gives null both for a missing part and for one that is no object; `write_into` tells the two
// apart by asking `contains` as well.
const Json *part_of(const Json &member, const char *name)
{
    const auto part = member.find(name);
    return part != member.end() && part->is_object() ? &*part : nullptr;
}

bool is_day(const std::string &key)
{
    return date_of_key(key).isValid();
}

std::optional<DaysOff::Weekdays> weekdays_of(const Json &days)
{
    if (!days.is_array())
        return std::nullopt;
    // An empty list is valid and gives no bits at all, which differs from having no schedule.
    // Repeats merge: [1, 1, 3] gives the same bits as [1, 3], while a single bad value such as 8
    // refuses the whole list.
    DaysOff::Weekdays bits = 0;
    for (const Json &day : days) {
        // Compared as the numbers they are: one past int's range must not wrap into a weekday.
        if (!day.is_number_integer() || day < 1 || day > 7)
            return std::nullopt;
        bits |= DaysOff::weekday_bit(day.get<int>());
    }
    return bits;
}

// Whether each kind of entry is one `read` takes; one that is not is kept as it stands.
bool off_entry(const std::string &day, const Json &note)
{
    return is_day(day) && note.is_string();
}

bool skip_entry(const std::string &day, const Json &names)
{
    return is_day(day) && is_array_of_strings(names) && !names.empty();
}

bool weekdays_entry(const Json &entry)
{
    // Each `contains` has to come before its lookup, because `[]` on a constant object requires
    // the key to exist.
    return entry.is_object() && entry.contains("from") && entry["from"].is_string() &&
           is_day(entry["from"].get<std::string>()) && entry.contains("days") &&
           weekdays_of(entry["days"]);
}

// What of a part's entry `read` passed over, and so is written back as it stood: none when it
// took it all.
std::optional<Json> passed_over_in(std::string_view part, const std::string &key, const Json &value)
{
    if (part == "off")
        return off_entry(key, value) ? std::nullopt : std::optional(value);
    if (part == "skipped")
        return skip_entry(key, value) ? std::nullopt : std::optional(value);
    if (!value.is_array())
        return value;
    // A task's list is judged entry by entry, so one task can have some entries in the maps and
    // others passed over.
    Json passed_over = Json::array();
    for (const Json &entry : value) {
        if (!weekdays_entry(entry))
            passed_over.push_back(entry);
    }
    return passed_over.empty() ? std::nullopt : std::optional(std::move(passed_over));
}

} // namespace

DaysOff DaysOff::read(const Json &member)
{
    DaysOff days_off;
    if (!member.is_object())
        return days_off;
    if (const Json *off = part_of(member, "off")) {
        for (const auto &[day, note] : off->items()) {
            if (off_entry(day, note))
                days_off.off.emplace(day, note.get<std::string>());
        }
    }
    if (const Json *skipped = part_of(member, "skipped")) {
        for (const auto &[day, names] : skipped->items()) {
            if (!skip_entry(day, names))
                continue;
            // `skip_entry` has refused empty lists, so the set created here gets at least one
            // name.
            auto &tasks = days_off.skips[day];
            for (const Json &name : names)
                tasks.insert(name.get<std::string>());
        }
    }
    if (const Json *weekdays = part_of(member, "weekdays")) {
        for (const auto &[task, entries] : weekdays->items()) {
            if (!entries.is_array())
                continue;
            std::vector<Schedule> schedules;
            // The result of `weekdays_of` can be dereferenced below because `weekdays_entry` has
            // already found the list valid.
            for (const Json &entry : entries) {
                if (weekdays_entry(entry))
                    schedules.push_back(
                        {entry["from"].get<std::string>(), *weekdays_of(entry["days"])});
            }
            // Day keys sort as text in date order. The sort is stable, so of two entries with the
            // same start the later one in the file stays last, and that is the one `weekdays` ends
            // up with.
            std::stable_sort(schedules.begin(), schedules.end(),
                             [](const Schedule &a, const Schedule &b) { return a.from < b.from; });
            if (!schedules.empty())
                days_off.schedules.emplace(task, std::move(schedules));
        }
    }
    return days_off;
}

Json DaysOff::to_json() const
{
    Json member = Json::object();
    if (!off.empty())
        member["off"] = off;
    if (!skips.empty()) {
        // An ordered object keeps its members in a vector, so this reference holds only until
        // another member is added to `member`. The same goes for `written` below, which is fetched
        // anew for each task.
        Json &skipped = member["skipped"] = Json::object();
        for (const auto &[day, tasks] : skips)
            skipped[day] = tasks;
    }
    if (!schedules.empty()) {
        Json &weekdays = member["weekdays"] = Json::object();
        for (const auto &[task, entries] : schedules) {
            Json &written = weekdays[task] = Json::array();
            for (const Schedule &schedule : entries) {
                Json days = Json::array();
                // Weekdays come out ascending whatever order they were set or read in: a stored
                // [5, 1] is written as [1, 5].
                for (int day = 1; day <= 7; ++day) {
                    if (schedule.days & weekday_bit(day))
                        days.push_back(day);
                }
                written.push_back({{"from", schedule.from}, {"days", std::move(days)}});
            }
        }
    }
    return member;
}

void DaysOff::write_into(Document &document) const
{
    if (!member_writable(document))
        return;
    const Json *stored = member_of(document, DaysOff::member_name);
    // Parts a later version may add are kept, and so are entries not of the form above (a
    // hand edit's), each under its key; a part that is no object is kept while nothing of its
    // kind is to be written.
    Json member = stored ? *stored : Json::object();
    const Json parts = to_json();
    std::vector<std::pair<const char *, Json>> rewritten;
    for (const char *name : {"off", "skipped", "weekdays"}) {
        Json part = Json::object();
        if (const Json *stored_part = part_of(member, name)) {
            for (const auto &[key, value] : stored_part->items()) {
                // First only the refused entries are gathered; those `read` took are left out, so
                // that one removed from the maps since doesn't return from the stored copy.
                if (std::optional<Json> passed_over = passed_over_in(name, key, value))
                    part.get_ref<Json::object_t &>().emplace_back(key, std::move(*passed_over));
            }
        }
        if (const auto written = parts.find(name); written != parts.end() && part.empty()) {
            part = *written; // the usual case: nothing passed over, no key to look for
        } else if (written != parts.end()) {
            for (const auto &[key, value] : written->items()) {
                // Null for a key with nothing passed over, which then simply takes the new value.
                Json &entry = part[key];
                // If "Swim" has a valid entry and {"from": "soon"}, only the second was passed
                // over; the valid one is inserted before it and both are written.
                if (entry.is_array() &&
                    value.is_array()) // a task's weekdays, then those passed over
                    entry.insert(entry.begin(), value.begin(), value.end());
                else
                    entry = value;
            }
        }
        // A part that was an object and has nothing left gets into neither branch, so it
        // disappears from the member.
        if (!part.empty())
            rewritten.emplace_back(name, std::move(part));
        else if (!part_of(member, name) && member.contains(name))
            rewritten.emplace_back(name, member[name]); // no object: kept as it is
    }
    // Always in this order, after the parts of a later version: two machines writing the
    // same member in two orders would trade it back and forth.
    for (const char *name : {"off", "skipped", "weekdays"})
        member.erase(name);
    // The names were just erased, so each assignment appends at the end, which is what fixes the
    // order.
    for (auto &[name, part] : rewritten)
        member[name] = std::move(part);
    put_member(document, std::move(member));
}

std::optional<QString> DaysOff::day_off(const QDate &day) const
{
    // No value means that the day is not off; an empty string means that it is off without a note.
    // `set_day_off` makes the same distinction.
    const auto found = off.find(day_key(day));
    return found == off.end() ? std::nullopt
                              : std::optional<QString>(QString::fromStdString(found->second));
}

void DaysOff::set_day_off(const QDate &day, const std::optional<QString> &note)
{
    if (note)
        off[day_key(day)] = note->toStdString();
    else
        off.erase(day_key(day));
}

bool DaysOff::skipped(const QDate &day, const QString &task) const
{
    const auto found = skips.find(day_key(day));
    return found != skips.end() && found->second.count(task.toStdString());
}

bool DaysOff::set_skipped(const QDate &day, const QString &task, bool skip)
{
    if (skipped(day, task) == skip)
        return false;
    const std::string key = day_key(day);
    if (skip) {
        skips[key].insert(task.toStdString());
    } else {
        skips[key].erase(task.toStdString());
        // An empty set must not stay: it would be written as an empty list, which `skip_entry`
        // refuses, so later saves would carry it along as a passed-over entry.
        if (skips[key].empty())
            skips.erase(key);
    }
    return true;
}

DaysOff::Weekdays DaysOff::weekdays(const QString &task, const QDate &day) const
{
    const auto found = schedules.find(task.toStdString());
    if (found == schedules.end())
        return every_day;
    const std::string key = day_key(day);
    Weekdays days = every_day;
    // The last schedule that starts on or before the day wins. With starts on 2026-01-01 and
    // 2026-03-01, a day in February gets the first one, and a day before January gets every day.
    for (const Schedule &schedule : found->second) {
        if (schedule.from > key)
            break;
        days = schedule.days;
    }
    return days;
}

void DaysOff::set_weekdays(const QString &task, const QDate &from, Weekdays days)
{
    std::vector<Schedule> &entries = schedules[task.toStdString()];
    const std::string key = day_key(from);
    // The new choice holds from this date on without end, so schedules starting on or after it go;
    // earlier ones stay, and past days keep their weekdays.
    std::erase_if(entries, [&key](const Schedule &schedule) { return schedule.from >= key; });
    // Every day with nothing before it is as if never set.
    const Weekdays before = entries.empty() ? every_day : entries.back().days;
    // Adds an entry only where something changes. If Monday to Friday holds from January and every
    // day from March, setting Monday to Friday from February removes the March entry and adds
    // none. What remains starts earlier than `key`, so appending keeps the order.
    if (days != before)
        entries.push_back({key, days});
    // The lookup at the top may have created an empty list for a task that needs none.
    if (entries.empty())
        schedules.erase(task.toStdString());
}

void DaysOff::renamed(const std::map<std::string, std::string> &renames)
{
    const auto new_name = [&renames](const std::string &name) {
        const auto found = renames.find(name);
        return found == renames.end() ? name : found->second;
    };
    // Each name is translated once, from the old set into a new one, so two tasks can swap names.
    // Two names that become the same merge into one skip.
    for (auto &[day, tasks] : skips) {
        std::set<std::string> renamed_tasks;
        for (const std::string &task : tasks)
            renamed_tasks.insert(new_name(task));
        tasks = std::move(renamed_tasks);
    }
    // All schedules to be moved are taken out before any is put back. With A to B and B to C, B's
    // own schedule is found under B and goes to C, and A's doesn't travel on with it.
    std::map<std::string, std::vector<Schedule>> moved;
    for (const auto &[from, to] : renames) {
        if (const auto found = schedules.find(from); found != schedules.end()) {
            moved[to] = std::move(found->second);
            schedules.erase(found);
        }
    }
    for (auto &[task, entries] : moved)
        schedules[task] = std::move(entries);
}
