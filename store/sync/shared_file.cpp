#include "store/sync/shared_file.h"

#include "store/document/document_reader.h"
#include "store/sync/merge.h"
#include "store/sync/merge_apart.h"
#include "store/sync/merge_news.h"
#include "store/sync/watched_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <optional>

SharedFile::SharedFile(const QString &data_file, std::shared_ptr<const Document> as_read,
                       const FileStamp &read_stamp, QObject *parent)
    : QObject(parent)
    , path(data_file)
    , resolved(resolved_data_file(data_file))
    , resolved_folder(QFileInfo(resolved).absolutePath())
    , base(std::move(as_read))
    , known_stamp(read_stamp)
    , quiet(new QTimer(this))
    , apart(new MergeApart(this))
{
    connect(apart, &MergeApart::done, this, &SharedFile::merged_apart);
    watch();
}

SharedFile::~SharedFile()
{
    WatchedPaths &watched = WatchedPaths::of_process();
    watched.unwatch(resolved_folder);
    watched.unwatch(resolved);
}

// Sync tools write a file of their own and rename it over the data file, so the folder is
// watched as well as the file.
void SharedFile::watch()
{
    quiet->setObjectName(QStringLiteral("disk_check"));
    quiet->setSingleShot(true);
    quiet->setInterval(300);
    connect(quiet, &QTimer::timeout, this, &SharedFile::disk_changed);
    WatchedPaths &watched = WatchedPaths::of_process();
    connect(&watched, &WatchedPaths::changed, this, [this](const QString &changed) {
        if (changed == resolved_folder || changed == resolved)
            quiet->start();
    });
    watched.watch(resolved_folder);
    watched.watch(resolved);
}

void SharedFile::disk_changed()
{
    WatchedPaths::of_process().watch_again(resolved);
    emit changed_on_disk();
}

void SharedFile::move_merged_copies_to(const QString &folder)
{
    merged_copies_folder = folder;
}

// "NAME.sync-conflict-….EXT", "NAME (conflicted copy ….).EXT", "NAME (…'s conflicted copy
// ….).EXT"; without an extension, the same without one.
bool SharedFile::is_conflict_copy(const QString &name) const
{
    const QFileInfo file(resolved);
    const QString stem = file.completeBaseName();
    const QString ending = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    if (!name.startsWith(stem) || !name.endsWith(ending) ||
        name.size() <= stem.size() + ending.size())
        return false;
    const QString middle = name.mid(stem.size(), name.size() - stem.size() - ending.size());
    return middle.startsWith(QStringLiteral(".sync-conflict-")) ||
           (middle.startsWith(QStringLiteral(" (")) && middle.endsWith(u')') &&
            middle.contains(QStringLiteral("conflicted copy")));
}

bool SharedFile::merge_conflict_copies(Document &ours, const std::string &today, qint64 now_ms,
                                       bool *changed)
{
    // About 50 ms of merging on this machine's ten-year file: the window's events are handled
    // between slices, so that a flood of copies never freezes it.
    constexpr qint64 slice_bytes = 8 << 20;
    *changed = false;
    if (merged_copies_folder.isEmpty())
        return false;
    // Copies are merged with each other in pairs, as a binary counter carries, and the result
    // into ours: a merge costs the size of both sides, so a flood of copies that each add a
    // task costs n log n, where merging each into a list that grows with every one costs n².
    // Each entry holds a power of two of copies, fewer in each later entry.
    std::vector<std::pair<Document, qsizetype>> joined;
    QSet<QString> in_earlier_slices;
    for (const auto &[copy, stamp] : copies_merged)
        in_earlier_slices.insert(copy);
    qint64 bytes_read = 0;
    bool more = false;
    // Links are passed over here and refused when read, should one replace a copy meanwhile.
    for (const QFileInfo &candidate :
         QDir(resolved_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!is_conflict_copy(candidate.fileName()))
            continue;
        const QString copy_path = candidate.filePath();
        const FileStamp stamp = stamp_of(copy_path);
        // Merged already (a copy that could not be moved away), or told of: never again, so
        // that a later change here is not undone by it.
        if (const auto seen = copies_seen.constFind(copy_path);
            (seen != copies_seen.cend() && *seen == stamp) || in_earlier_slices.contains(copy_path))
            continue;
        if (bytes_read >= slice_bytes) {
            more = true;
            break;
        }
        QString problem;
        std::optional<Document> copy = load_data(copy_path, &problem, Links::Refuse);
        // Merged and moved away by the copy on another machine, and so gone here too.
        if (!copy && !QFileInfo::exists(copy_path))
            continue;
        if (copy)
            problem = document_problem(*copy, today);
        if (!problem.isEmpty()) {
            copies_seen.insert(copy_path, stamp);
            emit conflict_copy_unusable(copy_path, problem);
            continue;
        }
        bytes_read += candidate.size();
        Document both = std::move(*copy);
        qsizetype count = 1;
        while (!joined.empty() && joined.back().second == count) {
            both = merged_document(nullptr, joined.back().first, both, now_ms);
            count += joined.back().second;
            joined.pop_back();
        }
        joined.emplace_back(std::move(both), count);
        copies_merged.emplace_back(copy_path, stamp);
    }
    if (joined.empty())
        return more;
    Document copies = std::move(joined.back().first);
    for (joined.pop_back(); !joined.empty(); joined.pop_back())
        copies = merged_document(nullptr, joined.back().first, copies, now_ms);
    // Nothing is known of how they parted: the later decisions win. The data file's order
    // stands, so that machines merging the same copies write the same file.
    const Document before = ours;
    ours = merged_document(nullptr, copies, ours, now_ms);
    // A copy that adds nothing is not saved again: when both machines merge the same copies,
    // each save of theirs would meet the other's as a new conflict, over and over.
    *changed = !(ours == before) || !(ours == *base);
    return more;
}

void SharedFile::put_away()
{
    if (copies_merged.empty())
        return;
    const std::vector<std::pair<QString, FileStamp>> copies = std::move(copies_merged);
    copies_merged.clear();
    QDir().mkpath(merged_copies_folder);
    qsizetype moved = 0;
    for (const auto &[copy, stamp] : copies) {
        // Written again since it was merged (between two slices): merged anew at the next look.
        if (!(stamp_of(copy) == stamp))
            continue;
        copies_seen.insert(copy, stamp);
        const QString name = QFileInfo(copy).fileName();
        QString target = QDir(merged_copies_folder).filePath(name);
        for (int number = 2; QFileInfo::exists(target); ++number)
            target =
                QDir(merged_copies_folder).filePath(QStringLiteral("%1 %2").arg(number).arg(name));
        if (QFile::rename(copy, target))
            ++moved; // one that can't be moved is left, and not merged again
    }
    const QString shown_folder = QDir::toNativeSeparators(merged_copies_folder);
    if (copies.size() == 1)
        emit merged_from_elsewhere(
            moved ? tr("A conflict copy left by the sync tool was merged; it is now in \"%1\".")
                        .arg(shown_folder)
                  : tr("A conflict copy left by the sync tool was merged; it could not be moved "
                       "into \"%1\", and will not be merged again.")
                        .arg(shown_folder));
    else
        emit merged_from_elsewhere(
            tr("%1 conflict copies left by the sync tool were merged; %2 of them are now in "
               "\"%3\".")
                .arg(copies.size())
                .arg(moved)
                .arg(shown_folder));
}

void SharedFile::merge_copies_again()
{
    copies_merged.clear();
}

SharedFile::DiskMerge SharedFile::merge_from_disk(Document &ours, const std::string &today,
                                                  qint64 now_ms, bool *news, QString *error)
{
    *news = false;
    const FileStamp now = stamp_now();
    // Unchanged, or gone: then ours is written anew, as at the first save.
    if (now == known_stamp || !now.exists)
        return DiskMerge::Nothing;
    std::optional<Document> theirs = load_data(path, error);
    if (theirs)
        *error = document_problem(*theirs, today);
    if (!error->isEmpty())
        return DiskMerge::Unusable;
    known_stamp = now;
    if (*theirs == *base) // touched: the same content, written again or given a new time
        return DiskMerge::Nothing;
    // What neither side stamped (an older copy's edit) is judged against the last content read
    // or written here.
    Document merged = merged_document(base.get(), ours, *theirs, now_ms);
    *news = !(merged == ours);
    QString told;
    if (*news)
        told = told_from_another_machine(
            merge_news(ours, merged, QDateTime::fromMSecsSinceEpoch(now_ms).date()));
    took_in(std::move(*theirs), now, ours, std::move(merged), *news, told);
    return DiskMerge::Merged;
}

bool SharedFile::merge_from_disk_apart(const Document &ours, const std::string &today,
                                       qint64 now_ms)
{
    if (apart->busy())
        return true; // what was begun from is checked when it ends
    const FileStamp now = stamp_now();
    if (now == known_stamp || !now.exists || now.size < merged_apart_from)
        return false;
    apart_from = ApartFrom{now, {ours.identity(), ours.changes()}};
    apart->begin(path, *base, ours, today, now_ms);
    return true;
}

SharedFile::DiskMerge SharedFile::take_merge_made_apart(Document &ours, bool *news, QString *error)
{
    *news = false;
    const ApartFrom from = *apart_from;
    apart_from.reset();
    MergeApart::Outcome outcome = apart->take();
    // A file written since, here or elsewhere, and one replaced while it was read, are outdated
    // too: the base, and what was read, are no longer the file's.
    if (!(stamp_now() == from.stamp) || std::pair(ours.identity(), ours.changes()) != from.ours)
        return DiskMerge::Outdated;
    if (!outcome.theirs) {
        *error = outcome.error;
        return DiskMerge::Unusable;
    }
    known_stamp = from.stamp;
    if (outcome.as_known)
        return DiskMerge::Nothing;
    *news = outcome.news;
    took_in(std::move(*outcome.theirs), from.stamp, ours, std::move(outcome.merged), *news,
            outcome.told);
    return DiskMerge::Merged;
}

void SharedFile::took_in(Document theirs, const FileStamp &stamp, Document &ours, Document merged,
                         bool news, const QString &told)
{
    known_stamp = stamp;
    ours = std::move(merged);
    base = std::make_shared<const Document>(std::move(theirs));
    written.reset();
    if (news)
        emit merged_from_elsewhere(told);
}

bool SharedFile::tell_unusable_once()
{
    const FileStamp now = stamp_now();
    if (now == told_stamp)
        return false;
    told_stamp = now;
    return true;
}

FileStamp SharedFile::stamp_now() const
{
    return stamp_of(resolved);
}

bool SharedFile::changed_since(const FileStamp &stamp) const
{
    return !(stamp_now() == stamp);
}

bool SharedFile::write(const Document &document, const FileStamp &merged_from, QString *error)
{
    if (!save_data(path, document, writer, error, &known_stamp, &merged_from))
        return false;
    base = std::make_shared<const Document>(document);
    written = std::make_pair(document.identity(), document.changes());
    return true;
}

void SharedFile::stands_as_read(const Document &document)
{
    if (base)
        written = std::make_pair(document.identity(), document.changes());
}

std::shared_ptr<const Document> SharedFile::as_written(const Document &document) const
{
    if (written != std::make_pair(document.identity(), document.changes()))
        return nullptr;
    return base;
}
