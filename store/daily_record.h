#pragma once

#include "store/day_watcher.h"
#include "store/document.h"
#include "store/document_writer.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The record a user works on: the tasks, the marks of today, and every past day, kept in the
// data file. Each operation a user can do changes the document and saves it at once; the
// signals tell whoever shows it what changed. It follows the local date: a day that began
// while it was open is the new today, with every task unmarked.
class InstanceLock;
class TaskPeriods;

class DailyRecord : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Reads the data file and checks it for the current day. None when it can't be used, and
    // `error` says why, naming the file; the file is left as it is.
    static std::unique_ptr<DailyRecord> open(const QString &data_file, QString *error,
                                             Clock clock = &QDateTime::currentDateTime);

    DailyRecord(const QString &data_file, Document document, Clock clock,
                QObject *parent = nullptr);

    const QString &data_file() const { return path; }
    const Document &document() const { return data; }
    QDate today() const { return day; }
    // The tasks, in list order.
    QStringList tasks() const;
    qsizetype task_count() const;
    // The tasks of the list marked done today.
    const QSet<QString> &marks() const { return marked; }
    // The names of today's entry, in its order; it may hold tasks removed today.
    QStringList done_today() const;
    // The tasks of the list marked today, in list order, each once.
    QStringList marked_tasks() const;
    // A change that could not be saved yet.
    bool has_unsaved_change() const { return unsaved_change; }

    // Saves only while `lock` still keeps other copies off the file; a save it refuses fails
    // as any other, and the change is kept.
    void save_only_while_held(const InstanceLock *lock);

    // While `busy` says so, a new day waits: whoever shows the record may be in the middle of
    // something that must end on the day it began.
    void hold_new_day_while(std::function<bool()> busy);

    // Flips a task's mark for today. On a day that is over, turns to the new day instead and
    // marks nothing, so that no mark lands under the old one.
    bool flip_mark(const QString &name);
    // Appends a task; the name is trimmed. False for an empty name or one the list holds.
    bool add_task(const QString &typed_name);
    bool remove_task(const QString &name);
    // Moves a task `step` places towards the end (negative: the start).
    bool move_task(const QString &name, int step);
    // Unmarks every task of the list for the current day.
    bool clear_today();
    // Writes today's entry again, even unchanged, for the day's report.
    bool end_day();
    // Turns to the current date when the day has changed; true when it did.
    bool turn_to_current_day();
    // The same, and tells at once when the new day's entry can't be written; waits while the
    // new day is held.
    void check_day();

    // Saves a change that could not be saved before; false, and why, when it still can't be.
    bool save_again(QString *reason);
    // The session is ending and no one can be asked: a change still unsaved is tried once
    // more. Says on stderr when it is lost, and returns false.
    bool save_before_quit();

signals:
    // The list of tasks changed, and with it possibly the marks.
    void list_changed();
    // Today's marks changed, or were written anew.
    void marks_changed();
    void day_changed(const QDate &today);
    // The last change is kept, but the file could not be written.
    void save_failed(const QString &reason);
    // Today's entry holds more than task names, so it is not written over.
    void entry_unwritable(const QString &problem);

private:
    bool day_is_current() const;
    bool entry_writable();
    void keep_task_periods(const std::function<void(TaskPeriods &)> &change);
    void read_marks();
    void write_today();
    QStringList marked_among(const QStringList &listed_names) const;
    void save(void (DailyRecord::*changed)());
    bool write(QString *reason);

    QString path;
    Document data;
    DocumentWriter writer;
    DayWatcher watcher;
    QDate day;
    QSet<QString> marked;
    bool unsaved_change = false;
    std::function<bool()> day_turn_held;
    const InstanceLock *lock = nullptr;
};
