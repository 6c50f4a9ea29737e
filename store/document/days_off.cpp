/*
 * Turns the document's "days_off" member into maps that can be queried and edited, and back into
 * JSON. A DaysOff is a detached value: of() reads it, the setters change only its own maps, and
 * nothing reaches the document until write_into. The maps are keyed by day key or task name, and
 * due() combines all three. An emptied skip set or schedule list is erased by the setters, because
 * empty() and the comparison look at the maps themselves.
 */
#include "store/document/days_off.h"

#include <algorithm>

namespace {

// The pointer leads into the document's own JSON, so it must not be used after the document's
// members change.
const Json *member_of(const Document &document)
{
    const Json &members = document.members();
    const auto member = members.find(DaysOff::member_name);
    return member == members.end() ? nullptr : &*member;
}

const Json *part_of(const Json &member, const char *name)
{
    const auto part = member.find(name);
    return part != member.end() && part->is_object() ? &*part : nullptr;
}

bool is_day(const std::string &key)
{
    return date_of_key(key).isValid();
}

// One bad value rejects the whole entry, instead of leaving a schedule with fewer days than were
// written. [1, 3, 7] gives 1 + 4 + 64 = 69; a repeated day changes nothing, and an empty array
// gives 0, a task due on no weekday.
std::optional<DaysOff::Weekdays> weekdays_of(const Json &days)
{
    if (!days.is_array())
        return std::nullopt;
    DaysOff::Weekdays bits = 0;
    for (const Json &day : days) {
        if (!day.is_number_integer() || day.get<int>() < 1 || day.get<int>() > 7)
            return std::nullopt;
        bits |= DaysOff::weekday_bit(day.get<int>());
    }
    return bits;
}

} // namespace

DaysOff DaysOff::of(const Document &document)
{
    const Json *member = member_of(document);
    return member ? read(*member) : DaysOff();
}

DaysOff DaysOff::read(const Json &member)
{
    DaysOff days_off;
    if (!member.is_object())
        return days_off;
    if (const Json *off = part_of(member, "off")) {
        for (const auto &[day, note] : off->items()) {
            if (is_day(day) && note.is_string())
                days_off.off.emplace(day, note.get<std::string>());
        }
    }
    if (const Json *skipped = part_of(member, "skipped")) {
        for (const auto &[day, names] : skipped->items()) {
            // An empty list is passed over too, so that no day without skipped tasks gets into the
            // map.
            if (!is_day(day) || !is_array_of_strings(names) || names.empty())
                continue;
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
            for (const Json &entry : entries) {
                if (!entry.is_object() || !entry.contains("from") || !entry["from"].is_string() ||
                    !is_day(entry["from"].get<std::string>()) || !entry.contains("days"))
                    continue;
                if (const std::optional<Weekdays> days = weekdays_of(entry["days"]))
                    schedules.push_back({entry["from"].get<std::string>(), *days});
            }
            // Day keys have a fixed width, so comparing them as text orders them by date, which
            // the early break in weekdays() relies on. Entries of the same day keep their written
            // order, and the last of them counts there.
            std::stable_sort(schedules.begin(), schedules.end(),
                             [](const Schedule &a, const Schedule &b) { return a.from < b.from; });
            if (!schedules.empty())
                days_off.schedules.emplace(task, std::move(schedules));
        }
    }
    return days_off;
}

bool DaysOff::member_writable(const Document &document)
{
    const Json *member = member_of(document);
    return !member || member->is_object();
}

Json DaysOff::to_json() const
{
    Json member = Json::object();
    if (!off.empty())
        member["off"] = off;
    if (!skips.empty()) {
        // This reference points into `member` and is finished with before "weekdays" is added,
        // since an insertion may move the members.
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

// With nothing left, the whole member goes, unknown parts included. Otherwise the three known
// parts are erased first, so that one which has become empty does not survive from the stored
// copy.
void DaysOff::write_into(Document &document) const
{
    if (!member_writable(document))
        return;
    const Json *stored = member_of(document);
    if (empty()) {
        if (stored)
            document.remove_member(member_name);
        return;
    }
    // Parts a later version may add are kept.
    Json member = stored ? *stored : Json::object();
    for (const char *part : {"off", "skipped", "weekdays"})
        member.erase(part);
    // Kept in a variable because items() only refers to the value it walks.
    const Json parts = to_json();
    for (const auto &[part, value] : parts.items())
        member[part] = value;
    // An equal member is not set again, as set_member would count it as a change.
    if (!stored || *stored != member)
        document.set_member(member_name, std::move(member));
}

std::optional<QString> DaysOff::day_off(const QDate &day) const
{
    const auto found = off.find(day_key(day));
    return found == off.end() ? std::nullopt
                              : std::optional<QString>(QString::fromStdString(found->second));
}

// An empty note still marks the day as off; only nullopt makes it an ordinary day again.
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

std::vector<QString> DaysOff::skipped_on(const QDate &day) const
{
    std::vector<QString> tasks;
    if (const auto found = skips.find(day_key(day)); found != skips.end()) {
        for (const std::string &task : found->second)
            tasks.push_back(QString::fromStdString(task));
    }
    return tasks;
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
        // The day goes with its last task, or empty() would stay false.
        if (skips[key].empty())
            skips.erase(key);
    }
    return true;
}

// The last entry that starts on or before `day` decides. With entries from 2026-12-01 and
// 2026-12-16, the 10th takes the first, the 16th the second, and a day in November, before both,
// is every_day.
DaysOff::Weekdays DaysOff::weekdays(const QString &task, const QDate &day) const
{
    const auto found = schedules.find(task.toStdString());
    if (found == schedules.end())
        return every_day;
    const std::string key = day_key(day);
    Weekdays days = every_day;
    for (const Schedule &schedule : found->second) {
        if (schedule.from > key)
            break;
        days = schedule.days;
    }
    return days;
}

// Entries from `from` on are dropped, later ones included, so the new days hold with no end and
// appending keeps the list sorted. An entry is added only where it changes something: after Monday
// to Friday (31), every_day (127) is stored; with nothing before it, it is not, and the task's
// empty list is erased.
void DaysOff::set_weekdays(const QString &task, const QDate &from, Weekdays days)
{
    std::vector<Schedule> &entries = schedules[task.toStdString()];
    const std::string key = day_key(from);
    std::erase_if(entries, [&key](const Schedule &schedule) { return schedule.from >= key; });
    // Every day with nothing before it is as if never set.
    const Weekdays before = entries.empty() ? every_day : entries.back().days;
    if (days != before)
        entries.push_back({key, days});
    if (entries.empty())
        schedules.erase(task.toStdString());
}

// `day` must be a valid date: an invalid one has weekday 0, outside the 1 to 7 that weekday_bit
// takes.
bool DaysOff::due(const QString &task, const QDate &day) const
{
    return !off.count(day_key(day)) && !skipped(day, task) &&
           (weekdays(task, day) & weekday_bit(day.dayOfWeek()));
}

std::vector<QString> DaysOff::scheduled_tasks() const
{
    std::vector<QString> tasks;
    for (const auto &[task, entries] : schedules)
        tasks.push_back(QString::fromStdString(task));
    return tasks;
}

// Skips are merged: a day that skipped both names holds the new one once. A schedule under the old
// name replaces one under the new. It is moved out before the erase, which also keeps it when both
// names are equal.
void DaysOff::renamed(const QString &from, const QString &to)
{
    const std::string old_name = from.toStdString(), new_name = to.toStdString();
    for (auto &[day, tasks] : skips) {
        if (tasks.erase(old_name))
            tasks.insert(new_name);
    }
    if (const auto found = schedules.find(old_name); found != schedules.end()) {
        std::vector<Schedule> entries = std::move(found->second);
        schedules.erase(found);
        schedules[new_name] = std::move(entries);
    }
}
