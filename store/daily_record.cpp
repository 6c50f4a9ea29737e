#include "store/daily_record.h"

#include "store/decisions.h"
#include "store/disk/data_file.h"
#include "store/disk/instance_lock.h"
#include "store/document/document_reader.h"
#include "store/sync/shared_file.h"
#include "store/sync/sync_state.h"
#include "store/task_name.h"
#include "store/task_periods.h"

#include <QDir>
#include <QFileInfo>

#include <string_view>
#include <unordered_map>

std::unique_ptr<DailyRecord> DailyRecord::open(const QString &data_file, QString *error,
                                               Clock clock)
{
    QString problem;
    std::optional<Document> loaded = load_data(data_file, &problem);
    if (loaded)
        problem = document_problem(*loaded, day_key(clock().date()));
    if (!problem.isEmpty()) {
        *error = tr("The data file \"%1\" can't be used: %2.\n\n"
                    "It has been left as it is. Correct it, or move it elsewhere to start with "
                    "an empty list, then start Daily Tallyrow again.")
                     .arg(QDir::toNativeSeparators(data_file), problem);
        return nullptr;
    }
    return std::make_unique<DailyRecord>(data_file, std::move(*loaded), std::move(clock));
}

DailyRecord::DailyRecord(const QString &data_file, Document document, Clock clock, QObject *parent)
    : QObject(parent)
    , path(data_file)
    , data(std::move(document))
    , watcher(std::move(clock), this)
    , day(watcher.now().date())
    , machine(SyncState::machine_for(data_file))
{
    read_marks();
    bring_periods_in_line();
    connect(&watcher, &DayWatcher::day_may_have_changed, this, &DailyRecord::check_day);
    shared = new SharedFile(path, data, this);
    connect(shared, &SharedFile::changed_on_disk, this, &DailyRecord::take_in_outside_change);
    connect(shared, &SharedFile::conflict_copy_unusable, this,
            &DailyRecord::conflict_copy_unusable);
    connect(shared, &SharedFile::merged_from_elsewhere, this, &DailyRecord::merged_from_elsewhere);
}

void DailyRecord::merge_conflict_copies_into(const QString &folder)
{
    shared->move_merged_copies_to(folder);
    take_in_conflict_copies();
}

void DailyRecord::take_in_conflict_copies()
{
    bool changed = false;
    const SharedFile::Copies merged = shared->merge_conflict_copies(data, day_key(day), &changed);
    if (changed) {
        forget_undo();
        bring_periods_in_line();
        read_marks();
        save(&DailyRecord::list_changed);
    }
    if (!unsaved_change) // else merged again at the next look, once the file can be written
        shared->put_away(merged);
}

void DailyRecord::take_in_outside_change()
{
    take_in_conflict_copies();
    QString problem;
    if (!merge_with_disk(&problem)) {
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
bool DailyRecord::merge_with_disk(QString *problem)
{
    bool news = false;
    switch (shared->merge_from_disk(data, day_key(day), &news, problem)) {
    case SharedFile::DiskMerge::Unusable:
        return false;
    case SharedFile::DiskMerge::Nothing:
        return true;
    case SharedFile::DiskMerge::Merged:
        break;
    }
    // Touched, or written with nothing this copy lacks: what can be undone is kept, as no
    // undo can take away what came from elsewhere.
    if (news)
        forget_undo();
    bring_periods_in_line();
    read_marks();
    took_in = true;
    return true;
}

QStringList DailyRecord::tasks() const
{
    return task_names(data);
}

qsizetype DailyRecord::task_count() const
{
    return static_cast<qsizetype>(data.members().at("items").size());
}

QStringList DailyRecord::done_today() const
{
    return done_on(data, day_key(day));
}

void DailyRecord::hold_new_day_while(std::function<bool()> busy)
{
    day_turn_held = std::move(busy);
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
        marked.contains(name) ? tr("Unmark \"%1\"").arg(name) : tr("Mark \"%1\"").arg(name);
    return recorded(change, {day_key(day)}, [&] {
        if (!entry_writable())
            return false;
        if (!marked.remove(name)) {
            marked.insert(name);
            unskip(day, name);
        }
        write_today();
        save(&DailyRecord::marks_changed);
        return true;
    });
}

bool DailyRecord::set_mark_on(const QDate &target, const QString &name, bool done)
{
    turn_to_current_day();
    if (target == day)
        return marked.contains(name) != done && flip_mark(name);
    const std::string key = day_key(target);
    if (!target.isValid() || target > day || key.size() != 10)
        return false;
    if (const Document::Day *entry = data.find_day(key); entry && entry->other)
        return false; // not a list of names: left as it is
    QStringList names = done_on(data, key);
    const QStringList listed = tasks_on(target);
    if (done ? names.contains(name) || !listed.contains(name) : !names.contains(name))
        return false;
    const QString change =
        (done ? tr("Mark \"%1\" on %2") : tr("Unmark \"%1\" on %2")).arg(name, shown_date(target));
    return recorded(change, {key}, [&] {
        if (done) {
            // A day before the first recorded one becomes the first, with that day's list.
            TaskPeriods periods = TaskPeriods::of(data, day);
            const QDate first = periods.first_recorded_day(data, day);
            if (target < first) {
                periods.begin_earlier(first, target);
                keep_task_periods(periods);
            }
            names.append(name);
            names = in_order_of(listed, names);
            unskip(target, name);
        } else {
            names.removeAll(name);
        }
        set_done_on(data, key, names);
        save(&DailyRecord::past_changed);
        return true;
    });
}

bool DailyRecord::add_task(const QString &typed_name)
{
    turn_to_current_day();
    const QString name = trim_task_name(typed_name);
    return recorded(tr("Add \"%1\"").arg(name), {}, [&] {
        // Worked out from the list as it was: a file without periods judges its past days by it.
        TaskPeriods periods = TaskPeriods::of(data, day);
        if (!::add_task(data, name))
            return false;
        periods.joined(name, day);
        keep_task_periods(periods);
        read_marks(); // a task added back is marked while today's entry still holds it
        save(&DailyRecord::list_changed);
        return true;
    });
}

bool DailyRecord::remove_task(const QString &name)
{
    turn_to_current_day();
    return recorded(tr("Remove \"%1\"").arg(name), {}, [&] {
        TaskPeriods periods = TaskPeriods::of(data, day);
        if (!::remove_task(data, name))
            return false;
        if (!tasks().contains(name)) { // a hand-edited list may hold it twice
            periods.left(name, day);
            keep_task_periods(periods);
        }
        read_marks();
        save(&DailyRecord::list_changed);
        return true;
    });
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
        tr("Rename \"%1\" to \"%2\"").arg(name, new_name), data.days_holding(name),
        [&] {
            TaskPeriods periods = TaskPeriods::of(data, day);
            if (!::rename_task(data, name, new_name))
                return false;
            periods.renamed(name, new_name);
            keep_task_periods(periods);
            if (DaysOff::member_writable(data)) {
                DaysOff days_off = DaysOff::of(data);
                days_off.renamed(name, new_name);
                days_off.write_into(data);
            }
            read_marks();
            save(&DailyRecord::list_changed);
            return true;
        },
        std::make_pair(name, new_name));
}

bool DailyRecord::move_task(const QString &name, int step)
{
    const QString change =
        step < 0 ? tr("Move \"%1\" Up").arg(name) : tr("Move \"%1\" Down").arg(name);
    return recorded(change, {}, [&] {
        if (!::move_task(data, name, step))
            return false;
        save(&DailyRecord::list_changed);
        return true;
    });
}

bool DailyRecord::clear_today()
{
    turn_to_current_day();
    return recorded(tr("Clear All"), {day_key(day)}, [this] {
        if (!entry_writable())
            return false;
        marked.clear();
        write_today();
        save(&DailyRecord::marks_changed);
        return true;
    });
}

bool DailyRecord::end_day()
{
    turn_to_current_day();
    if (!entry_writable())
        return false;
    write_today();
    save(&DailyRecord::marks_changed);
    return true;
}

QStringList DailyRecord::tasks_on(const QDate &target) const
{
    const TaskPeriods periods = TaskPeriods::of(data, day);
    const QDate first = periods.first_recorded_day(data, day);
    return periods.tasks_on(target < first ? first : target, tasks());
}

bool DailyRecord::set_skipped(const QDate &target, const QString &name, bool skip)
{
    turn_to_current_day();
    const std::string key = day_key(target);
    if (!target.isValid() || target > day || key.size() != 10 || !DaysOff::member_writable(data))
        return false;
    if (skip && !tasks_on(target).contains(name) && !(target == day && tasks().contains(name)))
        return false;
    const QString change = (skip ? tr("Skip \"%1\" on %2") : tr("Don't Skip \"%1\" on %2"))
                               .arg(name, shown_date(target));
    return recorded(change, {key}, [&] {
        return days_off_changed_by([&](DaysOff &days_off) {
            if (!days_off.set_skipped(target, name, skip))
                return false;
            const Document::Day *entry = data.find_day(key);
            if (skip && entry && !entry->other) { // skipped is not done
                QStringList names = done_on(data, key);
                if (names.removeAll(name) > 0) {
                    set_done_on(data, key, names);
                    read_marks();
                }
            }
            return true;
        });
    });
}

bool DailyRecord::set_days_off(const QDate &from, const QDate &to,
                               const std::optional<QString> &note)
{
    turn_to_current_day();
    if (!from.isValid() || !to.isValid() || from > to || from.daysTo(to) >= longest_days_off ||
        day_key(from).size() != 10 || day_key(to).size() != 10)
        return false;
    const QString dates =
        from == to ? shown_date(from) : tr("%1 to %2").arg(shown_date(from), shown_date(to));
    return recorded(note ? tr("Days Off %1").arg(dates) : tr("Days Not Off %1").arg(dates), {},
                    [&] {
                        return days_off_changed_by([&](DaysOff &days_off) {
                            for (QDate off = from; off <= to; off = off.addDays(1))
                                days_off.set_day_off(off, note);
                            return true;
                        });
                    });
}

bool DailyRecord::set_weekdays(const QString &name, DaysOff::Weekdays weekdays)
{
    turn_to_current_day();
    if (!tasks().contains(name) || (weekdays & DaysOff::every_day) == 0)
        return false;
    return recorded(tr("Weekdays of \"%1\"").arg(name), {}, [&] {
        return days_off_changed_by([&](DaysOff &days_off) {
            days_off.set_weekdays(name, day, weekdays & DaysOff::every_day);
            return true;
        });
    });
}

bool DailyRecord::days_off_changed_by(const std::function<bool(DaysOff &)> &change)
{
    if (!DaysOff::member_writable(data))
        return false;
    const DaysOff before = DaysOff::of(data);
    DaysOff days_off = before;
    if (!change(days_off) || days_off == before)
        return false;
    days_off.write_into(data);
    save(&DailyRecord::days_off_changed);
    return true;
}

void DailyRecord::unskip(const QDate &on, const QString &name)
{
    DaysOff days_off = DaysOff::of(data);
    if (days_off.set_skipped(on, name, false))
        days_off.write_into(data);
}

bool DailyRecord::can_undo() const
{
    return undo_history.can_undo();
}

bool DailyRecord::can_redo() const
{
    return undo_history.can_redo();
}

QString DailyRecord::undo_name() const
{
    return undo_history.undo_name();
}

QString DailyRecord::redo_name() const
{
    return undo_history.redo_name();
}

bool DailyRecord::undo()
{
    return step_back_or_on(true);
}

bool DailyRecord::redo()
{
    return step_back_or_on(false);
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
    const Snapshot standing = Snapshot::of(data, taken.day_keys());
    taken.restore_into(data);
    read_marks();
    change_before = &standing;
    change_renames = step.renamed;
    if (change_renames && back)
        change_renames = std::make_pair(change_renames->second, change_renames->first);
    save(&DailyRecord::list_changed);
    emit undo_changed();
    return true;
}

// Undo puts back what a snapshot holds, whole: after another copy's changes were merged in, it
// would take those away too, so what could be undone before is forgotten.
void DailyRecord::forget_undo()
{
    if (undo_history.forget())
        emit undo_changed();
}

bool DailyRecord::recorded(const QString &name, const std::vector<std::string> &day_keys,
                           const std::function<bool()> &change, const Rename &renamed)
{
    Snapshot before = Snapshot::of(data, day_keys);
    const std::uint64_t forgotten = undo_history.times_forgotten();
    change_before = &before;
    change_renames = renamed;
    const bool changed = change();
    change_before = nullptr;
    if (!changed)
        return false;
    if (forgotten != undo_history.times_forgotten())
        return true; // its save merged another copy's changes: not to be undone
    undo_history.keep(name, std::move(before), Snapshot::of(data, day_keys), renamed);
    emit undo_changed();
    return true;
}

bool DailyRecord::turn_to_current_day()
{
    if (day_is_current())
        return false;
    day = watcher.now().date();
    read_marks();
    emit day_changed(day);
    emit marks_changed();
    return true;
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

bool DailyRecord::day_is_current() const
{
    return watcher.now().date() == day;
}

bool DailyRecord::entry_writable()
{
    // A clock set beyond the year 9999 (or before the year 1) gives a date that has no day key:
    // its marks must not land under an empty or a wrong one.
    if (day_key(day).size() != 10) {
        emit entry_unwritable(
            tr("the date %1 can't be written as YYYY-MM-DD in \"history\"").arg(shown_date(day)));
        return false;
    }
    // Start-up refuses a file whose entry for today holds more than task names; a day that
    // began while the program ran gets the same care: its entry is kept, and the user told.
    const QString problem = document_problem(data, day_key(day));
    if (problem.isEmpty())
        return true;
    emit entry_unwritable(problem);
    return false;
}

// A file that has task periods has them brought in line with its list; one written before
// they were kept gains them with the first change of its list.
void DailyRecord::bring_periods_in_line()
{
    if (data.members().contains(TaskPeriods::member_name))
        keep_task_periods(TaskPeriods::of(data, day));
}

// Writes `periods` into the document where they differ from its member; a member edited by
// hand into another form is kept as it is.
void DailyRecord::keep_task_periods(const TaskPeriods &periods)
{
    if (!TaskPeriods::member_writable(data))
        return;
    Json member = periods.to_json();
    const Json &members = data.members();
    const auto stored = members.find(TaskPeriods::member_name);
    if (stored == members.end() ? !member.empty() : !same_tasks_any_order(*stored, member))
        data.set_member(TaskPeriods::member_name, std::move(member));
}

// The tasks' order in the member means nothing: the merge keeps the one of the file taken in,
// and writing it anew in another would send the file back and forth between machines.
bool DailyRecord::same_tasks_any_order(const Json &stored, const Json &periods)
{
    if (!stored.is_object() || stored.size() != periods.size())
        return false;
    std::unordered_map<std::string_view, const Json *> by_name;
    for (const auto &[task, value] : stored.get_ref<const Json::object_t &>())
        by_name.emplace(task, &value);
    for (const auto &[task, value] : periods.get_ref<const Json::object_t &>()) {
        const auto found = by_name.find(task);
        if (found == by_name.end() || *found->second != value)
            return false;
    }
    return true;
}

void DailyRecord::read_marks()
{
    const QStringList done = done_today();
    const QSet<QString> done_names(done.begin(), done.end());
    marked.clear();
    for (const QString &name : tasks()) {
        if (done_names.contains(name))
            marked.insert(name);
    }
}

// Today's entry from the marks: the marked tasks in list order, then, as they stood, the names
// the entry held of tasks no longer on the list: what was done today stays on record when its
// task is removed.
void DailyRecord::write_today()
{
    const QStringList listed_names = tasks(); // made once: a flip runs this
    QStringList done = marked_among(listed_names);
    const QSet<QString> listed(listed_names.begin(), listed_names.end());
    QSet<QString> written(done.begin(), done.end());
    for (const QString &name : done_today()) {
        if (!listed.contains(name) && !written.contains(name)) {
            written.insert(name);
            done.append(name);
        }
    }
    set_done_on(data, day_key(day), done);
}

// `names` in the order of `listed`, those it lacks after them as they stood.
QStringList DailyRecord::in_order_of(const QStringList &listed, const QStringList &names)
{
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

QStringList DailyRecord::marked_tasks() const
{
    return marked_among(tasks());
}

QStringList DailyRecord::marked_among(const QStringList &listed_names) const
{
    QStringList done;
    QSet<QString> written; // a hand-edited list may hold a name twice
    for (const QString &name : listed_names) {
        if (marked.contains(name) && !written.contains(name)) {
            written.insert(name);
            done.append(name);
        }
    }
    return done;
}

// Saves the change just made; then those who show the record see it, and only then hear of a
// save that failed, so that they show what the document holds while they say so.
void DailyRecord::save(void (DailyRecord::*changed)())
{
    if (change_before) {
        note_decisions(data, *change_before, change_renames, watcher.now().toMSecsSinceEpoch(),
                       machine);
        change_before = nullptr;
    }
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

bool DailyRecord::save_again(QString *reason)
{
    unsaved_change = !write(reason);
    return !unsaved_change;
}

bool DailyRecord::write(QString *reason)
{
    if (lock && !lock->keep_held(reason))
        return false;
    // A version that arrives while this one is being written is merged, and the save made
    // again, a few times over; a file that changes that often is left for the next save. Any
    // failed save is made once more: a sync tool's delivery may have been in its way.
    for (int attempt = 1;; ++attempt) {
        const FileStamp merged_from = shared->stamp_now();
        QString problem;
        if (!merge_with_disk(&problem)) {
            *reason = tr("it was changed by another program and can't be used: %1").arg(problem);
            shared->tell_unusable_once(); // said here: not again when noticed
            return false;
        }
        if (shared->write(data, merged_from, reason))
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

void DailyRecord::save_only_while_held(InstanceLock *held)
{
    lock = held;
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
