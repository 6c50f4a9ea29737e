// The member "sync" as the file holds it: read and written back as it was, with the parts of
// another form passed over.

#include "store/sync/sync_state.h"

#include <QTest>

namespace {

// A member as this version writes it: every part, each in its order.
const char *every_part = R"({"clock":"0018dfa19a080005-b9492a14",)"
                         R"("floor":"0018d5f9ad880000-00000000",)"
                         R"("order":"0018dfa19a080001-b9492a14",)"
                         R"("tasks":{"Jog":["on","0018df9e2b200002-b9492a14"],)"
                         R"("Read":["on","0018dfa19a080002-346e5e30"],)"
                         R"("Walk":["off","0018df9e2b200001-b9492a14"]},)"
                         R"("renames":{"Run":["Jog","0018df9e2b200002-b9492a14"]},)"
                         R"("marks":{"2024-02-29":{"Jog":"0018df9e2b200001-346e5e30",)"
                         R"("Read":"0018df9e2b200000-b9492a14"},)"
                         R"("2024-03-01":{"Read":"0018dfa19a080000-b9492a14"}},)"
                         R"("skips":{"2024-02-28":{"Jog":"0018df9e2b200003-b9492a14"}},)"
                         R"("days_off":{"2024-02-27":"0018df9e2b200004-b9492a14"},)"
                         R"("weekdays":{"Jog":"0018df9e2b200005-b9492a14"},)"
                         R"("floors":{"346e5e30":"0018d5f9ad880000-00000000",)"
                         R"("b9492a14":"0018d5f9ad990000-00000000"},)"
                         R"("seen":{"b9492a14":{"346e5e30":"0018dfa19a080002-346e5e30",)"
                         R"("b9492a14":"0018dfa19a080005-b9492a14"}},)"
                         R"("heard":{"b9492a14":{"346e5e30":["0018dfa19a080002-346e5e30",)"
                         R"("0018dfa19a080005-b9492a14"]}}})";

// Sends a "sync" member through SyncState and back: of() reads what it understands, write_into()
// puts it back into the same document, and the text of the result shows what was kept.
std::string written_again(const Json &member)
{
    // The member needs a document around it; an empty list of tasks is all this one has besides.
    Document document(Json{{"items", Json::array()}, {"sync", member}});
    SyncState::of(document).write_into(document);
    return document.members().at("sync").dump();
}

} // namespace

// Both tests compare the text that written_again returns: one for a member with every part, which
// must not change, the other for members in which one entry is malformed and must be the only
// thing lost.
class TestSyncState : public QObject {
    Q_OBJECT

private slots:
    // Older copies and other machines compare the file's bytes: a member read and written
    // again is the same.
    void a_member_is_written_back_as_it_was()
    {
        // The comparison is byte for byte, so the order of parts and keys in every_part has to be
        // the order write_into uses, with no spaces between them.
        QCOMPARE(written_again(Json::parse(every_part)), std::string(every_part));
    }

    void parts_of_another_form_are_passed_over_data()
    {
        // Both columns are pieces of an object and not whole JSON; the test puts the clock before
        // them and closes the brace.
        QTest::addColumn<QByteArray>("parts");
        QTest::addColumn<QByteArray>("kept");
        const QByteArray stamp = "\"0018dfa19a080000-b9492a14\"";
        // "maybe" costs Read its entry, while Walk beside it is kept: a bad entry does not take
        // its neighbours along.
        QTest::newRow("a task neither on nor off")
            << R"("tasks":{"Read":["maybe",)" + stamp + R"(],"Walk":["on",)" + stamp + "]}"
            << R"("tasks":{"Walk":["on",)" + stamp + "]}";
        // The new name is two spaces, so being non-empty is not enough for a name.
        QTest::newRow("a rename to a blank name")
            << R"("renames":{"Run":["  ",)" + stamp + R"(],"Walk":["Stroll",)" + stamp + "]}"
            << R"("renames":{"Walk":["Stroll",)" + stamp + "]}";
        // This stamp has the right length and digits, and is passed over for its time alone.
        QTest::newRow("a stamp past the year 9999")
            << R"("marks":{"2024-03-01":{"Read":"ffffffffffffffff-b9492a14","Walk":)" + stamp + "}}"
            << R"("marks":{"2024-03-01":{"Walk":)" + stamp + "}}";
        // Here the whole day goes, since 5 holds no entries to choose from; the next day stays.
        QTest::newRow("a day's marks not an object")
            << R"("marks":{"2024-03-01":5,"2024-03-02":{"Read":)" + stamp + "}}"
            << R"("marks":{"2024-03-02":{"Read":)" + stamp + "}}";
        QTest::newRow("a stamp of another form")
            << R"("days_off":{"2024-02-27":"soon","2024-02-28":)" + stamp + "}"
            << R"("days_off":{"2024-02-28":)" + stamp + "}";
    }

    void parts_of_another_form_are_passed_over()
    {
        QFETCH(QByteArray, parts);
        QFETCH(QByteArray, kept);
        const std::string clock = R"("clock":"0018dfa19a080005-b9492a14",)";
        // The closing brace belongs to this piece. "seen" is written even though the member read
        // has none, so it is expected in each result.
        const std::string seen = R"(,"seen":{}})";
        QCOMPARE(written_again(Json::parse("{" + clock + parts.toStdString() + "}")),
                 "{" + clock + kept.toStdString() + seen);
    }
};

// Reading and writing the member needs no display, so the tests run on a QCoreApplication.
QTEST_GUILESS_MAIN(TestSyncState)
#include "test_sync_state.moc"
