#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <string>

class QDate;

// The whole of what the program remembers: {"items": [...], "history": {day: [...]}}.
// ordered_json keeps members in the order they were read or inserted.
using Document = nlohmann::ordered_json;

// {"items": [], "history": {}}
Document empty_document();

// The day key of a date: YYYY-MM-DD.
std::string day_key(const QDate &date);

bool is_array_of_strings(const Document &value);

// Typed access to a document whose shape `document_problem` accepted. Names are compared
// exactly; where a hand-edited list holds a name twice, its first place counts.

// The task names of "items", in list order.
QStringList task_names(const Document &document);
// The names done on `day`; none when there is no entry. Values other than names are skipped.
QStringList done_on(const Document &document, const std::string &day);
// Makes `names` the entry of `day`: replaced in its place, or appended (with "history" itself
// when the document lacks it).
void set_done_on(Document &document, const std::string &day, const QStringList &names);
// Appends a task; false, and nothing changed, for an empty name or one the list holds.
bool add_task(Document &document, const QString &name);
// Takes a task out of the list; "history" keeps it. False when the list lacks it.
bool remove_task(Document &document, const QString &name);
// Moves a task `step` places towards the end (negative: the start); false, and nothing
// changed, when the list lacks it or the move would leave the list.
bool move_task(Document &document, const QString &name, int step);
