// The merge of two changed copies of the data file, case by case, without a window.

#include "store/document/days_off.h"
#include "store/sync/merge.h"
#include "store/sync/sync_state.h"

#include <QTest>

#include <set>

namespace {

// Turns one case's JSON text into a Document. The helper keeps the cases readable as literals, and
// the order in which a literal writes its members and days carries over into the texts compared
// below.
Document document_of(const QByteArray &json)
{
    return Document(Json::parse(json.toStdString()));
}

// The merging machine's clock, a few days after the cases' days.
const qint64 now_ms = QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch();

// A kind of decision each side stamps, and how a document stands on it.
enum class Decision { Mark, Task, Order, Skip, DayOff, Weekdays };

// Reduces a document to one short text that tells how a single decision came out, so that six
// unlike kinds can be compared the same way. The day is 3 March 2024 and the task, where one is
// asked for, is Read; a new row of the_later_decision_wins_whichever_side_made_it_data has to put
// its decision on these, or both sides read alike.
QString standing_on(Decision decision, const Document &document)
{
    const QDate day(2024, 3, 3);
    const DaysOff days_off = DaysOff::of(document);
    switch (decision) {
    case Decision::Mark:
        return done_on(document, day_key(day)).join(u',');
    // One text serves both kinds, since the joined list shows which tasks are there and how they
    // are ordered: "Read,Walk" against "Read" for a task taken off, "Read,Walk" against
    // "Walk,Read" for the order.
    case Decision::Task:
    case Decision::Order:
        return task_names(document).join(u',');
    case Decision::Skip:
        return days_off.skipped(day, QStringLiteral("Read")) ? QStringLiteral("skipped")
                                                             : QStringLiteral("due");
    case Decision::DayOff:
        return days_off.day_off(day).value_or(QStringLiteral("a working day"));
    // Asks for the weekdays in force on 3 March, so a case's period has to begin on that day or
    // before it; the cases use one from 1 March.
    case Decision::Weekdays:
        return QString::number(days_off.weekdays(QStringLiteral("Read"), day));
    }
    // Every kind returns from inside the switch; this gives the function a value on the path after
    // it.
    return {};
}

// What every case starts from: Read and Walk, two days.
const QByteArray base = R"({"items": ["Read", "Walk"], "history": {
    "2024-03-01": ["Read"], "2024-03-02": ["Read", "Walk"]}, "note": 1})";

} // namespace

// Checks merged_document on pairs of documents written out as JSON, and SyncState where it reads a
// file with a single floor. The cases fall into three groups: changes told apart by a common base,
// decisions told apart by their stamps, and copies with neither, which are united. In each call
// the third document is the data file's side, whose order and values stand where nothing else
// decides; swapping the second and third arguments therefore changes the order of a result, but
// not the marks it holds.
class TestMerge : public QObject {
    Q_OBJECT

private slots:
    // Each row gives two documents that grew out of base and the one they must merge into. None of
    // them carries stamps, so a change can be found only by comparing a side with base. The merged
    // text is compared with its order, so a row also fixes the order of tasks, days, marks and
    // members.
    void three_ways_data()
    {
        QTest::addColumn<QByteArray>("ours");
        QTest::addColumn<QByteArray>("theirs");
        QTest::addColumn<QByteArray>("merged");
        // Our side is base itself, so everything that differs is their change, and the result is
        // their document: Walk added on 1 March and a new 3 March.
        QTest::newRow("only theirs changed")
            << base
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read", "Walk"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-03": ["Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read", "Walk"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-03": ["Walk"]}, "note": 1})");
        // The mirror of the row before, with a list turned round and a mark taken out. 1 March
        // stays in the history as an empty list; a day that loses its last mark is not dropped.
        QTest::newRow("only ours changed")
            << QByteArray(R"({"items": ["Walk", "Read"], "history": {"2024-03-01": [],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})")
            << base << QByteArray(R"({"items": ["Walk", "Read"], "history": {"2024-03-01": [],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})");
        // We took Read out of 2 March and they added Walk to 1 March. Marks are weighed one by one
        // against base, so Read on 2 March, which they still hold, is not taken for something they
        // added.
        QTest::newRow("marks added and taken out on both sides, the same day")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read", "Walk"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read", "Walk"],
                             "2024-03-02": ["Walk"]}, "note": 1})");
        // 3 March is not in base, so neither side can have taken a mark out of it: ours has Walk,
        // theirs Read, and the result is both, ours first. The days keep the order of their file,
        // here the 4th before the 3rd, and their empty 4 March is kept too.
        QTest::newRow("a new day on both sides: every mark of both")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-03": ["Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-04": [],
                             "2024-03-03": ["Read"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-04": [],
                             "2024-03-03": ["Walk", "Read"]}, "note": 1})");
        // Each side has one day the other lacks. Their days come first as they stand, then 5
        // March, which only we have.
        QTest::newRow("a day only ours has comes after theirs")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-05": ["Read"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-04": ["Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-04": ["Walk"],
                             "2024-03-05": ["Read"]}, "note": 1})");
        // Against base we removed Read and added Swim, while they added Cook. Their list Read,
        // Walk, Cook loses Read and gets Swim at its end, which gives Walk, Cook, Swim. The marks
        // of Read stay in the history, since removing a task does not touch the days it was done.
        QTest::newRow("the list changed on both sides: added kept, removed gone, their order")
            << QByteArray(R"({"items": ["Walk", "Swim"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk", "Cook"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Walk", "Cook", "Swim"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})");
        // They left Read before Walk as in base, so only we moved anything and our Walk, Read
        // holds. Cook, unknown to us, goes after them.
        QTest::newRow("moved here, added there: our order, their task after")
            << QByteArray(R"({"items": ["Walk", "Read"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk", "Cook"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Walk", "Read", "Cook"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})");
        // A mark is no decision about the list: our Walk on 3 March does not bring Walk back, and
        // their removal does not take the mark away. A history may therefore name tasks the list
        // no longer has.
        QTest::newRow("a task removed there and marked here stays removed, its mark kept")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-03": ["Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-03": ["Walk"]}, "note": 1})");
        // We dropped "note" and added "mine"; they kept "note" as it was in base and added
        // "theirs". Our removal counts as a change, so "note" goes, and our new member is put
        // after theirs.
        QTest::newRow("members we don't use: theirs, unless ours changed")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "mine": true})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1, "theirs": [1]})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "theirs": [1], "mine": true})");
        // Their 1 March is an object, which has no marks to weigh one by one, so the day is taken
        // whole from the side that changed it. Our new 3 March is still merged in as usual.
        QTest::newRow("a day that is not a list: theirs where only they changed it")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"], "2024-03-03": ["Read"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": {"odd": 1},
                             "2024-03-02": ["Read", "Walk"]}, "note": 1})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": {"odd": 1},
                             "2024-03-02": ["Read", "Walk"], "2024-03-03": ["Read"]}, "note": 1})");
        // Swim has one period on each side and ends up with both, sorted by first day: 3 March
        // alone, then from 5 March on. Read comes before Swim in the result although their file
        // names only Swim first, because the periods follow the list of tasks.
        QTest::newRow("a task's periods on both sides: the earlier first day, in list order")
            << QByteArray(R"({"items": ["Read", "Walk", "Swim"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1,
                             "task_periods": {"Swim": [{"from": "2024-03-05"}]}})")
            << QByteArray(R"({"items": ["Read", "Walk", "Swim"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1,
                             "task_periods": {"Swim": [{"from": "2024-03-03", "until": "2024-03-03"}],
                                              "Read": [{"from": "2024-03-01"}]}})")
            << QByteArray(R"({"items": ["Read", "Walk", "Swim"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1,
                             "task_periods": {"Read": [{"from": "2024-03-01"}],
                                              "Swim": [{"from": "2024-03-03", "until": "2024-03-03"},
                                                       {"from": "2024-03-05"}]}})");
        // Days off without times (written by copies that don't stamp them): what changed since
        // the base, per day, per task and day, per task.
        QTest::newRow("days off: each side's changes since the base")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1,
                             "days_off": {"off": {"2024-03-09": "Ill"},
                                          "skipped": {"2024-03-01": ["Walk"]}}})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1,
                             "days_off": {"off": {"2024-03-08": "Trip"},
                                          "weekdays": {"Walk": [{"from": "2024-03-02",
                                                                 "days": [6, 7]}]}}})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"],
                             "2024-03-02": ["Read", "Walk"]}, "note": 1,
                             "days_off": {"off": {"2024-03-08": "Trip", "2024-03-09": "Ill"},
                                          "skipped": {"2024-03-01": ["Walk"]},
                                          "weekdays": {"Walk": [{"from": "2024-03-02",
                                                                 "days": [6, 7]}]}}})");
    }

    // Merges each row in both directions. The first result must match the expected text exactly;
    // the second is held only to the same days and marks, since order depends on which document is
    // passed as theirs.
    void three_ways()
    {
        QFETCH(QByteArray, ours);
        QFETCH(QByteArray, theirs);
        QFETCH(QByteArray, merged);
        const Document common = document_of(base);
        // The first argument is a pointer because a merge may have no common version; here there
        // always is one, and every added or removed mark is judged against it.
        const Document result =
            merged_document(&common, document_of(ours), document_of(theirs), now_ms);
        // The expected text is parsed and dumped again to lose the spaces and line breaks of the
        // literal. Its order of members and marks stays, and is part of the comparison.
        QCOMPARE(QString::fromStdString(result.to_json().dump()),
                 QString::fromStdString(Json::parse(merged.toStdString()).dump()));
        // Nothing either side did is lost whichever side saves: merged the other way, the same
        // marks of every day (the list's order is the saving side's).
        const Json one_way = result.to_json();
        const Json other_way =
            merged_document(&common, document_of(theirs), document_of(ours), now_ms).to_json();
        // Equal numbers of days, together with the check below that each day of one is found in
        // the other, mean that both histories hold the same days.
        QCOMPARE(other_way["history"].size(), one_way["history"].size());
        for (const auto &[key, marks] : one_way["history"].items()) {
            // Has to come before the days are read below: other_way is const, and indexing a const
            // Json by a key it does not have is undefined.
            QVERIFY2(other_way["history"].contains(key), key.c_str());
            // A day that is no list, like the object of 1 March in one row, has no marks to put
            // into a set.
            if (!marks.is_array())
                continue;
            // Sets leave the order out: for the new 3 March one direction gives Walk, Read, and
            // only the presence of both names has to agree in the other.
            std::set<std::string> mine(marks.begin(), marks.end());
            std::set<std::string> theirs_too(other_way["history"][key].begin(),
                                             other_way["history"][key].end());
            QVERIFY2(mine == theirs_too, key.c_str());
        }
    }

    // Each kind of decision, made on both sides: the later one wins, whichever side made it
    // and whichever side saves, with or without a version both last had.
    void the_later_decision_wins_whichever_side_made_it_data()
    {
        // A column of its own for the kind, as the test needs it to choose what standing_on reads.
        QTest::addColumn<Decision>("decision");
        QTest::addColumn<QByteArray>("one");   // one side's document, with its stamp as "%1"
        QTest::addColumn<QByteArray>("other"); // the other side's
        // The second document has no mark for Read, only a stamp. That stamp is what makes the
        // missing mark a decision to take it out, which can win over the mark if it is later.
        QTest::newRow("a mark")
            << Decision::Mark
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-03": ["Read"]},
                             "sync": {"marks": {"2024-03-03": {"Read": "%1"}}}})")
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {"2024-03-03": []},
                             "sync": {"marks": {"2024-03-03": {"Read": "%1"}}}})");
        // A task's stamp comes with the word "on" or "off", and here the word agrees with whether
        // Walk is in that side's list.
        QTest::newRow("a task put on or taken off")
            << Decision::Task << QByteArray(R"({"items": ["Read", "Walk"], "history": {},
                             "sync": {"tasks": {"Walk": ["on", "%1"]}}})")
            << QByteArray(R"({"items": ["Read"], "history": {},
                             "sync": {"tasks": {"Walk": ["off", "%1"]}}})");
        // The order has one stamp for the whole list, not one for each task, so one side's order
        // wins as a whole.
        QTest::newRow("the order")
            << Decision::Order
            << QByteArray(R"({"items": ["Read", "Walk"], "history": {}, "sync": {"order": "%1"}})")
            << QByteArray(R"({"items": ["Walk", "Read"], "history": {}, "sync": {"order": "%1"}})");
        // As with a mark, the side without the skip still stamps it, so that a skip taken back can
        // win.
        QTest::newRow("a skip") << Decision::Skip
                                << QByteArray(R"({"items": ["Read"], "history": {},
                             "days_off": {"skipped": {"2024-03-03": ["Read"]}},
                             "sync": {"skips": {"2024-03-03": {"Read": "%1"}}}})")
                                << QByteArray(R"({"items": ["Read"], "history": {}, "days_off": {},
                             "sync": {"skips": {"2024-03-03": {"Read": "%1"}}}})");
        // The day off is there with its note on one side and only stamped on the other, where the
        // day reads as a working day.
        QTest::newRow("a day off")
            << Decision::DayOff << QByteArray(R"({"items": ["Read"], "history": {},
                             "days_off": {"off": {"2024-03-03": "Ill"}},
                             "sync": {"days_off": {"2024-03-03": "%1"}}})")
            << QByteArray(R"({"items": ["Read"], "history": {}, "days_off": {},
                             "sync": {"days_off": {"2024-03-03": "%1"}}})");
        // Both sides hold weekdays from the same first day with different days in them, so the
        // later stamp has to choose between two values and not between something and nothing.
        QTest::newRow("a task's weekdays")
            << Decision::Weekdays
            << QByteArray(R"({"items": ["Read"], "history": {}, "days_off": {"weekdays":
                             {"Read": [{"from": "2024-03-01", "days": [1, 7]}]}},
                             "sync": {"weekdays": {"Read": "%1"}}})")
            << QByteArray(R"({"items": ["Read"], "history": {}, "days_off": {"weekdays":
                             {"Read": [{"from": "2024-03-01", "days": [2, 3]}]}},
                             "sync": {"weekdays": {"Read": "%1"}}})");
    }

    // Tries each row in twelve ways: either side later, three choices of base, and either side in
    // the place of theirs. In all of them the standing of the merged document has to be that of
    // the side with the later stamp.
    void the_later_decision_wins_whichever_side_made_it()
    {
        QFETCH(Decision, decision);
        QFETCH(QByteArray, one);
        QFETCH(QByteArray, other);
        // A millisecond apart, by two machines.
        const QString earlier = QStringLiteral("0018df9e2b200000-aaaaaaaa");
        // The two differ by hexadecimal 1000, so one millisecond is 4096 steps of the stamp's
        // first part, and the steps below it can order decisions made within the same millisecond.
        const QString later = QStringLiteral("0018df9e2b201000-bbbbbbbb");
        for (const bool one_later : {true, false}) {
            // The stamp goes in at "%1" before the text is parsed. Handing the later stamp first
            // to one side and then to the other shows that the stamp decides, and not what the
            // document says.
            const Document one_side =
                document_of(QString::fromUtf8(one).arg(one_later ? later : earlier).toUtf8());
            const Document other_side =
                document_of(QString::fromUtf8(other).arg(one_later ? earlier : later).toUtf8());
            const QString expected = standing_on(decision, one_later ? one_side : other_side);
            // Without a difference between the two sides, every check below would hold whichever
            // side won.
            QVERIFY(expected != standing_on(decision, one_later ? other_side : one_side));
            // With one side itself as the base, that side looks unchanged and a plain comparison
            // would take the other one; the later stamp has to win even then. The cast gives the
            // three entries of the list one type, and this base hides the one the other cases
            // start from.
            for (const Document *base : {(const Document *)nullptr, &one_side, &other_side}) {
                for (const bool one_saves : {true, false}) {
                    // The side that saves is passed as theirs, the place whose order and values
                    // stand where nothing else decides, so a later decision must also win from the
                    // other place.
                    const Document &ours = one_saves ? other_side : one_side;
                    const Document &theirs = one_saves ? one_side : other_side;
                    const Document merged = merged_document(base, ours, theirs, now_ms);
                    // Twelve merges share this one check, so its message names the combination
                    // that failed and what the merged document said.
                    QVERIFY2(standing_on(decision, merged) == expected,
                             qPrintable(QStringLiteral("%1 later, %2 saves, base %3: %4")
                                            .arg(one_later ? "one" : "the other",
                                                 one_saves ? "one" : "the other",
                                                 base == nullptr     ? "none"
                                                 : base == &one_side ? "one's"
                                                                     : "the other's",
                                                 standing_on(decision, merged))));
                }
            }
        }
    }

    // A file of the version that settled every machine at once ("floor" alone): its floor
    // holds for every machine the file names, and is written back as the least of them.
    void a_floor_of_every_machine_at_once_holds_for_each_it_names()
    {
        // The stamp of A is one step below the floor, 1fffff against 200000 at its end, and that
        // of B two steps above it. The machines are named in different places: bbbbbbbb in the
        // clock and a mark, cccccccc under "seen", aaaaaaaa in the stamp of A alone.
        Document document = document_of(R"({"items": ["A", "B"], "history": {}, "sync": {
            "clock": "0018df9e2b200002-bbbbbbbb", "floor": "0018df9e2b200000-00000000",
            "marks": {"2024-03-01": {"A": "0018df9e2b1fffff-aaaaaaaa",
                                     "B": "0018df9e2b200002-bbbbbbbb"}},
            "seen": {"cccccccc": {"cccccccc": "0018df9e2b200001-cccccccc"}}}})");
        const SyncState state = SyncState::of(document);
        // A stamp below the floor counts as settled and is read as no stamp at all, which is the
        // empty string.
        QCOMPARE(state.mark_stamp("2024-03-01", "A"), std::string());
        QCOMPARE(state.mark_stamp("2024-03-01", "B"), std::string("0018df9e2b200002-bbbbbbbb"));
        // Replaces the member in the document, so the reference below is taken only after this.
        state.write_into(document);
        const Json &sync = document.members().at("sync");
        QVERIFY(sync.at("floor") == "0018df9e2b200000-00000000");
        // The machine aaaaaaaa gets its floor although the one stamp that names it is itself
        // settled.
        QCOMPARE(sync.at("floors").size(), 3u); // aaaaaaaa, bbbbbbbb and cccccccc
    }

    // A conflict copy merged into the data file: nothing known of how they parted, nothing
    // stamped; every mark and task of either is kept, in the data file's order.
    void a_conflict_copy_is_united_without_a_base()
    {
        // With no base, a task missing on one side cannot be told from one removed there, so
        // nothing is taken as removed: Walk stays though our side lacks it, and Swim is added
        // after the data file's Read and Walk.
        const Document united = merged_document(
            nullptr, document_of(R"({"items": ["Read", "Swim"], "history": {"2024-03-01": ["Swim"],
                           "2024-03-02": ["Read"]}, "note": 2})"),
            document_of(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"]},
                           "note": 1})"),
            now_ms);
        // On 1 March our Swim comes before their Read, as marks of a day new to both do. For
        // "note", 2 on our side and 1 on theirs, the data file's 1 stays.
        QCOMPARE(QString::fromStdString(united.to_json().dump()),
                 QString::fromStdString(Json::parse(R"({"items": ["Read", "Walk", "Swim"],
                     "history": {"2024-03-01": ["Swim", "Read"], "2024-03-02": ["Read"]},
                     "note": 1})")
                                            .dump()));
    }

    // Without a base or times, a day off, a skip or weekdays on either side are kept; where
    // both hold the same day off with two notes, the data file's.
    void a_conflict_copys_days_off_are_united()
    {
        // 1 March is off only in our copy and is kept. 2 March is Ill in ours and Trip in theirs,
        // so it becomes Trip.
        const Document united = merged_document(
            nullptr, document_of(R"({"items": ["Read"], "days_off": {
                "off": {"2024-03-01": "Ill", "2024-03-02": "Ill"},
                "skipped": {"2024-03-03": ["Read"]}}})"),
            document_of(R"({"items": ["Read"], "days_off": {"off": {"2024-03-02": "Trip"},
                "weekdays": {"Read": [{"from": "2024-03-01", "days": [1]}]}}})"),
            now_ms);
        // Only this member is compared, so the case says nothing about the rest of the document.
        QCOMPARE(QString::fromStdString(united.to_json()["days_off"].dump()),
                 QString::fromStdString(Json::parse(R"({
                     "off": {"2024-03-01": "Ill", "2024-03-02": "Trip"},
                     "skipped": {"2024-03-03": ["Read"]},
                     "weekdays": {"Read": [{"from": "2024-03-01", "days": [1]}]}})")
                                            .dump()));
    }
};

// Runs the tests on a QCoreApplication, which needs no display. The include after it brings in the
// moc output, needed here because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMerge)
#include "test_merge.moc"
