/*
 * Keeps a timeline of dated values for each pair of task and field, each value holding from its
 * day until the next entry. Reading takes only the entries that pass their field's check, and
 * writing merges the timelines with what reading left out of the stored member. The getters look
 * up the value in force on a day, and the setters share one function that replaces everything from
 * a day on.
 */
#include "store/document/task_details.h"

#include <algorithm>
#include <string_view>

namespace {

// The value of an entry of a known field: the entry without "from", where it is of its form.
std::optional<Json> value_of(const Field &field, const Json &entry)
{
    // The order counts: on a const value, [] needs a key that exists, and get_ref throws for a
    // value that isn't a string.
    if (!entry.is_object() || !entry.contains("from") || !entry["from"].is_string() ||
        !date_of_key(entry["from"].get_ref<const std::string &>()).isValid())
        return std::nullopt;
    Json value = entry;
    value.erase("from");
    // An entry with nothing but "from" passes as an empty object: it ends the earlier value from
    // that day on.
    if (!value.empty() && !field.valid(value))
        return std::nullopt;
    return value;
}

Json written(const TaskDetails::Entry &entry)
{
    Json written = Json::object();
    written["from"] = entry.from;
    for (const auto &[name, value] : entry.value.items())
        written[name] = value;
    return written;
}

} // namespace

bool TaskDetails::is_goal(const Json &value)
{
    const auto number = [&value](const char *name, int most) {
        const auto found = value.find(name);
        // Compared as the numbers they are: one past int's range must not wrap.
        return found != value.end() && found->is_number_integer() && *found >= 1 && *found <= most;
    };
    // Two members, both found by name, leave no room for a third. Times can't exceed days, so 8
    // times in 7 days is refused.
    return value.is_object() && value.size() == 2 && number("days", longest_goal) &&
           number("times", longest_goal) && value["times"] <= value["days"];
}

bool TaskDetails::is_measure(const Json &value)
{
    if (!value.is_object() || value.size() != 2 || !value.contains("unit") ||
        !value["unit"].is_string() ||
        QString::fromStdString(value["unit"].get<std::string>()).size() > longest_unit)
        return false;
    // With "unit" and one other member, a value can't hold both bounds; a member of another name
    // fails the lookup below.
    const char *bound = value.contains("at_least") ? "at_least" : "at_most";
    const auto found = value.find(bound);
    return found != value.end() && found->is_number() && *found >= 0 && *found <= 1000000;
}

bool TaskDetails::is_text(const Json &value)
{
    if (!value.is_object() || value.size() != 1 || !value.contains("text") ||
        !value["text"].is_string())
        return false;
    const QString text = QString::fromStdString(value["text"].get<std::string>());
    return !text.isEmpty() && text.size() <= longest_text;
}

TaskDetails TaskDetails::read(const Json &member)
{
    TaskDetails details;
    if (!member.is_object())
        return details;
    for (const auto &[task, fields] : member.items()) {
        if (!fields.is_object())
            continue;
        for (const auto &[name, entries] : fields.items()) {
            const Field *field = field_named(TaskDetails::kinds, name);
            if (!field || !entries.is_array())
                continue;
            std::vector<Entry> timeline;
            for (const Json &entry : entries) {
                if (std::optional<Json> value = value_of(*field, entry))
                    timeline.push_back({entry["from"].get<std::string>(), std::move(*value)});
            }
            // Lookups need this order. Entries of the same day keep their order in the file, and
            // the last of them is the one in force.
            std::stable_sort(timeline.begin(), timeline.end(),
                             [](const Entry &a, const Entry &b) { return a.from < b.from; });
            if (!timeline.empty())
                details.timelines.emplace(Key{task, name}, std::move(timeline));
        }
    }
    return details;
}

void TaskDetails::write_into(Document &document) const
{
    if (!member_writable(document))
        return;
    const Json *stored = member_of(document, TaskDetails::member_name);
    // Tasks, then their fields: ours by name, each timeline followed by its
    // entries not of its form; then what else was there, as it was.
    std::map<std::string, Json> tasks;
    for (const auto &[key, timeline] : timelines) {
        // A task seen for the first time comes out of the map as null and is made an object before
        // its fields go in.
        Json &fields = tasks[key.first];
        if (fields.is_null())
            fields = Json::object();
        Json &entries = fields[key.second] = Json::array();
        for (const Entry &entry : timeline)
            entries.push_back(written(entry));
    }
    if (stored) {
        for (const auto &[task, fields] : stored->items()) {
            Json &into = tasks[task];
            if (!fields.is_object()) {
                if (into.is_null())
                    into = fields; // kept whole while nothing of ours is there
                continue;
            }
            if (into.is_null())
                into = Json::object();
            for (const auto &[name, entries] : fields.items()) {
                const Field *field = field_named(TaskDetails::kinds, name);
                if (!field || !entries.is_array()) {
                    if (!into.contains(name))
                        into[name] = entries;
                    continue;
                }
                for (const Json &entry : entries) {
                    // An entry that passes the check isn't copied: the timeline already holds it,
                    // or has dropped it since. The others follow ours, in an array that push_back
                    // creates when there is no timeline.
                    if (!value_of(*field, entry))
                        into[name].push_back(entry);
                }
            }
            // A task left without fields goes, so that the member can become empty and be removed.
            if (into.empty())
                tasks.erase(task);
        }
    }
    Json member = Json::object();
    // The map's names are distinct, so appending directly can't write a task twice.
    for (auto &[task, fields] : tasks)
        member.get_ref<Json::object_t &>().emplace_back(task, std::move(fields));
    put_member(document, std::move(member));
}

// Gives the last entry that begins on or before the day: with entries from the 1st and the 10th,
// the 9th gets the first and the 10th the second. The pointer leads into the timeline, so it must
// not be kept across a change to it.
const Json *TaskDetails::value_on(const QString &task, const char *field, const QDate &day) const
{
    const auto found = timelines.find(Key{task.toStdString(), field});
    if (found == timelines.end())
        return nullptr;
    const std::string key = day_key(day);
    const Json *value = nullptr;
    for (const Entry &entry : found->second) {
        if (entry.from > key)
            break;
        value = &entry.value;
    }
    return value && !value->empty() ? value : nullptr;
}

// The value replaces everything from that day on. With A from the 1st, B from the 5th and C from
// the 9th, setting D from the 5th leaves A and D.
bool TaskDetails::set_from(const QString &task, const char *field, const QDate &from,
                           const Json &value)
{
    const Key key{task.toStdString(), field};
    const auto found = timelines.find(key);
    std::vector<Entry> timeline = found == timelines.end() ? std::vector<Entry>() : found->second;
    const std::string day = day_key(from);
    std::erase_if(timeline, [&day](const Entry &entry) { return entry.from >= day; });
    // None with nothing before it is as if never set.
    const Json before = timeline.empty() ? Json::object() : timeline.back().value;
    // A value equal to the one already in force adds no entry: setting A from the 5th in that
    // example leaves A alone.
    if (value != before)
        timeline.push_back({day, value});
    // Must be worked out before the map is changed below, as erasing would invalidate the iterator
    // and assigning would overwrite the old timeline.
    const bool changed = found == timelines.end() ? !timeline.empty() : timeline != found->second;
    if (timeline.empty())
        timelines.erase(key);
    else
        timelines[key] = std::move(timeline);
    return changed;
}

std::optional<TaskDetails::Goal> TaskDetails::goal(const QString &task, const QDate &day) const
{
    const Json *value = value_on(task, "goal", day);
    if (!value)
        return std::nullopt;
    return Goal{(*value)["times"].get<int>(), (*value)["days"].get<int>()};
}

bool TaskDetails::set_goal(const QString &task, const QDate &from, const std::optional<Goal> &goal)
{
    // No goal is passed as an empty object, which ends an earlier goal and keeps the days before
    // it.
    return set_from(task, "goal", from,
                    goal ? Json{{"times", goal->times}, {"days", goal->days}} : Json::object());
}

std::optional<TaskDetails::Measure> TaskDetails::measure(const QString &task,
                                                         const QDate &day) const
{
    const Json *value = value_on(task, "measure", day);
    if (!value)
        return std::nullopt;
    // The name of the bound carries the direction, and the target is read from whichever is there.
    const bool at_most = value->contains("at_most");
    return Measure{QString::fromStdString((*value)["unit"].get<std::string>()),
                   (*value)[at_most ? "at_most" : "at_least"].get<double>(), at_most};
}

bool TaskDetails::set_measure(const QString &task, const QDate &from,
                              const std::optional<Measure> &measure)
{
    Json value = Json::object();
    if (measure) {
        value["unit"] = measure->unit.toStdString();
        value[measure->at_most ? "at_most" : "at_least"] = measure->target;
    }
    return set_from(task, "measure", from, value);
}

QString TaskDetails::text(const QString &task, const char *field, const QDate &day) const
{
    const Json *value = value_on(task, field, day);
    return value ? QString::fromStdString((*value)["text"].get<std::string>()) : QString();
}

bool TaskDetails::set_text(const QString &task, const char *field, const QDate &from,
                           const QString &text)
{
    return set_from(task, field, from,
                    text.isEmpty() ? Json::object() : Json{{"text", text.toStdString()}});
}

void TaskDetails::renamed(const std::map<std::string, std::string> &renames)
{
    // Renamed timelines are set aside until all are read, so two tasks can swap names without one
    // overwriting the other.
    std::map<Key, std::vector<Entry>> moved, kept;
    for (auto &[key, timeline] : timelines) {
        if (const auto found = renames.find(key.first); found != renames.end())
            moved[Key{found->second, key.second}] = std::move(timeline);
        else
            kept.emplace(key, std::move(timeline));
    }
    // Where the new name already has a timeline for the same field, the renamed one replaces it;
    // its other fields stay.
    for (auto &[key, timeline] : moved)
        kept[key] = std::move(timeline);
    timelines = std::move(kept);
}
