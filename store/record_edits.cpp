/*
 * Applies edits to a document held by reference, counted from one fixed current day. List edits
 * read the task periods first, change the list next and write the periods back last. Edits to days
 * off, day details and task details mostly go through `change_member`, which stores a member only
 * when its model came out different. Marks and skips exclude each other, so setting one takes the
 * other out, and an amount is turned into a mark by the measure that held on that day.
 */
#include "store/record_edits.h"

#include "store/document/task_periods.h"

#include <QSet>

#include <map>

namespace {

// `names` in the order of `listed`, those it lacks after them as they stood.
QStringList in_order_of(const QStringList &listed, const QStringList &names)
{
    // Sets keep both lookups cheap on long lists. With `listed` A, B, C and `names` C, X, A the
    // result is A, C, X.
    const QSet<QString> given(names.begin(), names.end());
    const QSet<QString> in_list(listed.begin(), listed.end());
    QStringList ordered;
    for (const QString &name : listed) {
        if (given.contains(name))
            ordered.append(name);
    }
    for (const QString &name : names) {
        if (!in_list.contains(name))
            ordered.append(name);
    }
    return ordered;
}

// A date beyond the year 9999, or before the year 1, has no day key to keep it under.
bool has_day_key(const QDate &day)
{
    return day.isValid() && day_key(day).size() == 10;
}

} // namespace

// `Model` cannot be deduced through the std::function parameter, so callers name it. `change`
// works on a copy that is compared with the state before it; a callback may therefore return true
// without checking, as those for renames and ranges of days do. Returning false drops the copy.
template <typename Model>
bool RecordEdits::change_member(const std::function<bool(Model &)> &change)
{
    if (!Model::member_writable(data))
        return false;
    const Model before = Model::of(data);
    Model model = before;
    if (!change(model) || model == before)
        return false;
    model.write_into(data);
    return true;
}

// The document must outlive this object. `today` is not read again, so an object kept past
// midnight goes on editing as of the day before.
RecordEdits::RecordEdits(Document &document, const QDate &today)
    : data(document)
    , current_day(today)
{
}

bool RecordEdits::add_task(const QString &name)
{
    // A task new to periods already kept gets its first period alone, in place: reading and
    // writing every task's periods made an Add on a long list slow.
    const Json &members = data.members();
    if (const auto stored = members.find(TaskPeriods::member_name);
        stored != members.end() && stored->is_object() && !stored->contains(name.toStdString())) {
        if (!::add_task(data, name))
            return false;
        // Appended without a search of the ordered object: the check above has shown the key to be
        // absent. The empty second date leaves the period open.
        data.member(TaskPeriods::member_name)
            .get_ref<Json::object_t &>()
            .emplace_back(name.toStdString(), TaskPeriods::written({{current_day, {}}}));
        return true;
    }
    // Worked out from the list as it was: a file without periods judges its past days by it.
    TaskPeriods periods = TaskPeriods::of(data, current_day);
    if (!::add_task(data, name))
        return false;
    periods.joined(name, current_day);
    periods.write_into(data);
    return true;
}

bool RecordEdits::remove_task(const QString &name)
{
    // Read before the removal: without a stored member the periods come from the list, which would
    // no longer hold the name whose period is to end.
    TaskPeriods periods = TaskPeriods::of(data, current_day);
    if (!::remove_task(data, name))
        return false;
    if (!task_names(data).contains(name)) { // a hand-edited list may hold it twice
        periods.left(name, current_day);
        periods.write_into(data);
    }
    return true;
}

bool RecordEdits::rename_task(const QString &name, const QString &new_name)
{
    TaskPeriods periods = TaskPeriods::of(data, current_day);
    if (!::rename_task(data, name, new_name))
        return false;
    periods.renamed(name, new_name);
    periods.write_into(data);
    // Each member that goes by task names: what it kept under the old name, under the new.
    const std::map<std::string, std::string> renames{{name.toStdString(), new_name.toStdString()}};
    const auto rename = [&renames](auto &model) {
        model.renamed(renames);
        return true;
    };
    // The results don't matter here: a member that holds nothing under the old name compares equal
    // and stays unwritten, while the list itself has changed already.
    change_member<DaysOff>(rename);
    change_member<DayDetails>(rename);
    change_member<TaskDetails>(rename);
    return true;
}

// Today is refused along with later days; `set_amount` writes today's mark itself for that reason.
bool RecordEdits::set_mark_on(const QDate &day, const QString &name, bool done)
{
    if (!has_day_key(day) || day >= current_day)
        return false;
    const std::string key = day_key(day);
    if (const Document::Day *entry = data.find_day(key); entry && entry->other)
        return false; // not a list of names: left as it is
    QStringList names = done_on(data, key);
    // Taking a mark out needs no look at the day's list, so the mark of a task since removed can
    // still go.
    if (!done) {
        if (names.removeAll(name) == 0)
            return false;
        set_done_on(data, key, names);
        return true;
    }
    const QStringList listed = tasks_on(data, current_day, day);
    if (names.contains(name) || !listed.contains(name))
        return false;
    // The periods are stretched before the mark is stored, while the document still gives the old
    // first day. If that is 10 March and the mark is for 7 March, they are made to begin on the
    // 7th.
    TaskPeriods periods = TaskPeriods::of(data, current_day);
    if (const QDate first = periods.first_recorded_day(data, current_day); day < first) {
        periods.begin_earlier(first, day);
        periods.write_into(data);
    }
    names.append(name);
    set_done_on(data, key, in_order_of(listed, names));
    unskip(day, name);
    return true;
}

bool RecordEdits::set_skipped(const QDate &day, const QString &name, bool skip)
{
    if (!has_day_key(day) || day > current_day)
        return false;
    // Only a new skip needs the task on the list; taking one back works for a task that has left
    // it. For today the current list counts as well.
    if (skip && !tasks_on(data, current_day, day).contains(name) &&
        !(day == current_day && task_names(data).contains(name)))
        return false;
    return change_member<DaysOff>([&](DaysOff &days_off) {
        if (!days_off.set_skipped(day, name, skip))
            return false;
        const std::string key = day_key(day);
        const Document::Day *entry = data.find_day(key);
        // This writes the day's names straight into the document from within the callback. The
        // days off are a separate copy, written by `change_member` afterwards, so neither write
        // undoes the other.
        if (skip && entry && !entry->other) { // skipped is not done
            QStringList names = done_on(data, key);
            if (names.removeAll(name) > 0)
                set_done_on(data, key, names);
        }
        return true;
    });
}

void RecordEdits::unskip(const QDate &day, const QString &name)
{
    DaysOff days_off = DaysOff::of(data);
    if (days_off.set_skipped(day, name, false))
        days_off.write_into(data);
}

bool RecordEdits::set_days_off(const QDate &from, const QDate &to,
                               const std::optional<QString> &note)
{
    if (!has_day_key(from) || !has_day_key(to) || from > to)
        return false;
    return change_member<DaysOff>([&](DaysOff &days_off) {
        // Both ends are included, so equal dates set one day. Days to come are allowed, unlike for
        // marks and skips.
        for (QDate off = from; off <= to; off = off.addDays(1))
            days_off.set_day_off(off, note);
        return true;
    });
}

bool RecordEdits::set_weekdays(const QString &name, DaysOff::Weekdays weekdays)
{
    // Bits outside `every_day` are dropped, and a choice with no weekday left is refused.
    if (!task_names(data).contains(name) || (weekdays & DaysOff::every_day) == 0)
        return false;
    return change_member<DaysOff>([&](DaysOff &days_off) {
        days_off.set_weekdays(name, current_day, weekdays & DaysOff::every_day);
        return true;
    });
}

bool RecordEdits::set_goal(const QString &name, const std::optional<TaskDetails::Goal> &goal)
{
    // The goal is put in its stored form so that the check for values read from a file serves here
    // too. No goal passes unchecked.
    if (!task_names(data).contains(name) ||
        (goal && !TaskDetails::is_goal(Json{{"times", goal->times}, {"days", goal->days}})))
        return false;
    return change_member<TaskDetails>(
        [&](TaskDetails &details) { return details.set_goal(name, current_day, goal); });
}

bool RecordEdits::set_task_settings(const QString &name, const TaskSettings &settings)
{
    // Each part is applied in a statement of its own, before the results are joined, so one change
    // doesn't keep the next from running. A refused measure or text holds back measure and texts
    // together, but not the weekdays or the goal.
    const bool weekdays_changed =
        DaysOff::of(data).weekdays(name, current_day) != (settings.weekdays & DaysOff::every_day) &&
        set_weekdays(name, settings.weekdays);
    const bool goal_changed = set_goal(name, settings.goal);
    const std::optional<TaskDetails::Measure> &measure = settings.measure;
    const bool measure_sound =
        !measure || (measure->unit.size() <= TaskDetails::longest_unit && measure->target >= 0 &&
                     measure->target <= DayDetails::largest_amount);
    const bool texts_sound = settings.question.size() <= TaskDetails::longest_text &&
                             settings.description.size() <= TaskDetails::longest_text;
    const bool details_changed =
        measure_sound && texts_sound && task_names(data).contains(name) &&
        change_member<TaskDetails>([&](TaskDetails &details) {
            // Joined with `|=` rather than `||`, which would skip the remaining setters after the
            // first change.
            bool changed = details.set_measure(name, current_day, measure);
            changed |= details.set_text(name, "question", current_day, settings.question);
            changed |= details.set_text(name, "description", current_day, settings.description);
            return changed;
        });
    return weekdays_changed || goal_changed || details_changed;
}

bool RecordEdits::set_amount(const QDate &day, const QString &name,
                             const std::optional<double> &amount)
{
    if (!has_day_key(day) || day > current_day || (amount && !DayDetails::is_amount(Json(*amount))))
        return false;
    // The measure is the one in force on `day`, so a target changed later doesn't rejudge earlier
    // days.
    const std::optional<TaskDetails::Measure> measure = TaskDetails::of(data).measure(name, day);
    if (!measure || !tasks_on(data, current_day, day).contains(name))
        return false;
    // No early return when the amount is unchanged: entering the same amount again still brings a
    // differing mark in line. Clearing the amount takes the mark out.
    const bool amount_changed = change_member<DayDetails>(
        [&](DayDetails &details) { return details.set_amount(day, name, amount); });
    // Done as the amount says: the mark is what older copies, and every figure, count.
    const bool done = amount && measure->met_by(*amount);
    const std::string key = day_key(day);
    bool mark_changed = false;
    if (day < current_day) {
        mark_changed = set_mark_on(day, name, done);
    } else if (const Document::Day *entry = data.find_day(key); !entry || !entry->other) {
        QStringList names = done_on(data, key);
        if (names.contains(name) != done) {
            if (done)
                names.append(name);
            else
                names.removeAll(name);
            set_done_on(data, key, in_order_of(task_names(data), names));
            if (done)
                unskip(day, name);
            mark_changed = true;
        }
    }
    return amount_changed || mark_changed;
}

bool RecordEdits::set_note(const QDate &day, const QString &name, const QString &note)
{
    if (!has_day_key(day) || day > current_day || note.size() > DayDetails::longest_note)
        return false;
    // An empty note skips this check, so a note can be cleared after its task has left the list.
    if (!note.isEmpty() && !tasks_on(data, current_day, day).contains(name) &&
        !(day == current_day && task_names(data).contains(name)))
        return false;
    if (const Json stored = DayDetails::day_value(data, day_key(day));
        !stored.is_null() && !stored.is_object())
        return false;
    return change_member<DayDetails>(
        [&](DayDetails &details) { return details.set_note(day, name, note); });
}

QStringList RecordEdits::tasks_on(const Document &document, const QDate &today, const QDate &day)
{
    const TaskPeriods periods = TaskPeriods::of(document, today);
    const QDate first = periods.first_recorded_day(document, today);
    // A day before the first recorded one is moved up to it: with 10 March as the first, asking
    // for 7 March gives the list of the 10th.
    return periods.tasks_on(day < first ? first : day, task_names(document));
}

void RecordEdits::bring_periods_in_line()
{
    if (data.members().contains(TaskPeriods::member_name))
        TaskPeriods::of(data, current_day).write_into(data);
}

// Writes `periods` into the data where they differ from its member; a member edited by
// hand into another form is kept as it is.
