// One list on several machines through a sync tool, without a window: changes made apart, on
// programs closed while the tool settles a conflict, and many random schedules of all of it.

#include "store/daily_record.h"
#include "store/disk/data_file.h"
#include "tests/support/files.h"
#include "tests/support/record_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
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
    here.close();
    QVERIFY(here_kept ? resolve_conflict(here, there) : resolve_conflict(there, here));
    there.record->merge_conflict_copies_into(there.merged_copies.path());
    there.record->take_in_outside_change();
    QVERIFY2(here.open(), qPrintable(here.error));
    for (int round = 0; round < 3 && read_file(here.path) != read_file(there.path); ++round) {
        QVERIFY(arrive(here, there));
        there.record->take_in_outside_change();
        QVERIFY(arrive(there, here));
        here.record->take_in_outside_change();
    }
    QCOMPARE(read_file(here.path), read_file(there.path));
    for (const RecordFixture *machine : {&here, &there})
        QCOMPARE(files_in(machine->folder.path()), QStringList{"tallyrow_data.json"});
}

// Both machines as one after they met, with C marked here.
void meet(RecordFixture &here, RecordFixture &there)
{
    QVERIFY(here.record->flip_mark("C"));
    QVERIFY(arrive(here, there));
    there.record->take_in_outside_change();
    QCOMPARE(there.marks(), (QStringList{"B", "C"}));
}

// A schedule of the simulation: machines with a folder the sync tool keeps in step, each with
// the program running or not, a clock all share, and what each user decided, in order.
class Simulation {
public:
    explicit Simulation(quint32 seed)
        : random(seed)
        , now(QDate(2024, 3, 1), QTime(8, 0))
    {
        const int count = 2 + static_cast<int>(random.bounded(3));
        const QByteArray start = R"({"items": ["A", "B", "C"], "history": {}})";
        for (int i = 0; i < count; ++i) {
            Machine &machine = machines.emplace_back();
            machine.device = QString(7, QChar('A' + i));
            machine.folder = root.filePath(QStringLiteral("machine %1").arg(i));
            machine.merged = root.filePath(QStringLiteral("merged %1").arg(i));
            QDir().mkpath(machine.folder);
            machine.path = QDir(machine.folder).filePath(QStringLiteral("tallyrow_data.json"));
            write_file(machine.path, start);
            machine.seen = start;
            open(machine);
        }
        for (int i = 0; i < count; ++i) {
            for (int j = i + 1; j < count; ++j)
                in_common[{i, j}] = start;
        }
        for (const char *task : {"A", "B", "C"})
            list_decisions.push_back({task, true, {}});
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
            }
        }
    }

    // Every program running, and every machine meeting every other until nothing changes.
    bool settle()
    {
        for (Machine &machine : machines) {
            if (!machine.record)
                open(machine);
        }
        for (int round = 0; round < 8; ++round) {
            for (size_t i = 0; i < machines.size(); ++i) {
                for (size_t j = i + 1; j < machines.size(); ++j)
                    meet(int(i), int(j));
            }
            bool same = true;
            for (const Machine &machine : machines) {
                same = same && read_file(machine.path) == read_file(machines[0].path) &&
                       files_in(machine.folder) == QStringList{"tallyrow_data.json"};
            }
            if (same)
                return true;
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
        std::map<QString, bool> latest_listed;
        for (const ListDecision &decision : list_decisions)
            latest_listed[last_name(decision.task)] = decision.on;
        std::set<QString> listed;
        for (const auto &[task, on] : latest_listed) {
            if (on)
                listed.insert(task);
        }
        const QStringList tasks = task_names(document);
        if (std::set<QString>(tasks.begin(), tasks.end()) != listed)
            return QStringLiteral("the list is %1, not %2")
                .arg(tasks.join(", "), QStringList(listed.begin(), listed.end()).join(", "));
        std::map<std::pair<std::string, QString>, bool> latest_mark;
        for (const MarkDecision &decision : mark_decisions)
            latest_mark[{decision.day, last_name(decision.task)}] = decision.done;
        for (const auto &[cell, done] : latest_mark) {
            if (done_on(document, cell.first).contains(cell.second) != done)
                return QStringLiteral("%1 on %2 should be %3")
                    .arg(cell.second, QString::fromStdString(cell.first),
                         done ? "marked" : "unmarked");
        }
        const DaysOff days_off = DaysOff::of(document);
        std::map<std::pair<std::string, QString>, bool> latest_skip;
        for (const MarkDecision &decision : skip_decisions)
            latest_skip[{decision.day, last_name(decision.task)}] = decision.done;
        for (const auto &[cell, skipped] : latest_skip) {
            if (days_off.skipped(date_of_key(cell.first), cell.second) != skipped)
                return QStringLiteral("%1 on %2 should be %3")
                    .arg(cell.second, QString::fromStdString(cell.first),
                         skipped ? "skipped" : "not skipped");
        }
        for (const auto &[day, note] : off_decisions) {
            const auto found = days_off.off.find(day);
            const std::optional<std::string> stands =
                found == days_off.off.end() ? std::nullopt : std::optional(found->second);
            if (stands != note)
                return QStringLiteral("%1 should be %2")
                    .arg(QString::fromStdString(day),
                         note ? "off, " + QString::fromStdString(*note) : "not off");
        }
        return {};
    }

    const Document &document() const { return machines[0].record->document(); }
    QString log;

private:
    struct Machine {
        QString device, folder, merged, path;
        std::unique_ptr<DailyRecord> record;
        QByteArray seen;     // the file as the sync tool last saw it
        qint64 modified = 0; // when its content last changed, as the tool takes it
    };
    struct MarkDecision {
        std::string day;
        QString task;
        bool done;
    };
    struct ListDecision {
        QString task;
        bool on;
        QString renamed_to;
    };
    using Days = std::map<std::string, std::set<QString>>;

    void open(Machine &machine)
    {
        QString error;
        machine.record = DailyRecord::open(machine.path, &error, [this] { return now; });
        QVERIFY2(machine.record, qPrintable(error));
        machine.record->merge_conflict_copies_into(machine.merged);
    }

    static Days days_of(const Document &document)
    {
        Days days;
        for (const Document::Day &day : document.days()) {
            for (const QString &name : done_on(document, day.key))
                days[day.key].insert(name);
        }
        return days;
    }

    static Days skips_of(const Document &document)
    {
        Days days;
        for (const auto &[day, tasks] : DaysOff::of(document).skips) {
            for (const std::string &task : tasks)
                days[day].insert(QString::fromStdString(task));
        }
        return days;
    }

    // One thing a user does on the machine, noted as the decisions it made.
    void decide(Machine &machine)
    {
        DailyRecord &record = *machine.record;
        record.take_in_outside_change(); // what came from elsewhere is not this user's doing
        const QStringList tasks = record.tasks();
        const Days before = days_of(record.document());
        const Days skips_before = skips_of(record.document());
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
        switch (random.bounded(11)) {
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
    }

    // The skips and days off a change decided, as it stands against what was before.
    void note_days_off(const Machine &machine, Days skips_before,
                       const std::map<std::string, std::string> &off_before,
                       const std::optional<std::pair<QString, QString>> &renamed)
    {
        if (renamed) {
            for (auto &[day, names] : skips_before) {
                if (names.erase(renamed->first))
                    names.insert(renamed->second);
            }
        }
        noted_differences(skips_before, skips_of(machine.record->document()), skip_decisions);
        const std::map<std::string, std::string> off = machine.record->days_off().off;
        const auto note_in = [](const std::map<std::string, std::string> &days,
                                const std::string &day) {
            const auto found = days.find(day);
            return found == days.end() ? std::nullopt : std::optional(found->second);
        };
        for (const auto *side : {&off_before, &off}) {
            for (const auto &[day, note] : *side) {
                if (note_in(off_before, day) != note_in(off, day))
                    off_decisions[day] = note_in(off, day);
            }
        }
    }

    // Each name a day gained or lost between `was` and `is`, as a decision.
    static void noted_differences(const Days &was, const Days &is,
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
                    decisions.push_back({day, name, false});
            }
            for (const QString &name : after) {
                if (!before.count(name))
                    decisions.push_back({day, name, true});
            }
        }
    }

    void note_decisions(const Machine &machine, Days before, const QStringList &tasks_before,
                        const std::optional<std::pair<QString, QString>> &renamed)
    {
        const DailyRecord &record = *machine.record;
        QStringList listed_before = tasks_before;
        if (renamed) {
            list_decisions.push_back({renamed->first, false, renamed->second});
            list_decisions.push_back({renamed->second, true, {}});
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
                list_decisions.push_back({name, true, {}});
        }
        for (const QString &name : listed_before) {
            if (!listed.contains(name))
                list_decisions.push_back({name, false, {}});
        }
        noted_differences(before, days_of(record.document()), mark_decisions);
    }

    // Notes a change of the machine's file, at the time the tool sees it.
    void look_at(Machine &machine)
    {
        const QByteArray content = read_file(machine.path);
        if (content != machine.seen) {
            machine.seen = content;
            machine.modified = now.toMSecsSinceEpoch();
        }
    }

    void put(Machine &machine, const QByteArray &content, qint64 modified)
    {
        write_data_file(machine.path, content.toStdString(), nullptr);
        machine.seen = content;
        machine.modified = modified;
    }

    // Syncthing between two machines: a file changed on one side only goes to the other; changed
    // on both, the later one is kept on both and the earlier one put beside it on both, named
    // after its time and device (equal times: the larger device id loses).
    void meet(int i, int j)
    {
        now = now.addSecs(1);
        Machine &one = machines[i], &other = machines[j];
        look_at(one);
        look_at(other);
        QByteArray &common = in_common[{i, j}];
        if (one.seen != other.seen) {
            const bool one_changed = one.seen != common, other_changed = other.seen != common;
            if (one_changed && !other_changed) {
                put(other, one.seen, one.modified);
            } else if (other_changed && !one_changed) {
                put(one, other.seen, other.modified);
            } else {
                const bool one_kept = one.modified != other.modified ? one.modified > other.modified
                                                                     : one.device < other.device;
                Machine &kept = one_kept ? one : other, &lost = one_kept ? other : one;
                const QString copy =
                    QStringLiteral("tallyrow_data.sync-conflict-%1-%2.json")
                        .arg(QDateTime::fromMSecsSinceEpoch(lost.modified, QTimeZone::utc())
                                 .toString(QStringLiteral("yyyyMMdd-HHmmss")),
                             lost.device);
                for (Machine *side : {&one, &other})
                    write_data_file(QDir(side->folder).filePath(copy), lost.seen.toStdString(),
                                    nullptr);
                put(lost, kept.seen, kept.modified);
            }
            log += QStringLiteral("%1 %2 meets %3\n")
                       .arg(now.toString(Qt::ISODate), one.device, other.device);
        }
        common = one.seen;
        for (Machine *side : {&one, &other}) {
            if (side->record)
                side->record->take_in_outside_change();
        }
    }

    QRandomGenerator random;
    QDateTime now;
    // Thousands of saves, each made durable: in memory where the machine has a folder there.
    QTemporaryDir root{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                           ? QStringLiteral("/dev/shm/tallyrow-machines-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/tallyrow-machines-XXXXXX")};
    std::vector<Machine> machines;
    std::map<std::pair<int, int>, QByteArray> in_common;
    std::vector<MarkDecision> mark_decisions;
    std::vector<MarkDecision> skip_decisions;
    std::map<std::string, std::optional<std::string>> off_decisions; // the latest of each day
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
        for (int save = 1; save < saves_apart; ++save) {
            here.now = here.now.addSecs(60);
            QVERIFY(here.record->flip_mark("C"));
        }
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
        QTest::newRow("removed there, added here: the days between count without it")
            << Step([](RecordFixture &m) { return m.record->remove_task("C"); })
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
                   QCOMPARE(days_off.skipped_on(today.addDays(-1)),
                            (std::vector<QString>{"A", "B"}));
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
        for (const bool here_kept : {false, true}) {
            RecordFixture on_here, on_there;
            meet(on_here, on_there);
            on_there.now = on_there.now.addSecs(600);
            QVERIFY(there(on_there));
            on_here.now = on_here.now.addSecs(1200);
            QVERIFY(here(on_here));
            settle_with_this_program_closed(on_here, on_there, here_kept);
            for (const RecordFixture *machine : {&on_here, &on_there}) {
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
        QVERIFY(arrive(here, there));
        there.record->take_in_outside_change();
        there.now = there.now.addSecs(1200);
        QVERIFY(there.record->add_task("A"));
        QVERIFY(there.record->flip_mark("A"));
        QVERIFY(arrive(there, here));
        here.record->take_in_outside_change();
        for (const RecordFixture *machine : {&here, &there}) {
            QCOMPARE(machine->record->tasks(), (QStringList{"Alpha", "B", "C", "A"}));
            QCOMPARE(machine->marks(), (QStringList{"B", "C", "A"}));
            QCOMPARE(entry_of(machine->file(), "2024-02-29"), QStringList{"Alpha"});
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
            for (int day = 0; day < 40; ++day) {
                there.now = there.now.addDays(1);
                there.record->turn_to_current_day();
                QVERIFY(there.record->flip_mark("A"));
            }
            here.now = here.now.addSecs(600);
            QVERIFY(here.record->remove_task("D"));
            settle_with_this_program_closed(here, there, here_kept);
            for (const RecordFixture *machine : {&here, &there})
                QCOMPARE(machine->record->tasks(), (QStringList{"A", "B"}));
            if (QTest::currentTestFailed())
                qWarning("with %s file kept", here_kept ? "this machine's" : "the other's");
        }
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

    // A machine whose clock is behind, silent until the others no longer waited for it,
    // comes back: what it decides after reading their file stands, also against a conflict.
    void a_machine_behind_and_silent_comes_back_and_is_heard()
    {
        for (const bool here_kept : {false, true}) {
            RecordFixture here, behind;
            meet(here, behind);
            behind.close();
            for (int day = 0; day < 120; ++day) {
                here.now = here.now.addDays(1);
                here.record->turn_to_current_day();
                QVERIFY(here.record->flip_mark("A"));
            }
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

    // A peer writes stamps no clock shows (past the year 9999) and a "floor" far ahead: they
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
        for (int day = 0; day < 365; ++day) {
            here.now = here.now.addDays(1);
            here.record->turn_to_current_day();
            QVERIFY(here.record->flip_mark("A"));
            if (day % 2)
                QVERIFY(here.record->flip_mark("B"));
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
        QVERIFY(sync["marks"].size() >= 30);
        QVERIFY2(sync["marks"].size() <= 32, sync["marks"].dump().c_str());
        QVERIFY(!sync["marks"].contains("2024-12-01"));
        QVERIFY(sync["marks"].contains(day_key(here.now.date())));
        // Both machines are noted as having seen what they read; the other, silent for more
        // than three months, is no longer waited for.
        QCOMPARE(sync["seen"].size(), 1u);
        // Settled or not, every day stands as decided.
        for (int day = 0; day < 365; ++day) {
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
            Simulation simulation(seed);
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

QTEST_GUILESS_MAIN(TestMachines)
#include "test_machines.moc"
