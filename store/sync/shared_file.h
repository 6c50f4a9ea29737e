#pragma once

#include "store/disk/data_file.h"
#include "store/document/document.h"
#include "store/document/document_writer.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MergeApart;
class QTimer;

// The data file as other copies of the program write it too, on other machines through a sync
// tool: what stands on disk, what arrived there since it was last read or written here, and the
// conflict copies a sync tool leaves beside it. It knows nothing of the record: it is given the
// document, merges into it, writes it, and signals.
class SharedFile : public QObject {
    Q_OBJECT
public:
    // `as_read`: the content last read from `path`, as it stood at `read_stamp`.
    SharedFile(const QString &path, std::shared_ptr<const Document> as_read,
               const FileStamp &read_stamp, QObject *parent);
    ~SharedFile() override;

    // Conflict copies are looked for from now on, and once merged and saved moved into
    // `folder`, out of the synced folder's way.
    void move_merged_copies_to(const QString &folder);
    // Merges into `ours` the next slice of conflict copies (Syncthing's "….sync-conflict-….json",
    // Nextcloud's "… (conflicted copy …).json", Dropbox's "… (…'s conflicted copy …).json") not
    // merged or told of before, as they stand; one that can't be read is told of once and left
    // where it is. True when copies are left for the next slice. `changed`: whether `ours`
    // changed. `now_ms`: this machine's clock, as the merge believes stamps by it.
    bool merge_conflict_copies(Document &ours, const std::string &today, qint64 now_ms,
                               bool *changed);
    // Moves the copies merged since the last time away, once saved, and says so.
    void put_away();
    // The copies merged since are to be merged again: what they brought could not be saved.
    void merge_copies_again();

    // Outdated: merged apart, from a document or a file that has changed since.
    enum class DiskMerge { Nothing, Merged, Unusable, Outdated };
    // Merges into `ours` what another copy wrote to the file since it was last read or written
    // here; `news` says whether `ours` changed. Unusable, and `error` says why, when the file
    // holds something that can't be used.
    DiskMerge merge_from_disk(Document &ours, const std::string &today, qint64 now_ms, bool *news,
                              QString *error);
    // The same on a thread of its own, where the file on disk is long enough for its merge to be
    // felt: true when such a merge began or is under way, and `merged_apart` follows; false when
    // there is none to make or it is to be made at once.
    bool merge_from_disk_apart(const Document &ours, const std::string &today, qint64 now_ms);
    // Takes in the merge made apart, as `merge_from_disk` does; Outdated, and nothing changed,
    // when `ours` or the file changed while it was made.
    DiskMerge take_merge_made_apart(Document &ours, bool *news, QString *error);
    // The size of the file from which its merge is made apart: a shorter one is read and merged
    // in a few milliseconds; ten years of 30 tasks, about 2.3 MB, in some 8 ms; a list of
    // thousands of tasks far longer.
    static constexpr long long merged_apart_from = 256 * 1024;

    // Whether the unusable content now on disk is still to be told of; it is told from now on.
    bool tell_unusable_once();

    // The file as it stands now, and whether it changed since `stamp`.
    FileStamp stamp_now() const;
    bool changed_since(const FileStamp &stamp) const;
    // Writes `document` over the file unless what stands there is no longer the file as it
    // was at `merged_from`; false, and why, when it could not be written.
    bool write(const Document &document, const FileStamp &merged_from, QString *error);
    // The content last read from the file or written to it.
    const Document &last_version() const { return *base; }
    // The content last written (or read), while `document` stands as it was written; null
    // otherwise. A change about to be made keeps it as its side before, instead of a copy.
    std::shared_ptr<const Document> as_written(const Document &document) const;
    // `document` stands as the content read, unchanged since.
    void stands_as_read(const Document &document);

signals:
    // The file or its folder changed, a moment of quiet ago: a sync writes in bursts.
    void changed_on_disk();
    void conflict_copy_unusable(const QString &copy, const QString &problem);
    void merged_from_elsewhere(const QString &what);
    void merged_apart();

private:
    void watch();
    void disk_changed();
    bool is_conflict_copy(const QString &name) const;
    // Takes in `theirs`, read from the file as it stood at `stamp`, and the merge made of it.
    void took_in(Document theirs, const FileStamp &stamp, Document &ours, Document merged,
                 bool news, const QString &told);

    QString path;
    // Where the file and its folder are, a link followed: worked out once, as every look at the
    // folder asks of each name in it.
    const QString resolved;
    const QString resolved_folder;
    std::shared_ptr<const Document> base;
    // The identity and count of changes of the document last written, or read.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> written;
    DocumentWriter writer;
    FileStamp known_stamp;
    FileStamp told_stamp; // an unusable content already told of
    QString merged_copies_folder;
    // Conflict copies merged or told of, as they stood: each content is read once.
    QHash<QString, FileStamp> copies_seen;
    // Conflict copies merged in slices and not yet put away, in the order they were found.
    std::vector<std::pair<QString, FileStamp>> copies_merged;
    QTimer *quiet;
    MergeApart *apart;
    // What the merge under way was begun from: the file, and the document's identity and count
    // of changes.
    struct ApartFrom {
        FileStamp stamp;
        std::pair<std::uint64_t, std::uint64_t> ours;
    };
    std::optional<ApartFrom> apart_from;
};
