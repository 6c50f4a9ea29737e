/*
 * Exercises the reading, checking, changing and writing of a task document, partly on values in
 * memory and partly on files in a temporary folder. Text goes in through load_data or
 * parse_document, is altered with calls such as add_task and set_done_on, and comes out through
 * save_data, write_data_file or a DocumentWriter. Expected results are either spelled out byte for
 * byte or built by the plain JSON library and written_json, so the two routes check each other.
 * The file tests also look at what is left in the folder, since a refused read or failed save must
 * leave nothing new there. The folder is the one thing the tests share, and init replaces it
 * before each run.
 */
#include "store/document_store.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Builds a document straight from the JSON library's value, bypassing load_data and
// parse_document, so tests of writing do not depend on the readers. The text must be valid JSON,
// as Json::parse throws otherwise.
Document parse(const char *text)
{
    return Document(Json::parse(text));
}

} // namespace

// Qt Test runs each private slot as a test, except init and the slots ending in _data, which
// supply rows to the slot of the same name. A row name appears in the failure output, so it should
// tell which case broke.
class TestDocumentStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one. Rows
    // therefore never see files left by the row before.
    void init()
    {
        // Emplacing over an earlier value destroys the old QTemporaryDir first, which deletes its
        // folder with the contents.
        folder.emplace();
        QVERIFY(folder->isValid());
    }

    void written_form_of_a_document()
    {
        const Document document =
            parse(R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"]}})");
        // The layout is fixed to the byte: two spaces for each level, one list element a line, and
        // no newline after the last brace. Members stay in the order they were given, items before
        // history here.
        QCOMPARE(QByteArray::fromStdString(written_form(document)),
                 QByteArray("{\n"
                            "  \"items\": [\n"
                            "    \"Read\",\n"
                            "    \"Walk\"\n"
                            "  ],\n"
                            "  \"history\": {\n"
                            "    \"2024-03-01\": [\n"
                            "      \"Read\"\n"
                            "    ]\n"
                            "  }\n"
                            "}"));
    }

    void written_form_of_the_empty_document()
    {
        // Empty containers stay on one line as [] and {}, and an empty document still has both
        // members.
        QCOMPARE(QByteArray::fromStdString(written_form(empty_document())),
                 QByteArray("{\n  \"items\": [],\n  \"history\": {}\n}"));
    }

    void escapes_data()
    {
        // The second column is the JSON string as it must stand in the file, with its quotes; the
        // escapes test looks for those exact bytes.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("e acute") << QStringLiteral("caf\u00e9") << QByteArray("\"caf\\u00e9\"");
        // U+007F is ASCII but not printable, so it must be escaped as well: a test for "above
        // 0x7f" alone would let it through.
        QTest::newRow("delete") << QStringLiteral("a\u007fb") << QByteArray("\"a\\u007fb\"");
        // Characters above U+FFFF need a surrogate pair. For U+1F600, subtracting 0x10000 leaves
        // 0xF600; its upper ten bits are 0x3D, giving d83d, and its lower ten are 0x200, giving
        // de00.
        QTest::newRow("astral") << QStringLiteral("x\U0001F600")
                                << QByteArray("\"x\\ud83d\\ude00\"");
        QTest::newRow("two-character escapes")
            << QStringLiteral("\"\\\n\r\t\b\f") << QByteArray("\"\\\"\\\\\\n\\r\\t\\b\\f\"");
        QTest::newRow("other control")
            << QStringLiteral("\u0001\u001f") << QByteArray("\"\\u0001\\u001f\"");
        // JSON allows a slash to be escaped, but it is written bare. The tilde, 0x7e, is the last
        // character that needs no escape.
        QTest::newRow("slash and printable ASCII")
            << QStringLiteral("a/b ~") << QByteArray("\"a/b ~\"");
        QTest::newRow("CJK") << QStringLiteral("\u65e5\u8a18") << QByteArray("\"\\u65e5\\u8a18\"");
    }

    // Saves a document with one task, looks for the escaped name in the raw bytes, then loads the
    // file again to show that the escapes turn back into the same name.
    void escapes()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);

        Document document = empty_document();
        add_task(document, name);
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QString error;
        QVERIFY2(save_data(path, document, &error), qPrintable(error));

        const QByteArray bytes = read_file(path);
        // Four spaces are the indent of an element of items, and the newline straight after the
        // closing quote shows that no comma follows the only element.
        QVERIFY2(bytes.contains("    " + written + "\n"), bytes.constData());
        // The whole file must be printable ASCII and newlines. Where char is signed, bytes from
        // 0x80 up are negative and fail the first comparison; where it is unsigned, they fail the
        // second.
        for (const char byte : bytes)
            QVERIFY((byte >= 0x20 && byte <= 0x7e) || byte == '\n');

        QString loaded_error;
        const std::optional<Document> loaded = load_data(path, &loaded_error);
        QVERIFY(loaded);
        QCOMPARE(task_names(*loaded), QStringList{name});
    }

    // Passes one DocumentWriter through a chain of edits, so that text kept from an earlier step
    // would show up as a difference. Each step builds on the value left by the one before, so
    // their order matters.
    void the_writer_writes_what_the_plain_serializer_does()
    {
        DocumentWriter writer;
        Json document =
            Json::parse(R"({"items": ["Read", "Caf\u00e9"], "x": {"a": [1, {}], "b": []},
                                      "history": {"2024-03-01": ["Read"], "2024-03-02": [],
                                                  "odd": [1], "2024-03-03": ["Caf\u00e9", "Read"]}})");
        // Captures by reference, so each call sees the value as it stands then, wrapped in a new
        // Document. QVERIFY2 returns from the lambda only, so the later steps still run after a
        // failure.
        const auto check = [&](const char *step) {
            QVERIFY2(writer.written_form(Document(document)) == written_json(document), step);
        };
        check("first write");
        check("nothing changed");
        // This is the first day in the history, so no text of an earlier day can be kept here.
        document["history"]["2024-03-01"].push_back("Caf\u00e9");
        check("a day changed");
        document["history"]["2024-03-04"] = {"Read"};
        check("a day added");
        // The library holds 1 and 1.0 to be equal, yet writes them differently. A writer that
        // looked for changes by comparing values would leave the old "1" in place.
        document["history"]["odd"] = {1.0};
        check("1 became 1.0");
        document["history"]["2024-03-02"] = Json::object();
        check("a day became an object");
        // The day removed stands before 2024-03-04, so the text after the gap has to move up along
        // with its commas.
        document["history"].erase("2024-03-03");
        check("a day removed");
        // Changes a member before history and adds one after it while no day changes: the text
        // around the days must be renewed even when that of the days could stay.
        document["items"].push_back("Walk");
        document["zzz"] = nullptr;
        check("other members changed");
        // An empty, a missing and a null history look alike to careless code but are written as
        // {}, as nothing, and as null.
        document["history"] = Json::object();
        check("history emptied");
        document.erase("history");
        check("history gone");
        document["history"] = nullptr;
        check("history null");
        document = Json::array();
        check("not an object");
    }

    // The writer keeps the text of the days before the first one changed; whatever the
    // changes, what it writes must be what the plain serializer writes for the whole value.
    void written_form_after_many_random_changes()
    {
        // The seed is fixed, so a failing run can be repeated with the same standard library, and
        // the step number in the failure message leads to the same change.
        std::mt19937 random(20261215);
        // Gives a number from 0 to count - 1. The count must be at least 1, as the distribution
        // needs a range that is not reversed.
        const auto pick = [&random](int count) {
            return std::uniform_int_distribution<int>(0, count - 1)(random);
        };
        // Mixes plain pieces with ones that need escapes, so that the written length of a name
        // often differs from its length in memory.
        const QStringList pieces = {
            "Read",       "Walk", "caf\u00e9", "\u65e5\u8a18", "a\"b", "back\\slash", "tab\t",
            "\U0001F600", "&",    " "};
        // Joins one to three pieces, so a name is never empty, but the same name can come up more
        // than once.
        const auto random_name = [&] {
            QString name;
            for (int i = 0, count = 1 + pick(3); i < count; ++i)
                name += pieces[pick(pieces.size())];
            return name;
        };
        QStringList names;
        for (int i = 0; i < 25; ++i)
            names.append(random_name());
        // Takes each name with a chance of three in five, about 15 of the 25, in the order of the
        // list.
        const auto random_subset = [&] {
            QStringList subset;
            for (const QString &name : names) {
                if (pick(5) < 3)
                    subset.append(name);
            }
            return subset;
        };

        // History stands between other members, so there is text to write on both sides of the
        // days.
        Json json = Json::parse(R"({"before": {"k": [1, 2.5, null]}, "items": [],
                                    "history": {}, "after": "x"})");
        for (const QString &name : names)
            json["items"].push_back(name.toStdString());
        // Days are appended to the underlying container without a search for the key. The keys
        // must differ, which they do because each has its own date.
        auto &days = json["history"].get_ref<Json::object_t &>();
        const QDate first(2024, 1, 1);
        for (int day = 0; day < 500; ++day) {
            Json entry = Json::array();
            for (const QString &name : random_subset())
                entry.push_back(name.toStdString());
            // The days at offsets 5, 102, 199, 296, 393 and 490 hold the number 7 instead of a
            // list, so that the writer also meets days that are not lists of names.
            days.emplace_back(day_key(first.addDays(day)), day % 97 == 5 ? Json(7) : entry);
        }
        Document document(json);
        DocumentWriter writer;
        // Offset from the first date of the next day to append. Offsets 0 to 499 are filled above,
        // and each offset below this number always has a day.
        int next_day = 500;
        for (int step = 0; step < 1000; ++step) {
            // The first five cases come up one time in ten each, the default the other five.
            switch (pick(10)) {
            case 0:
                add_task(document, random_name());
                break;
            case 1:
                // The list starts with 25 names, and value() gives an empty string for an index
                // past the end. Some removals and moves thus ask for a name that is not there,
                // which must also leave the writer right.
                remove_task(document, task_names(document).value(pick(40)));
                break;
            case 2:
                move_task(document, task_names(document).value(pick(40)), pick(2) ? 1 : -1);
                break;
            case 3: // a new day, after or (set by hand) before the others
                // Three times in four the day follows the last one appended. Otherwise the offset
                // is the negated step number: step 7 gives 2023-12-25, a date before the first
                // one. Only the former moves next_day on.
                set_done_on(document, day_key(first.addDays(pick(4) ? next_day++ : -step)),
                            random_subset());
                break;
            case 4: { // a copy is another document to the writer
                // The content is the same before and after this step, so the expected text does
                // not change either.
                const Document copy = document;
                document = copy;
                break;
            }
            default: // a day changed where it stands: mostly the last ones, as flips do
                // Three times in four this is one of the last three days appended, offsets 497 to
                // 499 while next_day is 500; otherwise any offset below next_day. It may hit a day
                // that holds 7 and turn it into a list.
                set_done_on(
                    document,
                    day_key(first.addDays(pick(4) ? next_day - 1 - pick(3) : pick(next_day))),
                    random_subset());
                break;
            }
            // The same writer serves all steps and is compared after each one, so a mistake shows
            // at the step that caused it and not at the end.
            const std::string written = writer.written_form(document);
            if (written != written_json(document.to_json()))
                QFAIL(qPrintable(QStringLiteral("differs after step %1").arg(step)));
        }
        QVERIFY(writer.written_form(document) == written_form(document));
    }

    // A missing file counts as a first start, not as a failure: the caller gets a usable document
    // and no error text.
    void no_file_gives_the_empty_document_and_creates_nothing()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QString loaded_error;
        const std::optional<Document> loaded = load_data(path, &loaded_error);
        QVERIFY(loaded);
        QVERIFY(*loaded == empty_document());
        QVERIFY(loaded_error.isEmpty());
        // Hidden entries are included so that a lock or temporary file whose name starts with a
        // dot would be noticed.
        QVERIFY(
            QDir(folder->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // Loads, changes and saves three times over, as a loss or reordering might only show when a
    // file that was already rewritten is read again.
    void member_order_and_unknown_members_survive_saves()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(path, R"({"zeta": {"b": 1, "a": [1.5, null, true]}, "items": ["A"],
                             "alpha": "kept", "history": {"2024-01-02": [], "2024-01-01": ["A"]}})"));
        for (int save = 0; save < 3; ++save) {
            QString loaded_error;
            std::optional<Document> loaded = load_data(path, &loaded_error);
            QVERIFY(loaded);
            Document &document = *loaded;
            // An empty list keeps the day with [] instead of removing it. The day also keeps its
            // place after 2024-01-02, as days stay in file order and are not sorted by date.
            set_done_on(document, "2024-01-01", {}); // rewritten in place
            // The three rounds add 2024-01-03, 2024-01-04 and 2024-01-05.
            set_done_on(document, "2024-01-0" + std::to_string(3 + save), {"A"}); // appended
            QString error;
            QVERIFY2(save_data(path, document, &error), qPrintable(error));
        }
        QString reloaded_error;
        const std::optional<Document> reloaded = load_data(path, &reloaded_error);
        QVERIFY(reloaded);
        QCOMPARE(QByteArray::fromStdString(reloaded->to_json().dump()),
                 QByteArray(R"({"zeta":{"b":1,"a":[1.5,null,true]},"items":["A"],"alpha":"kept",)"
                            R"("history":{"2024-01-02":[],"2024-01-01":[],"2024-01-03":["A"],)"
                            R"("2024-01-04":["A"],"2024-01-05":["A"]}})"));
    }

    // A file without history is usable: document_problem returns an empty string, and set_done_on
    // creates the member, at the end so that the user's own members do not move.
    void history_is_added_after_every_other_member()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(path, R"({"items": ["A"], "note": "mine"})"));
        QString loaded_error;
        std::optional<Document> loaded = load_data(path, &loaded_error);
        QVERIFY(loaded);
        QCOMPARE(document_problem(*loaded, "2024-01-01"), QString());
        set_done_on(*loaded, "2024-01-01", {"A"});
        QString error;
        QVERIFY(save_data(path, *loaded, &error));
        QCOMPARE(read_file(path), QByteArray("{\n  \"items\": [\n    \"A\"\n  ],\n"
                                             "  \"note\": \"mine\",\n  \"history\": {\n"
                                             "    \"2024-01-01\": [\n      \"A\"\n    ]\n  }\n}"));
    }

    void reads_any_line_ending_and_a_byte_order_mark()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        // Begins with the three bytes of a UTF-8 byte order mark. Line ends are CR LF except for a
        // lone CR before history.
        QVERIFY(write_file(
            path, "\xef\xbb\xbf{\r\n  \"items\": [\r\n    \"A\"\r\n  ],\r  \"history\": {}\r\n}"));
        QString loaded_error;
        const std::optional<Document> loaded = load_data(path, &loaded_error);
        QVERIFY2(loaded, qPrintable(loaded_error));
        QCOMPARE(task_names(*loaded), QStringList{"A"});
    }

    // Each row pairs the content of a file with the start of the reason expected. Only the start
    // is compared, so a row may leave out the details that follow.
    void unusable_files_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("it is empty");
        QTest::newRow("blank") << QByteArray(" \n\t") << QStringLiteral("it is empty");
        // The third line is four spaces, a quote and "Re", seven characters in all, so the text
        // breaks off at column 8, one past the last character.
        QTest::newRow("truncated") << QByteArray("{\n  \"items\": [\n    \"Re")
                                   << QStringLiteral("it is not valid JSON (line 3, column 8");
        // Column 15 is the closing bracket, the first character that can't continue the word
        // "true".
        QTest::newRow("bad literal") << QByteArray("{\"items\": [tru]}")
                                     << QStringLiteral("it is not valid JSON (line 1, column 15");
        // In UTF-8 the byte 0xE9 opens a sequence of three bytes, but a quote follows it. This
        // must be told apart from bad JSON, as the structure around it is correct.
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"items\": [\"caf\xe9\"]}") << QStringLiteral("it is not UTF-8 text");
        QTest::newRow("NaN") << QByteArray("{\"items\": [], \"n\": NaN}")
                             << QStringLiteral("it is not valid JSON");
        // The number is well-formed JSON but beyond the range of a double, so it has a reason of
        // its own.
        QTest::newRow("number too large") << QByteArray("{\"items\": [], \"n\": 81e3084}")
                                          << QStringLiteral("it holds a number too large to read");
        QTest::newRow("top level an array")
            << QByteArray("[\"Read\"]") << QStringLiteral("it does not hold a JSON object");
        QTest::newRow("no items") << QByteArray("{\"history\": {}}")
                                  << QStringLiteral("it has no \"items\" list");
        QTest::newRow("items a string") << QByteArray("{\"items\": \"Read\"}")
                                        << QStringLiteral("\"items\" is not a list of task names");
        QTest::newRow("items holding a number")
            << QByteArray("{\"items\": [\"Read\", 3]}")
            << QStringLiteral("\"items\" is not a list of task names");
        QTest::newRow("history an array") << QByteArray("{\"items\": [], \"history\": []}")
                                          << QStringLiteral("\"history\" is not an object");
        QTest::newRow("today's entry a string")
            << QByteArray("{\"items\": [], \"history\": {\"2024-03-01\": \"Read\"}}")
            << QStringLiteral(
                   "the entry for 2024-03-01 in \"history\" is not a list of task names");
        // The last value of a repeated member counts, so the valid object given first does not
        // help.
        QTest::newRow("history given twice, the last not an object")
            << QByteArray("{\"items\": [], \"history\": {}, \"history\": 3}")
            << QStringLiteral("\"history\" is not an object");
        // Two lists for one day can be joined, but not a list and something else. Column 66 is the
        // opening quote of the second "2024-03-01", so the message points at the repetition and
        // not at the first entry.
        QTest::newRow("today's entry given twice, the last not names")
            << QByteArray("{\"items\": [], \"history\": {\"2024-03-01\": [\"A\"], "
                          "\"2024-02-01\": [], \"2024-03-01\": [\"A\", 1]}}")
            << QStringLiteral("the day 2024-03-01 is written twice in \"history\", and not both "
                              "times as a list of task names (line 1, column 66)");
        // Day b is repeated with mixed values too, but the first clash in the file is the one
        // named: column 26 is where the second "a" starts.
        QTest::newRow("a day given as a list, then as another value, and back")
            << QByteArray(R"({"history": {"a": ["x"], "a": 3, "b": {"c": 1}, "b": ["y"]}})")
            << QStringLiteral("the day a is written twice in \"history\", and not both times "
                              "as a list of task names (line 1, column 26)");
        // The text before the NUL is a complete document, which a reader that stops at a NUL would
        // accept. It takes 14 + 9 + 100000 + 2 = 100025 characters, so the NUL stands at column
        // 100026.
        QTest::newRow("a NUL byte far into the file")
            << QByteArray("{\"items\": [], \"note\": \"" + QByteArray(100'000, 'x') + "\"}") +
                   QByteArray(1, '\0') + QByteArray("{}")
            << QStringLiteral("it is not valid JSON (line 1, column 100026: a NUL byte)");
        // The loop writes 250000 strings, and the objects around them are values too, which takes
        // the member just over the limit.
        QTest::newRow("times of decisions beyond any use")
            <<
            [] {
                QByteArray content = R"({"items": ["A"], "sync": {"marks": {"2024-03-01": {)";
                for (int task = 0; task < 250'000; ++task)
                    content +=
                        "\"T" + QByteArray::number(task) + "\": \"0018df9e2b200000-aaaaaaaa\",";
                // Drops the comma after the last pair. The four braces then close the day,
                // "marks", "sync" and the document.
                content.chop(1);
                return content + "}}}}";
            }()
            << QStringLiteral("its \"sync\" member holds more than 250000 values, far beyond what "
                              "the program keeps");
        QTest::newRow("today's entry holding null")
            << QByteArray("{\"items\": [], \"history\": {\"2024-03-01\": [null]}}")
            << QStringLiteral(
                   "the entry for 2024-03-01 in \"history\" is not a list of task names");
    }

    // Runs the two checks a file goes through: load_data may refuse it, and if it does not,
    // document_problem must find the fault for the day asked about, 2024-03-01, which is why the
    // rows use that date.
    void unusable_files()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);

        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(path, content));
        QString loaded_error;
        const std::optional<Document> loaded = load_data(path, &loaded_error);
        const QString error = loaded ? document_problem(*loaded, "2024-03-01") : loaded_error;
        QVERIFY2(error.startsWith(reason), qPrintable(error));
        // A file that can't be used may still hold the user's data, so it must keep its bytes, and
        // no other file may appear beside it.
        QCOMPARE(read_file(path), content);
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("tallyrow_data.json")});
    }

    // The days of "history" are held apart from the rest as they are read; whatever the
    // shape, the document must hold what the library's own reader reads, and write it alike.
    void read_as_the_library_reads_it_data()
    {
        QTest::addColumn<QByteArray>("content");
        const auto row = [](const char *name, const QByteArray &content) {
            QTest::newRow(name) << content;
        };
        row("a name twice in a day", R"({"items": [], "history": {"a": ["x", "x"]}})");
        // In four of these five lists a name comes first and another kind of value later, so what
        // was already read as names must survive when the list turns out to be something else.
        row("lists that turn out to hold other values",
            R"({"history": {"a": ["x", 1, "y"], "b": ["x", ["x"]], "c": ["x", {"k": "x"}],
                            "d": [null], "e": ["x", true]}})");
        row("days that are not lists",
            R"({"history": {"a": 5, "b": "x", "c": {}, "d": null, "e": {"k": ["x"]}, "f": []}})");
        // The second history replaces the first and is not merged with it: day a must be gone.
        row("history given twice",
            R"({"history": {"a": ["x"]}, "items": [], "history": {"b": []}})");
        row("history an object, then not", R"({"history": {"a": ["x"]}, "history": [1]})");
        row("history not an object, then one",
            R"({"history": 7, "items": [], "history": {"a": []}})");
        // Only a history directly in the top-level object holds days; the same name deeper down,
        // or inside a list as in the next row, is an ordinary member.
        row("history deeper down", R"({"x": {"history": {"a": ["b"]}}, "items": ["b"]})");
        row("history inside a list", R"([{"history": {"a": ["b"]}}])");
        row("an empty day name and escapes",
            "{\"history\": {\"\": [\"\\u00e9\", \"a\\\"b\", \"\\ud83d\\ude00\"], "
            "\"\\t\": [\"\\u00e9\"]}}");
        row("an empty history", R"({"history": {}, "items": []})");
        row("no history", R"({"items": ["a"]})");

        // Names and days that cross the pieces in which files are read.
        Json big = Json::object();
        big["items"] = Json::array();
        auto &days = (big["history"] = Json::object()).get_ref<Json::object_t &>();
        // The names in a day start at day % 7 and go up by 3, and the padding grows with day % 40,
        // so that lengths vary and the pieces end at different points within the text. Day 41
        // holds "Task 6y", "Task 9y" and so on to "Task 18y".
        for (int day = 0; day < 3000; ++day) {
            Json names = Json::array();
            for (int name = day % 7; name < 20; name += 3)
                names.push_back("Task " + std::to_string(name) + std::string(day % 40, 'y'));
            days.emplace_back("day " + std::to_string(day), names);
        }
        row("three thousand days", QByteArray::fromStdString(big.dump(1)));
    }

    void read_as_the_library_reads_it()
    {
        QFETCH(QByteArray, content);
        // The library's own reading is the reference for everything below, for the file read by
        // load_data as well as for the same text given to parse_document.
        const Json plain = Json::parse(content.toStdString());
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(path, content));
        QString error;
        const std::optional<Document> loaded = load_data(path, &error);
        QVERIFY2(loaded, qPrintable(error));
        const std::optional<Document> parsed = parse_document(content.toStdString(), &error);
        QVERIFY2(parsed, qPrintable(error));
        QVERIFY(loaded->to_json() == plain);
        QVERIFY(parsed->to_json() == plain);
        // Text is compared as well as values, because values that count as equal, such as 1 and
        // 1.0, can be written differently.
        QCOMPARE(written_form(*loaded), written_json(plain));

        // A day changed in its place, and one added.
        Document changed = *loaded;
        Json changed_plain = plain;
        // Days can only be set where history is an object or can still be added, so rows with
        // another top level or another kind of history stop here.
        if (changed_plain.is_object() &&
            (!changed_plain.contains("history") || changed_plain["history"].is_object())) {
            // Some rows already have a day b, which is then changed where it stands; in the others
            // it is added, as "new day" is in each of them.
            for (const char *day : {"b", "new day"}) {
                set_done_on(changed, day, {"new", "b"});
                changed_plain["history"][day] = {"new", "b"};
            }
            QCOMPARE(written_form(changed), written_json(changed_plain));
            QVERIFY(changed.to_json() == changed_plain);
        }
        QVERIFY(loaded->to_json() == plain); // the copy changed alone
    }

    // Where the library keeps the last value of a day written twice, the marks of both are kept.
    void a_day_written_twice_keeps_both_lists_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("tidied");
        // The later list adds only the names the first one lacks, and the day stays where it first
        // appeared: ["x"] and ["z", "x"] give ["x", "z"], with b still before a.
        QTest::newRow("days out of order, one repeated")
            << QByteArray(R"({"items": [], "history": {"b": ["x"], "a": ["y"], "b": ["z", "x"]}})")
            << QByteArray(R"({"items": [], "history": {"b": ["x", "z"], "a": ["y"]}})");
        QTest::newRow("the last day repeated")
            << QByteArray(R"({"items": [], "history": {"a": ["x"], "a": ["y"]}})")
            << QByteArray(R"({"items": [], "history": {"a": ["x", "y"]}})");
        // A name repeated within the first list is kept, while one that comes back in a later list
        // is not added again: only y is new here.
        QTest::newRow("three times, a name twice")
            << QByteArray(R"({"history": {"a": ["x", "x"], "a": [], "a": ["y", "x"]}})")
            << QByteArray(R"({"history": {"a": ["x", "x", "y"]}})");
    }

    void a_day_written_twice_keeps_both_lists()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, tidied);
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(path, content));
        QString error;
        const std::optional<Document> loaded = load_data(path, &error);
        QVERIFY2(loaded, qPrintable(error));
        QVERIFY(loaded->to_json() == Json::parse(tidied.toStdString()));
        // A day counts once however often it is repeated, so the row with three entries gives 1 as
        // well.
        QCOMPARE(loaded->days_read_twice().size(), 1u);
        const std::optional<Document> parsed = parse_document(content.toStdString(), &error);
        QVERIFY(parsed && parsed->to_json() == loaded->to_json());
    }

    // A writer keeps the text of the document it wrote last; a copy changed apart is another
    // document, whose text it must write whole.
    void a_writer_given_a_changed_copy_writes_the_copy()
    {
        Document document = parse(R"({"items": ["A"], "history": {"2024-03-01": ["A"]}})");
        DocumentWriter writer;
        // Makes the writer hold the text of the original, in which 2024-03-01 still lists A.
        writer.written_form(document);
        Document copy = document;
        // Both documents now differ from the text held, each in another day: the copy in the first
        // one, the original by a new one at the end.
        set_done_on(copy, "2024-03-01", {});
        set_done_on(document, "2024-03-02", {"A"});
        QCOMPARE(writer.written_form(copy), written_json(copy.to_json()));
        // Going back to the original must not bring in the copy's empty 2024-03-01, which the
        // writer wrote last.
        QCOMPARE(writer.written_form(document), written_json(document.to_json()));
        QVERIFY(copy.identity() != document.identity());
    }

    // Days holding 7 or [1] do not make the document unusable as long as they are not the day
    // asked about. That day is missing here, which is no problem either.
    void other_days_are_not_checked()
    {
        const Document document =
            parse(R"({"items": [], "history": {"2024-02-29": 7, "2024-03-02": [1]}})");
        QCOMPARE(document_problem(document, "2024-03-01"), QString());
    }

    void a_read_error_is_never_taken_for_the_end_of_the_file()
    {
        // A regular file whose every read fails (EIO): what a failing disk gives.
        QString error;
        // This path exists on Linux only. Reading starts at address 0 of the process, which is not
        // mapped, hence the error. Taken for the end of the file, it would look like an empty file
        // instead.
        QVERIFY(!load_data(QStringLiteral("/proc/self/mem"), &error));
        QVERIFY2(error.startsWith(QStringLiteral("it can't be read (")), qPrintable(error));
    }

    void a_folder_at_the_path_is_refused()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("tallyrow_data.json")));
        QString loaded_error;
        const std::optional<Document> loaded = load_data(path, &loaded_error);
        QVERIFY(!loaded);
        QCOMPARE(loaded_error, QStringLiteral("it is a folder, not a file"));
        // The refusal must leave the folder in place and not clear the way for a file.
        QVERIFY(QFileInfo(path).isDir());
    }

    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does so
    // here, so a reader that opened it in the plain way would hang the test instead of failing it.
    void a_fifo_at_the_path_is_refused_without_waiting()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QString loaded_error;
        const std::optional<Document> loaded = load_data(path, &loaded_error);
        QVERIFY(!loaded);
        QCOMPARE(loaded_error, QStringLiteral("it is not a regular file"));
    }

    // The same link is read twice, so the difference in outcome comes from the Links argument
    // alone.
    void a_link_is_read_through_only_where_asked()
    {
        const QString real = folder->filePath(QStringLiteral("elsewhere.json"));
        const QString path = folder->filePath(QStringLiteral("copy.json"));
        QVERIFY(write_file(real, R"({"items": ["A"]})"));
        QVERIFY(QFile::link(real, path));
        QString error;
        QVERIFY(load_data(path, &error, Links::Follow));
        QVERIFY(!load_data(path, &error, Links::Refuse));
        QCOMPARE(error, QStringLiteral("it is a link to another file"));
    }

    // A stamp taken when the file was read is handed to the write as the state expected on disk.
    // Another write in between makes the stamps differ, and the save must give way to it.
    void a_save_never_replaces_a_file_changed_since_it_was_read()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(path, "{}"));
        const FileStamp read_then = stamp_of(path);
        // Stands for the other program. It passes no expected stamp, so this write is not
        // conditional.
        QVERIFY(write_data_file(path, R"({"items": ["Theirs"]})", nullptr));
        QString error;
        FileStamp written;
        QVERIFY(!write_data_file(path, R"({"items": ["Ours"]})", &error, &written, &read_then));
        QCOMPARE(error, QStringLiteral("it was changed by another program meanwhile"));
        QCOMPARE(read_file(path), QByteArray(R"({"items": ["Theirs"]})"));
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{"tallyrow_data.json"});
        // With a fresh stamp the same write goes through. The stamp it hands back equals that of
        // the file now on disk, so it can serve as the expected one for the next save.
        const FileStamp now = stamp_of(path);
        QVERIFY(write_data_file(path, R"({"items": ["Ours"]})", &error, &written, &now));
        QVERIFY(written == stamp_of(path));
    }

    // The file is read before the lock is taken: what a copy that was ending wrote meanwhile
    // is read again, and a file nobody touched is not.
    void a_read_is_made_again_only_when_the_file_changed_since()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        // Gives the names in items, or the problem as the only element when there is no document,
        // so that a failed read shows up as a wrong list and not as a crash.
        const auto items_after = [&path](StampedRead read) {
            read = read_again_if_changed(path, std::move(read));
            return read.document ? names_in(read.document->to_json()["items"])
                                 : QStringList{read.problem};
        };
        // No file then or now.
        QCOMPARE(items_after(load_stamped(path)), QStringList());
        // No file then, one now.
        StampedRead before_there = load_stamped(path);
        QVERIFY(write_data_file(path, R"({"items": ["New"]})", nullptr));
        QCOMPARE(items_after(std::move(before_there)), QStringList{"New"});
        // Replaced since.
        StampedRead before_replaced = load_stamped(path);
        QVERIFY(write_data_file(path, R"({"items": ["Replaced"]})", nullptr));
        QCOMPARE(items_after(std::move(before_replaced)), QStringList{"Replaced"});
        // Unchanged: the read stands, even where its document differs from the file's.
        StampedRead unchanged = load_stamped(path);
        // Puts a name in the document in memory that the file does not have. If the file were read
        // again, the name would be lost.
        unchanged.document->items().push_back("Only in the read");
        QCOMPARE(items_after(std::move(unchanged)), (QStringList{"Replaced", "Only in the read"}));
        // Gone since: nothing to read but the empty list.
        StampedRead before_gone = load_stamped(path);
        QVERIFY(QFile::remove(path));
        QCOMPARE(items_after(std::move(before_gone)), QStringList());
    }

    void save_keeps_the_permissions_of_the_file()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(path, "{}"));
        const QByteArray native_path = QFile::encodeName(path);
        // Mode 0640 is set by hand because it differs from what new files commonly get, 0644 or
        // 0600. A save that puts a new file in place without copying the mode would show.
        QCOMPARE(chmod(native_path.constData(), 0640), 0);
        QString error;
        QVERIFY(save_data(path, empty_document(), &error));
        struct stat status {};
        QCOMPARE(stat(native_path.constData(), &status), 0);
        // The mask drops the bits for the file type and keeps the permissions with the set-id and
        // sticky bits.
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
    }

    void save_through_a_link_writes_where_it_points()
    {
        const QString real = folder->filePath(QStringLiteral("elsewhere.json"));
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(real, "{}"));
        QVERIFY(QFile::link(real, path));
        QString error;
        QVERIFY(save_data(path, empty_document(), &error));
        // Replacing the path itself would turn the link into a regular file and leave the real one
        // out of date.
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(read_file(real), QByteArray::fromStdString(written_form(empty_document())));
    }

    void a_failed_save_leaves_the_old_file_whole()
    {
        const QString path = folder->filePath(QStringLiteral("tallyrow_data.json"));
        const Document old_document = parse(R"({"items": ["Read"], "history": {}})");
        QString error;
        QVERIFY(save_data(path, old_document, &error));
        const QByteArray old_bytes = read_file(path);

        Document new_document = old_document;
        for (int i = 0; i < 100; ++i)
            add_task(new_document, QStringLiteral("Task number %1").arg(i));
        {
            // Leaves room for ten bytes more than the old file, far less than a hundred new tasks
            // need, so the save fails for lack of space. The block ends the limit before the
            // second save below.
            const FileSizeLimit limit(old_bytes.size() + 10);
            QVERIFY(!save_data(path, new_document, &error));
        }
        // This is the system's own text for EFBIG, passed on unchanged.
        QCOMPARE(error, QStringLiteral("File too large"));
        QCOMPARE(read_file(path), old_bytes);
        // A partly written temporary file must be gone as well, even one with a hidden name.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("tallyrow_data.json")});

        // Once there is room again the whole document is written.
        QVERIFY2(save_data(path, new_document, &error), qPrintable(error));
        QCOMPARE(read_file(path), QByteArray::fromStdString(written_form(new_document)));
    }

    // A save does not create missing parent folders; it reports the system's reason and leaves the
    // choice to the caller.
    void a_save_into_a_missing_folder_says_why()
    {
        const QString path = folder->filePath(QStringLiteral("gone/tallyrow_data.json"));
        QString error;
        QVERIFY(!save_data(path, empty_document(), &error));
        QCOMPARE(error, QStringLiteral("No such file or directory"));
    }

private:
    // Optional so that init can replace it, as a QTemporaryDir makes its folder when constructed.
    // It is empty until the first init, and the tests use it without checking.
    std::optional<QTemporaryDir> folder;
};

// Runs the tests with a QCoreApplication, so no display is needed. The include after it is
// required because a class with Q_OBJECT is declared in a .cpp file, where its moc output must be
// compiled in.
QTEST_GUILESS_MAIN(TestDocumentStore)
#include "test_document_store.moc"
