#include "store/daily_record.h"

#include "store/day_marks.h"
#include "store/decisions.h"
#include "store/disk/data_file.h"
#include "store/disk/instance_lock.h"
#include "store/document/document_reader.h"
#include "store/exchange/exchange.h"
#include "store/exchange/list_export.h"
#include "store/exchange/list_import.h"
#include "store/record_edits.h"
#include "store/sync/shared_file.h"
#include "store/sync/sync_state.h"
#include "store/task_name.h"

#include <QDir>
#include <QFileInfo>

std::unique_ptr<DailyRecord> DailyRecord::open(const QString &data_file, StampedRead read,
                                               QString *error, Clock clock)
{
    QString problem = read.problem;
    if (read.document)
        problem = document_problem(*read.document, day_key(clock().date()));
    if (!problem.isEmpty()) {
        *error = tr("The data file \"%1\" can't be used: %2.\n\n"
                    "It has been left as it is. Correct it, or move it elsewhere to start with "
                    "an empty list, then start Daily Tallyrow again.")
                     .arg(QDir::toNativeSeparators(data_file), problem);
        return nullptr;
    }
    return std::make_unique<DailyRecord>(data_file, std::move(read), std::move(clock));
}

DailyRecord::DailyRecord(const QString &data_file, StampedRead read, Clock clock, QObject *parent)
    : QObject(parent)
    , path(data_file)
    , data(std::move(*read.document))
    , watcher(std::move(clock), this)
    , day(watcher.now().date())
    , machine(SyncState::machine_for(data_file))
{
    const std::uint64_t changes_read = data.changes();
    read_marks();
    RecordEdits(data, day).bring_periods_in_line();
    connect(&watcher, &DayWatcher::day_may_have_changed, this, &DailyRecord::check_day);
    shared = new SharedFile(path, std::move(read.kept), read.stamp, this);
    if (data.changes() == changes_read)
        shared->stands_as_read(data);
    connect(shared, &SharedFile::changed_on_disk, this, &DailyRecord::take_in_outside_change);
    connect(shared, &SharedFile::conflict_copy_unusable, this,
            &DailyRecord::conflict_copy_unusable);
    connect(shared, &SharedFile::merged_from_elsewhere, this, &DailyRecord::merged_from_elsewhere);
    connect(shared, &SharedFile::merged_apart, this, &DailyRecord::take_in_merge_made_apart);
}

void DailyRecord::merge_conflict_copies_into(const QString &folder)
{
    shared->move_merged_copies_to(folder);
    take_in_conflict_copies();
}

void DailyRecord::take_in_conflict_copies()
{
    bool changed = false;
    const bool more = shared->merge_conflict_copies(data, day_key(day),
                                                    watcher.now().toMSecsSinceEpoch(), &changed);
    if (changed) {
        took_in_from_elsewhere(true);
        save(&DailyRecord::list_changed);
    }
    if (unsaved_change) { // merged again at the next look, once the file can be written
        shared->merge_copies_again();
        return;
    }
    if (!more) {
        shared->put_away();
    } else if (!next_slice_queued) {
        // The window's events first, so that a flood of copies never freezes it.
        next_slice_queued = true;
        QTimer::singleShot(0, this, [this] {
            next_slice_queued = false;
            take_in_conflict_copies();
        });
    }
}

void DailyRecord::take_in_outside_change()
{
    take_in_conflict_copies();
    if (shared->merge_from_disk_apart(data, day_key(day), watcher.now().toMSecsSinceEpoch()))
        return;
    QString problem;
    show_taken_in(merge_with_disk(&problem), problem);
}

void DailyRecord::take_in_merge_made_apart()
{
    bool news = false;
    QString problem;
    const SharedFile::DiskMerge merge = shared->take_merge_made_apart(data, &news, &problem);
    if (merge == SharedFile::DiskMerge::Outdated) {
        take_in_outside_change(); // begun anew from the document and the file as they stand
        return;
    }
    show_taken_in(taken_in(merge, news), problem);
}

// Tells of a file that can't be used, or shows what was taken in from it, saved where the file
// lacks something of ours.
void DailyRecord::show_taken_in(bool usable, const QString &problem)
{
    if (!usable) {
        if (shared->tell_unusable_once())
            emit disk_unusable(problem);
        return;
    }
    if (!took_in)
        return;
    took_in = false;
    if (data == shared->last_version()) // nothing of ours the file lacks
        emit list_changed();
    else
        save(&DailyRecord::list_changed);
}

// Merges what someone else wrote to the file since it was last read or written here into
// the document. False, and why, when the file holds something that can't be used.
bool DailyRecord::merge_with_disk(QString *error)
{
    bool news = false;
    const SharedFile::DiskMerge merge = shared->merge_from_disk(
        data, day_key(day), watcher.now().toMSecsSinceEpoch(), &news, error);
    return taken_in(merge, news);
}

// What a merge with the file on disk came to; false when the file can't be used.
bool DailyRecord::taken_in(SharedFile::DiskMerge merge, bool news)
{
    switch (merge) {
    case SharedFile::DiskMerge::Unusable:
        return false;
    case SharedFile::DiskMerge::Nothing:
    case SharedFile::DiskMerge::Outdated:
        return true;
    case SharedFile::DiskMerge::Merged:
        break;
    }
    // Touched, or written with nothing this copy lacks: what can be undone is kept.
    took_in_from_elsewhere(news);
    took_in = true;
    return true;
}

// Undo puts back what a snapshot holds, whole: after another copy's changes were merged in, it
// would take those away too, so what could be undone before is forgotten.
void DailyRecord::took_in_from_elsewhere(bool news)
{
    if (news && undo_history.forget())
        emit undo_changed();
    RecordEdits(data, day).bring_periods_in_line();
    read_marks();
}

bool DailyRecord::flip_mark(const QString &name)
{
    if (!tasks().contains(name))
        return false;
    if (turn_to_current_day()) {
        entry_writable(); // tells at once when the new day's entry is odd
        return false;
    }
    const QString change =
        today_marks.contains(name) ? tr("Unmark \"%1\"").arg(name) : tr("Mark \"%1\"").arg(name);
    return recorded(
        change,
        [&](RecordEdits &edits) {
            if (!entry_writable())
                return false;
            if (today_marks.flip(name))
                edits.unskip(day, name);
            today_marks.write(data, day_key(day));
            return true;
        },
        &DailyRecord::marks_changed);
}

bool DailyRecord::set_mark_on(const QDate &target, const QString &name, bool done)
{
    turn_to_current_day();
    if (target == day)
        return today_marks.contains(name) != done && flip_mark(name);
    const QString change =
        (done ? tr("Mark \"%1\" on %2") : tr("Unmark \"%1\" on %2")).arg(name, shown_date(target));
    return recorded(
        change, [&](RecordEdits &edits) { return edits.set_mark_on(target, name, done); },
        &DailyRecord::past_changed);
}

bool DailyRecord::add_task(const QString &typed_name)
{
    turn_to_current_day();
    const QString name = trim_task_name(typed_name);
    // Today's marks are read again: a task added back is marked while today's entry holds it.
    return recorded(
        tr("Add \"%1\"").arg(name), [&](RecordEdits &edits) { return edits.add_task(name); },
        &DailyRecord::list_changed);
}

bool DailyRecord::remove_task(const QString &name)
{
    turn_to_current_day();
    return recorded(
        tr("Remove \"%1\"").arg(name), [&](RecordEdits &edits) { return edits.remove_task(name); },
        &DailyRecord::list_changed);
}

QString DailyRecord::rename_refusal(const QString &name, const QString &typed_name) const
{
    const QString new_name = trim_task_name(typed_name);
    if (new_name.isEmpty())
        return tr("A task needs a name.");
    if (new_name != name && tasks().contains(new_name))
        return tr("\"%1\" is already on the list.").arg(new_name);
    return {};
}

bool DailyRecord::rename_task(const QString &name, const QString &typed_name)
{
    turn_to_current_day();
    const QString new_name = trim_task_name(typed_name);
    if (!rename_refusal(name, typed_name).isEmpty() || new_name == name)
        return false;
    return recorded(
        tr("Rename \"%1\" to \"%2\"").arg(name, new_name),
        [&](RecordEdits &edits) { return edits.rename_task(name, new_name); },
        &DailyRecord::list_changed, std::make_pair(name, new_name));
}

bool DailyRecord::move_task(const QString &name, int step)
{
    const QString change =
        step < 0 ? tr("Move \"%1\" Up").arg(name) : tr("Move \"%1\" Down").arg(name);
    return recorded(
        change, [&](RecordEdits &) { return ::move_task(data, name, step); },
        &DailyRecord::list_changed);
}

bool DailyRecord::clear_today()
{
    turn_to_current_day();
    return recorded(
        tr("Clear All"),
        [this](RecordEdits &) {
            if (!entry_writable())
                return false;
            today_marks.clear();
            today_marks.write(data, day_key(day));
            return true;
        },
        &DailyRecord::marks_changed);
}

bool DailyRecord::end_day()
{
    turn_to_current_day();
    if (!entry_writable())
        return false;
    today_marks.write(data, day_key(day));
    save(&DailyRecord::marks_changed);
    return true;
}

QStringList DailyRecord::tasks_on(const QDate &target) const
{
    return RecordEdits::tasks_on(data, day, target);
}

bool DailyRecord::days_off_writable()
{
    if (DaysOff::member_writable(data))
        return true;
    emit days_off_unwritable();
    return false;
}

bool DailyRecord::set_skipped(const QDate &target, const QString &name, bool skip)
{
    turn_to_current_day();
    if (!days_off_writable())
        return false;
    const QString change = (skip ? tr("Skip \"%1\" on %2") : tr("Don't Skip \"%1\" on %2"))
                               .arg(name, shown_date(target));
    return recorded(
        change, [&](RecordEdits &edits) { return edits.set_skipped(target, name, skip); },
        &DailyRecord::days_off_changed);
}

bool DailyRecord::set_days_off(const QDate &from, const QDate &to,
                               const std::optional<QString> &note)
{
    turn_to_current_day();
    if (from.daysTo(to) >= longest_days_off || !days_off_writable())
        return false;
    const QString dates =
        from == to ? shown_date(from) : tr("%1 to %2").arg(shown_date(from), shown_date(to));
    return recorded(
        note ? tr("Days Off %1").arg(dates) : tr("Days Not Off %1").arg(dates),
        [&](RecordEdits &edits) { return edits.set_days_off(from, to, note); },
        &DailyRecord::days_off_changed);
}

bool DailyRecord::set_weekdays(const QString &name, DaysOff::Weekdays weekdays)
{
    turn_to_current_day();
    if (!days_off_writable())
        return false;
    return recorded(
        tr("Weekdays of \"%1\"").arg(name),
        [&](RecordEdits &edits) { return edits.set_weekdays(name, weekdays); },
        &DailyRecord::days_off_changed);
}

bool DailyRecord::set_goal(const QString &name, const std::optional<TaskDetails::Goal> &goal)
{
    turn_to_current_day();
    return recorded(
        tr("Goal of \"%1\"").arg(name),
        [&](RecordEdits &edits) { return edits.set_goal(name, goal); },
        &DailyRecord::days_off_changed);
}

bool DailyRecord::set_task_settings(const QString &name, const TaskSettings &settings)
{
    turn_to_current_day();
    if (!days_off_writable())
        return false;
    return recorded(
        tr("Task \"%1\"").arg(name),
        [&](RecordEdits &edits) { return edits.set_task_settings(name, settings); },
        &DailyRecord::days_off_changed);
}

bool DailyRecord::set_amount(const QDate &target, const QString &name,
                             const std::optional<double> &amount)
{
    turn_to_current_day();
    if (target == day && !entry_writable())
        return false;
    return recorded(
        tr("Amount of \"%1\" on %2").arg(name, shown_date(target)),
        [&](RecordEdits &edits) { return edits.set_amount(target, name, amount); },
        &DailyRecord::list_changed);
}

bool DailyRecord::set_note(const QDate &target, const QString &name, const QString &note)
{
    turn_to_current_day();
    const QString change =
        note.isEmpty() ? tr("Remove Note of \"%1\" on %2") : tr("Note on \"%1\" on %2");
    return recorded(
        change.arg(name, shown_date(target)),
        [&](RecordEdits &edits) { return edits.set_note(target, name, note); },
        &DailyRecord::day_details_changed);
}

bool DailyRecord::import_list(const TrackerList &list, const QString &file_name, QString *summary)
{
    turn_to_current_day();
    const ListImport import(list, day);
    ListImport::Summary brought;
    const bool changed = recorded(
        tr("Import \"%1\"").arg(file_name),
        [&](RecordEdits &) { return import.into(data, &brought); }, &DailyRecord::list_changed);
    *summary = brought.text(file_name, list);
    return changed;
}

bool DailyRecord::import_file(const QString &file, QString *told)
{
    QString reason;
    const std::optional<TrackerList> list = Exchange::read(file, &reason);
    if (!list) {
        *told = tr("The file \"%1\" can't be imported: %2. Nothing was changed.")
                    .arg(QDir::toNativeSeparators(file), reason);
        return false;
    }
    if (!import_list(*list, QFileInfo(file).fileName(), told))
        *told = tr("Nothing new: the list holds all of it already.") + u'\n' + *told;
    return true;
}

bool DailyRecord::export_file(const QString &file, QString *told) const
{
    return export_document(data, day, file, told);
}

// Takes the last change back (or does it again) on the days it was made on, whatever today is
// now.
bool DailyRecord::step_back_or_on(bool back)
{
    if (!(back ? undo_history.can_undo() : undo_history.can_redo()))
        return false;
    turn_to_current_day();
    const UndoHistory::Step &step = *(back ? undo_history.step_back() : undo_history.step_on());
    const Snapshot &taken = back ? step.before : step.after;
    Change change{step.name, Snapshot::of(data, taken.day_keys()), step.renamed};
    if (change.renamed && back)
        change.renamed = std::make_pair(change.renamed->second, change.renamed->first);
    taken.restore_into(data);
    read_marks();
    note_decisions(change);
    save(&DailyRecord::list_changed);
    emit undo_changed();
    return true;
}

bool DailyRecord::recorded(const QString &name, const std::function<bool(RecordEdits &)> &edit,
                           void (DailyRecord::*changed)(), const Rename &renamed)
{
    Change change{name, Snapshot::before_change(data, shared->as_written(data)), renamed};
    RecordEdits edits(data, day);
    if (!edit(edits))
        return false;
    change.before.take_days_changed(data);
    if (changed != &DailyRecord::marks_changed) // those keep today's marks themselves
        read_marks();
    note_decisions(change);
    // Kept before it is saved: another copy's changes that its save or the telling of it take
    // in make it forgotten, as it can't be undone alone.
    undo_history.keep(std::move(change), data);
    save(changed);
    emit undo_changed();
    return true;
}

bool DailyRecord::turn_to_current_day()
{
    if (watcher.now().date() == day)
        return false;
    day = watcher.now().date();
    read_marks();
    emit day_changed(day);
    emit marks_changed();
    return true;
}

DayLeft DailyRecord::left_today()
{
    turn_to_current_day();
    return DayLeft::of(data, day);
}

void DailyRecord::check_day()
{
    if (day_turn_held && day_turn_held()) {
        watcher.arm_soon();
        return;
    }
    if (turn_to_current_day())
        entry_writable();
    watcher.arm();
}

bool DailyRecord::entry_writable()
{
    const QString problem = DayMarks::unwritable_because(data, day);
    if (problem.isEmpty())
        return true;
    emit entry_unwritable(problem);
    return false;
}

void DailyRecord::note_decisions(const Change &change)
{
    ::note_decisions(data, change.before, change.renamed, watcher.now().toMSecsSinceEpoch(),
                     machine);
}

// Saves the change just made; then those who show the record see it, and only then hear of a
// save that failed, so that they show what the document holds while they say so.
void DailyRecord::save(void (DailyRecord::*changed)())
{
    QString reason;
    unsaved_change = !write(&reason);
    emit(this->*changed)();
    if (took_in) {
        took_in = false;
        if (changed != &DailyRecord::list_changed)
            emit list_changed();
    }
    if (unsaved_change)
        emit save_failed(reason);
}

bool DailyRecord::write(QString *error)
{
    if (lock && !lock->keep_held(error))
        return false;
    // A version that arrives while this one is being written is merged, and the save made
    // again, a few times over; a file that changes that often is left for the next save. Any
    // failed save is made once more: a sync tool's delivery may have been in its way.
    for (int attempt = 1;; ++attempt) {
        const FileStamp merged_from = shared->stamp_now();
        QString unusable;
        if (!merge_with_disk(&unusable)) {
            *error = tr("it was changed by another program and can't be used: %1").arg(unusable);
            shared->tell_unusable_once(); // said here: not again when noticed
            return false;
        }
        if (shared->write(data, merged_from, error))
            break;
        if (attempt == 5 || (attempt > 1 && !shared->changed_since(merged_from)))
            return false;
    }
    if (unsaved_change) {
        unsaved_change = false;
        emit unsaved_change_written();
    }
    return true;
}

bool DailyRecord::save_before_quit()
{
    QString reason;
    if (!unsaved_change || save_again(&reason))
        return true;
    qCritical("Daily Tallyrow: the latest changes could not be saved to \"%s\": %s. They are lost.",
              qPrintable(QDir::toNativeSeparators(path)), qPrintable(reason));
    return false;
}
