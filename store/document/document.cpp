/*
 * Splits a JSON value into its members and a separate list of days, joins them again for writing,
 * and makes the changes to tasks and days in between. Reading leaves an empty object where
 * "history" stood, and writing fills it again from the list. A change raises one counter and
 * stamps it on the day it touches, or on the members before or after the days, so a writer can
 * tell what is newer than its last write. The task functions near the end go through these
 * methods, and day keys tie dates to the days.
 */
#include "store/document/document.h"

#include <QDate>

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

namespace {

// Gives the end iterator when the list lacks the name, which a caller has to test before using it.
// The comparison is exact, so "swim" does not find "Swim".
Json::iterator find_task(Json &items, const QString &name)
{
    return std::find(items.begin(), items.end(), name.toStdString());
}

// The day of that name in `days`, searched from the end.
template <typename Days> auto find_in(Days &days, std::string_view key) -> decltype(&days.front())
{
    // The result points into the list itself, so it holds only until a day is added or taken out.
    const auto found = std::find_if(days.rbegin(), days.rend(),
                                    [key](const Document::Day &day) { return day.key == key; });
    return found == days.rend() ? nullptr : &*found;
}

Json day_value(const Document::Day &day, const NameTable &names)
{
    // Has to come first: a day with `other` keeps no names, and would be written as an empty list.
    if (day.other)
        return *day.other;
    Json list = Json::array();
    for (const NameTable::Number number : day.names)
        list.push_back(names.text(number));
    return list;
}

std::uint64_t new_identity()
{
    // Atomic, so that documents made on several threads at once still get different numbers.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

Document::Identity::Identity()
    : number(new_identity())
{
}

// From here on the copy changes on its own. Under a shared number, its change count could be taken
// for that of the document it came from.
Document::Identity::Identity(const Identity &)
    : number(new_identity())
{
}

Document::Identity &Document::Identity::operator=(const Identity &)
{
    // The content is another one now, so the number the target had before must not stand for it
    // either.
    number = new_identity();
    return *this;
}

Document::Identity::Identity(Identity &&other) noexcept
    : number(other.number)
{
    // The document moved from can still be changed, so it goes on under a fresh number and the two
    // never share one.
    other.number = new_identity();
}

Document::Identity &Document::Identity::operator=(Identity &&other) noexcept
{
    number = other.number;
    other.number = new_identity();
    return *this;
}

Document::Document(const Json &json)
    : value(json)
{
    // A value that is no object, or whose "history" is missing or no object, stays whole in
    // `value`, and no days are held.
    if (!value.is_object())
        return;
    const auto history = value.find("history");
    if (history == value.end() || !history->is_object())
        return;
    days_held = true;
    day_list.reserve(history->size());
    for (auto member = history->begin(); member != history->end(); ++member) {
        // The stamp 0 lies below that of every later change, as the counter is raised before it is
        // used and so starts at 1.
        Day day{member.key(), {}, {}, 0};
        // An empty list passes as a list of names and becomes a day without any, while ["Swim", 3]
        // is kept whole in `other`.
        if (is_array_of_strings(member.value())) {
            for (const Json &name : member.value())
                day.names.push_back(name_table->number_of(name.get_ref<const std::string &>()));
        } else {
            day.other = std::make_shared<const Json>(member.value());
        }
        day_list.push_back(std::move(day));
    }
    *history = Json::object();
}

Document Document::detached() const
{
    Document copy = *this;
    // The plain copy still points to the same table. The numbers in its days are carried over as
    // they are, so the new table has to give the same text for each.
    copy.name_table.table = name_table->copy();
    return copy;
}

Json Document::to_json() const
{
    Json json = value;
    // The empty object left by reading marks the place of "history" among the members, so the days
    // come out where they were read.
    if (days_held) {
        // Day names are unique: appended without the map's search through the days before.
        auto &history = json["history"].get_ref<Json::object_t &>();
        for (const Day &day : day_list)
            history.emplace_back(day.key, day_value(day, *name_table));
    }
    return json;
}

// Compared in their compact form: made into JSON values first, two records of years took
// most of the time of taking in a change made elsewhere.
bool operator==(const Document &a, const Document &b)
{
    // Order counts, both among members and among days. Identity and change counts are left out, so
    // a copy equals its source until one of them changes.
    if (a.days_held != b.days_held || a.value != b.value || a.day_list.size() != b.day_list.size())
        return false;
    for (size_t i = 0; i < a.day_list.size(); ++i) {
        const Document::Day &x = a.day_list[i], &y = b.day_list[i];
        if (x.key != y.key || x.names.size() != y.names.size() || bool(x.other) != bool(y.other) ||
            (x.other && *x.other != *y.other))
            return false;
        // Numbers can be compared directly only within one table; in two tables the same name may
        // have different numbers, so there the texts decide.
        if (a.name_table == b.name_table) {
            if (x.names != y.names)
                return false;
            continue;
        }
        for (size_t n = 0; n < x.names.size(); ++n) {
            if (a.name_table->text(x.names[n]) != b.name_table->text(y.names[n]))
                return false;
        }
    }
    return true;
}

const Document::Day *Document::find_day(std::string_view key) const
{
    return find_in(day_list, key);
}

void Document::member_changing(const std::string &name)
{
    if (name == "items")
        listed_names.reset();
    // Walks the members in their order. One met before "history" counts as standing before the
    // days. If "history" comes first, the member stands after them or is new and will be appended
    // there. Without held days, everything counts as before.
    bool after_days = days_held;
    if (days_held) {
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (member.key() == name) {
                after_days = false;
                break;
            }
            if (member.key() == "history")
                break;
        }
    }
    (after_days ? later_members_change : members_change) = ++change_count;
}

void Document::set_member(const std::string &name, Json member)
{
    this->member(name) = std::move(member);
}

Json &Document::member(const std::string &name)
{
    member_changing(name);
    return value[name];
}

Json &Document::items()
{
    // The list of names is dropped before the caller gets the reference. Changes made through it
    // after `task_names` has been asked again would not show there.
    listed_names.reset();
    members_change = ++change_count;
    return value["items"];
}

void Document::set_day(const std::string &key, const QStringList &names)
{
    Day *day = days_held ? find_in(day_list, key) : nullptr;
    if (!day) {
        add_day(key, names);
        return;
    }
    // The day may have held another value until now; left in place, it would hide the new names.
    day->other.reset();
    day->names.clear();
    for (const QString &name : names)
        day->names.push_back(name_table->number_of(name.toStdString()));
    day->changed_at = ++change_count;
}

void Document::add_day(const std::string &key, const QStringList &names)
{
    // Replaces a "history" that is missing or no object. This alters the members themselves, so
    // they are stamped as well as the day.
    if (!days_held) {
        value["history"] = Json::object();
        days_held = true;
        day_list.clear();
        members_change = ++change_count;
    }
    Day &day = day_list.emplace_back(Day{key, {}, {}, 0});
    for (const QString &name : names)
        day.names.push_back(name_table->number_of(name.toStdString()));
    day.changed_at = ++change_count;
}

void Document::set_day_value(const std::string &key, const Json &day_value)
{
    QStringList names;
    if (is_array_of_strings(day_value)) {
        for (const Json &name : day_value)
            names.append(QString::fromStdString(name.get<std::string>()));
    }
    // For a value that is no list of names, `names` is still empty here. This call clears or
    // appends the day and stamps it, so the search below finds it and `other` is set beside an
    // empty list.
    set_day(key, names);
    if (!is_array_of_strings(day_value))
        find_in(day_list, key)->other = std::make_shared<const Json>(day_value);
}

void Document::remove_day(const std::string &key)
{
    const auto found = std::find_if(day_list.begin(), day_list.end(),
                                    [&key](const Day &day) { return day.key == key; });
    if (found == day_list.end())
        return;
    day_list.erase(found);
    members_change = ++change_count; // the days after it no longer stand where they were written
}

void Document::remove_member(const std::string &name)
{
    if (!value.contains(name))
        return;
    // Has to run before the erasing: it looks up where the member stands, and one already gone
    // would be taken for a member after the days.
    member_changing(name);
    value.erase(name);
}

void Document::rename_in_days(const std::map<std::string, std::string> &renames)
{
    std::unordered_map<NameTable::Number, NameTable::Number> new_numbers;
    for (const auto &[from, to] : renames) {
        // A name the table lacks stands in no day's list, so its rename can be left out, and with
        // none left no day is looked at.
        if (const std::optional<NameTable::Number> old_number = name_table->find(from))
            new_numbers.emplace(*old_number, name_table->number_of(to));
    }
    if (new_numbers.empty())
        return;
    const auto renamed = [&new_numbers](NameTable::Number number) {
        return new_numbers.contains(number);
    };
    for (Day &day : day_list) {
        auto &names = day.names;
        // Days without a renamed name keep their stamp, so they are not taken for changed.
        if (day.other || std::none_of(names.begin(), names.end(), renamed))
            continue;
        // With A renamed to B, the list [A, B] has B in here, so A is dropped and B stays in its
        // own place: [B]. With A and B swapped, nothing is held, and [A, B] becomes [B, A].
        std::unordered_set<NameTable::Number> held; // names the day keeps as they are
        for (const NameTable::Number number : names) {
            if (!renamed(number))
                held.insert(number);
        }
        std::vector<NameTable::Number> result;
        result.reserve(names.size());
        std::unordered_set<NameTable::Number> placed;
        for (const NameTable::Number number : names) {
            const bool moves = renamed(number);
            const NameTable::Number name = moves ? new_numbers.at(number) : number;
            // The second test keeps a name from standing twice, as when two old names get the same
            // new one: the first place wins.
            if ((moves && held.contains(name)) || !placed.insert(name).second)
                continue;
            result.push_back(name);
        }
        names = std::move(result);
        day.changed_at = ++change_count;
    }
}

Document empty_document()
{
    Json document = Json::object();
    document["items"] = Json::array();
    document["history"] = Json::object();
    return Document(document);
}

std::string day_key(const QDate &date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 1 || year > 9999)
        return date.toString(Qt::ISODate).toStdString(); // as Qt writes those: empty
    // Written by hand: a file of years asks for a key of every day, and QDate::toString
    // formats through printf.
    std::string key = "0000-00-00";
    // Fills the year from its last digit to its first, so the year 7 gives "0007". With every part
    // at a fixed width, keys sort as text in the order of their dates.
    for (int i = 3; i >= 0; --i, year /= 10)
        key[size_t(i)] = char('0' + year % 10);
    key[5] = char('0' + month / 10);
    key[6] = char('0' + month % 10);
    key[8] = char('0' + day / 10);
    key[9] = char('0' + day % 10);
    return key;
}

QString shown_date(const QDate &date)
{
    // Qt gives an empty text for years past 9999; the parts are then joined by hand, as in
    // "12024-03-09".
    const QString key = date.toString(Qt::ISODate);
    return key.isEmpty() ? QStringLiteral("%1-%2-%3")
                               .arg(date.year())
                               .arg(date.month(), 2, 10, QLatin1Char('0'))
                               .arg(date.day(), 2, 10, QLatin1Char('0'))
                         : key;
}

QDate date_of_key(std::string_view key)
{
    // The fixed length is checked before any character is read, so a short key is never read past
    // its end.
    if (key.size() != 10 || key[4] != '-' || key[7] != '-')
        return {};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int part = 0; part < 3; ++part) {
        for (int i = starts[part]; i < starts[part] + lengths[part]; ++i) {
            if (key[i] < '0' || key[i] > '9')
                return {};
            // Builds the number digit by digit: "2024" goes through 2, 20 and 202 to 2024.
            parts[part] = parts[part] * 10 + (key[i] - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]); // invalid for 2024-02-30
}

bool is_array_of_strings(const Json &value)
{
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Json &v) { return v.is_string(); });
}

QStringList task_names(const Document &document)
{
    // Fills the kept list although the document is const, so even two threads that only read must
    // not call this on one document at once. A missing "items" or an item that is no string
    // throws.
    if (!document.listed_names) {
        QStringList &names = document.listed_names.emplace();
        for (const Json &name : document.members().at("items"))
            names.append(QString::fromStdString(name.get<std::string>()));
    }
    return *document.listed_names;
}

QStringList done_on(const Document &document, const std::string &day)
{
    const Document::Day *entry = document.find_day(day);
    return entry ? done_on(document, entry) : QStringList();
}

QStringList done_on(const Document &document, const Document::Day *entry)
{
    QStringList names;
    // `entry` must not be null; the overload above tests for that. From a list such as ["Swim", 3]
    // only "Swim" is taken, and a value that is no list gives no names.
    if (entry->other) {
        if (entry->other->is_array()) {
            for (const Json &name : *entry->other) {
                if (name.is_string())
                    names.append(QString::fromStdString(name.get<std::string>()));
            }
        }
        return names;
    }
    for (const NameTable::Number number : entry->names)
        names.append(QString::fromStdString(document.names().text(number)));
    return names;
}

void set_done_on(Document &document, const std::string &day, const QStringList &names)
{
    document.set_day(day, names);
}

bool add_task(Document &document, const QString &name)
{
    Json &items = document.items();
    if (name.isEmpty() || find_task(items, name) != items.end())
        return false;
    items.push_back(name.toStdString());
    return true;
}

bool remove_task(Document &document, const QString &name)
{
    Json &items = document.items();
    const auto found = find_task(items, name);
    if (found == items.end())
        return false;
    items.erase(found);
    return true;
}

bool rename_task(Document &document, const QString &from, const QString &to)
{
    Json &items = document.items();
    const auto found = find_task(items, from);
    // A `to` equal to `from` is refused as well, since the list holds it already.
    if (to.isEmpty() || found == items.end() || find_task(items, to) != items.end())
        return false;
    *found = to.toStdString();
    // A day may hold `to` although the list does not, since `remove_task` leaves the days alone;
    // the two entries then become one.
    document.rename_in_days({{from.toStdString(), to.toStdString()}});
    return true;
}

bool move_task(Document &document, const QString &name, int step)
{
    Json &items = document.items();
    const auto found = find_task(items, name);
    if (found == items.end())
        return false;
    const auto index = std::distance(items.begin(), found);
    const auto target = index + step;
    // The size is made signed first: compared as unsigned, a negative target would turn into a
    // huge number. The first task with step -1 gives -1 and is refused.
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(items.size()))
        return false;
    items[index].swap(items[target]);
    return true;
}

const Json *member_of(const Document &document, const char *name)
{
    const Json &members = document.members();
    // For "history" held apart this finds only the empty object; its days are reached through
    // `days` or `find_day`.
    const auto member = members.find(name);
    return member == members.end() ? nullptr : &*member;
}
