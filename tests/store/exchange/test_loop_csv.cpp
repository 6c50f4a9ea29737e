/*
 * Checks the exchange with Loop both ways: a filled record is exported, read back and imported
 * into an empty one, and the two are compared. fill() makes the record; settings_of() and
 * same_days() put settings and days into a form that can be compared. The ending of the path,
 * ".zip", ".db" or ".csv", picks what ExportFile::write makes, and ImportFile::read gives back a
 * TrackerList whatever the format was. Files laid out by hand check the reader alone, and refusals
 * are checked by their reason and by the files left in the folder.
 */
#include "store/daily_record.h"
#include "store/exchange/csv_table.h"
#include "store/exchange/export_file.h"
#include "store/exchange/import_file.h"
#include "store/exchange/list_export.h"
#include "store/exchange/zip_archive.h"
#include "tests/support/files.h"
#include "tests/support/loop_backup_fixture.h"
#include "tests/support/record_fixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Given to the exporter as its day, and the day fill() counts back from. 2024 is a leap year, so
// one day back is 29 February and four days back the 26th.
const QDate today(2024, 3, 1);

// A list with what each kind of file must carry: accents, a comma and quotes in a name, a note
// over lines, a goal, a measure with its amounts, a question, a skip, and a task taken off.
void fill(DailyRecord &record)
{
    const QString read = QStringLiteral("Läsa, \"böcker\"");
    // A QVERIFY that fails here returns from fill() only: the test is marked as failed, but its
    // caller goes on with a record filled in part.
    for (const QString &name : {read, QStringLiteral("Water"), QStringLiteral("Old")})
        QVERIFY(record.add_task(name));
    // The 29th, 28th and 27th of February. With the day of "Old" below they are the 4 days done
    // that the table of days counts.
    for (int back = 1; back <= 3; ++back)
        QVERIFY(record.set_mark_on(today.addDays(-back), read, true));
    QVERIFY(record.set_mark_on(today.addDays(-2), QStringLiteral("Old"), true));
    QVERIFY(record.set_skipped(today.addDays(-4), read, true));
    QVERIFY(record.set_note(today.addDays(-1), read, QStringLiteral("a, \"b\"\nc")));
    TaskSettings settings;
    settings.goal = TaskDetails::Goal{3, 7};
    settings.question = QStringLiteral("Did you read?");
    settings.description = QStringLiteral("Any book");
    QVERIFY(record.set_task_settings(read, settings));
    TaskSettings measured;
    measured.measure = TaskDetails::Measure{QStringLiteral("glasses"), 8, false};
    QVERIFY(record.set_task_settings(QStringLiteral("Water"), measured));
    QVERIFY(record.set_amount(today, QStringLiteral("Water"), 8.5)); // measured from today on
    // Comes last, after the task was marked: it leaves the list of today, but its day stays in the
    // history, and the exports have to carry both facts.
    QVERIFY(record.remove_task(QStringLiteral("Old")));
}

// The same, in whatever order its days were written.
bool same_days(const Json &one, const Json &other)
{
    // nlohmann::json sorts the keys of an object, so parsing the text again drops the order the
    // days were written in. The order inside an array, such as the tasks of one day, still counts.
    return nlohmann::json::parse(one.dump()) == nlohmann::json::parse(other.dump());
}

// One line for each task on the list, so that a failed comparison shows which setting differs. A
// missing goal is written 0/0 and a missing measure as an empty unit and two zeros: the first task
// of fill() gives "3/7", no unit, "0 0", then its question and description.
QStringList settings_of(const DailyRecord &record)
{
    QStringList settings;
    for (const QString &name : record.tasks()) {
        const TaskSettings s =
            TaskSettings::of(record.days_off(), record.task_details(), name, record.today());
        // The question and description go in by one call of arg(), so a "%8" typed in the question
        // would not be replaced by the description.
        settings.append(QStringLiteral("%1: %2/%3 %4 %5 %6 %7 %8")
                            .arg(name)
                            .arg(s.goal ? s.goal->times : 0)
                            .arg(s.goal ? s.goal->days : 0)
                            .arg(s.measure ? s.measure->unit : QString())
                            .arg(s.measure ? s.measure->target : 0)
                            .arg(s.measure && s.measure->at_most)
                            .arg(s.question, s.description));
    }
    return settings;
}

} // namespace

// Each slot makes the folder, files and records it needs, so none depends on what another left
// behind.
class TestLoopCsv : public QObject {
    Q_OBJECT
private slots:
    void a_table_is_read_as_rfc_4180_has_it()
    {
        QString error;
        // One text with the cases that go wrong easily: a byte order mark at the start, both kinds
        // of line end, a comma, doubled quotes and a line break inside quotes, and an empty last
        // field. The final line break must not make a fourth row.
        const auto rows = CsvTable::read(
            "\xEF\xBB\xBFName,Note\r\n\"a, b\",\"one \"\"two\"\"\nthree\"\r\nc,\n", &error);
        QVERIFY2(rows, qPrintable(error));
        QCOMPARE(rows->size(), size_t(3));
        QCOMPARE((*rows)[1], (QStringList{"a, b", "one \"two\"\nthree"}));
        QCOMPARE((*rows)[2], (QStringList{"c", ""}));
        QVERIFY(!CsvTable::read("a,\"b\n", &error));
        QCOMPARE(error, QStringLiteral("a quoted field never ends"));
        // Commas part one field more than their number: 10001 of them make 10002 fields, past the
        // limit of 10000.
        QVERIFY(!CsvTable::read(QByteArray(CsvTable::most_columns + 1, ','), &error));
        QCOMPARE(error, QStringLiteral("a row has more than 10000 columns"));
        const QStringList fields{"a, b", "say \"hi\"", "two\nlines", "plain"};
        // What row() writes, read() has to give back unchanged, whichever fields needed quotes.
        QCOMPARE((*CsvTable::read(CsvTable::row(fields), &error))[0], fields);
    }

    // What is exported is imported whole into an empty list: the tasks in order, every day
    // done, skipped, noted and measured, the goals, measures, questions and descriptions, and
    // the task taken off, still off.
    void an_export_imports_back_whole_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Loop CSV export") << "habits.zip";
        QTest::newRow("Loop backup") << "habits.db";
    }
    void an_export_imports_back_whole()
    {
        QFETCH(QString, file);
        RecordFixture from(R"({"items":[],"history":{}})");
        fill(*from.record);
        const QString path = from.folder.filePath(file);
        QString error;
        QVERIFY2(
            ExportFile::write(path, list_export(from.record->document(), today), today, &error),
            qPrintable(error));
        // The two are the record's own data file and the export. Hidden files are listed as well,
        // so that a temporary file left by the writing would be counted.
        QCOMPARE(QDir(from.folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        const std::optional<TrackerList> list = ImportFile::read(path, &error);
        QVERIFY2(list, qPrintable(error));
        RecordFixture into(R"({"items":[],"history":{}})");
        QString summary;
        QVERIFY(into.record->import_list(*list, file, &summary));
        QCOMPARE(into.record->tasks(), from.record->tasks());
        QVERIFY(same_days(into.file()["history"], from.file()["history"]));
        QVERIFY(same_days(into.file()["day_details"], from.file()["day_details"]));
        QVERIFY(same_days(into.file()["days_off"], from.file()["days_off"]));
        QCOMPARE(settings_of(*into.record), settings_of(*from.record));
        QVERIFY(into.record->tasks_on(today.addDays(-2)).contains(QStringLiteral("Old")));
        QVERIFY(!into.record->tasks_on(today).contains(QStringLiteral("Old")));
        // Into the list it came from, it brings no day, and no task.
        from.record->import_list(*list, file, &summary);
        // The word "from" straight after the days done shows that no skipped day and no note was
        // counted either, since the summary names those only when there are some.
        QVERIFY2(summary.startsWith(QStringLiteral("0 tasks, 0 days done from")),
                 qPrintable(summary));
    }

    // Loop's CSV export as it writes it, and unpacked into a folder: each habit's days by the
    // position its folder begins with, whatever its name became there.
    void a_loop_csv_export_is_read_zipped_or_unpacked()
    {
        QTemporaryDir folder;
        // The folder "001 Mditer" has lost the accent of the habit's name, so its days can be
        // matched to "Méditer" only by the 001 that both begin with.
        const std::vector<std::pair<QString, QByteArray>> files{
            {"Habits.csv",
             "Position,Name,Type,Question,Description,FrequencyNumerator,FrequencyDenominator,"
             "Color,Unit,Target Type,Target Value,Archived?\n"
             "001,Méditer,YES_NO,Did you?,,1,1,#FF8F00,,,,false\n"
             "002,Run,NUMERICAL,How far?,,2,7,#E64A19,km,AT_MOST,5.0,true\n"},
            {"001 Mditer/Checkmarks.csv",
             "Date,Value,Notes\n2024-02-28,YES_MANUAL,\"calm, \"\"deep\"\"\"\n"
             "2024-02-27,YES_AUTO,\n2024-02-26,SKIP,\n2024-02-25,MAYBE,\n1900-01-01,YES_MANUAL,\n"},
            {"002 Run/Checkmarks.csv", "Date,Value,Notes\n2024-02-28,4500,\n2024-02-27,6000,\n"},
            {"Checkmarks.csv", "Date,Méditer,Run,\n2024-02-28,YES_MANUAL,4500,\n"}};
        const QString zip = folder.filePath(QStringLiteral("loop.zip"));
        QString error;
        QVERIFY(ZipArchive::write(zip, files, &error));
        const QString unpacked = folder.filePath(QStringLiteral("Loop Habits CSV 2024-03-01"));
        for (const auto &[name, content] : files) {
            QVERIFY(QDir().mkpath(QFileInfo(QDir(unpacked).filePath(name)).path()));
            QVERIFY(write_file(QDir(unpacked).filePath(name), content));
        }
        // The same reader gets the archive, then the folder, and both have to give the same list.
        for (const QString &path : {zip, unpacked}) {
            const std::optional<TrackerList> list = ImportFile::read(path, &error);
            QVERIFY2(list, qPrintable(error));
            QCOMPARE(list->kind, QStringLiteral("a Loop CSV export"));
            QCOMPARE(list->habits.size(), size_t(2));
            const TrackerList::Habit &meditate = list->habits[0];
            QCOMPARE(meditate.name, QStringLiteral("Méditer"));
            QCOMPARE(meditate.question, QStringLiteral("Did you?"));
            // Two of the five rows make a day: the 28th done and the 26th skipped. YES_AUTO is no
            // mark and goes without a word, while MAYBE and the day in 1900 are each counted in
            // passed_over.
            QCOMPARE(meditate.days.size(), size_t(2));
            QCOMPARE(meditate.days.at(QDate(2024, 2, 28)).note, QStringLiteral("calm, \"deep\""));
            QVERIFY(meditate.days.at(QDate(2024, 2, 26)).skipped);
            const TrackerList::Habit &run = list->habits[1];
            QVERIFY(run.archived);
            QVERIFY((run.goal == TaskDetails::Goal{2, 7}));
            QVERIFY((run.measure == TaskDetails::Measure{QStringLiteral("km"), 5, true}));
            // Amounts are in thousandths here too: 4500 is 4.5 km, within the 5 allowed at most,
            // so the day is done; 6000 is 6 km, over it, so that day is not.
            QCOMPARE(*run.days.at(QDate(2024, 2, 28)).amount, 4.5);
            QVERIFY(run.days.at(QDate(2024, 2, 28)).done);
            QVERIFY(!run.days.at(QDate(2024, 2, 27)).done);
            QCOMPARE(list->passed_over, (QStringList{"1 day that is no date from 1970 to 2100",
                                                     "1 value the tracker does not write"}));
        }
    }

    // Its one table of days, as the ".csv" export writes it, imports the days done and skipped.
    void a_table_of_days_imports_its_days()
    {
        RecordFixture from(R"({"items":[],"history":{}})");
        fill(*from.record);
        const QString path = from.folder.filePath(QStringLiteral("days.csv"));
        QString error;
        QVERIFY(
            ExportFile::write(path, list_export(from.record->document(), today), today, &error));
        // The newest day comes first. 8.5 glasses are written as 8500, and a task that is off the
        // list that day as UNKNOWN. The header and the row both end in a comma.
        QVERIFY(read_file(path).startsWith("Date,\"Läsa, \"\"böcker\"\"\",Water,Old,\n"
                                           "2024-03-01,NO,8500,UNKNOWN,\n"));
        const std::optional<TrackerList> list = ImportFile::read(path, &error);
        QVERIFY2(list, qPrintable(error));
        RecordFixture into(R"({"items":[],"history":{}})");
        QString summary;
        QVERIFY(into.record->import_list(*list, QStringLiteral("days.csv"), &summary));
        // The 4 days are three of the first task and one of "Old", and the skip is that of 26
        // February. The table has no column for a unit or target, so Water's amount is not brought
        // as a day but told of in the summary.
        QCOMPARE(summary.section(u'\n', 0, 0),
                 QStringLiteral("3 tasks, 4 days done, 1 skipped from days.csv (a table of "
                                "Loop's checkmarks)."));
        QVERIFY(summary.contains(QStringLiteral("1 amount, whose unit and target only")));
        QVERIFY(same_days(into.file()["days_off"], from.file()["days_off"]));
    }

    // The backup has the tables and columns Loop's upgrades make of its 25th schema.
    void a_backup_has_the_newest_schema_loop_makes()
    {
        QTemporaryDir folder;
        const QString built = folder.filePath(QStringLiteral("built.db"));
        {
            // Made and closed with nothing added, as only its tables are compared; the export is
            // of an empty list for the same reason.
            LoopBackupFixture loop(built, 25);
        }
        const QString exported = folder.filePath(QStringLiteral("exported.db"));
        QString error;
        QVERIFY(ExportFile::write(exported, TrackerList{}, today, &error));
        // Gives a line "type|name|sql" for each table and index by name, then the schema's number.
        // Names beginning with sqlite_ are left out, being SQLite's own. The SQL is compared as
        // text, so even a difference in spacing or in the order of columns counts.
        const auto schema = [](const QString &path) {
            sqlite3 *db = nullptr;
            sqlite3_open(path.toUtf8().constData(), &db);
            QStringList lines;
            sqlite3_exec(
                db,
                "SELECT type, name, sql FROM sqlite_schema WHERE name NOT LIKE 'sqlite_%' "
                "ORDER BY name",
                [](void *into, int columns, char **values, char **) {
                    // sqlite3_exec takes a plain function, so this lambda can capture nothing: the
                    // list comes in through the void pointer. A NULL column comes as a null
                    // pointer and is made empty text. Returning 0 lets the query go on; another
                    // value would stop it.
                    QStringList row;
                    for (int i = 0; i < columns; ++i)
                        row.append(QString::fromUtf8(values[i] ? values[i] : ""));
                    static_cast<QStringList *>(into)->append(row.join(u'|'));
                    return 0;
                },
                &lines, nullptr);
            sqlite3_exec(
                db, "PRAGMA user_version",
                [](void *into, int, char **values, char **) {
                    static_cast<QStringList *>(into)->append(QString::fromUtf8(values[0]));
                    return 0;
                },
                &lines, nullptr);
            sqlite3_close(db);
            return lines;
        };
        QCOMPARE(schema(exported), schema(built));
        // Two files that could not be opened would give equal, empty lists. Finding the number
        // shows that a schema was read.
        QVERIFY(schema(exported).contains(QStringLiteral("25")));
    }

    // What can't be read or written is refused, with the reason, and leaves nothing behind.
    void what_cant_be_read_or_written_is_refused()
    {
        QTemporaryDir folder;
        QString error;
        // A zip that would unpack to more than any tracker's file.
        const QString bomb = folder.filePath(QStringLiteral("bomb.zip"));
        // One byte over the limit, so the test also holds the limit to its exact place.
        QVERIFY(ZipArchive::write(
            bomb, {{"Habits.csv", QByteArray(ImportFile::largest_file + 1, 'a')}}, &error));
        QVERIFY(!ImportFile::read(bomb, &error));
        QCOMPARE(error, QStringLiteral("it is a zip archive that can't be unpacked: it unpacks "
                                       "to more than 64 MB"));
        const QString other = folder.filePath(QStringLiteral("other.zip"));
        QVERIFY(ZipArchive::write(other, {{"readme.txt", "hello"}}, &error));
        QVERIFY(!ImportFile::read(other, &error));
        QCOMPARE(error,
                 QStringLiteral("it holds no \"Habits.csv\", so it is not a Loop CSV export"));
        const QString cut = folder.filePath(QStringLiteral("cut.zip"));
        // 20 bytes keep the signature a zip file begins with, but not the whole of its first
        // header, which takes 30 or more. So the file is still known as an archive and fails in
        // the unpacking.
        QVERIFY(write_file(cut, read_file(other).left(20)));
        QVERIFY(!ImportFile::read(cut, &error));
        QVERIFY2(error.startsWith(QStringLiteral("it is a zip archive that can't be unpacked")),
                 qPrintable(error));
        // Two paths in a folder that does not exist, and one whose ending names no format to
        // export.
        for (const QString &path : {folder.filePath(QStringLiteral("missing/habits.zip")),
                                    folder.filePath(QStringLiteral("missing/habits.db")),
                                    folder.filePath(QStringLiteral("habits.txt"))}) {
            QVERIFY(!ExportFile::write(path, TrackerList{}, today, &error));
            QVERIFY(!error.isEmpty());
        }
        // The three are bomb.zip, other.zip and cut.zip: the refused exports have left nothing,
        // not even a hidden file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestLoopCsv)
#include "test_loop_csv.moc"
