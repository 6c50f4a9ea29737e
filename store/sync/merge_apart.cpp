/*
 * Runs a merge on a worker thread, with begin and a finished handler as its two ends. The worker
 * fills a local result from its own detached copies and moves it into the shared outcome last. The
 * handler then runs on this object's thread, frees the worker and emits done, so busy is already
 * false when done arrives and a slot can call take.
 */
#include "store/sync/merge_apart.h"

#include "store/document/document_reader.h"
#include "store/sync/merge.h"
#include "store/sync/merge_news.h"

#include <QDateTime>
#include <QThread>

#include <utility>

MergeApart::MergeApart(QObject *parent)
    : QObject(parent)
{
}

MergeApart::~MergeApart()
{
    if (thread) {
        thread->wait();
        delete thread;
    }
}

void MergeApart::begin(const QString &path, const Document &base, const Document &ours,
                       const std::string &today, qint64 now_ms)
{
    Q_ASSERT(!thread);
    outcome = {};
    // Copied here, on the window's thread: the documents share their table of names with the
    // window's, which goes on changing.
    thread = QThread::create([this, path, base = base.detached(), ours = ours.detached(), today,
                              now_ms]() mutable {
        Outcome result;
        result.theirs = load_data(path, &result.error);
        if (result.theirs)
            result.error = document_problem(*result.theirs, today);
        if (!result.error.isEmpty()) {
            result.theirs.reset();
        } else if (*result.theirs == base) {
            result.as_known = true;
        } else {
            result.merged = merged_document(&base, ours, *result.theirs, now_ms);
            result.news = !(result.merged == ours);
            if (result.news)
                result.told = told_from_another_machine(
                    merge_news(ours, result.merged, QDateTime::fromMSecsSinceEpoch(now_ms).date()));
        }
        outcome = std::move(result); // read only once the thread has finished
    });
    // finished is emitted while the thread is still winding down, so wait comes before delete:
    // destroying a QThread that still runs aborts the program.
    connect(thread, &QThread::finished, this, [this] {
        thread->wait();
        delete thread;
        thread = nullptr;
        emit done();
    });
    thread->start();
}
