#pragma once

#include "store/document/document.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>

class DocumentWriter;

// What tells one content of the data file from another without reading it: which file stands
// at the path, its size and the time it was last written. Equal stamps, the same content.
struct FileStamp {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, modified_ns = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};
FileStamp stamp_of(const QString &path);

// Whether a symbolic link at the path is read through: the data file may be one, a file that
// a sync peer delivered must not, as it could point at any file of the user's.
enum class Links { Follow, Refuse };

// Reads and parses the data file. No file at all gives the empty document and creates
// nothing. A file that exists but can't be read or parsed gives no document, the reason in
// `error`, and is not touched.
std::optional<Document> load_data(const QString &path, QString *error, Links links = Links::Follow);

// The data file as read, with the stamp of the content read: what a later look at the disk
// compares with to tell whether another program wrote to the file since.
struct StampedRead {
    std::optional<Document> document;
    // A copy of the document that never changes, for merging with what arrives later; set
    // whenever the document is.
    std::shared_ptr<const Document> kept;
    QString problem; // why there is no document
    FileStamp stamp;
};
// Reads as `load_data` does, stamped before and after: a file replaced while it was read is
// read again. Safe to run beside the application's own thread, which then copies nothing.
StampedRead load_stamped(const QString &path);
// The read, or the file read again when it changed since the read was made: for a read made
// before the lock was taken, when a copy that was ending could still write.
StampedRead read_again_if_changed(const QString &path, StampedRead read);

// Replaces the data file with the document, atomically: the old content stays whole
// unless the new content is completely on disk. Something other than a file at the path (a
// folder, a FIFO) is never replaced. On failure returns false and sets `error` to the reason
// in plain words.
bool save_data(const QString &path, const Document &document, QString *error);
// The same, written by a writer that remembers the days it wrote before; `written` is the
// stamp of the file written, taken before it replaced the old one, so that a file someone
// else put there at once after is never taken for ours.
// With `replaces`, the file at the path must still be the one it stamps (or still be absent)
// right before the new one takes its place; otherwise nothing is replaced and the save fails,
// so that a version written meanwhile by someone else is never overwritten unmerged.
bool save_data(const QString &path, const Document &document, DocumentWriter &writer,
               QString *error, FileStamp *written = nullptr, const FileStamp *replaces = nullptr);

// How many names (hard links) the file at `path` has; 0 when there is none.
int names_of_file(const QString &path);

// Replaces the data file with `text` as `save_data` does: the save protocol alone.
bool write_data_file(const QString &path, const std::string &text, QString *error,
                     FileStamp *written = nullptr, const FileStamp *replaces = nullptr);

// The file that a save at `path` replaces: where links lead, followed to the end. A link that
// leads nowhere is left as it is.
QString resolved_data_file(const QString &path);
