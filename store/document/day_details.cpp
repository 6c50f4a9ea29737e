/*
 * Turns the stored values of each day and task into a flat map keyed by day, task and field name,
 * and turns that map back. The getters and setters work on the map alone, so a change reaches the
 * document only through `write_into`. That method joins the map with what `read` left behind in
 * the document, and both ask `taken`, so they agree on which stored fields belong to the map.
 * `day_value` and `set_day_value` go past the map and handle one day's stored value as it stands.
 */
#include "store/document/day_details.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

namespace {

// Whether `read` takes the value of a field: a known field's, of its form, on a real day.
bool taken(const std::string &day, const std::string &field, const Json &value)
{
    // `write_into` relies on this same test: a field that `read` takes but this refuses there, or
    // the reverse, would come back after being removed or be lost on saving.
    const Field *known = field_named(DayDetails::kinds, field);
    return known && known->valid(value) && date_of_key(day).isValid();
}

} // namespace

bool DayDetails::is_note(const Json &value)
{
    if (!value.is_string())
        return false;
    const QString text = QString::fromStdString(value.get_ref<const std::string &>());
    // The size counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    return !text.isEmpty() && text.size() <= longest_note;
}

bool DayDetails::is_amount(const Json &value)
{
    return value.is_number() && value >= 0 && value <= largest_amount;
}

DayDetails DayDetails::read(const Json &member)
{
    DayDetails details;
    if (!member.is_object())
        return details;
    for (const auto &[day, tasks] : member.items()) {
        if (!tasks.is_object())
            continue;
        for (const auto &[task, fields] : tasks.items()) {
            if (!fields.is_object())
                continue;
            for (const auto &[field, value] : fields.items()) {
                if (taken(day, field, value))
                    details.values.emplace(Key{day, task, field}, value);
            }
        }
    }
    return details;
}

void DayDetails::write_into(Document &document) const
{
    if (!member_writable(document))
        return;
    const Json *stored = member_of(document, DayDetails::member_name);
    // What `read` passed over, by day and task, kept in its place among the values written.
    std::map<std::string, std::map<std::string, Json>> passed_over;
    std::map<std::string, Json> days_passed_over; // a day's value that is no object
    if (stored) {
        for (const auto &[day, tasks] : stored->items()) {
            if (!tasks.is_object()) {
                days_passed_over.emplace(day, tasks);
                continue;
            }
            for (const auto &[task, fields] : tasks.items()) {
                // An object is sorted through field by field, starting from an empty one; a value
                // of another kind is copied whole.
                Json kept = fields.is_object() ? Json::object() : fields;
                if (fields.is_object()) {
                    for (const auto &[field, value] : fields.items()) {
                        if (!taken(day, field, value))
                            kept[field] = value;
                    }
                    // Every field was taken, so the map alone speaks for this task. Without this,
                    // a task whose last value was removed would stay in the file as an empty
                    // object.
                    if (kept.empty())
                        continue;
                }
                passed_over[day][task] = std::move(kept);
            }
        }
    }
    // Days, tasks and fields always in one order: two machines writing the same values in two
    // orders would trade the file back and forth.
    std::map<std::string, std::map<std::string, Json>> written;
    for (const auto &[key, value] : values) {
        const auto &[day, task, field] = key;
        Json &fields = written[day][task];
        // A null here means the entry was just created by the lookup above.
        if (fields.is_null())
            fields = Json::object();
        fields[field] = value;
    }
    for (auto &[day, tasks] : passed_over) {
        for (auto &[task, kept] : tasks) {
            Json &fields = written[day][task];
            // Null means that the map holds nothing for this task, so the parts passed over become
            // its whole entry.
            if (!kept.is_object() || fields.is_null()) {
                fields = std::move(kept); // a task's value that is no object is kept whole
                continue;
            }
            // With {"amount": "many", "mood": 3} stored and an amount of 5 in the map, "many"
            // gives way to 5 and "mood" is added after it.
            for (auto &[field, value] : kept.items()) {
                if (!fields.contains(field)) // a value set replaces one of another form
                    fields[field] = value;
            }
        }
    }
    Json member = Json::object();
    // A day may be in only one of the two maps, so the keys of both are joined; the set also gives
    // them back sorted.
    std::set<std::string> days;
    for (const auto &[day, tasks] : written)
        days.insert(day);
    for (const auto &[day, value] : days_passed_over)
        days.insert(day);
    for (const std::string &day : days) {
        if (const auto whole = days_passed_over.find(day); whole != days_passed_over.end()) {
            member[day] = whole->second;
            continue;
        }
        Json tasks = Json::object();
        // Appending straight to the underlying object skips the search through its keys that
        // `tasks[task]` would make. It can't create a duplicate, because the names come from a
        // map.
        for (auto &[task, fields] : written[day])
            tasks.get_ref<Json::object_t &>().emplace_back(task, std::move(fields));
        member.get_ref<Json::object_t &>().emplace_back(day, std::move(tasks));
    }
    put_member(document, std::move(member));
}

Json DayDetails::day_value(const Document &document, const std::string &day)
{
    const Json *member = member_of(document, DayDetails::member_name);
    if (!member || !member->is_object())
        return Json();
    // Null stands for a missing member, a member that is no object and a missing day alike, and
    // `set_day_value` reads null as "no entry".
    const auto found = member->find(day);
    return found == member->end() ? Json() : *found;
}

void DayDetails::set_day_value(Document &document, const std::string &day, const Json &value)
{
    if (!member_writable(document))
        return;
    const Json *stored = member_of(document, DayDetails::member_name);
    // The days in order, as `write_into` keeps them.
    std::map<std::string, Json> days;
    if (stored) {
        for (const auto &[key, kept] : stored->items())
            days.emplace(key, kept);
    }
    // Taking the day out on null makes this the reverse of `day_value`: a day that had no entry
    // before a change has none again once the change is undone.
    if (value.is_null())
        days.erase(day);
    else
        days[day] = value;
    Json sorted = Json::object();
    for (auto &[key, day_value] : days)
        sorted.get_ref<Json::object_t &>().emplace_back(key, std::move(day_value));
    put_member(document, std::move(sorted));
}

QString DayDetails::note(const QDate &day, const QString &task) const
{
    // `get` below throws on a value that is no string, so whatever is put in `values` under "note"
    // must be one; `read` and `set_note` see to that.
    const auto found = values.find(Key{day_key(day), task.toStdString(), "note"});
    return found == values.end() ? QString()
                                 : QString::fromStdString(found->second.get<std::string>());
}

bool DayDetails::set_note(const QDate &day, const QString &task, const QString &note)
{
    // A missing note reads as empty, so clearing a note that isn't there counts as no change.
    if (note == this->note(day, task))
        return false;
    const Key key{day_key(day), task.toStdString(), "note"};
    if (note.isEmpty())
        values.erase(key);
    else
        values[key] = note.toStdString();
    return true;
}

std::optional<double> DayDetails::amount(const QDate &day, const QString &task) const
{
    const auto found = values.find(Key{day_key(day), task.toStdString(), "amount"});
    // Converts from either number form, as whole amounts are stored as integers and the others as
    // floating point.
    return found == values.end() ? std::nullopt : std::optional(found->second.get<double>());
}

bool DayDetails::set_amount(const QDate &day, const QString &task,
                            const std::optional<double> &amount)
{
    // 2.3456 becomes 2345.6, then 2346, then 2.346. Rounding comes before the comparison, so that
    // 5.5004 set over a stored 5.5 is no change.
    const std::optional<double> rounded =
        amount ? std::optional(std::round(*amount * 1000) / 1000) : std::nullopt;
    if (rounded == this->amount(day, task))
        return false;
    const Key key{day_key(day), task.toStdString(), "amount"};
    if (!rounded)
        values.erase(key);
    else if (*rounded == std::floor(*rounded))
        values[key] = static_cast<std::int64_t>(*rounded); // written as 8, not 8.0
    else
        values[key] = *rounded;
    return true;
}

bool DayDetails::has_note_on(std::string_view day) const
{
    // A key with an empty task and field sorts before all others of its day, so the search lands
    // on the day's first value and the loop ends at the first value of another day.
    for (auto found = values.lower_bound(Key{std::string(day), {}, {}});
         found != values.end() && std::get<0>(found->first) == day; ++found) {
        if (std::get<2>(found->first) == "note")
            return true;
    }
    return false;
}

void DayDetails::renamed(const std::map<std::string, std::string> &renames)
{
    // Renamed values are set aside until all of them have been looked up by their old names. With
    // A to B and B to A in one call, moving them within one map would let one task's note
    // overwrite the other's before it had moved.
    std::map<Key, Json> moved, kept;
    for (auto &[key, value] : values) {
        const auto &[day, task, field] = key;
        if (const auto found = renames.find(task); found != renames.end())
            moved[Key{day, found->second, field}] = std::move(value);
        else
            kept.emplace(key, std::move(value));
    }
    // Replaces field by field: if A becomes B, A's note takes the place of B's on the same day,
    // while an amount that only B had there stays.
    for (auto &[key, value] : moved)
        kept[key] = std::move(value);
    values = std::move(kept);
}
