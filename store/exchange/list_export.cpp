/*
 * Builds a tracker list from the document and exports it, telling the user what was written or why
 * not. `list_export` gathers habits by name from the list, the task periods, the days, the skips
 * and the day details, in that order, and then adds each habit's own details. `export_document`
 * picks the kind from the file name, writes through `Exchange` and sums up the same list it wrote.
 */
#include "store/exchange/list_export.h"

#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/task_details.h"
#include "store/document/task_periods.h"
#include "store/exchange/counted.h"
#include "store/exchange/exchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// Gives an invalid date for a key that is not an ISO date; the callers pass such entries over.
QDate date_of(const std::string &key)
{
    return QDate::fromString(QString::fromStdString(key), Qt::ISODate);
}

} // namespace

TrackerList list_export(const Document &document, const QDate &today)
{
    TrackerList list;
    const TaskPeriods periods = TaskPeriods::of(document, today);
    // Holds positions in `list.habits`, not references, so its entries stay right as habits are
    // added.
    QHash<QString, size_t> places;
    QHash<QString, QDate> last_days; // of tasks taken off the list
    // Finds the habit of that name or appends it as archived. Days and details can thus name a
    // task that no earlier step brought, and it still gets a habit.
    const auto habit = [&](const QString &name) -> TrackerList::Habit & {
        const auto found = places.constFind(name);
        if (found != places.cend())
            return list.habits[*found];
        places.insert(name, list.habits.size());
        return list.habits.emplace_back(TrackerList::Habit{.name = name, .archived = true});
    };
    // Runs first, so that listed tasks take the first places in list order; only they lose the
    // archived mark that `habit` gives.
    for (const QString &name : task_names(document))
        habit(name).archived = false;
    for (const TaskPeriods::Task &task : periods.tasks()) {
        habit(task.name);
        // A valid `until` on the last period means the task has been taken off. A task with an
        // earlier closed period but an open last one gets no entry and counts as current.
        if (!task.periods.empty() && task.periods.back().until.isValid())
            last_days.insert(task.name, task.periods.back().until);
    }
    for (const Document::Day &day : document.days()) {
        const QDate date = date_of(day.key);
        if (!date.isValid() || date > today)
            continue;
        for (const QString &name : done_on(document, &day))
            habit(name).days[date].done = true;
    }
    const DaysOff days_off = DaysOff::of(document);
    for (const auto &[key, tasks] : days_off.skips) {
        const QDate date = date_of(key);
        if (!date.isValid() || date > today)
            continue;
        for (const std::string &task : tasks) {
            // Relies on the done days being filled in already: a task both done and skipped on a
            // day is exported as done only.
            TrackerList::Day &entry = habit(QString::fromStdString(task)).days[date];
            entry.skipped = !entry.done;
        }
    }
    for (const auto &[key, value] : DayDetails::of(document).values) {
        const auto &[day, task, field] = key;
        const QDate date = date_of(day);
        if (!date.isValid() || date > today)
            continue;
        TrackerList::Day &entry = habit(QString::fromStdString(task)).days[date];
        if (field == "note" && DayDetails::is_note(value))
            entry.note = QString::fromStdString(value.get<std::string>());
        else if (field == "amount" && DayDetails::is_amount(value))
            entry.amount = value.get<double>();
    }
    const TaskDetails details = TaskDetails::of(document);
    int with_weekdays = 0;
    for (TrackerList::Habit &h : list.habits) {
        // A task taken off on 3 March gets the goal and texts in force on 3 March; one with no
        // recorded end gets today's.
        const QDate day = last_days.value(h.name, today);
        h.goal = details.goal(h.name, day);
        h.measure = details.measure(h.name, day);
        h.question = details.text(h.name, "question", day);
        h.description = details.text(h.name, "description", day);
        // Adds 0 or 1. A task with a goal is not counted here, whatever its weekdays.
        with_weekdays += !h.goal && days_off.weekdays(h.name, day) != DaysOff::every_day;
    }
    if (with_weekdays > 0)
        list.not_carried.append(
            counted(with_weekdays, "the weekdays of %n task", "the weekdays of %n tasks"));
    if (!days_off.off.empty())
        list.not_carried.append(counted(int(days_off.off.size()), "%n day off", "%n days off"));
    return list;
}

std::optional<ExportKind> export_kind_of(const QString &path)
{
    // Case doesn't matter: "HABITS.ZIP" is a zip export too.
    const auto ends = [&path](const char *ending) {
        return path.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
    };
    if (ends(".zip"))
        return ExportKind::LoopCsv;
    if (ends(".db"))
        return ExportKind::LoopBackup;
    if (ends(".csv"))
        return ExportKind::Table;
    return std::nullopt;
}

QString export_kind(const QString &path)
{
    const std::optional<ExportKind> kind = export_kind_of(path);
    if (!kind)
        return {};
    switch (*kind) {
    case ExportKind::LoopCsv:
        return QCoreApplication::translate("ListExport", "a Loop CSV export");
    case ExportKind::LoopBackup:
        return QCoreApplication::translate("ListExport", "a Loop backup");
    case ExportKind::Table:
        return QCoreApplication::translate("ListExport", "a table of Loop's checkmarks");
    }
    return {};
}

// One day can count more than once: a day done with a note and an amount adds one to each of the
// three.
QString export_summary(const TrackerList &list, const QString &file_name, const QString &kind)
{
    int done = 0, skipped = 0, notes = 0, amounts = 0;
    for (const TrackerList::Habit &habit : list.habits) {
        for (const auto &[day, entry] : habit.days) {
            done += entry.done;
            skipped += entry.skipped;
            notes += !entry.note.isEmpty();
            amounts += entry.amount.has_value();
        }
    }
    QString text = QCoreApplication::translate("ListExport", "%1 to %2 (%3).")
                       .arg(list_counts(int(list.habits.size()), done, skipped, notes, amounts),
                            file_name, kind);
    if (!list.not_carried.isEmpty())
        text += u'\n' + QCoreApplication::translate("ListExport", "Not carried: %1.")
                            .arg(list.not_carried.join(u"; "));
    return text;
}

bool export_document(const Document &document, const QDate &today, const QString &file,
                     QString *told)
{
    const QString kind = export_kind(file);
    // Stands as the reason when the ending is unknown, because the write below is then not
    // attempted; a failed write puts its own reason here.
    QString reason = QCoreApplication::translate(
        "ListExport", "its name ends in none of .zip (Loop's CSV export), .db (a Loop backup) "
                      "and .csv (a table of days)");
    const TrackerList list = list_export(document, today);
    // An empty `kind` must be tested first: it stops the call to `Exchange::write`, which would
    // replace the reason with its own wording or load the module for nothing.
    if (kind.isEmpty() || !Exchange::write(file, list, today, &reason)) {
        *told = QCoreApplication::translate("ListExport",
                                            "The list could not be exported to \"%1\": %2.")
                    .arg(QDir::toNativeSeparators(file), reason);
        return false;
    }
    *told = export_summary(list, QFileInfo(file).fileName(), kind);
    return true;
}
