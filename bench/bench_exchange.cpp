// Speed of bringing another tracker's years in and taking them out: a ten-year Loop backup of
// 30 habits imported into an empty list and saved, and the list exported as a Loop backup and
// as Loop's CSV export; beside the two costs they are bounded by, a plain load of the
// resulting data file and a read of the backup by the sqlite3 program.

#include "store/document_store.h"
#include "store/exchange/export_file.h"
#include "store/exchange/import_file.h"
#include "store/exchange/list_export.h"
#include "store/exchange/list_import.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int ten_years = 3650;
const QDate today(2026, 1, 1);

// What years of use leave in Loop: about 60 % of days done, some skipped, a note now and
// then; some habits measured, some with a goal, each with a question and a description.
TrackerList ten_years_of_habits()
{
    std::mt19937 random(1);
    std::bernoulli_distribution done(0.6), skipped(0.03), noted(0.05);
    TrackerList list;
    for (int h = 0; h < 30; ++h) {
        TrackerList::Habit habit{.name = QStringLiteral("Habit %1 of the day").arg(h + 1)};
        habit.question = QStringLiteral("Did you do habit %1 today?").arg(h + 1);
        habit.description = QStringLiteral("Something worth doing, %1").arg(h + 1);
        if (h % 6 == 1)
            habit.goal = TaskDetails::Goal{3, 7};
        if (h % 6 == 2)
            habit.measure = TaskDetails::Measure{QStringLiteral("glasses"), 8, false};
        for (int d = 0; d < ten_years; ++d) {
            TrackerList::Day day;
            day.done = done(random);
            day.skipped = !day.done && skipped(random);
            if (habit.measure) {
                day.amount = day.done ? 8.5 : 3;
                day.done = habit.measure->met_by(*day.amount);
            }
            if (noted(random))
                day.note = QStringLiteral("A note, \"quoted\", of day %1").arg(d);
            if (day.done || day.skipped || day.amount || !day.note.isEmpty())
                habit.days.emplace(today.addDays(d - ten_years), day);
        }
        list.habits.push_back(std::move(habit));
    }
    return list;
}

struct Files {
    Files()
    {
        QString error;
        ExportFile::write(backup, ten_years_of_habits(), today, &error);
        const std::optional<TrackerList> list = ImportFile::read(backup, &error);
        ListImport(*list, today).into(document, &summary);
        save_data(data_file, document, &error);
    }
    QTemporaryDir folder;
    QString backup = folder.filePath(QStringLiteral("loop.db"));
    QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
    Document document = empty_document();
    ListImport::Summary summary;
};

const Files &files()
{
    static const Files made;
    return made;
}

void import_loop_backup(benchmark::State &state)
{
    const QString &backup = files().backup; // made before it is timed
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
    QString error;
    for (auto _ : state) {
        Document document = empty_document();
        ListImport::Summary summary;
        const std::optional<TrackerList> list = ImportFile::read(backup, &error);
        ListImport(*list, today).into(document, &summary);
        save_data(path, document, &error);
    }
}

void export_list(benchmark::State &state, const char *file)
{
    const Document &document = files().document; // made before it is timed
    QTemporaryDir folder;
    const QString path = folder.filePath(QLatin1String(file));
    QString error;
    for (auto _ : state)
        ExportFile::write(path, list_export(document, today), today, &error);
}

void export_loop_backup(benchmark::State &state)
{
    export_list(state, "habits.db");
}

void export_loop_csv(benchmark::State &state)
{
    export_list(state, "habits.zip");
}

// The bounds: the data file the import makes, loaded as at start-up, and the backup read by
// the sqlite3 program, every row.
void load_the_imported_list(benchmark::State &state)
{
    const QString &data_file = files().data_file;
    QString error;
    for (auto _ : state)
        benchmark::DoNotOptimize(load_data(data_file, &error));
}

void sqlite3_reads_the_backup(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess sqlite;
        sqlite.start(
            QStringLiteral("sqlite3"),
            {files().backup, QStringLiteral("SELECT * FROM Habits; SELECT * FROM Repetitions;")});
        sqlite.waitForFinished();
        benchmark::DoNotOptimize(sqlite.readAllStandardOutput());
    }
}

} // namespace

BENCHMARK(import_loop_backup)->Unit(benchmark::kMillisecond);
BENCHMARK(export_loop_backup)->Unit(benchmark::kMillisecond);
BENCHMARK(export_loop_csv)->Unit(benchmark::kMillisecond);
BENCHMARK(load_the_imported_list)->Unit(benchmark::kMillisecond);
BENCHMARK(sqlite3_reads_the_backup)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
