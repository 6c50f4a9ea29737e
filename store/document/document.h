#pragma once

#include "store/document/name_table.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDate;

// A JSON value; members keep the order they were read or inserted in.
using Json = nlohmann::ordered_json;

// The whole of what the program remembers: {"items": [...], "history": {day: [...]}}, or any
// other JSON value, kept as read.
//
// The days of "history" are held apart from the rest, each list of names as numbers into one
// table of names: a record of years holds the same few names tens of thousands of times, and
// as separate strings they made up most of the start-up's time and memory.
class Document {
public:
    // One member of "history": a list of names, or any other value as it was read.
    struct Day {
        std::string key;
        std::vector<NameTable::Number> names;
        std::shared_ptr<const Json> other; // set exactly when the value is not a list of names
        std::uint64_t changed_at = 0;      // the document's change that set it last
    };

    Document() = default; // null
    explicit Document(const Json &value);

    // A copy that shares nothing with this document, not even the table of names: one to be
    // worked on by another thread.
    Document detached() const;

    // The document as one JSON value.
    Json to_json() const;
    friend bool operator==(const Document &a, const Document &b);

    // The value, where a "history" object held apart stands as an empty object.
    const Json &members() const { return value; }
    // Whether the days below are the content of that "history" object.
    bool holds_days() const { return days_held; }
    const std::vector<Day> &days() const { return day_list; }
    const NameTable &names() const { return *name_table; }
    // The day of that name; none when absent. The day asked for is almost always one of the
    // last, so the search starts at the end.
    const Day *find_day(std::string_view key) const;

    // What a writer needs to write again only what changed since it last wrote the document:
    // a number no other document has (a copy gets a new one), and a count of its changes.
    std::uint64_t identity() const { return id.number; }
    std::uint64_t changes() const { return change_count; }
    // The last change to anything but the days that stands before them, and to a member after
    // them: a writer writes again only from the first thing changed.
    std::uint64_t members_changed_at() const { return members_change; }
    std::uint64_t later_members_changed_at() const { return later_members_change; }

    // Days the file held twice, whose lists of names were read as one.
    const std::vector<std::string> &days_read_twice() const { return tidied_days; }

    // Changes, for a document whose shape `document_problem` accepted. "items" as a whole is
    // taken for changed, so that the next write is a whole one.
    Json &items();
    // Sets a member other than "history"; a new one is appended.
    void set_member(const std::string &name, Json member);
    // A member other than "history" to change in place, taken for changed; a new one is
    // appended as null.
    Json &member(const std::string &name);
    // See `set_done_on`.
    void set_day(const std::string &key, const QStringList &names);
    // The same for a day the document does not hold, not looked for: an import of years
    // appends thousands.
    void add_day(const std::string &key, const QStringList &names);
    // Sets a day to any value: a list of names, or another value kept as it is.
    void set_day_value(const std::string &key, const Json &value);
    // Takes a day out of "history", for an undo of the change that wrote it first.
    void remove_day(const std::string &key);
    // Takes a member other than "items" and "history" out.
    void remove_member(const std::string &name);
    // Gives every day's list the new name of each task in `renames` (old name to new), all at
    // once, so that names swapped stay swapped: in the old name's place, or where the list
    // holds the new name already, there alone.
    void rename_in_days(const std::map<std::string, std::string> &renames);

private:
    friend class DocumentBuilder;
    friend QStringList task_names(const Document &document);

    // Notes a change of the member `name`, new ones being appended.
    void member_changing(const std::string &name);

    // A copy gets a number of its own; a move takes the number along.
    class Identity {
    public:
        Identity();
        Identity(const Identity &);
        Identity &operator=(const Identity &);
        Identity(Identity &&other) noexcept;
        Identity &operator=(Identity &&other) noexcept;
        std::uint64_t number;
    };

    // A table of names, shared by a document and its copies: numbers once given never
    // change, so each copy may add the names it needs. Copies are made for merging, and a
    // table of thousands of names cost much of each. Not for use by two threads at once. A
    // move shares it too, so that a document moved from stays usable.
    struct SharedNames {
        SharedNames() = default;
        SharedNames(const SharedNames &) = default;
        SharedNames &operator=(const SharedNames &) = default;
        NameTable *operator->() const { return table.get(); }
        NameTable &operator*() const { return *table; }
        friend bool operator==(const SharedNames &, const SharedNames &) = default;
        std::shared_ptr<NameTable> table = std::make_shared<NameTable>();
    };

    Identity id;
    std::uint64_t change_count = 0;
    std::uint64_t members_change = 0;
    std::uint64_t later_members_change = 0;
    Json value;
    bool days_held = false;
    std::vector<Day> day_list;
    SharedNames name_table;
    std::vector<std::string> tidied_days;
    // The names of "items" as text, made when first asked for after a change of the list: a
    // change of a list of thousands asks for them several times.
    mutable std::optional<QStringList> listed_names;
};

// {"items": [], "history": {}}
Document empty_document();

// The day key of a date: YYYY-MM-DD; empty for a date outside the years 1 to 9999.
std::string day_key(const QDate &date);
// A date as the user reads it: its day key, or, outside the years the key can hold, the year,
// month and day all the same.
QString shown_date(const QDate &date);
// The date of a member name of "history" that is a real day written as a day key; invalid
// for anything else ("2024-02-30", "2024-3-9", "2024-03-09 ").
QDate date_of_key(std::string_view key);

bool is_array_of_strings(const Json &value);
// A member of `document`; none when it has no such member.
const Json *member_of(const Document &document, const char *name);

// Typed access to a document whose shape `document_problem` accepted. Names are compared
// exactly; where a hand-edited list holds a name twice, its first place counts.

// The task names of "items", in list order.
QStringList task_names(const Document &document);
// The names done on `day`; none when there is no entry. Values other than names are skipped.
QStringList done_on(const Document &document, const std::string &day);
// The same of a day of the document's, not looked for.
QStringList done_on(const Document &document, const Document::Day *day);
// Makes `names` the entry of `day`: replaced in its place, or appended (with "history" itself
// when the document lacks it).
void set_done_on(Document &document, const std::string &day, const QStringList &names);
// Appends a task; false, and nothing changed, for an empty name or one the list holds.
bool add_task(Document &document, const QString &name);
// Takes a task out of the list; "history" keeps it. False when the list lacks it.
bool remove_task(Document &document, const QString &name);
// Renames a task of the list in its place and in every day that holds it; false, and nothing
// changed, when the list lacks `from` or holds `to`, or `to` is empty.
bool rename_task(Document &document, const QString &from, const QString &to);
// Moves a task `step` places towards the end (negative: the start); false, and nothing
// changed, when the list lacks it or the move would leave the list.
bool move_task(Document &document, const QString &name, int step);
