#include "store/daily_record.h"

#include "store/data_file.h"
#include "store/document_reader.h"
#include "store/instance_lock.h"
#include "store/task_name.h"
#include "store/task_periods.h"

#include <QDir>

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
{
    read_marks();
    // A file that has task periods has them brought in line with its list; one written before
    // they were kept gains them with the first change of its list.
    if (data.members().contains(TaskPeriods::member_name))
        keep_task_periods([](TaskPeriods &) {});
    connect(&watcher, &DayWatcher::day_may_have_changed, this, &DailyRecord::check_day);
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
    if (!entry_writable())
        return false;
    if (!marked.remove(name))
        marked.insert(name);
    write_today();
    save(&DailyRecord::marks_changed);
    return true;
}

bool DailyRecord::add_task(const QString &typed_name)
{
    turn_to_current_day();
    const QString name = trim_task_name(typed_name);
    if (!::add_task(data, name))
        return false;
    keep_task_periods([&](TaskPeriods &periods) { periods.joined(name, day); });
    read_marks(); // a task added back is marked while today's entry still holds it
    save(&DailyRecord::list_changed);
    return true;
}

bool DailyRecord::remove_task(const QString &name)
{
    turn_to_current_day();
    if (!::remove_task(data, name))
        return false;
    if (!tasks().contains(name)) // a hand-edited list may hold it twice
        keep_task_periods([&](TaskPeriods &periods) { periods.left(name, day); });
    read_marks();
    save(&DailyRecord::list_changed);
    return true;
}

bool DailyRecord::move_task(const QString &name, int step)
{
    if (!::move_task(data, name, step))
        return false;
    save(&DailyRecord::list_changed);
    return true;
}

bool DailyRecord::clear_today()
{
    turn_to_current_day();
    if (!entry_writable())
        return false;
    marked.clear();
    write_today();
    save(&DailyRecord::marks_changed);
    return true;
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

// Brings the document's task periods in line with the list, with `change` made to them; a
// member edited by hand into another form is kept as it is.
void DailyRecord::keep_task_periods(const std::function<void(TaskPeriods &)> &change)
{
    if (!TaskPeriods::member_writable(data))
        return;
    TaskPeriods periods = TaskPeriods::of(data, day);
    change(periods);
    Json member = periods.to_json();
    const Json &members = data.members();
    const auto stored = members.find(TaskPeriods::member_name);
    if (stored == members.end() ? !member.empty() : *stored != member)
        data.set_member(TaskPeriods::member_name, std::move(member));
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
    QString reason;
    unsaved_change = !write(&reason);
    emit(this->*changed)();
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
    if (lock && !lock->still_held(reason))
        return false;
    return save_data(path, data, writer, reason);
}

void DailyRecord::save_only_while_held(const InstanceLock *held)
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
