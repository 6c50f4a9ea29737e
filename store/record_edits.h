#pragma once

#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/document.h"
#include "store/document/task_details.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What "Task…" sets of a task from today on.
struct TaskSettings {
    DaysOff::Weekdays weekdays = DaysOff::every_day;
    std::optional<TaskDetails::Goal> goal;
    std::optional<TaskDetails::Measure> measure;
    QString question, description; // empty for none

    // What a task has on `day`.
    static TaskSettings of(const DaysOff &days_off, const TaskDetails &details, const QString &name,
                           const QDate &day)
    {
        return {days_off.weekdays(name, day), details.goal(name, day), details.measure(name, day),
                details.text(name, "question", day), details.text(name, "description", day)};
    }
};

// The changes a user makes to a document on the day `today`: each keeps the task periods and
// the days off in line with the list, and says whether it changed anything. Saving and undo
// are the record's.
class RecordEdits {
public:
    RecordEdits(Document &document, const QDate &today);

    // The name as given, already trimmed; false for an empty name or one the list holds.
    bool add_task(const QString &name);
    bool remove_task(const QString &name);
    // Renames a task in the list, in every day that holds it, in its periods and days off.
    bool rename_task(const QString &name, const QString &new_name);
    // Marks or unmarks a task on a day before today. A day before the first recorded one
    // becomes the first, with that first day's list. An entry that is not a list of names is
    // left as it is.
    bool set_mark_on(const QDate &day, const QString &name, bool done);
    // Skips a task on a day up to today, or takes the skip back; a task skipped is not done.
    bool set_skipped(const QDate &day, const QString &name, bool skip);
    // The task marked done on `day` is no longer skipped there.
    void unskip(const QDate &day, const QString &name);
    bool set_days_off(const QDate &from, const QDate &to, const std::optional<QString> &note);
    bool set_weekdays(const QString &name, DaysOff::Weekdays weekdays);
    // A task of the list is to be done `goal` from today on; none makes it due by its weekdays
    // again.
    bool set_goal(const QString &name, const std::optional<TaskDetails::Goal> &goal);
    // All of them at once: its weekdays, a goal or none, a measure or none.
    bool set_task_settings(const QString &name, const TaskSettings &settings);
    // The amount of a measured task on a day up to today, or none; the day is done when it
    // meets the task's target then. False for an amount out of range, or a task not measured.
    bool set_amount(const QDate &day, const QString &name, const std::optional<double> &amount);
    // A note on a task of the day's list, on a day up to today, or none for an empty one; false
    // for a note too long, or a day whose details were edited by hand into another form.
    bool set_note(const QDate &day, const QString &name, const QString &note);

    // The tasks on the list at the end of `day`; for a day before the first recorded one,
    // those of that first day.
    static QStringList tasks_on(const Document &document, const QDate &today, const QDate &day);
    // A file that has task periods has them brought in line with its list; one written before
    // they were kept gains them with the first change of its list.
    void bring_periods_in_line();

private:
    // Runs `change` on the model of a member and writes it back; false, and nothing written,
    // when it changed nothing or the member is not an object.
    template <typename Model> bool change_member(const std::function<bool(Model &)> &change);

    Document &data;
    QDate current_day;
};
