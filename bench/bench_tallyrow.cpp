// Speed of what the user waits for: loading and saving the data file, a flip from the double
// click to the file on disk, rebuilding the rows, and the end-of-day report; beside the cost
// of writing the same bytes with a plain write and fsync.

#include "bench/document_generator.h"
#include "store/daily_record.h"
#include "store/disk/data_file.h"
#include "store/document/day_details.h"
#include "store/document/document_writer.h"
#include "store/document/task_details.h"
#include "store/sync/merge.h"
#include "window/day_summary.h"
#include "window/history_window.h"
#include "window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <unistd.h>

namespace {

constexpr int ten_years = 3650;
constexpr int one_year = 365;

// The documents by the number of days they hold, generated once.
const Document &document_of(int days, int tasks = 30)
{
    static std::map<std::pair<int, int>, Document> documents;
    auto [place, added] = documents.try_emplace({days, tasks});
    if (added)
        place->second =
            days == 0 && tasks == 0 ? empty_document() : generated_document(days, tasks);
    return place->second;
}

QString file_with(const QTemporaryDir &folder, const Document &document)
{
    const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
    QString error;
    save_data(path, document, &error);
    return path;
}

// The main window on a data file of `document`, shown and settled, at noon of `day`.
struct ShownWindow {
    ShownWindow(const Document &document, const QDate &day)
        : path(file_with(folder, document))
        , record(DailyRecord::open(path, &error, [day] { return QDateTime(day, QTime(12, 0)); }))
        , root(record.get())
    {
        root.show();
        QApplication::processEvents();
    }

    QTemporaryDir folder;
    QString path;
    QString error;
    std::unique_ptr<DailyRecord> record;
    MainWindow root;
};

const char *label(int days)
{
    return days == ten_years ? "10 years" : days == one_year ? "1 year" : "empty";
}

void load(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    const QString path = file_with(folder, document_of(days, days ? 30 : 0));
    QString error;
    for (auto _ : state)
        benchmark::DoNotOptimize(load_data(path, &error));
    state.SetLabel(label(days));
}

void save(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    const Document &document = document_of(days, days ? 30 : 0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
    QString error;
    for (auto _ : state)
        save_data(path, document, &error);
    state.SetBytesProcessed(state.iterations() * written_form(document).size());
    state.SetLabel(label(days));
}

void written_text(benchmark::State &state)
{
    const Document &document = document_of(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(written_form(document));
    state.SetLabel(label(static_cast<int>(state.range(0))));
}

// The safe save alone, on the text of a flip prepared beforehand: write it to the temporary
// file, flush, rename over the data file, flush the folder. What a flip costs beyond this is
// what the program adds.
void save_protocol(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    const std::string text = written_form(document_of(days));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
    QString error;
    for (auto _ : state)
        write_data_file(path, text, &error);
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetLabel(label(days));
}

// Loading files of 1, 10 and 100 MB: the time per megabyte should not grow with the size.
void load_megabytes(benchmark::State &state)
{
    const int megabytes = static_cast<int>(state.range(0));
    constexpr int days_per_megabyte = 1560; // of 30 tasks
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
    {
        const std::string text =
            written_form(generated_document(megabytes * days_per_megabyte, 30));
        QString error;
        write_data_file(path, text, &error);
        state.SetBytesProcessed(0);
        state.counters["file_MB"] = text.size() / 1e6;
    }
    const qint64 size = QFileInfo(path).size();
    QString error;
    for (auto _ : state)
        benchmark::DoNotOptimize(load_data(path, &error));
    state.SetBytesProcessed(state.iterations() * size);
}

// The disk's part: the same number of bytes, written and flushed with no serializing at all.
void plain_write_and_fsync(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    const std::string text = written_form(document_of(days, days ? 30 : 0));
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("plain")));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        benchmark::DoNotOptimize(::write(fd, text.data(), text.size()));
        ::fsync(fd);
        ::close(fd);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    state.SetLabel(label(days));
}

// A double click on a check box until the file is on disk, on the last day of the history;
// with a second argument of 1, with the history window open beside, following each flip.
void flip(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    const bool history_open = state.range(1) != 0;
    ShownWindow shown(document_of(days), QDate(2016, 1, 1).addDays(days - 1));
    if (history_open) {
        shown.root.show_history();
        QApplication::processEvents();
    }
    QCheckBox *check = shown.root.findChild<QCheckBox *>();
    const QPointF at(5, 5);
    for (auto _ : state) {
        QMouseEvent double_click(QEvent::MouseButtonDblClick, at, check->mapToGlobal(at),
                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(check, &double_click);
        QApplication::processEvents(); // and painted
    }
    state.SetLabel(history_open ? "10 years, history open" : label(days));
}

// The figures the history window shows, of `document` on `last_day`, made anew each time.
void time_figures(benchmark::State &state, const Document &document, const QDate &last_day)
{
    for (auto _ : state) {
        const Figures history(document, last_day);
        benchmark::DoNotOptimize(history.task_figures());
        benchmark::DoNotOptimize(history.removed_task_figures());
        benchmark::DoNotOptimize(history.perfect_days());
    }
}

// The figures of the history window alone.
void history_figures(benchmark::State &state)
{
    const Document &document = document_of(ten_years);
    const QDate last_day = QDate(2016, 1, 1).addDays(ten_years - 1);
    time_figures(state, document, last_day);
}

// The same with days off: a week off every two months, the first task skipped every fifth day
// and every seventh task on weekdays only.
void history_figures_with_days_off(benchmark::State &state)
{
    Document document = document_of(ten_years);
    const QDate first_day(2016, 1, 1), last_day = first_day.addDays(ten_years - 1);
    DaysOff days_off;
    const QStringList tasks = task_names(document);
    for (int day = 0; day < ten_years; ++day) {
        const QDate date = first_day.addDays(day);
        if (day % 60 < 7)
            days_off.set_day_off(date, QStringLiteral("Holiday"));
        if (day % 5 == 0)
            days_off.set_skipped(date, tasks.first(), true);
    }
    for (qsizetype task = 0; task < tasks.size(); task += 7)
        days_off.set_weekdays(tasks[task], first_day, 0x1f);
    days_off.write_into(document);
    time_figures(state, document, last_day);
}

// The ten-year document with goals on half the tasks (3 times in 7 days, from the first day)
// and a note on one task every tenth day.
Document with_goals_and_notes(Document document)
{
    const QDate first_day(2016, 1, 1);
    const QStringList tasks = task_names(document);
    TaskDetails goals;
    for (qsizetype task = 0; task < tasks.size(); task += 2)
        goals.set_goal(tasks[task], first_day, TaskDetails::Goal{3, 7});
    goals.write_into(document);
    DayDetails notes;
    for (int day = 0; day < ten_years; day += 10)
        notes.set_note(first_day.addDays(day), tasks[day / 10 % tasks.size()],
                       QStringLiteral("A note of a few words, kept for day %1").arg(day));
    notes.write_into(document);
    return document;
}

// The same figures with goals and notes.
void history_figures_with_goals(benchmark::State &state)
{
    const Document document = with_goals_and_notes(document_of(ten_years));
    const QDate last_day = QDate(2016, 1, 1).addDays(ten_years - 1);
    time_figures(state, document, last_day);
}

// The figures of records shaped to find quadratic work: 100,000 days written newest first, and
// 20,000 tasks over 100 days.
void history_figures_of_huge_records(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    const int tasks = static_cast<int>(state.range(1));
    const Document document = generated_document(days, tasks, 1, days > tasks);
    const QDate last_day = QDate(2016, 1, 1).addDays(days - 1);
    for (auto _ : state) {
        const Figures history(document, last_day);
        benchmark::DoNotOptimize(history.task_figures());
        benchmark::DoNotOptimize(history.perfect_days());
    }
    state.SetLabel(std::to_string(days) + " days, " + std::to_string(tasks) + " tasks" +
                   (days > tasks ? ", newest first" : ""));
}

// Opening the history window until it is painted, beside an empty window of the same size.
void open_history(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    const bool empty_window = state.range(1) == 1;
    const bool goals = state.range(1) == 2;
    const QDate last_day = QDate(2016, 1, 1).addDays(std::max(days, 1) - 1);
    ShownWindow shown(document_of(days), last_day);
    const Document document = goals ? with_goals_and_notes(document_of(days)) : document_of(days);
    for (auto _ : state) {
        QWidget *window = nullptr;
        if (empty_window) {
            window = new QWidget(&shown.root, Qt::Window);
            window->resize(780, 560);
        } else {
            auto *history = new HistoryWindow(&shown.root);
            history->show_document(document, last_day);
            window = history;
        }
        window->show();
        QApplication::processEvents();
        window->repaint();
        state.PauseTiming();
        delete window;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(empty_window ? "empty window"
                   : goals      ? std::string(label(days)) + ", goals and notes"
                                : label(days));
}

// A flip and its undo through the record, each saved, on the last day of the history.
void flip_and_undo(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    ShownWindow shown(document_of(days), QDate(2016, 1, 1).addDays(days - 1));
    const QString task = shown.record->tasks().first();
    for (auto _ : state) {
        shown.record->flip_mark(task);
        shown.record->undo();
        QApplication::processEvents(); // and painted
    }
    state.SetLabel(label(days));
}

// The heap memory in use now, in MiB: what the process holds may stay flat while freed memory
// is reused.
double heap_in_use_mib()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024 * 1024);
}

// The record alone, no window, on a day's file of `tasks` tasks in `folder`.
std::unique_ptr<DailyRecord> record_of_one_day(const QTemporaryDir &folder, int tasks)
{
    const QString path = file_with(folder, generated_document(1, tasks));
    QString error;
    return DailyRecord::open(path, &error,
                             [] { return QDateTime(QDate(2016, 1, 1), QTime(12, 0)); });
}

// What 1,000 flips kept for undo cost, on a list of `tasks`: each step keeps what it changed,
// today's entry, not copies of the list.
void undo_memory(benchmark::State &state)
{
    QTemporaryDir folder;
    const auto record = record_of_one_day(folder, static_cast<int>(state.range(0)));
    const QStringList names = record->tasks();
    const double heap_before = heap_in_use_mib();
    for (auto _ : state) {
        for (int flip = 0; flip < 1000; ++flip)
            record->flip_mark(names[flip % 2]);
    }
    state.counters["memory_growth_MiB"] = heap_in_use_mib() - heap_before;
}

// What undo keeps of 1,000 list changes: a task added and taken off again, over and over.
void undo_memory_of_list_changes(benchmark::State &state)
{
    QTemporaryDir folder;
    const auto record = record_of_one_day(folder, static_cast<int>(state.range(0)));
    record->add_task(QStringLiteral("First change: the periods are written"));
    const double heap_before = heap_in_use_mib();
    for (auto _ : state) {
        for (int change = 0; change < 1000; ++change) {
            const QString name = QStringLiteral("Added %1").arg(change / 2);
            if (change % 2 == 0)
                record->add_task(name);
            else
                record->remove_task(name);
        }
    }
    state.counters["memory_growth_MiB"] = heap_in_use_mib() - heap_before;
}

// A flip whose save finds the file changed by another copy (a mark of its own on the same
// day): read, merged, written. The other copy's file is written untimed.
void flip_that_merges(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    const QDate last_day = QDate(2016, 1, 1).addDays(days - 1);
    ShownWindow shown(document_of(days), last_day);
    DailyRecord &record = *shown.record;
    const QStringList tasks = record.tasks();
    int flips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Document theirs = record.document();
        const QString other = tasks[(flips + 1) % tasks.size()];
        QStringList done = record.done_today();
        if (done.contains(other))
            done.removeAll(other);
        else
            done.append(other);
        set_done_on(theirs, day_key(last_day), done);
        QString error;
        write_data_file(shown.path, written_form(theirs), &error);
        state.ResumeTiming();
        record.flip_mark(tasks[flips % tasks.size()]);
        QApplication::processEvents(); // and painted
        ++flips;
    }
    state.SetLabel(label(days));
}

// Another copy's change to the 10-year file (a mark of today), from the rename over the file
// until the window shows it: the kernel's notice, the read, the merge, the rows and the paint.
// The program waits for 300 ms of quiet first, left out here.
void take_in_change(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    const QDate last_day = QDate(2016, 1, 1).addDays(days - 1);
    ShownWindow shown(document_of(days), last_day);
    DailyRecord &record = *shown.record;
    shown.record->findChild<QTimer *>(QStringLiteral("disk_check"))->setInterval(0);
    const QStringList tasks = record.tasks();
    int changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Document theirs = record.document();
        QStringList done = record.done_today();
        const QString other = tasks[changes % tasks.size()];
        if (!done.removeOne(other))
            done.append(other);
        set_done_on(theirs, day_key(last_day), done);
        const std::string text = written_form(theirs);
        bool shown_now = false;
        const QMetaObject::Connection connection =
            QObject::connect(&record, &DailyRecord::list_changed, [&] { shown_now = true; });
        QString error;
        state.ResumeTiming();
        write_data_file(shown.path, text, &error);
        while (!shown_now)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents(); // and painted
        state.PauseTiming();
        QObject::disconnect(connection);
        ++changes;
        state.ResumeTiming();
    }
    state.SetLabel(label(days));
}

// Another machine's version of a long list arriving, one mark changed: the time until it is
// taken in, saved and shown, and the longest the window's events waited meanwhile.
void take_in_long_list(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const int tasks = static_cast<int>(state.range(0));
    const QDate day = QDate(2016, 1, 1).addDays(29);
    QTemporaryDir folder;
    const QString path = file_with(folder, document_of(30, tasks));
    QString error;
    const std::unique_ptr<DailyRecord> record =
        DailyRecord::open(path, &error, [day] { return QDateTime(day, QTime(12, 0)); });
    const QStringList names = record->tasks();
    record->flip_mark(names[0]); // the file now carries every member a saved one has
    record->findChild<QTimer *>(QStringLiteral("disk_check"))->disconnect();
    QTimer beat;
    beat.start(1);
    Clock::duration longest{};
    int changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Document theirs = record->document();
        QStringList done = record->done_today();
        const QString other = names[1 + changes++ % (names.size() - 1)];
        if (!done.removeOne(other))
            done.append(other);
        set_done_on(theirs, day_key(day), done);
        const std::string text = written_form(theirs);
        bool shown = false;
        const QMetaObject::Connection connection =
            QObject::connect(record.get(), &DailyRecord::list_changed, [&] { shown = true; });
        state.ResumeTiming();
        write_data_file(path, text, &error);
        Clock::time_point turn = Clock::now();
        record->take_in_outside_change();
        while (!shown) {
            longest = std::max(longest, Clock::now() - turn);
            turn = Clock::now();
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longest = std::max(longest, Clock::now() - turn);
            turn = Clock::now();
        }
        longest = std::max(longest, Clock::now() - turn);
        state.PauseTiming();
        QObject::disconnect(connection);
        state.ResumeTiming();
    }
    state.counters["longest_wait_ms"] = std::chrono::duration<double, std::milli>(longest).count();
    state.SetComplexityN(tasks);
}

// A flip on a file that other copies write too: each save stamps its decisions for the merge.
// One change made elsewhere, merged untimed, first. The memory counters: what 1,000 flips added,
// and what the record keeps for merging beyond the document: one copy of the last version read
// or written (the stamps are read from the document when needed).
void flip_on_shared_file(benchmark::State &state)
{
    const int days = static_cast<int>(state.range(0));
    const QDate last_day = QDate(2016, 1, 1).addDays(days - 1);
    ShownWindow shown(document_of(days), last_day);
    DailyRecord &record = *shown.record;
    Document theirs = record.document();
    set_done_on(theirs, day_key(last_day.addDays(-1)), {});
    QString error;
    write_data_file(shown.path, written_form(theirs), &error);
    const QStringList tasks = record.tasks();
    record.flip_mark(tasks.first());
    const double heap_before = heap_in_use_mib();
    int flips = 1;
    for (auto _ : state) {
        record.flip_mark(tasks[flips % tasks.size()]);
        QApplication::processEvents(); // and painted
        ++flips;
    }
    state.counters["memory_growth_MiB"] = heap_in_use_mib() - heap_before;
    const double heap_with_record = heap_in_use_mib();
    const Document last_version = record.document();
    state.counters["kept_for_merging_MiB"] = heap_in_use_mib() - heap_with_record;
    state.SetLabel(label(days));
}

// The merge alone: two copies of the 10-year file, each with a change of its own.
void merge(benchmark::State &state)
{
    const Document &base = document_of(ten_years);
    const QDate last_day = QDate(2016, 1, 1).addDays(ten_years - 1);
    Document ours = base, theirs = base;
    set_done_on(ours, day_key(last_day), {QStringLiteral("Task 1")});
    set_done_on(theirs, day_key(last_day.addDays(-1)), {});
    const qint64 now_ms = QDateTime(last_day, QTime(12, 0)).toMSecsSinceEpoch();
    for (auto _ : state)
        benchmark::DoNotOptimize(merged_document(&base, ours, theirs, now_ms));
}

// An Add on a long list, from the OK of the dialog until the rows are shown and painted.
void add_to_list(benchmark::State &state)
{
    const int tasks = static_cast<int>(state.range(0));
    ShownWindow shown(document_of(30, tasks), QDate(2016, 1, 30));
    int added = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::time_point ok;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            dialog->setTextValue(QStringLiteral("Added task %1").arg(++added));
            ok = std::chrono::steady_clock::now();
            dialog->accept();
        });
        QMetaObject::invokeMethod(shown.root.findChild<QPushButton *>(QStringLiteral("add_task")),
                                  "click");
        QApplication::processEvents(); // shown and painted
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - ok;
        state.SetIterationTime(elapsed.count());
    }
    state.SetLabel(std::to_string(tasks) + " tasks");
}

void refresh(benchmark::State &state)
{
    const int tasks = static_cast<int>(state.range(0));
    ShownWindow shown(document_of(30, tasks), QDate(2016, 1, 30));
    for (auto _ : state) {
        emit shown.record->list_changed();
        // What a refresh leaves to the event loop: painting, restoring the scroll position.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetComplexityN(tasks);
}

void report(benchmark::State &state)
{
    QStringList items, done;
    for (int i = 0; i < 30; ++i) {
        items.append(QStringLiteral("%1. Practice the piano daily").arg(i));
        if (i % 5 < 3)
            done.append(items.last());
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(day_summary(QStringLiteral("2024-03-01"), items, done));
}

} // namespace

BENCHMARK(load)->Arg(0)->Arg(one_year)->Arg(ten_years)->Unit(benchmark::kMillisecond);
BENCHMARK(save)->Arg(0)->Arg(one_year)->Arg(ten_years)->Unit(benchmark::kMillisecond);
BENCHMARK(save_protocol)->Arg(ten_years)->Unit(benchmark::kMillisecond);
BENCHMARK(load_megabytes)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(plain_write_and_fsync)
    ->Arg(0)
    ->Arg(one_year)
    ->Arg(ten_years)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(written_text)->Arg(ten_years)->Unit(benchmark::kMillisecond);
BENCHMARK(flip)
    ->Args({one_year, 0})
    ->Args({ten_years, 0})
    ->Args({ten_years, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(history_figures)->Unit(benchmark::kMillisecond);
BENCHMARK(history_figures_with_days_off)->Unit(benchmark::kMillisecond);
BENCHMARK(history_figures_with_goals)->Unit(benchmark::kMillisecond);
// The merge of two copies of a long list, a month of days, each copy with a task of its own
// added and one removed, with every member a shared file has: periods, days off, the times of
// decisions.
void merge_long_list(benchmark::State &state)
{
    const int tasks = static_cast<int>(state.range(0));
    Json base = generated_document(30, tasks).to_json();
    const QDate first(2016, 1, 1), last = first.addDays(29);
    const auto stamp = [](const QDate &day, int count) {
        return QStringLiteral("%1-0000abcd")
            .arg((quint64(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch()) << 12) + count, 16, 16,
                 QChar(u'0'))
            .toStdString();
    };
    Json periods = Json::object(), decided = Json::object(), marks = Json::object();
    // Names are unique: appended without the ordered object's search.
    for (int i = 0; i < tasks; ++i) {
        const std::string &name = base["items"][i].get_ref<const std::string &>();
        periods.get_ref<Json::object_t &>().emplace_back(name,
                                                         Json::array({{{"from", day_key(first)}}}));
        decided.get_ref<Json::object_t &>().emplace_back(name,
                                                         Json::array({"on", stamp(first, i)}));
        marks.get_ref<Json::object_t &>().emplace_back(name, stamp(last, i));
    }
    base["task_periods"] = std::move(periods);
    base["days_off"] = {{"off", {{day_key(first.addDays(3)), "Ill"}}},
                        {"skipped", {{day_key(last), {base["items"][0]}}}}};
    base["sync"] = {{"clock", stamp(last, tasks)},
                    {"tasks", std::move(decided)},
                    {"marks", {{day_key(last), std::move(marks)}}},
                    {"seen", {{"0000abcd", {{"0000abcd", stamp(last, tasks)}}}}}};
    const Document common(base);
    Json ours = base, theirs = base;
    const auto removed = [&](Json &side, int index, const std::string &at) {
        const std::string name = side["items"][index].get<std::string>();
        side["items"].erase(side["items"].begin() + index);
        side["sync"]["tasks"][name] = Json::array({"off", at});
    };
    removed(ours, 1, stamp(last.addDays(1), 1));
    removed(theirs, tasks / 2, stamp(last.addDays(1), 2));
    ours["items"].push_back("Ours");
    ours["sync"]["tasks"]["Ours"] = Json::array({"on", stamp(last.addDays(1), 3)});
    theirs["items"].push_back("Theirs");
    theirs["sync"]["tasks"]["Theirs"] = Json::array({"on", stamp(last.addDays(1), 4)});
    const Document mine(ours), other(theirs);
    const qint64 now_ms = QDateTime(last.addDays(1), QTime(13, 0)).toMSecsSinceEpoch();
    for (auto _ : state)
        benchmark::DoNotOptimize(merged_document(&common, mine, other, now_ms));
    state.SetComplexityN(tasks);
}

// A copy that never heard of a chain of renames (A to R1, R1 to R2, ...) merging the other's
// file, which holds the chain and a month of days.
void merge_rename_chain(benchmark::State &state)
{
    const int renames = static_cast<int>(state.range(0));
    const Json base = generated_document(30, 20).to_json();
    const std::string first = base["items"][0].get<std::string>();
    const auto stamp = [](int count) {
        return QStringLiteral("%1-0000abcd")
            .arg((quint64(QDateTime(QDate(2016, 2, 1), QTime(12, 0)).toMSecsSinceEpoch()) << 12) +
                     count,
                 16, 16, QChar(u'0'))
            .toStdString();
    };
    Json theirs = base;
    Json chain = Json::object();
    auto &links = chain.get_ref<Json::object_t &>(); // names unique: no search
    std::string name = first;
    for (int i = 1; i <= renames; ++i) {
        const std::string next = "R" + std::to_string(i);
        links.emplace_back(name, Json::array({next, stamp(i)}));
        name = next;
    }
    theirs["items"][0] = name;
    theirs["sync"] = {{"clock", stamp(renames)},
                      {"renames", std::move(chain)},
                      {"tasks", {{first, {"off", stamp(renames)}}, {name, {"on", stamp(renames)}}}},
                      {"seen", {{"0000abcd", {{"0000abcd", stamp(renames)}}}}}};
    const Document common(base), ours(base), other(theirs);
    const qint64 now_ms = QDateTime(QDate(2016, 2, 1), QTime(13, 0)).toMSecsSinceEpoch();
    for (auto _ : state)
        benchmark::DoNotOptimize(merged_document(&common, ours, other, now_ms));
    state.SetComplexityN(renames);
}

// A flood of conflict copies beside a file of 20 tasks (a month old, or ten years), each copy
// adding a task of its own with the time of its decision: all merged and put away, in slices.
// Each run merges a fresh set.
void merge_conflict_copies(benchmark::State &state)
{
    const int copies = static_cast<int>(state.range(0));
    const int days = static_cast<int>(state.range(1));
    const QDate day(2016, 1, 30);
    const Json base = generated_document(days, 20).to_json();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir folder, merged;
        const QString path = file_with(folder, Document(base));
        QString error;
        for (int i = 0; i < copies; ++i) {
            Json copy = base;
            const std::string task = "Copy " + std::to_string(i);
            const std::string stamp =
                QStringLiteral("%1-%2")
                    .arg((quint64(QDateTime(day, QTime(8, 0)).toMSecsSinceEpoch()) << 12) + i, 16,
                         16, QChar(u'0'))
                    .arg(i, 8, 16, QChar(u'0'))
                    .toStdString();
            copy["items"].push_back(task);
            copy["sync"] = {{"clock", stamp}, {"tasks", {{task, {"on", stamp}}}}};
            write_data_file(folder.filePath(QStringLiteral("tallyrow_data.sync-conflict-20160130-"
                                                           "080000-%1.json")
                                                .arg(i, 7, 10, QChar(u'0'))),
                            copy.dump(), &error);
        }
        const auto record =
            DailyRecord::open(path, &error, [day] { return QDateTime(day, QTime(12, 0)); });
        state.ResumeTiming();
        // The first slice at once, the others after the events waiting.
        record->merge_conflict_copies_into(merged.path());
        while (QDir(merged.path()).entryList(QDir::Files).size() < copies)
            QApplication::processEvents();
        state.PauseTiming();
        if (record->task_count() != 20 + copies)
            state.SkipWithError("a copy's task is missing");
        state.ResumeTiming();
    }
}

BENCHMARK(history_figures_of_huge_records)
    ->Args({100000, 30})
    ->Args({100, 20000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(open_history)
    ->Args({ten_years, 1})
    ->Args({0, 0})
    ->Args({ten_years, 0})
    ->Args({ten_years, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(flip_that_merges)->Arg(ten_years)->Unit(benchmark::kMillisecond);
BENCHMARK(take_in_change)->Arg(ten_years)->Unit(benchmark::kMillisecond);
BENCHMARK(flip_on_shared_file)->Arg(ten_years)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(merge)->Unit(benchmark::kMillisecond);
BENCHMARK(merge_long_list)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(take_in_long_list)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(merge_conflict_copies)
    ->Args({100, 30})
    ->Args({1000, 30})
    ->Args({5000, 30})
    ->Args({100, ten_years})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(merge_rename_chain)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(flip_and_undo)->Arg(ten_years)->Unit(benchmark::kMillisecond);
BENCHMARK(undo_memory_of_list_changes)
    ->Arg(30)
    ->Arg(2000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(undo_memory)
    ->Arg(30)
    ->Arg(300)
    ->Arg(2000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(refresh)->Arg(30)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(add_to_list)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(report)->Unit(benchmark::kMicrosecond);

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
