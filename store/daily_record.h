#pragma once

#include "store/day_left.h"
#include "store/day_marks.h"
#include "store/day_watcher.h"
#include "store/disk/data_file.h"
#include "store/document/day_details.h"
#include "store/document/days_off.h"
#include "store/document/document.h"
#include "store/document/task_details.h"
#include "store/exchange/tracker_list.h"
#include "store/record_edits.h"
#include "store/sync/shared_file.h"
#include "store/undo_history.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The record a user works on: the tasks, the marks of today, and every past day, kept in the
// data file. Each operation a user can do changes the document and saves it at once; the
// signals tell whoever shows it what changed. It follows the local date: a day that began
// while it was open is the new today, with every task unmarked. It follows the file too: what
// another copy of the program wrote there (through a sync tool) is merged in, when it is
// noticed and before every save, so that neither side's changes are lost.
class InstanceLock;
class RecordEdits;

class DailyRecord : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Reads the data file and checks it for the current day. None when it can't be used, and
    // `error` says why, naming the file; the file is left as it is.
    static std::unique_ptr<DailyRecord> open(const QString &data_file, QString *error,
                                             Clock clock = &QDateTime::currentDateTime)
    {
        return open(data_file, load_stamped(data_file), error, std::move(clock));
    }
    // The same with the file already read.
    static std::unique_ptr<DailyRecord> open(const QString &data_file, StampedRead read,
                                             QString *error,
                                             Clock clock = &QDateTime::currentDateTime);

    // On a read that gave a document and its kept copy.
    DailyRecord(const QString &data_file, StampedRead read, Clock clock, QObject *parent = nullptr);

    const QString &data_file() const { return path; }
    const Document &document() const { return data; }
    QDate today() const { return day; }
    // The tasks, in list order.
    QStringList tasks() const { return task_names(data); }
    qsizetype task_count() const { return qsizetype(data.members().at("items").size()); }
    // The tasks of the list marked done today.
    const QSet<QString> &marks() const { return today_marks.names(); }
    // The names of today's entry, in its order; it may hold tasks removed today.
    QStringList done_today() const { return done_on(data, day_key(day)); }
    // The tasks of the list marked today, in list order, each once.
    QStringList marked_tasks() const { return today_marks.among(tasks()); }
    // A change that could not be saved yet.
    bool has_unsaved_change() const { return unsaved_change; }

    // Merges every conflict copy a sync tool left beside the data file (Syncthing's
    // "….sync-conflict-….json", Nextcloud's "… (conflicted copy …).json", Dropbox's "… (…'s
    // conflicted copy …).json"), now and whenever one appears, and once saved moves each into
    // `folder`, out of the synced folder's way. One that can't be read is left where it is.
    void merge_conflict_copies_into(const QString &folder);

    // Takes in what changed on disk since it was last looked at: conflict copies and the data
    // file written elsewhere. Done by itself a moment after the folder changes.
    void take_in_outside_change();

    // Saves only while `lock` keeps other copies off the file (taken anew if its file was
    // removed); a save it refuses fails as any other, and the change is kept.
    void save_only_while_held(InstanceLock *held) { lock = held; }

    // While `busy` says so, a new day waits: whoever shows the record may be in the middle of
    // something that must end on the day it began.
    void hold_new_day_while(std::function<bool()> busy) { day_turn_held = std::move(busy); }

    // Flips a task's mark for today. On a day that is over, turns to the new day instead and
    // marks nothing, so that no mark lands under the old one.
    bool flip_mark(const QString &name);
    // Appends a task; the name is trimmed. False for an empty name or one the list holds.
    bool add_task(const QString &typed_name);
    bool remove_task(const QString &name);
    // Why `typed_name`, trimmed, can't be the new name of the task `name`; empty when it can.
    QString rename_refusal(const QString &name, const QString &typed_name) const;
    // Renames a task in the list, in every day that holds it and in its periods on the list,
    // so that it keeps its record.
    bool rename_task(const QString &name, const QString &typed_name);
    // Moves a task `step` places towards the end (negative: the start).
    bool move_task(const QString &name, int step);
    // Unmarks every task of the list for the current day.
    bool clear_today();
    // Writes today's entry again, even unchanged, for the day's report.
    bool end_day();
    // The tasks on the list at the end of `day`, by which the day is judged; for a day before
    // the first recorded one, those of that first day.
    QStringList tasks_on(const QDate &day) const;
    // Marks or unmarks a task on a day up to today; today's through `flip_mark`. A day before
    // the first recorded one becomes the first, with that first day's list. An entry that is
    // not a list of names is left as it is.
    bool set_mark_on(const QDate &day, const QString &name, bool done);

    // The days off, skips and weekdays.
    DaysOff days_off() const { return DaysOff::of(data); }
    // Skips a task on a day up to today, or takes the skip back; a task skipped is not done,
    // and one marked done is no longer skipped. False where the task was not on the day's list.
    bool set_skipped(const QDate &day, const QString &name, bool skip);
    // Makes the days from `from` to `to` days off with `note`, or, without one, days like any;
    // a year at most, each day being kept in the file.
    static constexpr int longest_days_off = 366;
    bool set_days_off(const QDate &from, const QDate &to, const std::optional<QString> &note);
    // The days of the week a task of the list is due, from today on; one day at least.
    bool set_weekdays(const QString &name, DaysOff::Weekdays weekdays);

    // The tasks' goals.
    TaskDetails task_details() const { return TaskDetails::of(data); }
    // A task of the list is to be done `goal` from today on (see `TaskDetails::Goal`); none
    // makes it due by its weekdays again.
    bool set_goal(const QString &name, const std::optional<TaskDetails::Goal> &goal);
    // Its weekdays, goal and measure, as one change.
    bool set_task_settings(const QString &name, const TaskSettings &settings);
    // The amount of a measured task on a day up to today (none takes it out), which marks the
    // day done when it meets the target, and unmarks it when it does not.
    bool set_amount(const QDate &day, const QString &name, const std::optional<double> &amount);

    // What tasks' days hold beyond done: their notes.
    DayDetails day_details() const { return DayDetails::of(data); }
    // A note on a task's day up to today; an empty one takes it out. At most
    // `DayDetails::longest_note` characters.
    bool set_note(const QDate &day, const QString &name, const QString &note);

    // Puts another tracker's list (read from `file_name`) into the record as one change, undone
    // as one; false when it brought nothing new. `summary` says what it brought, what was
    // joined to tasks of the list, passed over, and could not be carried.
    bool import_list(const TrackerList &list, const QString &file_name, QString *summary);
    // Reads another tracker's file and imports it. False when it can't be read, and `told` says
    // why, naming the file; else `told` is the summary.
    bool import_file(const QString &file, QString *told);
    // Writes the list for other trackers, of the kind the name's ending asks for (".zip",
    // ".db", ".csv"); the data file is only read. False when it can't be written, and `told`
    // says why; else `told` says what was written.
    bool export_file(const QString &file, QString *told) const;

    // Undo and redo of this run's changes, last first, each saved as any change; a change is
    // taken back on the days it was made on, whatever today is now. Changes made before
    // another copy's changes were merged in can't be undone.
    bool can_undo() const { return undo_history.can_undo(); }
    bool can_redo() const { return undo_history.can_redo(); }
    // What the next undo or redo does, as "Mark \"Read\"".
    QString undo_name() const { return undo_history.undo_name(); }
    QString redo_name() const { return undo_history.redo_name(); }
    bool undo() { return step_back_or_on(true); }
    bool redo() { return step_back_or_on(false); }

    // Turns to the current date when the day has changed; true when it did.
    bool turn_to_current_day();
    // What is left of the current day, turned to first: the clock may have passed midnight
    // while the day's timer could not fire (a machine asleep).
    DayLeft left_today();
    // The same, and tells at once when the new day's entry can't be written; waits while the
    // new day is held.
    void check_day();

    // Saves a change that could not be saved before; false, and why, when it still can't be.
    bool save_again(QString *error)
    {
        unsaved_change = !write(error);
        return !unsaved_change;
    }
    // The session is ending and no one can be asked: a change still unsaved is tried once
    // more. Says on stderr when it is lost, and returns false.
    bool save_before_quit();

signals:
    // The list of tasks changed, and with it possibly the marks.
    void list_changed();
    // Today's marks changed, or were written anew.
    void marks_changed();
    void day_changed(const QDate &today);
    // A past day's entry changed.
    void past_changed();
    // Days off, skips, weekdays or goals changed.
    void days_off_changed();
    // A note on a task's day changed.
    void day_details_changed();
    // What undo and redo would do changed.
    void undo_changed();
    // The last change is kept, but the file could not be written.
    void save_failed(const QString &reason);
    // Changes that could not be saved before are in the file now.
    void unsaved_change_written();
    // Today's entry holds more than task names, so it is not written over.
    void entry_unwritable(const QString &problem);
    // The member of days off, skips and weekdays was edited into another form, so a change of
    // them was not made.
    void days_off_unwritable();
    // The file was changed by someone else into something that can't be used; said once for
    // each such content. Nothing is written over it until it can be used again.
    void disk_unusable(const QString &problem);
    // A conflict copy beside the data file can't be read, so it was not merged; said once.
    void conflict_copy_unusable(const QString &copy, const QString &problem);
    // Changes made elsewhere were merged in: another machine's version of the file, or conflict
    // copies; `what` says which, and where merged copies went.
    void merged_from_elsewhere(const QString &what);

private:
    // Runs `edit`; when it changed something, saves it, says so by `changed` and keeps it to
    // undo, with the days it touched as they stood.
    bool recorded(const QString &name, const std::function<bool(RecordEdits &)> &edit,
                  void (DailyRecord::*changed)(), const Rename &renamed = {});
    void took_in_from_elsewhere(bool news);
    bool step_back_or_on(bool back);
    void take_in_conflict_copies();
    bool merge_with_disk(QString *error);
    bool taken_in(SharedFile::DiskMerge merge, bool news);
    void take_in_merge_made_apart();
    void show_taken_in(bool usable, const QString &problem);
    bool entry_writable();
    // Whether days off may be changed; tells when they can't.
    bool days_off_writable();
    void read_marks() { today_marks.read(data, day_key(day)); }
    // Stamps the decisions `change` made, in the document, for the merge to go by.
    void note_decisions(const Change &change);
    void save(void (DailyRecord::*changed)());
    bool write(QString *error);

    QString path;
    Document data;
    DayWatcher watcher;
    QDate day;
    DayMarks today_marks;
    bool unsaved_change = false;
    std::function<bool()> day_turn_held;
    InstanceLock *lock = nullptr;
    UndoHistory undo_history;
    std::string machine;            // this copy's name in the stamps of its decisions
    bool took_in = false;           // a change on disk was merged since the last signal
    bool next_slice_queued = false; // of conflict copies, to merge after the events waiting
    SharedFile *shared;             // the file, as other copies write it too
};
