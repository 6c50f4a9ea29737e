/*
 * Compares two versions of a document and words the differences as short translated lines.
 * merge_news first works out which names changed, then looks at the list, the days, and the days
 * off and details in turn, bringing the older side's task names to their present form before each
 * comparison. Without that step a renamed task would show up as one removed and another added,
 * with all its marks changed. told_from_another_machine then shortens the lines to one sentence.
 */
#include "store/sync/merge_news.h"

#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/task_details.h"
#include "store/sync/sync_state.h"

#include <QCoreApplication>
#include <QSet>

#include <map>
#include <string_view>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MergeNews", text);
}

// The pattern takes the task as %1 and the day as %2: "%1 done %2" with Read and today's key gives
// "Read done today", and any other day gives "on" and its date.
QString on_day(const char *what, const QString &task, const std::string &key, const QDate &today)
{
    const QDate day = date_of_key(key);
    const QString when = day == today ? tr("today") : tr("on %1").arg(shown_date(day));
    // Both values go in with one arg call, so a task whose own name contains "%2" is not filled in
    // a second time.
    return tr(what).arg(task, when);
}

// Whether a day holds the same in both, read without making names of it: most days do.
bool same_entry(const Document &before, const Document::Day *was, const Document &after,
                const Document::Day *is)
{
    // A day missing on both sides counts as the same, and one missing on a single side as
    // different.
    if (!was || !is)
        return !was && !is;
    // `other` is compared by its content, not its address, and a day that has it never equals one
    // that doesn't.
    if (was->other || is->other)
        return was->other && is->other && *was->other == *is->other;
    if (was->names.size() != is->names.size())
        return false;
    // Numbers belong to each document's own name table, so the texts are compared. Order counts
    // too: the same names in another order give false, and the caller's set comparison then finds
    // nothing to tell.
    for (size_t i = 0; i < was->names.size(); ++i) {
        if (before.names().text(was->names[i]) != after.names().text(is->names[i]))
            return false;
    }
    return true;
}

} // namespace

QStringList merge_news(const Document &before, const Document &after, const QDate &today)
{
    QStringList news;
    // Renames the version before had not heard of, to the last name.
    std::map<QString, QString> renamed;
    // The renames are read from both sync members; if either is not writable the map stays empty
    // and names are compared as they stand.
    if (SyncState::member_writable(before) && SyncState::member_writable(after)) {
        for (const auto &[from, to] :
             SyncState::of(after).renames_unknown_to(SyncState::of(before)))
            renamed[QString::fromStdString(from)] = QString::fromStdString(to);
    }
    const auto as_named_now = [&renamed](const QString &name) {
        const auto found = renamed.find(name);
        return found == renamed.end() ? name : found->second;
    };
    const QStringList listed_before = task_names(before), listed_after = task_names(after);
    const QSet<QString> was(listed_before.begin(), listed_before.end());
    const QSet<QString> is(listed_after.begin(), listed_after.end());
    QSet<QString> named_before; // the tasks of before, by their names now
    for (const QString &name : listed_before) {
        // A rename is told only when the new name is still listed. If Walk became Jog and Jog was
        // then taken off, this branch is passed over and the removal loop below says "Jog
        // removed".
        if (const auto found = renamed.find(name);
            found != renamed.end() && is.contains(found->second)) {
            news.append(tr("%1 renamed %2").arg(name, found->second));
            named_before.insert(found->second);
        } else {
            named_before.insert(name);
        }
    }
    for (const QString &name : listed_after) {
        if (!named_before.contains(name))
            news.append(tr("%1 added").arg(name));
    }
    for (const QString &name : listed_before) {
        if (!is.contains(as_named_now(name)))
            news.append(tr("%1 removed").arg(as_named_now(name)));
    }
    // Additions, removals and renames shift the list by themselves, so a changed order is told
    // only when none of them was found and both lists hold the same tasks.
    if (news.isEmpty() && listed_before != listed_after && was == is)
        news.append(tr("the list's order changed"));

    // Each day's marks, latest day first; each side's days found once, as a file holds years.
    std::map<std::string_view, std::pair<const Document::Day *, const Document::Day *>,
             std::greater<>>
        days;
    // The keys are views into the two documents' days, which outlive the map. A day that one side
    // lacks leaves its pointer null.
    for (const Document::Day &day : before.days())
        days[day.key].first = &day;
    for (const Document::Day &day : after.days())
        days[day.key].second = &day;
    for (const auto &[key, sides] : days) {
        // The shortcut holds only without renames: a mark that went from Walk to Jog differs as
        // text though nothing was marked or unmarked, so with renames each day goes through the
        // sets below.
        if (renamed.empty() && same_entry(before, sides.first, after, sides.second))
            continue;
        const std::string day(key);
        QSet<QString> done_before;
        for (const QString &name : done_on(before, day))
            done_before.insert(as_named_now(name));
        const QStringList done_after = done_on(after, day);
        const QSet<QString> done_now(done_after.begin(), done_after.end());
        for (const QString &name : done_after) {
            if (!done_before.contains(name))
                news.append(on_day("%1 done %2", name, day, today));
        }
        for (const QString &name : done_before) {
            if (!done_now.contains(name))
                news.append(on_day("%1 unmarked %2", name, day, today));
        }
    }

    if (DaysOff::member_writable(before) && DaysOff::member_writable(after)) {
        const DaysOff off_before = DaysOff::of(before), off_after = DaysOff::of(after);
        // Only the keys are compared, so a day off whose note alone changed gives no line.
        for (const auto &[key, note] : off_after.off) {
            if (!off_before.off.count(key))
                news.append(tr("%1 taken off").arg(shown_date(date_of_key(key))));
        }
        for (const auto &[key, note] : off_before.off) {
            if (!off_after.off.count(key))
                news.append(tr("%1 no longer off").arg(shown_date(date_of_key(key))));
        }
        for (const auto &[key, tasks] : off_after.skips) {
            // A day without earlier skips leaves this set empty, and each of its skips is then
            // news.
            QSet<QString> skipped_before;
            if (const auto found = off_before.skips.find(key); found != off_before.skips.end()) {
                for (const std::string &task : found->second)
                    skipped_before.insert(as_named_now(QString::fromStdString(task)));
            }
            for (const std::string &task : tasks) {
                if (!skipped_before.contains(QString::fromStdString(task)))
                    news.append(on_day("%1 skipped %2", QString::fromStdString(task), key, today));
            }
        }
        std::map<QString, std::vector<DaysOff::Schedule>> schedules_before;
        for (const auto &[task, schedule] : off_before.schedules)
            schedules_before[as_named_now(QString::fromStdString(task))] = schedule;
        // A schedule is told when the task had none before or its entries differ in any way, order
        // included.
        for (const auto &[task, schedule] : off_after.schedules) {
            const QString name = QString::fromStdString(task);
            if (const auto found = schedules_before.find(name);
                found == schedules_before.end() || found->second != schedule)
                news.append(tr("%1's weekdays changed").arg(name));
        }
    }
    // A task's details and its days', compared only where their members differ.
    const auto differs = [&](const char *member) {
        // A member absent on both sides is no difference; one present on a single side is. This
        // spares building the maps below when nothing changed.
        const Json *was_member = member_of(before, member), *is_member = member_of(after, member);
        return (was_member || is_member) && !(was_member && is_member && *was_member == *is_member);
    };
    if (differs(DayDetails::member_name) && DayDetails::member_writable(before) &&
        DayDetails::member_writable(after)) {
        // The task is part of the key, so the keys are rebuilt with present names; otherwise each
        // detail of a renamed task would be missed in the lookup and told as changed.
        std::map<DayDetails::Key, Json> values_before;
        for (const auto &[key, value] : DayDetails::of(before).values) {
            const auto &[day, task, field] = key;
            values_before[{day, as_named_now(QString::fromStdString(task)).toStdString(), field}] =
                value;
        }
        for (const auto &[key, value] : DayDetails::of(after).values) {
            const auto &[day, task, field] = key;
            if (const auto found = values_before.find(key);
                found != values_before.end() && found->second == value)
                continue;
            news.append(on_day(field == "note" ? "%1's note %2" : "%1's amount %2",
                               QString::fromStdString(task), day, today));
        }
    }
    if (differs(TaskDetails::member_name) && TaskDetails::member_writable(before) &&
        TaskDetails::member_writable(after)) {
        std::map<TaskDetails::Key, std::vector<TaskDetails::Entry>> timelines_before;
        for (const auto &[key, timeline] : TaskDetails::of(before).timelines)
            timelines_before[{as_named_now(QString::fromStdString(key.first)).toStdString(),
                              key.second}] = timeline;
        for (const auto &[key, timeline] : TaskDetails::of(after).timelines) {
            if (const auto found = timelines_before.find(key);
                found != timelines_before.end() && found->second == timeline)
                continue;
            // The second part of the key goes through tr as well, which hands back the text itself
            // where it has no translation.
            news.append(tr("%1's %2 changed")
                            .arg(QString::fromStdString(key.first), tr(key.second.c_str())));
        }
    }
    return news;
}

QString told_from_another_machine(const QStringList &news)
{
    // Up to three lines are given in full. With five, the first three are joined by commas and the
    // rest counted: 5 - 3 gives "and 2 more".
    constexpr int named = 3;
    if (news.isEmpty())
        return tr("Changes made on another machine were taken in.");
    const QString listed = news.mid(0, named).join(QStringLiteral(", "));
    if (news.size() <= named)
        return tr("From another machine: %1.").arg(listed);
    return tr("From another machine: %1 and %2 more.").arg(listed).arg(news.size() - named);
}
