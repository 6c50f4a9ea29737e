/*
 * Turns a reader's stream of values, keys and container starts and ends into a Document, with a
 * stack of open containers deciding where the next value goes. Ordinary values are placed in the
 * JSON tree, while a member of the top-level "history" object becomes a Day, its names gathered as
 * numbers until the list closes. A list that proves to hold something else is converted midway and
 * then filled like an ordinary array. A key must arrive before its value, since it waits in
 * pending_key, and an event that returns false ends the reading.
 */
#include "store/document/document_builder.h"

#include <algorithm>

bool DocumentBuilder::text(std::string_view value)
{
    // A name in a day's list goes straight to its number, so no JSON string is made for it.
    if (!open_containers.empty() && open_containers.back().kind == Container::DayNames) {
        day_names.push_back(document.name_table->number_of(value));
        return true;
    }
    return add(std::string(value));
}

bool DocumentBuilder::key_text(std::string_view value)
{
    pending_key.assign(value);
    return true;
}

bool DocumentBuilder::open(Json &&container)
{
    // Tested before the push: 256 containers may be open at once, and the 257th is refused.
    if (open_containers.size() >= max_nesting_depth)
        return false;
    if (!open_containers.empty()) {
        switch (open_containers.back().kind) {
        case Container::DayNames:
            if (open_containers.back().repeated)
                return refuse_repeated_day(document.day_list[open_containers.back().day].key);
            day_names_to_value();
            break;
        case Container::Days: {
            bool repeated = false;
            Document::Day &day = start_day(&repeated);
            // A second list may join a first one; if either value is anything else, the day is
            // refused.
            if (repeated && (day.other || !container.is_array()))
                return refuse_repeated_day(day.key);
            if (container.is_array()) {
                const auto index = static_cast<size_t>(&day - document.day_list.data());
                open_containers.push_back({Container::DayNames, nullptr, {}, index, repeated});
                day_names.clear();
                return true;
            }
            // The day owns the container; the stack keeps only a plain pointer, through which
            // later values are added.
            auto value = std::make_shared<Json>(std::move(container));
            day.other = value;
            open_containers.push_back({Container::Value, value.get(), {}, 0});
            return true;
        }
        case Container::Value:
            if (container.is_object() && at_history_member()) {
                // Has to come before days_held is set, because place() clears that flag and the
                // day list for this member.
                place(Json::object()); // stands in for the days
                document.days_held = true;
                days_in_order = true;
                day_index.clear();
                open_containers.push_back({Container::Days, nullptr, {}, 0});
                return true;
            }
            break;
        }
    }
    Json *placed = place(std::move(container));
    open_containers.push_back({Container::Value, placed, {}, 0});
    return true;
}

bool DocumentBuilder::close()
{
    if (const Open &closed = open_containers.back(); closed.kind == Container::DayNames) {
        Document::Day &day = document.day_list[closed.day];
        if (closed.repeated) {
            // What both lists say, in the order of the first.
            for (const NameTable::Number name : day_names) {
                // With ["a", "b"] read first and ["b", "c"] second, the day ends up as a, b, c.
                if (std::find(day.names.begin(), day.names.end(), name) == day.names.end())
                    day.names.push_back(name);
            }
            // A day written three times is still noted once.
            if (std::find(document.tidied_days.begin(), document.tidied_days.end(), day.key) ==
                document.tidied_days.end())
                document.tidied_days.push_back(day.key);
        } else {
            day.names.assign(day_names.begin(), day_names.end());
        }
    }
    open_containers.pop_back();
    return true;
}

bool DocumentBuilder::add(Json &&value)
{
    if (!open_containers.empty()) {
        switch (open_containers.back().kind) {
        case Container::DayNames:
            if (open_containers.back().repeated)
                return refuse_repeated_day(document.day_list[open_containers.back().day].key);
            // For ["a", 5] the day becomes a JSON array holding "a", and place() below then
            // appends 5.
            day_names_to_value();
            break;
        case Container::Days: {
            bool repeated = false;
            Document::Day &day = start_day(&repeated);
            if (repeated)
                return refuse_repeated_day(day.key);
            day.other = std::make_shared<const Json>(std::move(value));
            return true;
        }
        case Container::Value:
            break;
        }
    }
    place(std::move(value));
    return true;
}

// Puts a value where the parser stands. Containers above it do not grow until it is closed,
// so the pointers kept to them stay valid.
Json *DocumentBuilder::place(Json &&value)
{
    if (open_containers.empty()) {
        document.value = std::move(value);
        return &document.value;
    }
    Open &parent = open_containers.back();
    if (parent.value->is_array()) {
        auto &array = parent.value->get_ref<Json::array_t &>();
        array.push_back(std::move(value));
        return &array.back();
    }
    if (at_history_member()) { // a "history" read again replaces the earlier one
        document.days_held = false;
        document.day_list.clear();
    }
    auto &object = parent.value->get_ref<Json::object_t &>();
    // In {"a": 1, "b": 2, "a": 3} the second "a" finds index 0, giving a = 3, b = 2. The index
    // copies the key, so a new member can still take pending_key by move.
    const auto [index, added] = parent.member_index.try_emplace(pending_key, object.size());
    if (!added) {
        Json &kept = object.begin()[index->second].second;
        kept = std::move(value);
        return &kept;
    }
    object.emplace_back(std::move(pending_key), std::move(value));
    return &object.back().second;
}

bool DocumentBuilder::at_history_member() const
{
    // One open container means the parser stands directly in the root; a "history" deeper down is
    // an ordinary member.
    return open_containers.size() == 1 && open_containers.front().value->is_object() &&
           pending_key == "history";
}

bool DocumentBuilder::refuse_repeated_day(const std::string &key)
{
    day_written_twice = key;
    return false;
}

Document::Day &DocumentBuilder::start_day(bool *repeated)
{
    std::vector<Document::Day> &days = document.day_list;
    // Strictly less, so a key equal to the last one goes on to the index and is found there as
    // repeated.
    if (days_in_order && (days.empty() || days.back().key < pending_key))
        return days.emplace_back(Document::Day{std::move(pending_key), {}, {}, 0});
    // The first key out of order puts the days read so far into the index; later ones enter it as
    // they come.
    if (days_in_order) {
        days_in_order = false;
        for (size_t i = 0; i < days.size(); ++i)
            day_index.emplace(days[i].key, i);
    }
    const auto [index, added] = day_index.try_emplace(pending_key, days.size());
    if (!added) {
        *repeated = true;
        return days[index->second];
    }
    return days.emplace_back(Document::Day{std::move(pending_key), {}, {}, 0});
}

// A day's list turned out to hold something other than names: from here on it is built as
// any other value.
void DocumentBuilder::day_names_to_value()
{
    Open &names = open_containers.back();
    Document::Day &day = document.day_list[names.day];
    auto value = std::make_shared<Json>(Json::array());
    for (const NameTable::Number number : day_names)
        value->push_back(document.name_table->text(number));
    day.other = value;
    // With the kind changed, close() no longer assigns names, so the day's value stands in other
    // alone, which also keeps this pointer valid.
    names = {Container::Value, value.get(), {}, 0};
}
