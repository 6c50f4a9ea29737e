/*
 * Reads and edits the task record held directly as one JSON value; the functions keep no state of
 * their own. The functions that change the task list all look a name up through find_task, so one
 * exact comparison decides whether it is there. Readers differ in what they demand: task_names
 * needs a well-formed "items", while done_on takes a missing or misshapen history as nothing done.
 * Adding, removing or moving a task touches "items" alone, so past days keep their names.
 */
#include "store/document.h"

#include <QDate>

#include <algorithm>

namespace {

Document::iterator find_task(Document &items, const QString &name)
{
    return std::find(items.begin(), items.end(), name.toStdString());
}

} // namespace

Document empty_document()
{
    Document document = Document::object();
    document["items"] = Document::array();
    document["history"] = Document::object();
    return document;
}

std::string day_key(const QDate &date)
{
    return date.toString(Qt::ISODate).toStdString();
}

bool is_array_of_strings(const Document &value)
{
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Document &v) { return v.is_string(); });
}

// The shape must have been checked before: at() throws when "items" is missing, and get() throws
// for an element that is not a string.
QStringList task_names(const Document &document)
{
    QStringList names;
    for (const Document &name : document.at("items"))
        names.append(QString::fromStdString(name.get<std::string>()));
    return names;
}

QStringList done_on(const Document &document, const std::string &day)
{
    QStringList names;
    const auto history = document.find("history");
    if (history == document.end() || !history->is_object())
        return names;
    const auto entry = history->find(day);
    if (entry == history->end() || !entry->is_array())
        return names;
    for (const Document &name : *entry) {
        if (name.is_string())
            names.append(QString::fromStdString(name.get<std::string>()));
    }
    return names;
}

void set_done_on(Document &document, const std::string &day, const QStringList &names)
{
    Document entry = Document::array();
    for (const QString &name : names)
        entry.push_back(name.toStdString());
    document["history"][day] = std::move(entry);
}

bool add_task(Document &document, const QString &name)
{
    Document &items = document["items"];
    if (name.isEmpty() || find_task(items, name) != items.end())
        return false;
    items.push_back(name.toStdString());
    return true;
}

bool remove_task(Document &document, const QString &name)
{
    Document &items = document["items"];
    const auto found = find_task(items, name);
    if (found == items.end())
        return false;
    items.erase(found);
    return true;
}

// The two places are exchanged and tasks between them stay put. For [A, B, C], moving B by -1
// gives index 1 and target 0, so [B, A, C]; moving A by -1 gives target -1 and is refused.
bool move_task(Document &document, const QString &name, int step)
{
    Document &items = document["items"];
    const auto found = find_task(items, name);
    if (found == items.end())
        return false;
    const auto index = std::distance(items.begin(), found);
    const auto target = index + step;
    if (target < 0 || target >= static_cast<std::ptrdiff_t>(items.size()))
        return false;
    items[index].swap(items[target]);
    return true;
}
