// The typed access to the document that the window's commands use, without a window.

#include "store/document/document.h"

#include <QTest>

namespace {

// Each value picks one case in the switch of changes_to_the_list(); the two moves share
// move_task() and differ only in the sign passed.
enum class Change { Add, Remove, MoveUp, MoveDown };

// The names are pushed straight into the JSON and not through add_task(), which refuses empty
// names and ones already held, so rows can start from lists such as "A", "B", "A" or "A", "". The
// history marks "B" in every document, whether or not the list holds it.
Document list_of(const QStringList &names)
{
    Json document = Json::parse(R"({"items": [], "history": {"2024-03-01": ["B"]}})");
    for (const QString &name : names)
        document["items"].push_back(name.toStdString());
    return Document(document);
}

} // namespace

// Makes Change usable as a column of the test table. The macro specialises a template of Qt's, so
// it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class TestDocument : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this first, then runs changes_to_the_list() once for each row. The values of a
    // row must follow the order of the columns, and the column names must match those fetched.
    // Where "changed" is false, "after" equals "before".
    void changes_to_the_list_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("after");
        const QStringList abc{"A", "B", "C"};
        QTest::newRow("add to an empty list")
            << QStringList{} << Change::Add << "A" << true << QStringList{"A"};
        QTest::newRow("add at the end")
            << abc << Change::Add << "D" << true << QStringList{"A", "B", "C", "D"};
        QTest::newRow("add a name the list holds") << abc << Change::Add << "B" << false << abc;
        // Names are compared by exact case, so "b" joins the list beside "B".
        QTest::newRow("add a name differing in case")
            << abc << Change::Add << "b" << true << QStringList{"A", "B", "C", "b"};
        QTest::newRow("add an empty name") << abc << Change::Add << "" << false << abc;
        QTest::newRow("remove") << abc << Change::Remove << "B" << true << QStringList{"A", "C"};
        QTest::newRow("remove a name the list lacks")
            << abc << Change::Remove << "X" << false << abc;
        // Taking out the first "A" leaves "B", "A"; taking out the last would leave "A", "B", so
        // the result tells which one went.
        QTest::newRow("remove a name held twice: the first")
            << QStringList{"A", "B", "A"} << Change::Remove << "A" << true << QStringList{"B", "A"};
        // An empty name can't be added, but one already in the list can still be removed.
        QTest::newRow("remove the empty name")
            << QStringList{"A", ""} << Change::Remove << "" << true << QStringList{"A"};
        QTest::newRow("up") << abc << Change::MoveUp << "B" << true << QStringList{"B", "A", "C"};
        QTest::newRow("down") << abc << Change::MoveDown << "B" << true
                              << QStringList{"A", "C", "B"};
        // A move past either end is refused and doesn't wrap round.
        QTest::newRow("first up") << abc << Change::MoveUp << "A" << false << abc;
        QTest::newRow("last down") << abc << Change::MoveDown << "C" << false << abc;
        QTest::newRow("the only task up")
            << QStringList{"A"} << Change::MoveUp << "A" << false << QStringList{"A"};
        QTest::newRow("the only task down")
            << QStringList{"A"} << Change::MoveDown << "A" << false << QStringList{"A"};
        QTest::newRow("move a name the list lacks")
            << abc << Change::MoveDown << "X" << false << abc;
        // The first "A" changes places with "B". Had the last "A" been chosen, it would already be
        // at the end and the move refused.
        QTest::newRow("move a name held twice: the first")
            << QStringList{"A", "B", "A"} << Change::MoveDown << "A" << true
            << QStringList{"B", "A", "A"};
    }

    void changes_to_the_list()
    {
        QFETCH(QStringList, before);
        QFETCH(Change, change);
        QFETCH(QString, name);
        QFETCH(bool, changed);
        QFETCH(QStringList, after);
        Document document = list_of(before);
        // Taken by value before the change, so the check at the end compares with the earlier
        // state.
        const Json history = document.to_json()["history"];
        bool result = false;
        switch (change) {
        case Change::Add:
            result = add_task(document, name);
            break;
        case Change::Remove:
            result = remove_task(document, name);
            break;
        case Change::MoveUp:
            result = move_task(document, name, -1);
            break;
        case Change::MoveDown:
            result = move_task(document, name, +1);
            break;
        }
        QCOMPARE(result, changed);
        QCOMPARE(task_names(document), after);
        // This covers removal as well: "B" leaves the list but stays marked on 2024-03-01.
        QVERIFY(document.to_json()["history"] == history); // a list change never touches the record
    }

    // The steps build on one document, so their order matters.
    void a_days_entry()
    {
        Document document(Json::parse(R"({"items": ["A"], "note": 1})"));
        QCOMPARE(done_on(document, "2024-03-01"), QStringList{}); // no "history" at all

        // Created with "history" itself, after every other member.
        set_done_on(document, "2024-03-01", {"A"});
        // Compared as text, so that the order of the members is checked along with their values.
        QCOMPARE(QString::fromStdString(document.to_json().dump()),
                 QStringLiteral(R"({"items":["A"],"note":1,"history":{"2024-03-01":["A"]}})"));

        // A new day comes last; a rewritten one keeps its place.
        set_done_on(document, "2024-03-02", {});
        // Rewritten only once a later day exists: if the entry were removed and appended again,
        // 2024-03-02 would come first in the text below.
        set_done_on(document, "2024-03-01", {"A", "B"});
        // A day set to no names is stored as an empty array, not left out.
        QCOMPARE(QString::fromStdString(document.to_json()["history"].dump()),
                 QStringLiteral(R"({"2024-03-01":["A","B"],"2024-03-02":[]})"));
        QCOMPARE(done_on(document, "2024-03-01"), (QStringList{"A", "B"}));
        QCOMPARE(done_on(document, "2024-03-03"), QStringList{});
    }

    // Inside an array, values that aren't strings are passed over and the names keep their order;
    // an entry that isn't an array gives no names.
    void an_entry_with_other_values_gives_its_names()
    {
        const Document document(Json::parse(
            R"({"items": [], "history": {"2024-03-01": ["Walk", 7, {"x": 1}, "Read"],
                                                         "2024-03-02": 5}})"));
        QCOMPARE(done_on(document, "2024-03-01"), (QStringList{"Walk", "Read"}));
        QCOMPARE(done_on(document, "2024-03-02"), QStringList{});
    }

    // Copies share what they can (the table of names, the list's names as text): a change to
    // one must never show in another, nor a change of the list be missed.
    void copies_change_apart()
    {
        Document original(Json::parse(
            R"({"items": ["A", "B"], "history": {"2024-03-01": ["A"], "2024-03-02": ["B"]}})"));
        const Json as_read = original.to_json();
        // Read before any copy is made, so that names already held as text are there to be shared
        // when the copies change.
        QCOMPARE(task_names(original), (QStringList{"A", "B"}));

        Document same_count = original;
        QVERIFY(same_count == original);
        // 2024-03-01 holds one name before and after, so an equality that compared only counts
        // would miss the difference.
        set_done_on(same_count, "2024-03-01", {"B"}); // as many names as before, another
        QVERIFY(!(same_count == original));

        Document copy = original;
        // "New" is in neither the list nor the history, so this copy needs a name that the
        // original has never held.
        set_done_on(copy, "2024-03-02", {"B", "New"});
        QVERIFY(rename_task(copy, "A", "Alpha"));
        QVERIFY(add_task(copy, "C"));
        QCOMPARE(task_names(copy), (QStringList{"Alpha", "B", "C"}));
        // The rename reaches the days already marked as well as the list.
        QCOMPARE(done_on(copy, "2024-03-01"), QStringList{"Alpha"});

        QCOMPARE(original.to_json().dump(), as_read.dump());
        QCOMPARE(task_names(original), (QStringList{"A", "B"}));
        QCOMPARE(done_on(original, "2024-03-02"), QStringList{"B"});
        QVERIFY(!(original == copy));
        // The same changes made separately to the original must end in an equal document, though
        // the two no longer came by their contents through copying.
        set_done_on(original, "2024-03-02", {"B", "New"});
        QVERIFY(rename_task(original, "A", "Alpha"));
        QVERIFY(add_task(original, "C"));
        QVERIFY(original == copy);

        // A document moved from is left empty and usable.
        Document taken = std::move(original);
        original = Document(Json::parse(R"({"items": ["Z"], "history": {}})"));
        set_done_on(original, "2024-03-01", {"Z"});
        QCOMPARE(done_on(original, "2024-03-01"), QStringList{"Z"});
        // The document moved to keeps what the original held, "New" included, whatever is written
        // to the original afterwards.
        QCOMPARE(done_on(taken, "2024-03-02"), (QStringList{"B", "New"}));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDocument)
#include "test_document.moc"
