// One list on several machines through a sync tool, without a window: changes made apart, on
// programs closed while the tool settles a conflict, and many random schedules of all of it.

#include "store/daily_record.h"
#include "store/disk/data_file.h"
#include "store/disk/instance_lock.h"
#include "store/document/day_details.h"
#include "store/document/task_details.h"
#include "store/figures.h"
#include "store/sync/merge_apart.h"
#include "store/sync/shared_file.h"
#include "store/sync/sync_state.h"
#include "tests/support/files.h"
#include "tests/support/record_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

using Step = std::function<bool(RecordFixture &)>;
using Check = std::function<void(const RecordFixture &)>;

// The sync tool settles a conflict while the program here is closed, keeping one machine's
// file and putting the other's beside it; then both programs run and the files meet again.
void settle_with_this_program_closed(RecordFixture &here, RecordFixture &there, bool here_kept)
{
    // Closed before the conflict is settled, so the program here can't react to it while it
    // happens; the one there stays open throughout.
    here.close();
    // The machine given first is the one whose file is kept.
    QVERIFY(here_kept ? resolve_conflict(here, there) : resolve_conflict(there, here));
    // The folder for merged copies is set before the change is taken in, as that step is what
    // finds the conflict copy beside the file.
    there.record->merge_conflict_copies_into(there.merged_copies.path());
    there.record->take_in_outside_change();
    QVERIFY2(here.open(), qPrintable(here.error));
    // Taking in a file can make a program write its own again, which then has to travel back.
    // Three exchanges there and back are allowed, and the loop ends as soon as both files are
    // equal byte for byte.
    for (int round = 0; round < 3 && read_file(here.path) != read_file(there.path); ++round) {
        QVERIFY(arrive(here, there));
        there.record->take_in_outside_change();
        QVERIFY(arrive(there, here));
        here.record->take_in_outside_change();
    }
    // Equal files show that the programs don't go on answering each other's saves. The folder
    // check after it shows that the conflict copy was cleared away on both machines.
    QCOMPARE(read_file(here.path), read_file(there.path));
    for (const RecordFixture *machine : {&here, &there})
        QCOMPARE(files_in(machine->folder.path()), QStringList{"tallyrow_data.json"});
}

// `days` days of use on the machine, one a day: each begins, and A is flipped.
bool flip_daily(RecordFixture &machine, int days)
{
    for (int day = 0; day < days; ++day) {
        machine.now = machine.now.addDays(1);
        machine.record->turn_to_current_day();
        if (!machine.record->flip_mark("A"))
            return false;
    }
    return true;
}

// A list of `tasks` tasks, each done the day before the fixtures' today.
QByteArray long_list(int tasks)
{
    Json items = Json::array();
    for (int i = 0; i < tasks; ++i)
        items.push_back("Task " + std::to_string(i));
    return QByteArray::fromStdString(
        Json{{"items", items}, {"history", {{"2024-02-29", items}}}}.dump());
}

// Both machines as one after they met, with C marked here.
void meet(RecordFixture &here, RecordFixture &there)
{
    // The fixture's day starts with B marked and C not, so this flip leaves B and C marked on
    // both. Tests that flip B or C afterwards are therefore taking a mark away.
    QVERIFY(here.record->flip_mark("C"));
    QVERIFY(arrive(here, there));
    there.record->take_in_outside_change();
    QCOMPARE(there.marks(), (QStringList{"B", "C"}));
}

// A schedule of the simulation: machines with a folder the sync tool keeps in step, each with
// the program running or not, a clock all share, and what each user decided, in order.
class Simulation {
public:
    // With `clocks_wrong`, every machine but the first has a clock off by seconds to years,
    // ahead or behind, and now and then set back; a peer writes stamps no clock shows.
    Simulation(quint32 seed, bool clocks_wrong)
        : random(seed)
        , now(QDate(2024, 3, 1), QTime(8, 0))
        , wrong_clocks(clocks_wrong)
    {
        const int count = 2 + static_cast<int>(random.bounded(3));
        const QByteArray start = R"({"items": ["A", "B", "C"], "history": {}})";
        for (int i = 0; i < count; ++i) {
            Machine &machine = machines.emplace_back();
            machine.known.assign(count, 0);
            machine.version.assign(count, 0);
            machine.pending.assign(count, 0);
            if (wrong_clocks && i > 0)
                machine.off_by_ms = clock_errors_ms[random.bounded(int(clock_errors_ms.size()))];
            machine.device = QString(7, QChar('A' + i));
            if (machine.off_by_ms)
                log += QStringLiteral("%1's clock is off by %2 s\n")
                           .arg(machine.device)
                           .arg(machine.off_by_ms / 1000);
            machine.folder = root.filePath(QStringLiteral("machine %1").arg(i));
            machine.merged = root.filePath(QStringLiteral("merged %1").arg(i));
            QDir().mkpath(machine.folder);
            machine.path = QDir(machine.folder).filePath(QStringLiteral("tallyrow_data.json"));
            write_file(machine.path, start);
            machine.seen = start;
            machine.modified_by = machines.front().device;
            open(machine);
        }
        for (const char *task : {"A", "B", "C"})
            list_decisions.push_back({task, true, {}, {}});
    }

    void run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            now = now.addSecs(37 * 60);
            Machine &machine = machines[random.bounded(static_cast<int>(machines.size()))];
            const quint32 roll = random.bounded(100);
            if (roll < 55) {
                if (!machine.record)
                    open(machine);
                decide(machine);
            } else if (roll < 65) {
                if (machine.record)
                    machine.record.reset();
                else
                    open(machine);
            } else if (roll < 90) {
                const int i = random.bounded(static_cast<int>(machines.size()));
                const int j = random.bounded(static_cast<int>(machines.size()));
                if (i != j)
                    meet(std::min(i, j), std::max(i, j));
            } else if (wrong_clocks && roll < 93) {
                machine.off_by_ms -= qint64(random.bounded(3 * 3600)) * 1000; // set back
                log += QStringLiteral("%1 %2: clock set back to %3\n")
                           .arg(now.toString(Qt::ISODate), machine.device,
                                now.addMSecs(machine.off_by_ms).toString(Qt::ISODate));
            } else if (wrong_clocks && roll < 96) {
                write_hostile_stamps(machine);
            }
        }
    }

    // Every program running, and every machine meeting every other until nothing changes.
    bool settle()
    {
        // Conflict copies are merged by the programs, so a machine left closed could keep one
        // beside its file for good.
        for (Machine &machine : machines) {
            if (!machine.record)
                open(machine);
        }
        // One round can't always be enough, since a merge writes a new file that the machines met
        // earlier don't have yet. Eight rounds without agreement count as failure.
        for (int round = 0; round < 8; ++round) {
            for (size_t i = 0; i < machines.size(); ++i) {
                for (size_t j = i + 1; j < machines.size(); ++j)
                    meet(int(i), int(j));
            }
            // Agreement needs both: each file equal to the first machine's, and no conflict copy
            // or other file left in any folder.
            bool same = true;
            for (const Machine &machine : machines) {
                same = same && read_file(machine.path) == read_file(machines[0].path) &&
                       files_in(machine.folder) == QStringList{"tallyrow_data.json"};
            }
            if (same)
                return true;
            // Setting DUMP in the environment prints the folders and files after a round that
            // didn't agree, to see what keeps them changing.
            if (qEnvironmentVariableIsSet("DUMP"))
                for (const Machine &machine : machines)
                    qInfo("%s %s: %s", qPrintable(machine.device),
                          qPrintable(files_in(machine.folder).join(",")),
                          read_file(machine.path).constData());
        }
        return false;
    }

    // What the files should hold: for each day and task the user's latest decision, under the
    // task's last name; on the list, the tasks whose latest decision put them there. A task is
    // known by any name it had: a machine that hadn't heard of a rename decides under the old.
    // With clocks wrong, "latest" is the last of a chain of decisions, each made after the one
    // before was seen; of decisions made apart, the clocks pick one, and any may stand.
    QString fault_in(const Document &document) const
    {
        std::map<QString, std::pair<QString, size_t>> renames; // the latest of each name
        for (size_t at = 0; at < list_decisions.size(); ++at) {
            if (!list_decisions[at].renamed_to.isEmpty())
                renames[list_decisions[at].task] = {list_decisions[at].renamed_to, at};
        }
        const auto last_name = [&](QString name) {
            size_t at = 0;
            for (auto next = renames.find(name); next != renames.end() && next->second.second >= at;
                 next = renames.find(name)) {
                name = next->second.first;
                at = next->second.second + 1;
            }
            return name;
        };
        std::map<QString, std::vector<std::pair<bool, Cause>>> listings;
        for (const ListDecision &decision : list_decisions)
            listings[last_name(decision.task)].emplace_back(decision.on, decision.cause);
        const QStringList tasks = task_names(document);
        for (const QString &task : tasks) {
            if (!listings.count(task))
                return QStringLiteral("%1 is on the list, put there by no one").arg(task);
        }
        for (const auto &[task, decisions] : listings) {
            if (!stands(decisions, bool(tasks.contains(task))))
                return QStringLiteral("%1 should %2 on the list, which is %3")
                    .arg(task, tasks.contains(task) ? "not be" : "be", tasks.join(", "));
        }
        using Cells =
            std::map<std::pair<std::string, QString>, std::vector<std::pair<bool, Cause>>>;
        Cells marks, skips;
        for (const MarkDecision &decision : mark_decisions)
            marks[{decision.day, last_name(decision.task)}].emplace_back(decision.done,
                                                                         decision.cause);
        for (const auto &[cell, decisions] : marks) {
            const bool done = done_on(document, cell.first).contains(cell.second);
            if (!stands(decisions, done))
                return QStringLiteral("%1 on %2 should be %3")
                    .arg(cell.second, QString::fromStdString(cell.first),
                         done ? "unmarked" : "marked");
        }
        const DaysOff days_off = DaysOff::of(document);
        for (const MarkDecision &decision : skip_decisions)
            skips[{decision.day, last_name(decision.task)}].emplace_back(decision.done,
                                                                         decision.cause);
        for (const auto &[cell, decisions] : skips) {
            const bool skipped = days_off.skipped(date_of_key(cell.first), cell.second);
            if (!stands(decisions, skipped))
                return QStringLiteral("%1 on %2 should be %3")
                    .arg(cell.second, QString::fromStdString(cell.first),
                         skipped ? "not skipped" : "skipped");
        }
        std::map<std::string, std::vector<std::pair<std::optional<std::string>, Cause>>> offs;
        for (const OffDecision &decision : off_decisions)
            offs[decision.day].emplace_back(decision.note, decision.cause);
        for (const auto &[day, decisions] : offs) {
            const auto found = days_off.off.find(day);
            const std::optional<std::string> note =
                found == days_off.off.end() ? std::nullopt : std::optional(found->second);
            if (!stands(decisions, note))
                return QStringLiteral("%1 should not be %2")
                    .arg(QString::fromStdString(day),
                         note ? "off, " + QString::fromStdString(*note) : "not off");
        }
        // A day's field: each task's day as its latest decision left it, and none no one set.
        for (const auto &[made, field] :
             {std::pair(&note_decisions_made, "note"), std::pair(&amount_decisions, "amount")}) {
            std::map<std::pair<std::string, QString>,
                     std::vector<std::pair<std::optional<QString>, Cause>>>
                cells;
            for (const NoteDecision &decision : *made)
                cells[{decision.day, last_name(decision.task)}].emplace_back(decision.note,
                                                                             decision.cause);
            const Notes held = notes_of(document, field);
            for (const auto &[cell, decisions] : cells) {
                const auto found = held.find(cell);
                const std::optional<QString> value =
                    found == held.end() ? std::nullopt : std::optional(found->second);
                if (!stands(decisions, value))
                    return QStringLiteral("%1 on %2 should not have %3 %4")
                        .arg(cell.second, QString::fromStdString(cell.first), field,
                             value.value_or(u"none"_qs));
            }
            for (const auto &[cell, value] : held) {
                if (!cells.count(cell))
                    return QStringLiteral("%1 on %2 has a %3 no one set: %4")
                        .arg(cell.second, QString::fromStdString(cell.first), field, value);
            }
        }
        std::map<QString, std::vector<std::pair<std::optional<TaskDetails::Goal>, Cause>>> goals;
        for (const GoalDecision &decision : goal_decisions)
            goals[last_name(decision.task)].emplace_back(decision.goal, decision.cause);
        const TaskDetails details = TaskDetails::of(document);
        for (const auto &[task, decisions] : goals) {
            const std::optional<TaskDetails::Goal> goal = last_goal(details, task);
            if (!stands(decisions, goal))
                return QStringLiteral("%1 should not have %2")
                    .arg(task,
                         goal ? QStringLiteral("the goal %1 in %2").arg(goal->times).arg(goal->days)
                              : QStringLiteral("no goal"));
        }
        return {};
    }

    // The first machine stands for all of them, which holds after settle() has returned true. Its
    // record must be open.
    const Document &document() const { return machines[0].record->document(); }
    // What happened, one line for each action or exchange, printed when a schedule fails.
    QString log;

private:
    // How many decisions of each machine a machine had seen: of its file, and of the conflict
    // copies in its folder, which the program merges once it runs.
    using Known = std::vector<int>;
    struct Machine {
        QString device, folder, merged, path;
        std::unique_ptr<DailyRecord> record;
        QByteArray seen;     // the file as the sync tool last saw it
        qint64 modified = 0; // when its content last changed, as the tool takes it
        QString modified_by; // the device whose change that was
        qint64 off_by_ms = 0;
        Known known, pending;
        // Each device's changes the file holds, as Syncthing's version vector: a version
        // received is no change of the receiver's.
        std::vector<int> version;
    };
    // Who made a decision, as which of theirs, having seen what.
    struct Cause {
        int machine = -1; // none: the list everyone started from
        int number = 0;
        Known known;
    };
    struct MarkDecision {
        std::string day;
        QString task;
        bool done;
        Cause cause;
    };
    struct ListDecision {
        QString task;
        bool on;
        QString renamed_to;
        Cause cause;
    };
    struct OffDecision {
        std::string day;
        std::optional<std::string> note;
        Cause cause;
    };
    struct GoalDecision {
        QString task;
        std::optional<TaskDetails::Goal> goal;
        Cause cause;
    };
    struct NoteDecision {
        std::string day;
        QString task;
        std::optional<QString> note;
        Cause cause;
    };

    static bool saw(const Cause &later, const Cause &earlier)
    {
        if (later.machine < 0)
            return false;
        return earlier.machine < 0 || later.known[earlier.machine] > earlier.number;
    }

    // Whether `standing` is what the decisions on one thing leave (see fault_in).
    template <typename Value>
    bool stands(const std::vector<std::pair<Value, Cause>> &decisions, const Value &standing) const
    {
        if (!wrong_clocks)
            return decisions.back().first == standing;
        for (const auto &[value, cause] : decisions) {
            const bool seen_later =
                std::any_of(decisions.begin(), decisions.end(), [&](const auto &other) {
                    return &other.second != &cause && saw(other.second, cause);
                });
            if (!seen_later && value == standing)
                return true;
        }
        return false;
    }

    Cause next_cause(Machine &machine)
    {
        const int index = int(&machine - machines.data());
        Cause cause{index, machine.known[index], machine.known};
        ++machine.known[index];
        return cause;
    }

    static void join(Known &known, const Known &other)
    {
        for (size_t i = 0; i < known.size(); ++i)
            known[i] = std::max(known[i], other[i]);
    }

    // A peer that writes what no clock shows into the machine's file, as a sync tool delivers
    // it: floors in the year 2200, stamps past 9999 for a task and a mark no one decided.
    void write_hostile_stamps(Machine &machine)
    {
        Json document = Json::parse(read_file(machine.path).toStdString());
        Json &sync = document["sync"];
        if (!sync.is_object())
            return;
        const std::string beyond = "ffffffffffffffff-66666666";
        const quint64 year_2200 =
            quint64(QDateTime(QDate(2200, 1, 1), QTime(0, 0)).toMSecsSinceEpoch()) << 12;
        const std::string far_ahead =
            QStringLiteral("%1-00000000").arg(year_2200, 16, 16, QChar(u'0')).toStdString();
        sync["floor"] = far_ahead;
        for (const Machine &each : machines)
            sync["floors"][SyncState::machine_for(each.path)] = far_ahead;
        sync["clock"] = beyond;
        sync["tasks"]["Z"] = Json::array({"on", beyond});
        sync["marks"][day_key(now.date())]["Z"] = beyond;
        sync["seen"]["66666666"] = {{"66666666", beyond}};
        write_data_file(machine.path, document.dump(), nullptr);
        log += QStringLiteral("%1 %2: hostile stamps\n")
                   .arg(now.toString(Qt::ISODate), machine.device);
    }
    using Days = std::map<std::string, std::set<QString>>;

    void open(Machine &machine)
    {
        QString error;
        const size_t index = size_t(&machine - machines.data());
        machine.record = DailyRecord::open(machine.path, &error, [this, index] {
            return now.addMSecs(machines[index].off_by_ms);
        });
        QVERIFY2(machine.record, qPrintable(error));
        machine.record->merge_conflict_copies_into(machine.merged);
        join(machine.known, machine.pending);
    }

    // The marked tasks by day. A day with no marks gets no entry, so an empty day and a missing
    // one compare as the same.
    static Days days_of(const Document &document)
    {
        Days days;
        for (const Document::Day &day : document.days()) {
            for (const QString &name : done_on(document, day.key))
                days[day.key].insert(name);
        }
        return days;
    }

    // The same shape as days_of(), so that noted_differences() can serve marks and skips alike.
    static Days skips_of(const Document &document)
    {
        Days days;
        for (const auto &[day, tasks] : DaysOff::of(document).skips) {
            for (const std::string &task : tasks)
                days[day].insert(QString::fromStdString(task));
        }
        return days;
    }

    // The notes and amounts on tasks' days, by day and task, an amount as its text.
    using Notes = std::map<std::pair<std::string, QString>, QString>;
    static Notes notes_of(const Document &document, const char *field = "note")
    {
        Notes notes;
        for (const auto &[key, value] : DayDetails::of(document).values) {
            if (std::get<2>(key) == field)
                notes[{std::get<0>(key), QString::fromStdString(std::get<1>(key))}] =
                    QString::fromStdString(value.is_string() ? value.get<std::string>()
                                                             : value.dump());
        }
        return notes;
    }

    // One thing a user does on the machine, noted as the decisions it made.
    void decide(Machine &machine)
    {
        DailyRecord &record = *machine.record;
        record.take_in_outside_change(); // what came from elsewhere is not this user's doing
        const QStringList tasks = record.tasks();
        const Days before = days_of(record.document());
        const Days skips_before = skips_of(record.document());
        const Notes notes_before = notes_of(record.document());
        const Notes amounts_before = notes_of(record.document(), "amount");
        const TaskDetails details_before = record.task_details();
        const std::map<std::string, std::string> off_before = record.days_off().off;
        const auto any_of = [this](const QStringList &names) {
            return names.isEmpty() ? QString() : names[random.bounded(int(names.size()))];
        };
        const QString task = any_of(tasks);
        QStringList free_names;
        // A name a task was renamed from is not given to another task, and a task is renamed
        // once, to a new name: when two tasks share a name, or one task gets two names, on
        // machines apart, a mark made under one name belongs to either.
        for (const char *name : {"A", "B", "C", "D", "E", "F", "G", "H", "I"}) {
            if (!tasks.contains(name) && !renamed_from.count(name))
                free_names.append(name);
        }
        std::optional<std::pair<QString, QString>> renamed;
        const auto rename_in = [](const QString &name) {
            static const QRegularExpression rename(QStringLiteral("^Rename \"(.*)\" to \"(.*)\"$"));
            const QRegularExpressionMatch match = rename.match(name);
            return match.hasMatch()
                       ? std::optional(std::make_pair(match.captured(1), match.captured(2)))
                       : std::nullopt;
        };
        QString done;
        switch (random.bounded(14)) {
        case 0:
        case 1:
        case 2:
            if (!task.isEmpty() && record.flip_mark(task))
                done = "flip " + task;
            break;
        case 3: {
            const QDate day = record.today().addDays(-1 - int(random.bounded(3)));
            const QString past = any_of(record.tasks_on(day));
            const bool mark = !done_on(record.document(), day_key(day)).contains(past);
            if (!past.isEmpty() && record.set_mark_on(day, past, mark))
                done = QStringLiteral("%1 %2 on %3")
                           .arg(mark ? "mark" : "unmark", past, shown_date(day));
            break;
        }
        case 4: {
            const QString name = any_of(free_names);
            if (record.add_task(name))
                done = "add " + name;
            break;
        }
        case 5:
            if (!task.isEmpty() && record.remove_task(task))
                done = "remove " + task;
            break;
        case 6: {
            const QString to = QStringLiteral("R%1").arg(++renames_made);
            if (!task.isEmpty() && !renamed_from.count(task) && record.rename_task(task, to)) {
                renamed = std::make_pair(task, to);
                done = "rename " + task + " to " + to;
            }
            break;
        }
        case 7:
            if (!task.isEmpty() && record.move_task(task, random.bounded(2) ? 1 : -1))
                done = "move " + task;
            break;
        case 8: {
            const QDate day = record.today().addDays(-int(random.bounded(3)));
            const QString skipped = any_of(record.tasks_on(day));
            const bool skip = !record.days_off().skipped(day, skipped);
            if (!skipped.isEmpty() && record.set_skipped(day, skipped, skip))
                done = QStringLiteral("%1 %2 on %3")
                           .arg(skip ? "skip" : "unskip", skipped, shown_date(day));
            break;
        }
        case 9: {
            const QDate day = record.today().addDays(int(random.bounded(5)) - 2);
            const std::optional<QString> note =
                record.days_off().day_off(day)
                    ? std::nullopt
                    : std::optional(QStringLiteral("note %1").arg(++notes_made));
            if (record.set_days_off(day, day, note))
                done =
                    QStringLiteral("%1 %2").arg(note ? "day off" : "day not off", shown_date(day));
            break;
        }
        case 10: {
            const QDate day = record.today().addDays(-int(random.bounded(3)));
            const QString noted = any_of(record.tasks_on(day));
            const QString note = record.day_details().note(day, noted).isEmpty()
                                     ? QStringLiteral("note %1\n✓ שלום 🏊").arg(++notes_made)
                                     : QString();
            if (!noted.isEmpty() && record.set_note(day, noted, note))
                done = QStringLiteral("%1 %2 on %3")
                           .arg(note.isEmpty() ? "no note on" : "note on", noted, shown_date(day));
            break;
        }
        case 11: {
            TaskSettings settings;
            if (random.bounded(3))
                settings.goal = TaskDetails::Goal{int(random.bounded(1, 4)), 7};
            if (random.bounded(2))
                settings.measure = TaskDetails::Measure{u"glasses"_qs, 4, false};
            settings.weekdays = record.days_off().weekdays(task, record.today());
            if (!task.isEmpty() && record.set_task_settings(task, settings))
                done = QStringLiteral("settings of %1: goal %2, %3")
                           .arg(task)
                           .arg(settings.goal ? settings.goal->times : 0)
                           .arg(settings.measure ? "measured" : "not measured");
            break;
        }
        case 12: {
            const QDate day = record.today().addDays(-int(random.bounded(2)));
            const QString measured = any_of(record.tasks_on(day));
            const std::optional<double> amount =
                random.bounded(4) ? std::optional(random.bounded(80) / 10.0) : std::nullopt;
            if (!measured.isEmpty() && record.set_amount(day, measured, amount))
                done = QStringLiteral("amount of %1 on %2: %3")
                           .arg(measured, shown_date(day),
                                amount ? QString::number(*amount) : u"none"_qs);
            break;
        }
        default: {
            // Undoing or redoing a rename renames again, between the same two names: not when
            // the name has meanwhile gone to another on some machine, which would give the task
            // two names apart.
            const auto renames_again = [this](const std::optional<std::pair<QString, QString>> &r) {
                const auto found = r ? renamed_from.find(r->first) : renamed_from.end();
                return found != renamed_from.end() && found->second != r->second;
            };
            if (random.bounded(2) && record.can_undo()) {
                if (auto back = rename_in(record.undo_name()))
                    renamed = std::make_pair(back->second, back->first);
                if (!renames_again(renamed) && record.undo())
                    done = "undo " + record.redo_name();
            } else if (record.can_redo()) {
                renamed = rename_in(record.redo_name());
                if (!renames_again(renamed) && record.redo())
                    done = "redo " + record.undo_name();
            }
        }
        }
        if (done.isEmpty())
            return;
        log += QStringLiteral("%1 %2: %3\n").arg(now.toString(Qt::ISODate), machine.device, done);
        if (renamed)
            renamed_from[renamed->first] = renamed->second;
        note_decisions(machine, before, tasks, renamed);
        note_days_off(machine, skips_before, off_before, renamed);
        note_notes(machine, notes_before, renamed);
        note_notes(machine, amounts_before, renamed, "amount");
        note_goals(machine, details_before, renamed);
    }

    // The goal a task's timeline ends with: the one set last, from the day of the clock that
    // set it.
    static std::optional<TaskDetails::Goal> last_goal(const TaskDetails &details,
                                                      const QString &task)
    {
        const auto found = details.timelines.find({task.toStdString(), "goal"});
        if (found == details.timelines.end() || found->second.back().value.empty())
            return std::nullopt;
        const Json &value = found->second.back().value;
        return TaskDetails::Goal{value["times"].get<int>(), value["days"].get<int>()};
    }

    // The goals a change set or took back: of each task whose goal now differs.
    void note_goals(Machine &machine, TaskDetails was,
                    const std::optional<std::pair<QString, QString>> &renamed)
    {
        if (renamed)
            was.renamed({{renamed->first.toStdString(), renamed->second.toStdString()}});
        const TaskDetails is = machine.record->task_details();
        std::set<TaskDetails::Key> keys;
        for (const TaskDetails *side : {static_cast<const TaskDetails *>(&was), &is}) {
            for (const auto &[key, timeline] : side->timelines)
                keys.insert(key);
        }
        for (const TaskDetails::Key &key : keys) {
            const auto in = [&key](const TaskDetails &side) {
                const auto found = side.timelines.find(key);
                return found == side.timelines.end() ? std::vector<TaskDetails::Entry>()
                                                     : found->second;
            };
            if (key.second == "goal" && in(was) != in(is))
                goal_decisions.push_back({QString::fromStdString(key.first),
                                          last_goal(is, QString::fromStdString(key.first)),
                                          next_cause(machine)});
        }
    }

    // The notes a change set or took out, as it stands against what was before.
    void note_notes(Machine &machine, const Notes &was,
                    const std::optional<std::pair<QString, QString>> &renamed,
                    const char *field = "note")
    {
        Notes before;
        for (const auto &[cell, note] : was)
            before[{cell.first, renamed && cell.second == renamed->first ? renamed->second
                                                                         : cell.second}] = note;
        const Notes after = notes_of(machine.record->document(), field);
        const auto note_in = [](const Notes &notes, const std::pair<std::string, QString> &cell) {
            const auto found = notes.find(cell);
            return found == notes.end() ? std::nullopt : std::optional(found->second);
        };
        for (const Notes *side : {static_cast<const Notes *>(&before), &after}) {
            for (const auto &[cell, note] : *side) {
                if (note_in(before, cell) != note_in(after, cell) &&
                    (side == &before || !before.count(cell)))
                    (std::string_view(field) == "note" ? note_decisions_made : amount_decisions)
                        .push_back(
                            {cell.first, cell.second, note_in(after, cell), next_cause(machine)});
            }
        }
    }

    // The skips and days off a change decided, as it stands against what was before.
    void note_days_off(Machine &machine, Days skips_before,
                       const std::map<std::string, std::string> &off_before,
                       const std::optional<std::pair<QString, QString>> &renamed)
    {
        if (renamed) {
            for (auto &[day, names] : skips_before) {
                if (names.erase(renamed->first))
                    names.insert(renamed->second);
            }
        }
        noted_differences(machine, skips_before, skips_of(machine.record->document()),
                          skip_decisions);
        const std::map<std::string, std::string> off = machine.record->days_off().off;
        const auto note_in = [](const std::map<std::string, std::string> &days,
                                const std::string &day) {
            const auto found = days.find(day);
            return found == days.end() ? std::nullopt : std::optional(found->second);
        };
        for (const auto *side : {&off_before, &off}) {
            for (const auto &[day, note] : *side) {
                if (note_in(off_before, day) != note_in(off, day) &&
                    (side == &off_before || !off_before.count(day)))
                    off_decisions.push_back({day, note_in(off, day), next_cause(machine)});
            }
        }
    }

    // Each name a day gained or lost between `was` and `is`, as a decision.
    void noted_differences(Machine &machine, const Days &was, const Days &is,
                           std::vector<MarkDecision> &decisions)
    {
        std::set<std::string> day_keys;
        for (const Days *side : {&was, &is}) {
            for (const auto &[day, names] : *side)
                day_keys.insert(day);
        }
        for (const std::string &day : day_keys) {
            const std::set<QString> before = was.count(day) ? was.at(day) : std::set<QString>();
            const std::set<QString> after = is.count(day) ? is.at(day) : std::set<QString>();
            for (const QString &name : before) {
                if (!after.count(name))
                    decisions.push_back({day, name, false, next_cause(machine)});
            }
            for (const QString &name : after) {
                if (!before.count(name))
                    decisions.push_back({day, name, true, next_cause(machine)});
            }
        }
    }

    void note_decisions(Machine &machine, Days before, const QStringList &tasks_before,
                        const std::optional<std::pair<QString, QString>> &renamed)
    {
        const DailyRecord &record = *machine.record;
        QStringList listed_before = tasks_before;
        if (renamed) {
            list_decisions.push_back({renamed->first, false, renamed->second, next_cause(machine)});
            list_decisions.push_back({renamed->second, true, {}, next_cause(machine)});
            listed_before.replaceInStrings(QRegularExpression("^" + renamed->first + "$"),
                                           renamed->second);
            for (auto &[day, names] : before) {
                if (names.erase(renamed->first))
                    names.insert(renamed->second);
            }
        }
        const QStringList listed = record.tasks();
        for (const QString &name : listed) {
            if (!listed_before.contains(name))
                list_decisions.push_back({name, true, {}, next_cause(machine)});
        }
        for (const QString &name : listed_before) {
            if (!listed.contains(name))
                list_decisions.push_back({name, false, {}, next_cause(machine)});
        }
        noted_differences(machine, before, days_of(record.document()), mark_decisions);
    }

    // Notes a change of the machine's file, at the time the tool sees it.
    void look_at(Machine &machine)
    {
        const QByteArray content = read_file(machine.path);
        if (content != machine.seen) {
            machine.seen = content;
            machine.modified = now.toMSecsSinceEpoch();
            machine.modified_by = machine.device;
            ++machine.version[size_t(&machine - machines.data())];
        }
    }

    // The file of `from` on `machine`, with its time and who changed it last.
    void put(Machine &machine, const Machine &from)
    {
        write_data_file(machine.path, from.seen.toStdString(), nullptr);
        machine.seen = from.seen;
        machine.modified = from.modified;
        machine.modified_by = from.modified_by;
        machine.version = from.version;
    }

    // Syncthing between two machines: a version that holds every change of the other's goes to
    // it; two versions each with a change the other lacks are in conflict, and the later one is
    // kept on both and the earlier one put beside it on both, named after its time and the
    // device that changed it last (equal times: the larger device id loses).
    void meet(int i, int j)
    {
        now = now.addSecs(1);
        Machine &one = machines[i], &other = machines[j];
        look_at(one);
        look_at(other);
        const auto holds_all_of = [](const std::vector<int> &version, const std::vector<int> &of) {
            for (size_t k = 0; k < version.size(); ++k) {
                if (version[k] < of[k])
                    return false;
            }
            return true;
        };
        std::vector<int> both = one.version;
        for (size_t k = 0; k < both.size(); ++k)
            both[k] = std::max(both[k], other.version[k]);
        if (one.seen == other.seen) {
            one.version = other.version = both; // the same content: no conflict
        } else {
            if (holds_all_of(one.version, other.version)) {
                put(other, one);
                join(other.known, one.known);
            } else if (holds_all_of(other.version, one.version)) {
                put(one, other);
                join(one.known, other.known);
            } else {
                const bool one_kept = one.modified != other.modified ? one.modified > other.modified
                                                                     : one.device < other.device;
                Machine &kept = one_kept ? one : other, &lost = one_kept ? other : one;
                const QString copy =
                    QStringLiteral("tallyrow_data.sync-conflict-%1-%2.json")
                        .arg(QDateTime::fromMSecsSinceEpoch(lost.modified, QTimeZone::utc())
                                 .toString(QStringLiteral("yyyyMMdd-HHmmss")),
                             lost.modified_by);
                for (Machine *side : {&one, &other})
                    write_data_file(QDir(side->folder).filePath(copy), lost.seen.toStdString(),
                                    nullptr);
                kept.version = both; // the conflict is resolved: it holds both
                put(lost, kept);
                // The lost file is now a copy beside both, merged by each program once it runs.
                const Known lost_known = lost.known;
                lost.known = kept.known;
                for (Machine *side : {&kept, &lost}) {
                    join(side->pending, lost_known);
                    if (side->record)
                        join(side->known, side->pending);
                }
            }
            log += QStringLiteral("%1 %2 meets %3\n")
                       .arg(now.toString(Qt::ISODate), one.device, other.device);
        }
        for (Machine *side : {&one, &other}) {
            if (side->record)
                side->record->take_in_outside_change();
        }
    }

    // Clocks wrong by seconds to years, ahead and behind.
    static inline const std::vector<qint64> clock_errors_ms = {
        2000, -3000, 3600'000, -5400'000, 93 * 86400'000LL, -400 * 86400'000LL, 3000 * 86400'000LL,
        0};
    QRandomGenerator random;
    QDateTime now;
    bool wrong_clocks;
    // Thousands of saves, each made durable: in memory where the machine has a folder there.
    QTemporaryDir root{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                           ? QStringLiteral("/dev/shm/tallyrow-machines-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/tallyrow-machines-XXXXXX")};
    std::vector<Machine> machines;
    std::vector<MarkDecision> mark_decisions;
    std::vector<MarkDecision> skip_decisions;
    std::vector<OffDecision> off_decisions;
    std::vector<NoteDecision> note_decisions_made, amount_decisions;
    std::vector<GoalDecision> goal_decisions;
    std::vector<ListDecision> list_decisions;
    std::map<QString, QString> renamed_from; // to the name it was given
    int renames_made = 0;
    int notes_made = 0;
};

} // namespace

class TestMachines : public QObject {
    Q_OBJECT

private slots:
    void changes_made_apart_survive_data()
    {
        QTest::addColumn<int>("saves_apart");
        QTest::addColumn<bool>("here_kept");
        QTest::addColumn<QStringList>("marked");
        for (const bool here_kept : {false, true}) {
            const char *kept = here_kept ? "this machine's file kept" : "the other's file kept";
            // The marks expected follow from the flips in the test: A is marked there and B
            // unmarked here. C keeps its mark after one save apart and loses it after forty.
            QTest::addRow("one save apart, %s", kept) << 1 << here_kept << QStringList{"A", "C"};
            QTest::addRow("40 saves apart, %s", kept) << 40 << here_kept << QStringList{"A"};
        }
    }

    // The machines met once, then each decided apart: every decision stands on both, whichever
    // file the sync tool kept, however many saves apart, with no version in common kept here.
    void changes_made_apart_survive()
    {
        QFETCH(int, saves_apart);
        QFETCH(bool, here_kept);
        QFETCH(QStringList, marked);
        RecordFixture here, there;
        meet(here, there);

        here.now = here.now.addSecs(600);
        QVERIFY(here.record->flip_mark("B")); // unmarked here
        // One save apart runs this loop zero times and leaves C marked. Forty run it 39 times, an
        // odd number of flips, so C ends unmarked.
        for (int save = 1; save < saves_apart; ++save) {
            here.now = here.now.addSecs(60);
            QVERIFY(here.record->flip_mark("C"));
        }
        // Twenty minutes after the meeting. With 40 saves, those here run from 10 to 49 minutes
        // after it, so they lie on both sides of this one.
        there.now = there.now.addSecs(1200);
        QVERIFY(there.record->flip_mark("A"));

        settle_with_this_program_closed(here, there, here_kept);
        for (const RecordFixture *machine : {&here, &there}) {
            QCOMPARE(machine->record->tasks(), (QStringList{"A", "B", "C"}));
            QCOMPARE(machine->marks(), marked);
        }
    }

    void list_changes_made_apart_data()
    {
        QTest::addColumn<Step>("there");
        QTest::addColumn<Step>("here");
        QTest::addColumn<Check>("check");
        const auto two_days_later = [](RecordFixture &machine) {
            machine.now = machine.now.addDays(2);
            machine.record->turn_to_current_day();
        };
        // Both clocks go on: of two clocks two days apart, one is wrong, and the days of the
        // one ahead are not believed.
        QTest::newRow("removed there, added here: the days between count without it")
            << Step([two_days_later](RecordFixture &m) {
                   const bool removed = m.record->remove_task("C");
                   two_days_later(m);
                   return removed;
               })
            << Step([two_days_later](RecordFixture &m) {
                   two_days_later(m);
                   return m.record->add_task("D");
               })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"A", "B", "D"}));
                   QCOMPARE(m.record->tasks_on(QDate(2024, 3, 2)), (QStringList{"A", "B"}));
                   QCOMPARE(m.record->tasks_on(QDate(2024, 2, 29)), (QStringList{"A", "B", "C"}));
               });
        QTest::newRow("renamed there, added here: no task under the old name")
            << Step([](RecordFixture &m) { return m.record->rename_task("A", "Alpha"); })
            << Step([two_days_later](RecordFixture &m) {
                   two_days_later(m);
                   return m.record->add_task("D");
               })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"Alpha", "B", "C", "D"}));
                   QCOMPARE(m.record->tasks_on(QDate(2024, 2, 29)),
                            (QStringList{"Alpha", "B", "C"}));
                   QCOMPARE(entry_of(m.file(), "2024-02-29"), QStringList{"Alpha"});
               });
        QTest::newRow("renamed there, marked here: the mark follows the task, in its place")
            << Step([](RecordFixture &m) { return m.record->rename_task("A", "Alpha"); })
            << Step([](RecordFixture &m) { return m.record->flip_mark("A"); })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"Alpha", "B", "C"}));
                   QCOMPARE(m.marks(), (QStringList{"Alpha", "B", "C"}));
               });
        QTest::newRow("marked there, renamed here: the same")
            << Step([](RecordFixture &m) { return m.record->flip_mark("A"); })
            << Step([](RecordFixture &m) { return m.record->rename_task("A", "Alpha"); })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"Alpha", "B", "C"}));
                   QCOMPARE(m.marks(), (QStringList{"Alpha", "B", "C"}));
               });
        QTest::newRow("moved there, added here: both")
            << Step([](RecordFixture &m) { return m.record->move_task("C", -1); })
            << Step([](RecordFixture &m) { return m.record->add_task("D"); })
            << Check([](const RecordFixture &m) {
                   QCOMPARE(m.record->tasks(), (QStringList{"A", "C", "B", "D"}));
               });
        const QDate today(2024, 3, 1), monday(2024, 3, 4);
        QTest::newRow("skipped there, renamed here: the skip follows the task")
            << Step([today](RecordFixture &m) { return m.record->set_skipped(today, "A", true); })
            << Step([](RecordFixture &m) { return m.record->rename_task("A", "Alpha"); })
            << Check([today](const RecordFixture &m) {
                   QVERIFY(m.record->days_off().skipped(today, "Alpha"));
                   QCOMPARE(m.record->days_off().skips.size(), size_t(1));
               });
        QTest::newRow("a day off there, weekdays here, skips of one day: all")
            << Step([monday, today](RecordFixture &m) {
                   return m.record->set_days_off(monday, monday.addDays(1), u"Trip"_qs) &&
                          m.record->set_skipped(today.addDays(-1), "A", true);
               })
            << Step([today](RecordFixture &m) {
                   return m.record->set_weekdays("C", DaysOff::weekday_bit(1)) &&
                          m.record->set_skipped(today.addDays(-1), "B", true);
               })
            << Check([monday, today](const RecordFixture &m) {
                   const DaysOff days_off = m.record->days_off();
                   QCOMPARE(days_off.day_off(monday.addDays(1)),
                            std::optional<QString>(u"Trip"_qs));
                   QCOMPARE(days_off.weekdays("C", monday), DaysOff::weekday_bit(1));
                   QCOMPARE(days_off.skips.at(day_key(today.addDays(-1))),
                            (std::set<std::string>{"A", "B"}));
               });
        QTest::newRow("a day off there, its note changed and then taken back here: the later")
            << Step([monday](RecordFixture &m) {
                   return m.record->set_days_off(monday, monday, u"Trip"_qs) &&
                          m.record->set_days_off(monday.addDays(1), monday.addDays(1), u"Trip"_qs);
               })
            << Step([monday](RecordFixture &m) {
                   return m.record->set_days_off(monday, monday.addDays(1), u"Ill"_qs) &&
                          m.record->set_days_off(monday, monday, std::nullopt);
               })
            << Check([monday](const RecordFixture &m) {
                   QCOMPARE(m.record->days_off().day_off(monday), std::nullopt);
                   QCOMPARE(m.record->days_off().day_off(monday.addDays(1)),
                            std::optional<QString>(u"Ill"_qs));
               });
        const QDate yesterday = today.addDays(-1);
        QTest::newRow("a done task skipped there, renamed here: skipped, not done, renamed")
            << Step([yesterday](RecordFixture &m) {
                   return m.record->set_skipped(yesterday, "A", true);
               })
            << Step([](RecordFixture &m) { return m.record->rename_task("A", "Alpha"); })
            << Check([yesterday](const RecordFixture &m) {
                   QVERIFY(m.record->days_off().skipped(yesterday, "Alpha"));
                   QVERIFY(!done_on(m.record->document(), day_key(yesterday)).contains("Alpha"));
                   QVERIFY(!done_on(m.record->document(), day_key(yesterday)).contains("A"));
               });
        QTest::newRow("skipped and renamed there, marked again here later: done, not skipped")
            << Step([yesterday](RecordFixture &m) {
                   return m.record->set_skipped(yesterday, "A", true) &&
                          m.record->rename_task("A", "Alpha");
               })
            << Step([yesterday](RecordFixture &m) {
                   return m.record->set_skipped(yesterday, "A", true) &&
                          m.record->set_mark_on(yesterday, "A", true);
               })
            << Check([yesterday](const RecordFixture &m) {
                   QVERIFY(!m.record->days_off().skipped(yesterday, "Alpha"));
                   QVERIFY(done_on(m.record->document(), day_key(yesterday)).contains("Alpha"));
               });
        QTest::newRow("skipped there, unskipped here later: not skipped")
            << Step([today](RecordFixture &m) { return m.record->set_skipped(today, "A", true); })
            << Step([today](RecordFixture &m) {
                   return m.record->set_skipped(today, "A", true) &&
                          m.record->set_skipped(today, "A", false);
               })
            << Check([today](const RecordFixture &m) {
                   QVERIFY(!m.record->days_off().skipped(today, "A"));
               });
    }

    void list_changes_made_apart()
    {
        QFETCH(Step, there);
        QFETCH(Step, here);
        QFETCH(Check, check);
        // Both outcomes of the conflict are tried from new machines, since the result must not
        // depend on whose file the tool kept.
        for (const bool here_kept : {false, true}) {
            RecordFixture on_here, on_there;
            meet(on_here, on_there);
            // There decides ten minutes after the meeting and here twenty, so where both decide
            // the same thing the one here is the later.
            on_there.now = on_there.now.addSecs(600);
            QVERIFY(there(on_there));
            on_here.now = on_here.now.addSecs(1200);
            QVERIFY(here(on_here));
            settle_with_this_program_closed(on_here, on_there, here_kept);
            for (const RecordFixture *machine : {&on_here, &on_there}) {
                // A failed QCOMPARE in the check returns from the check alone, so the failure is
                // asked for afterwards to add which file was kept.
                check(*machine);
                if (QTest::currentTestFailed())
                    qWarning("with %s file kept", here_kept ? "this machine's" : "the other's");
            }
        }
    }

    // Once a machine has heard of a rename, a task it gives the old name is another task: it
    // is not taken for the renamed one, and keeps its own marks.
    void a_task_given_a_renamed_tasks_old_name_is_another()
    {
        RecordFixture here, there;
        meet(here, there);
        here.now = here.now.addSecs(600);
        QVERIFY(here.record->rename_task("A", "Alpha"));
        // The rename arrives before A is added there. That order is what makes the new A another
        // task; added without knowing of the rename, it would be taken for Alpha.
        QVERIFY(arrive(here, there));
        there.record->take_in_outside_change();
        there.now = there.now.addSecs(1200);
        QVERIFY(there.record->add_task("A"));
        QVERIFY(there.record->flip_mark("A"));
        QVERIFY(arrive(there, here));
        here.record->take_in_outside_change();
        for (const RecordFixture *machine : {&here, &there}) {
            // The new A goes to the end of the list with its own mark, while Alpha keeps the first
            // place and the mark of 29 February.
            QCOMPARE(machine->record->tasks(), (QStringList{"Alpha", "B", "C", "A"}));
            QCOMPARE(machine->marks(), (QStringList{"B", "C", "A"}));
            QCOMPARE(entry_of(machine->file(), "2024-02-29"), QStringList{"Alpha"});
        }
    }

    // A machine joins with a file of a version that kept no task periods, met as a conflict
    // copy: its days count its tasks, as they do in that file alone.
    void a_file_of_an_older_version_keeps_its_days_when_it_joins()
    {
        RecordFixture here;
        QVERIFY(here.record->add_task("D")); // the file now holds the periods
        QVERIFY(Json::parse(read_file(here.path).toStdString()).contains("task_periods"));
        QVERIFY(write_data_file(here.folder.filePath(QStringLiteral(
                                    "tallyrow_data.sync-conflict-20240301-120000-ABCDEFG.json")),
                                R"({"items": ["A", "Old"], "history": {"2024-02-10": ["Old", "A"],
                "2024-02-29": ["A"]}})",
                                nullptr));
        here.record->merge_conflict_copies_into(here.merged_copies.path());
        QCOMPARE(here.record->tasks(), (QStringList{"A", "B", "C", "D", "Old"}));
        QCOMPARE(here.record->tasks_on(QDate(2024, 2, 10)), (QStringList{"A", "Old"}));
        QCOMPARE(here.record->tasks_on(QDate(2024, 2, 29)), (QStringList{"A", "B", "C", "Old"}));
    }

    // A peer's record of a rename to a name no task can have (blank, or with white space at
    // its ends), in a conflict copy, renames nothing.
    void a_rename_to_a_blank_name_is_none()
    {
        for (const char *blank : {"   ", " A", ""}) {
            RecordFixture here, there;
            meet(here, there);
            Json peer = Json::parse(read_file(there.path).toStdString());
            peer["sync"]["renames"]["A"] =
                Json::array({blank, peer["sync"]["clock"].get<std::string>()});
            QVERIFY(
                write_data_file(here.folder.filePath(QStringLiteral(
                                    "tallyrow_data.sync-conflict-20240301-120000-ABCDEFG.json")),
                                peer.dump(), nullptr));
            here.record->merge_conflict_copies_into(here.merged_copies.path());
            QCOMPARE(here.record->tasks(), (QStringList{"A", "B", "C"}));
        }
    }

    void a_wrong_clock_loses_no_decision_data()
    {
        QTest::addColumn<int>("days_off_by");
        QTest::newRow("93 days ahead") << 93;
        QTest::newRow("3,000 days ahead") << 3000;
        QTest::newRow("400 days behind") << -400;
    }

    // One machine's clock is far off. What the other decided meanwhile stands on both files,
    // whichever the sync tool kept; a decision made after the other's was seen wins over it,
    // whatever either clock says; and the wrong clock's saves settle nothing early.
    void a_wrong_clock_loses_no_decision()
    {
        QFETCH(int, days_off_by);
        for (const bool here_kept : {false, true}) {
            RecordFixture here, there; // there, the clock is wrong
            meet(here, there);
            there.now = there.now.addDays(days_off_by).addSecs(600);
            there.record->turn_to_current_day();
            QVERIFY(there.record->flip_mark("A"));
            here.now = here.now.addSecs(3600);
            QVERIFY(here.record->flip_mark("B")); // unmarked
            QVERIFY(here.record->remove_task("C"));
            QVERIFY(here.record->add_task("D"));
            settle_with_this_program_closed(here, there, here_kept);
            for (const RecordFixture *machine : {&here, &there}) {
                QCOMPARE(machine->record->tasks(), (QStringList{"A", "B", "D"}));
                QVERIFY(!done_on(machine->record->document(), "2024-03-01").contains("B"));
                QCOMPARE(done_on(machine->record->document(), day_key(there.now.date())),
                         QStringList{"A"});
            }

            // Each in turn decides after seeing the other's decision.
            const auto hand_over = [](RecordFixture &from, RecordFixture &to) {
                QVERIFY(arrive(from, to));
                to.record->take_in_outside_change();
            };
            there.now = there.now.addSecs(60);
            QVERIFY(there.record->remove_task("B"));
            hand_over(there, here);
            QCOMPARE(here.record->tasks(), (QStringList{"A", "D"}));
            here.now = here.now.addSecs(60);
            QVERIFY(here.record->add_task("B"));
            hand_over(here, there);
            there.now = there.now.addSecs(60);
            QVERIFY(there.record->rename_task("D", "Dive"));
            hand_over(there, here);
            here.now = here.now.addSecs(60);
            QVERIFY(here.record->rename_task("Dive", "D"));
            hand_over(here, there);
            for (const RecordFixture *machine : {&here, &there})
                QCOMPARE(machine->record->tasks(), (QStringList{"A", "D", "B"}));
            // The same with a past day's mark, where the wrong clock is ahead (behind, its
            // days are before the list's).
            if (days_off_by > 0) {
                const QDate shared_day =
                    std::min(here.record->today(), there.record->today()).addDays(-1);
                bool done = done_on(there.record->document(), day_key(shared_day)).contains("A");
                for (int turn = 0; turn < 3; ++turn) {
                    RecordFixture &deciding = turn % 2 ? here : there,
                                  &other = turn % 2 ? there : here;
                    done = !done;
                    deciding.now = deciding.now.addSecs(60);
                    QVERIFY(deciding.record->set_mark_on(shared_day, "A", done));
                    hand_over(deciding, other);
                    QCOMPARE(done_on(other.record->document(), day_key(shared_day)).contains("A"),
                             done);
                }
            }

            // A mark taken back here, seen and saved over there, stands against a conflict copy
            // of the file from before it: the wrong clock settles nothing a month early.
            here.now = here.now.addSecs(60);
            QVERIFY(here.record->flip_mark("B"));
            hand_over(here, there);
            const QByteArray before_unmark = read_file(here.path);
            here.now = here.now.addSecs(60);
            QVERIFY(here.record->flip_mark("B"));
            hand_over(here, there);
            there.now = there.now.addSecs(60);
            QVERIFY(there.record->flip_mark("A"));
            hand_over(there, here);
            QVERIFY(write_file(here.folder.filePath(QStringLiteral(
                                   "tallyrow_data.sync-conflict-20240301-130000-ABCDEFG.json")),
                               before_unmark));
            here.record->merge_conflict_copies_into(here.merged_copies.path());
            QVERIFY(!here.record->marks().contains("B"));

            // A month of saves on the wrong clock, a day each, while the other decides apart.
            QVERIFY(flip_daily(there, 40));
            here.now = here.now.addSecs(600);
            QVERIFY(here.record->remove_task("D"));
            settle_with_this_program_closed(here, there, here_kept);
            for (const RecordFixture *machine : {&here, &there})
                QCOMPARE(machine->record->tasks(), (QStringList{"A", "B"}));
            if (QTest::currentTestFailed())
                qWarning("with %s file kept", here_kept ? "this machine's" : "the other's");
        }
    }

    // A long list takes a while to read and merge: that is done on a thread of its own while the
    // window goes on, and a change made meanwhile is neither lost nor undone by its outcome.
    void a_long_list_from_another_machine_is_merged_apart()
    {
        const QByteArray content = long_list(12000);
        QVERIFY(content.size() >= SharedFile::merged_apart_from);
        RecordFixture here(content), there(content);
        QSignalSpy merged(here.record->findChild<SharedFile *>(), &SharedFile::merged_apart);
        QSignalSpy told(here.record.get(), &DailyRecord::merged_from_elsewhere);

        QVERIFY(here.record->flip_mark("Task 9"));
        QVERIFY(there.record->flip_mark("Task 1"));
        QVERIFY(arrive(there, here));
        here.record->take_in_outside_change();
        QVERIFY(!here.record->marks().contains("Task 1")); // not yet: it comes as an event
        QVERIFY(here.record->can_undo());
        QVERIFY(merged.wait(60000));
        QTRY_VERIFY(here.record->marks().contains("Task 1"));
        QVERIFY(!here.record->can_undo()); // it would take Task 1 away too
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toString(), u"From another machine: Task 1 done today."_qs);
        QVERIFY(done_on(Document(Json::parse(read_file(here.path).toStdString())), "2024-03-01")
                    .contains("Task 1"));

        // Changed here while the next one is merged: the save merges at once, and the outcome
        // made apart, of the document before, is passed over.
        QVERIFY(there.record->flip_mark("Task 2"));
        QVERIFY(arrive(there, here));
        here.record->take_in_outside_change();
        QVERIFY(here.record->flip_mark("Task 3"));
        QVERIFY(merged.wait(60000));
        QCoreApplication::processEvents(); // the outcome taken, or passed over
        QVERIFY(!here.record->findChild<MergeApart *>()->busy());
        const QStringList done = {"Task 1", "Task 2", "Task 3", "Task 9"};
        for (const QString &task : done) {
            QVERIFY2(here.record->marks().contains(task), qPrintable(task));
            QVERIFY(done_on(Document(Json::parse(read_file(here.path).toStdString())), "2024-03-01")
                        .contains(task));
        }
        QVERIFY(!here.record->can_undo()); // its save took in Task 2

        // Changed here with a save refused before it merged (another copy holds the file): the
        // outcome, of the document before, is passed over, and the merge made again.
        QTemporaryDir locks;
        InstanceLock lock(here.path, locks.path());
        QString error;
        QVERIFY(lock.acquire(&error));
        here.record->save_only_while_held(&lock);
        QVERIFY(QFile::remove(lock.lock_file()));
        {
            InstanceLock other(here.path, locks.path());
            QVERIFY(other.acquire(&error));
            QVERIFY(there.record->flip_mark("Task 5"));
            QVERIFY(arrive(there, here));
            here.record->take_in_outside_change();
            QVERIFY(here.record->flip_mark("Task 4"));
            QVERIFY(here.record->has_unsaved_change());
            QVERIFY(merged.wait(60000)); // passed over, and begun again
            QVERIFY(merged.wait(60000));
            QTRY_VERIFY(here.record->marks().contains("Task 5"));
            QVERIFY(here.record->marks().contains("Task 4"));
        }
        QVERIFY2(here.record->save_again(&error), qPrintable(error));
        for (const QString &task : {u"Task 4"_qs, u"Task 5"_qs})
            QVERIFY(done_on(Document(Json::parse(read_file(here.path).toStdString())), "2024-03-01")
                        .contains(task));
    }

    // A long file that can't be used is told of once it is read apart, and left as it is; a
    // program closed while a merge is made waits for it.
    void a_long_file_that_cant_be_used_is_told_of_when_read_apart()
    {
        const QByteArray content = long_list(12000);
        RecordFixture here(content);
        QByteArray unusable = content;
        unusable.chop(2);
        QVERIFY(write_data_file(here.path, unusable.toStdString(), nullptr));
        QSignalSpy told(here.record.get(), &DailyRecord::disk_unusable);
        here.record->take_in_outside_change();
        QVERIFY(told.isEmpty());
        QVERIFY(told.wait(60000));
        QVERIFY(told.at(0).at(0).toString().contains(u"JSON"_qs));
        QCOMPARE(read_file(here.path), unusable);
        QCOMPARE(here.record->task_count(), 12000);

        QVERIFY(write_data_file(here.path, content.toStdString(), nullptr));
        here.record->take_in_outside_change();
        here.close();
        QCOMPARE(read_file(here.path), content);
    }

    // A change that decides two things decides both on every machine: a skip takes a mark off,
    // a mark takes a skip back, a rename takes both along.
    void a_change_that_decides_two_things_arrives_whole()
    {
        RecordFixture here, there, third;
        meet(here, there);
        QVERIFY(arrive(here, third));
        third.record->take_in_outside_change();
        const QDate yesterday(2024, 2, 29);
        const auto hand_over = [&](RecordFixture &from) {
            for (RecordFixture *to : {&here, &there, &third}) {
                if (to == &from)
                    continue;
                QVERIFY(arrive(from, *to));
                to->record->take_in_outside_change();
                QVERIFY(read_file(to->path) == read_file(from.path) ||
                        (arrive(*to, from), from.record->take_in_outside_change(), true));
            }
        };
        const auto state_everywhere = [&](const QString &task, bool done, bool skipped) {
            for (const RecordFixture *machine : {&here, &there, &third}) {
                QCOMPARE(done_on(machine->record->document(), "2024-02-29").contains(task), done);
                QCOMPARE(machine->record->days_off().skipped(yesterday, task), skipped);
            }
        };
        state_everywhere("A", true, false);
        here.now = here.now.addSecs(60);
        QVERIFY(here.record->set_skipped(yesterday, "A", true)); // done no longer
        hand_over(here);
        state_everywhere("A", false, true);
        there.now = there.now.addSecs(120);
        QVERIFY(there.record->rename_task("A", "Alpha"));
        hand_over(there);
        state_everywhere("Alpha", false, true);
        third.now = third.now.addSecs(180);
        QVERIFY(third.record->set_mark_on(yesterday, "Alpha", true)); // skipped no longer
        hand_over(third);
        state_everywhere("Alpha", true, false);
    }

    // A machine that saw a stamp far ahead makes its next decisions by its own clock: a later
    // decision made apart on a third machine, whose clock is right, wins over them.
    void a_clock_far_ahead_moves_no_other_clock()
    {
        for (const bool here_kept : {false, true}) {
            RecordFixture here, ahead, third;
            meet(here, ahead);
            QVERIFY(arrive(here, third));
            third.record->take_in_outside_change();
            ahead.now = ahead.now.addDays(93);
            ahead.record->turn_to_current_day();
            QVERIFY(ahead.record->flip_mark("A"));
            QVERIFY(arrive(ahead, here));
            here.record->take_in_outside_change();
            here.now = here.now.addSecs(3600);
            QVERIFY(here.record->flip_mark("B")); // unmarked
            third.now = third.now.addSecs(7200);
            QVERIFY(third.record->flip_mark("B"));
            QVERIFY(third.record->flip_mark("B")); // marked again, later
            settle_with_this_program_closed(here, third, here_kept);
            for (const RecordFixture *machine : {&here, &third})
                QVERIFY(done_on(machine->record->document(), "2024-03-01").contains("B"));
        }
    }

    // A task put on the list under a clock far ahead begins on the day of the machine that
    // reads it: its day is more than a day ahead of that machine's save, so it can't be the
    // first day the task counts, on either machine once its clock is right again.
    void a_task_added_under_a_clock_far_ahead_counts_from_the_day_it_was_seen()
    {
        for (const int days_ahead : {93, 3000}) {
            RecordFixture here, ahead;
            meet(here, ahead);
            ahead.now = ahead.now.addDays(days_ahead);
            ahead.record->turn_to_current_day();
            QVERIFY(ahead.record->add_task("Swim"));
            QVERIFY(ahead.record->flip_mark("Swim"));
            QVERIFY(arrive(ahead, here));
            here.record->take_in_outside_change();
            here.now = here.now.addSecs(3600);
            QVERIFY(here.record->flip_mark("Swim"));
            ahead.now = here.now; // put right
            ahead.record->turn_to_current_day();
            QVERIFY(arrive(here, ahead));
            ahead.record->take_in_outside_change();
            QCOMPARE(read_file(ahead.path), read_file(here.path));
            const QDate today(2024, 3, 1);
            for (const RecordFixture *machine : {&here, &ahead}) {
                QVERIFY(machine->record->tasks_on(today).contains("Swim"));
                const Figures figures(machine->record->document(), today);
                QCOMPARE(figures.first_day(), QDate(2024, 2, 29));
                QCOMPARE(machine->file()["task_periods"]["Swim"].dump(),
                         std::string(R"([{"from":"2024-03-01"}])"));
            }
        }
    }

    // What a machine notes it has seen goes no further than its own clock: the machine far
    // ahead, reading it, settles nothing the third has not had.
    void a_clock_far_ahead_settles_nothing_early()
    {
        for (const bool here_kept : {false, true}) {
            RecordFixture here, ahead, third;
            meet(here, ahead);
            QVERIFY(arrive(here, third));
            third.record->take_in_outside_change();
            const auto hand_over = [](RecordFixture &from, RecordFixture &to) {
                QVERIFY(arrive(from, to));
                to.record->take_in_outside_change();
            };
            ahead.now = ahead.now.addDays(93);
            ahead.record->turn_to_current_day();
            QVERIFY(ahead.record->flip_mark("A"));
            hand_over(ahead, here);
            here.now = here.now.addSecs(3600);
            QVERIFY(here.record->flip_mark("B")); // unmarked
            hand_over(here, ahead);
            ahead.now = ahead.now.addSecs(60);
            QVERIFY(ahead.record->flip_mark("A"));
            hand_over(ahead, here);
            third.now = third.now.addSecs(7200);
            QVERIFY(third.record->flip_mark("C")); // apart
            settle_with_this_program_closed(here, third, here_kept);
            for (const RecordFixture *machine : {&here, &third})
                QCOMPARE(done_on(machine->record->document(), "2024-03-01").contains("B"), false);
        }
    }

    // A machine far ahead that went on alone for two months of its clock still waits for the
    // other, heard of within three months of that clock: an unmark it made a month and more
    // ago, which the other never had, is not settled, and stands against the other's mark.
    void a_clock_far_ahead_forgets_no_one()
    {
        for (const bool here_kept : {false, true}) {
            RecordFixture here, ahead;
            meet(here, ahead);
            ahead.now = ahead.now.addDays(93);
            ahead.record->turn_to_current_day();
            QVERIFY(ahead.record->set_mark_on(QDate(2024, 3, 1), "C", false));
            QVERIFY(flip_daily(ahead, 62));
            here.now = here.now.addSecs(3600);
            QVERIFY(here.record->flip_mark("B")); // apart
            settle_with_this_program_closed(here, ahead, here_kept);
            for (const RecordFixture *machine : {&here, &ahead})
                QVERIFY(!done_on(machine->record->document(), "2024-03-01").contains("C"));
        }
    }

    // A machine silent for four months, no longer waited for, brings what it decided before and
    // never sent: its own stamps were never settled without it.
    void a_machine_silent_for_months_loses_nothing_it_never_sent()
    {
        for (const bool here_kept : {false, true}) {
            RecordFixture here, silent;
            meet(here, silent);
            silent.now = silent.now.addSecs(600);
            QVERIFY(silent.record->flip_mark("C")); // unmarked, never sent
            silent.close();
            QVERIFY(flip_daily(here, 120));
            QCOMPARE(Json::parse(read_file(here.path).toStdString())["sync"]["seen"].size(), 1u);
            silent.now = here.now;
            settle_with_this_program_closed(silent, here, !here_kept);
            for (const RecordFixture *machine : {&here, &silent})
                QVERIFY(!done_on(machine->record->document(), "2024-03-01").contains("C"));
        }
    }

    // A clock set back by weeks after it settled: what it decides then still counts.
    void a_clock_set_back_still_decides()
    {
        for (const bool here_kept : {false, true}) {
            RecordFixture here, there;
            meet(here, there);
            for (int day = 0; day < 60; ++day) {
                here.now = here.now.addDays(1);
                here.record->turn_to_current_day();
                QVERIFY(here.record->flip_mark("A"));
                QVERIFY(arrive(here, there));
                there.record->take_in_outside_change();
                there.now = here.now;
                there.record->turn_to_current_day();
                QVERIFY(there.record->flip_mark("B"));
                QVERIFY(arrive(there, here));
                here.record->take_in_outside_change();
            }
            const QDate marked = here.record->today().addDays(-50); // settled
            QVERIFY(done_on(here.record->document(), day_key(marked)).contains("A"));
            here.now = here.now.addDays(-45);
            QVERIFY(here.record->set_mark_on(marked, "A", false));
            there.now = there.now.addSecs(60);
            QVERIFY(there.record->flip_mark("C")); // apart
            settle_with_this_program_closed(here, there, here_kept);
            for (const RecordFixture *machine : {&here, &there})
                QVERIFY(!done_on(machine->record->document(), day_key(marked)).contains("A"));
        }
    }

    // A machine whose clock is behind, silent until the others no longer waited for it,
    // comes back: what it decides after reading their file stands, also against a conflict.
    void a_machine_behind_and_silent_comes_back_and_is_heard()
    {
        for (const bool here_kept : {false, true}) {
            RecordFixture here, behind;
            meet(here, behind);
            behind.close();
            QVERIFY(flip_daily(here, 120));
            QVERIFY(Json::parse(read_file(here.path).toStdString())["sync"].contains("floor"));
            behind.now = here.now.addDays(-400);
            QVERIFY(arrive(here, behind));
            QVERIFY2(behind.open(), qPrintable(behind.error));
            QVERIFY(behind.record->remove_task("C"));
            here.now = here.now.addSecs(600);
            QVERIFY(here.record->flip_mark("B"));
            settle_with_this_program_closed(here, behind, here_kept);
            for (const RecordFixture *machine : {&here, &behind})
                QCOMPARE(machine->record->tasks(), (QStringList{"A", "B"}));
        }
    }

    // A peer writes stamps no clock shows (past the year 9999) and floors far ahead: they
    // decide nothing. The user's later unmark and removal here, and what the other machine
    // decided apart meanwhile, stand on both files; neither takes the floor.
    void hostile_stamps_and_floor_win_nothing()
    {
        for (const bool here_kept : {false, true}) {
            RecordFixture here, there;
            meet(here, there);
            there.now = there.now.addSecs(600);
            QVERIFY(there.record->flip_mark("C")); // unmarked
            QVERIFY(there.record->add_task("E"));

            Json hostile = Json::parse(read_file(here.path).toStdString());
            const std::string far_ahead =
                QStringLiteral("%1-66666666")
                    .arg(quint64(QDateTime(QDate(2200, 1, 1), QTime(0, 0)).toMSecsSinceEpoch())
                             << 12,
                         16, 16, QChar(u'0'))
                    .toStdString();
            hostile["sync"]["floor"] = far_ahead;
            for (const RecordFixture *machine : {&here, &there})
                hostile["sync"]["floors"][SyncState::machine_for(machine->path)] = far_ahead;
            hostile["sync"]["clock"] = "ffffffffffffffff-66666666";
            for (auto &[task, stamp] : hostile["sync"]["marks"]["2024-03-01"].items())
                stamp = "ffffffffffffffff-66666666";
            for (auto &[task, decision] : hostile["sync"]["tasks"].items())
                decision[1] = "ffffffffffffffff-66666666";
            QVERIFY(write_data_file(here.path, hostile.dump(), nullptr));
            here.record->take_in_outside_change();
            here.now = here.now.addSecs(1200);
            QVERIFY(here.record->flip_mark("B")); // unmarked
            QVERIFY(here.record->remove_task("A"));

            settle_with_this_program_closed(here, there, here_kept);
            for (const RecordFixture *machine : {&here, &there}) {
                QCOMPARE(machine->record->tasks(), (QStringList{"B", "C", "E"}));
                QCOMPARE(machine->marks(), QStringList());
                const QByteArray file = read_file(machine->path);
                QVERIFY2(!file.contains("ffffffffffffffff") &&
                             !file.contains(QByteArray::fromStdString(far_ahead)),
                         file.constData());
            }
            if (QTest::currentTestFailed())
                qWarning("with %s file kept", here_kept ? "this machine's" : "the other's");
        }
    }

    // The times of decisions are dropped once every machine has had them for a month: a year
    // of use adds only the last month's to the file, and what was decided stays as it was.
    void a_year_of_decisions_keeps_only_the_last_months_times()
    {
        RecordFixture here, there;
        meet(here, there); // "there" is another machine the file has met
        // Day 0 is 2 March 2024 and day 364 is 1 March 2025. A is marked on each of these days and
        // B on the odd ones.
        for (int day = 0; day < 365; ++day) {
            here.now = here.now.addDays(1);
            here.record->turn_to_current_day();
            QVERIFY(here.record->flip_mark("A"));
            if (day % 2)
                QVERIFY(here.record->flip_mark("B"));
            // This is 10 June 2024. By the end the other machine has been silent for more than
            // eight months.
            if (day == 100) { // the other machine is heard of again
                there.now = here.now;
                there.record->turn_to_current_day();
                QVERIFY(arrive(here, there));
                there.record->take_in_outside_change();
                QVERIFY(there.record->flip_mark("C"));
                QVERIFY(arrive(there, here));
                here.record->take_in_outside_change();
            }
        }
        const Json sync = Json::parse(read_file(here.path).toStdString())["sync"];
        // The bounds allow for where the month's edge falls: with a mark decided every day, a
        // month's times are some 30 to 32 days.
        QVERIFY(sync["marks"].size() >= 30);
        QVERIFY2(sync["marks"].size() <= 32, sync["marks"].dump().c_str());
        // Three months before the last day, so well outside the month that is kept, while the last
        // day itself must be there.
        QVERIFY(!sync["marks"].contains("2024-12-01"));
        QVERIFY(sync["marks"].contains(day_key(here.now.date())));
        // Both machines are noted as having seen what they read; the other, silent for more
        // than three months, is no longer waited for.
        QCOMPARE(sync["seen"].size(), 1u);
        // Settled or not, every day stands as decided.
        for (int day = 0; day < 365; ++day) {
            // The same dates as in the loop above, counted from 2 March.
            const QDate date = QDate(2024, 3, 2).addDays(day);
            QVERIFY(here.record->document().find_day(day_key(date)));
            QCOMPARE(done_on(here.record->document(), day_key(date)).contains("B"), day % 2 == 1);
        }
    }

    // Random schedules on 2 to 4 machines: marks, unmarks, past days, adds, removals, renames,
    // moves, undo and redo; programs opened and closed; machines meeting and parting. Every
    // machine ends with the same file, holding each user's latest decisions. TALLYROW_SCHEDULES
    // sets how many; TALLYROW_SEED runs one schedule again.
    void random_schedules_converge_with_every_decision()
    {
        const int schedules = qEnvironmentVariableIsSet("TALLYROW_SCHEDULES")
                                  ? qEnvironmentVariableIntValue("TALLYROW_SCHEDULES")
                                  : 1000;
        const quint32 first_seed = qEnvironmentVariableIsSet("TALLYROW_SEED")
                                       ? quint32(qEnvironmentVariableIntValue("TALLYROW_SEED"))
                                       : QRandomGenerator::global()->bounded(1u << 30);
        const int count = qEnvironmentVariableIsSet("TALLYROW_SEED") ? 1 : schedules;
        qInfo("seeds %u to %u", first_seed, first_seed + count - 1);
        for (quint32 seed = first_seed; seed < first_seed + quint32(count); ++seed) {
            // Every other schedule on clocks that are wrong.
            Simulation simulation(seed, seed % 2);
            QRandomGenerator steps(seed);
            simulation.run(20 + int(steps.bounded(60)));
            const bool settled = simulation.settle();
            const QString fault = settled ? simulation.fault_in(simulation.document())
                                          : QStringLiteral("the machines never agree");
            if (!fault.isEmpty())
                QFAIL(qPrintable(
                    QStringLiteral("seed %1: %2, after\n%3").arg(seed).arg(fault, simulation.log)));
        }
    }
};

// Nothing here needs a window, so the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestMachines)
#include "test_machines.moc"
