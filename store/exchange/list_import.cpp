/*
 * Merges an imported list into a document. The constructor settles one name for each habit; `into`
 * then walks the habits, changes working copies of the document's periods, days off and details,
 * and collects done and skipped names by date. After that it handles each date once, adds new days
 * and tasks, and writes back the copies that differ from how they began. The summary is filled
 * along the way and turned into text at the end.
 */
#include "store/exchange/list_import.h"

#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/task_details.h"
#include "store/document/task_periods.h"
#include "store/exchange/counted.h"

#include <QCoreApplication>
#include <QSet>

#include <iterator>
#include <map>
#include <string_view>
#include <type_traits>
#include <unordered_set>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ListImport", text);
}

// What the list already had on the day, and what the file has: neither is lost.
QString joined_notes(const QString &had, const QString &imported)
{
    if (had.isEmpty())
        return imported;
    // Importing the same file twice finds the note already there and does not repeat it.
    if (had.contains(imported))
        return had;
    // The existing note comes first, so when the two are too long together it is the end of the
    // imported one that is cut.
    return (had + u'\n' + imported).left(DayDetails::longest_note);
}

} // namespace

// Gives each habit a name no earlier one has, as names are what tell tasks apart in the document.
// Two habits "Run" become "Run" and "Run (2)"; a third really called "Run (2)" becomes "Run (2)
// (2)". `names` runs parallel to `list.habits`, so the same index serves both.
ListImport::ListImport(const TrackerList &imported, const QDate &day)
    : list(imported)
    , today(day)
{
    QSet<QString> taken;
    for (const TrackerList::Habit &habit : list.habits) {
        QString name = habit.name;
        for (int n = 2; taken.contains(name); ++n)
            name = QStringLiteral("%1 (%2)").arg(habit.name).arg(n);
        taken.insert(name);
        names.append(name);
    }
}

bool ListImport::into(Document &document, Summary *summary) const
{
    const QStringList listed = task_names(document);
    const QSet<QString> on_list(listed.begin(), listed.end());
    // Each model is read twice over, as it was and as a working copy; comparing the two at the end
    // shows whether its member has to be written.
    const TaskPeriods periods_before = TaskPeriods::of(document, today);
    TaskPeriods periods = periods_before;
    const DaysOff days_off_before = DaysOff::of(document);
    DaysOff days_off = days_off_before;
    const TaskDetails details_before = TaskDetails::of(document);
    TaskDetails details = details_before;
    const DayDetails day_details_before = DayDetails::of(document);
    DayDetails day_details = day_details_before;
    bool changed = false;
    int later_days = 0, unwritable_days = 0;
    struct Names {
        QStringList done, skipped;
    };
    // Ordered by date, so new days are later added from the earliest on.
    std::map<QDate, Names> by_day;
    QSet<QString> once_listed; // of the tasks taken off the list
    for (const TaskPeriods::Task &task : periods_before.tasks())
        once_listed.insert(task.name);
    // Appended at once: each name is known to be new, and a list of thousands is not searched
    // for each.
    QStringList added_to_list;
    for (size_t i = 0; i < list.habits.size(); ++i) {
        const TrackerList::Habit &habit = list.habits[i];
        const QString &name = names[qsizetype(i)];
        // Points just after the last day up to today. Later days are counted and reported, but not
        // imported.
        const auto past_end = habit.days.upper_bound(today);
        later_days += int(std::distance(past_end, habit.days.end()));
        // With no day up to today, the task starts today.
        const QDate first = habit.days.begin() == past_end ? today : habit.days.begin()->first;
        // A task taken off the list earlier is that task too, and stays off unless the file
        // has it on its list.
        const bool known = on_list.contains(name) || once_listed.contains(name);
        // A habit on the file's list, or already on the document's, gets a period with an open
        // end. An archived one gets a closed period: with days on 1 and 5 March, from 1 to 5
        // March. An archived habit without days is dropped if unknown; if the document knows it,
        // it gets no new period but can still bring its details.
        if (!habit.archived && !on_list.contains(name)) {
            added_to_list.append(name);
            periods.include(name, {first, {}});
        } else if (on_list.contains(name)) {
            periods.include(name, {first, {}});
        } else if (habit.days.begin() != past_end) {
            periods.include(name, {first, std::prev(past_end)->first});
        } else if (!known) {
            summary->passed_over.append(tr("\"%1\", archived with no day").arg(name));
            continue;
        }
        if (known)
            summary->joined.append(name);
        else
            ++summary->tasks;
        // A task the list had keeps what it was given here; the file fills in what it lacks.
        const bool had = known;
        // The day on which existing details are looked up: today for a task that is or will be on
        // the list, else its first imported day, as it may have nothing in force today.
        const QDate now = on_list.contains(name) || !habit.archived ? today : first;
        // An existing goal wins. With none, the file's goal applies from the first imported day,
        // so that the imported past is covered too. Measure and texts follow the same rule.
        if (habit.goal && !(had && details.goal(name, now)))
            details.set_goal(name, first, habit.goal);
        if (habit.measure && !(had && details.measure(name, now)))
            details.set_measure(name, first, habit.measure);
        for (const auto &[field, text] : {std::pair{"question", &habit.question},
                                          std::pair{"description", &habit.description}}) {
            if (!text->isEmpty() && !(had && !details.text(name, field, now).isEmpty()))
                details.set_text(name, field, first, *text);
        }
        for (auto day = habit.days.begin(); day != past_end; ++day) {
            const auto &[date, entry] = *day;
            if (entry.done)
                by_day[date].done.append(name);
            if (entry.skipped)
                by_day[date].skipped.append(name);
            // An amount already recorded for the day is kept, and only one that was really set is
            // counted.
            if (entry.amount && !day_details.amount(date, name) &&
                day_details.set_amount(date, name, entry.amount))
                ++summary->amounts;
            if (!entry.note.isEmpty() &&
                day_details.set_note(date, name,
                                     joined_notes(day_details.note(date, name), entry.note)))
                ++summary->notes;
        }
    }
    // Each day's entry read and written once, whatever the number of habits; one the
    // document lacks is not looked for.
    std::unordered_set<std::string_view> held;
    // The views point into the document's own keys, so no day may be added while `held` is in use.
    for (const Document::Day &day : document.days())
        held.insert(day.key);
    std::vector<std::pair<std::string, QStringList>> new_days;
    for (const auto &[date, names_of] : by_day) {
        const std::string key = day_key(date);
        const bool is_new = !held.count(key);
        const Document::Day *stored = is_new ? nullptr : document.find_day(key);
        // A stored day with `other` content can't take names: its done tasks are counted as
        // unwritable and the entry is not touched.
        const bool names_only = !(stored && stored->other); // else left as it is
        QStringList done = stored && names_only ? done_on(document, stored) : QStringList();
        // A set beside the list makes each lookup quick. If the day holds A and the file has A and
        // B, only B is appended and `days_done` rises by one.
        QSet<QString> done_now(done.begin(), done.end()); // a day may hold thousands
        bool added = false;
        for (const QString &name : names_of.done) {
            if (!names_only) {
                ++unwritable_days;
            } else if (!done_now.contains(name)) {
                done.append(name);
                done_now.insert(name);
                // An imported done day overrides a skip the document had for that task and day.
                if (days_off.skips.count(key))
                    days_off.set_skipped(date, name, false); // done is not skipped
                ++summary->days_done;
                added = true;
            }
        }
        // New days are put aside, as adding them now could invalidate `held`; days the document
        // already has are rewritten at once.
        if (added && is_new)
            new_days.emplace_back(key, done);
        else if (added)
            set_done_on(document, key, done);
        // Covers done days only. Skips, periods and details count as a change when their model is
        // written below.
        changed = changed || added;
        // A day the list has done stays done.
        for (const QString &name : names_of.skipped) {
            // Runs after the done names are in, so a task the file has both done and skipped on
            // one day ends up done.
            if (!done_now.contains(name) && days_off.set_skipped(date, name, true))
                ++summary->skipped;
        }
    }
    if (later_days > 0)
        summary->passed_over.append(
            counted(later_days, "%n day after today", "%n days after today"));
    if (unwritable_days > 0)
        summary->passed_over.append(counted(
            unwritable_days, "%n day done whose entry in the data file is not a list of names",
            "%n days done whose entry in the data file is not a list of names"));
    held.clear(); // its keys are the document's, which the new days may move
    for (const auto &[key, done] : new_days)
        document.add_day(key, done);
    if (!added_to_list.isEmpty()) {
        Json &items = document.items();
        for (const QString &name : added_to_list)
            items.push_back(name.toStdString());
        changed = true;
    }
    // A member edited by hand into another form is left as it is, and said.
    const auto write = [&](const auto &model, const auto &before) {
        using Model = std::decay_t<decltype(model)>;
        // An unchanged model is not written, so an import that brings nothing new leaves its
        // member alone and raises no complaint about its form.
        if (model == before)
            return;
        // Checked only once there is something to write, so the user hears of a hand-edited member
        // just when the import had something for it.
        if (!Model::member_writable(document)) {
            summary->passed_over.append(
                tr("what the member \"%1\" would hold, as it is not of the form Tallyrow writes")
                    .arg(QString::fromLatin1(Model::member_name)));
            return;
        }
        model.write_into(document);
        changed = true;
    };
    write(periods, periods_before);
    write(days_off, days_off_before);
    write(details, details_before);
    write(day_details, day_details_before);
    // True when the document was altered; the summary can hold joined or passed-over names even
    // when this is false.
    return changed;
}

QString ListImport::Summary::text(const QString &file_name, const TrackerList &list) const
{
    QStringList lines{
        tr("%1 from %2 (%3).")
            .arg(list_counts(tasks, days_done, skipped, notes, amounts), file_name, list.kind)};
    if (!joined.isEmpty())
        lines.append(tr("Joined to the tasks of the same name: %1.").arg(joined.join(u", ")));
    // Puts what was passed over while reading the file before what `into` passed over, in one
    // line.
    const QStringList odd = list.passed_over + passed_over;
    if (!odd.isEmpty())
        lines.append(tr("Passed over: %1.").arg(odd.join(u"; ")));
    if (!list.not_carried.isEmpty())
        lines.append(tr("Not carried: %1.").arg(list.not_carried.join(u"; ")));
    return lines.join(u'\n');
}
