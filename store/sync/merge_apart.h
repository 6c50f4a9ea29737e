#pragma once

#include "store/disk/data_file.h"
#include "store/document/document.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>

class QThread;

// The merge of what another copy wrote to the data file, made on a thread of its own: reading
// and merging a long list takes long enough to be felt, and the window must not stop for it.
// It works on copies that share nothing with the window's; whoever takes the outcome checks
// that it is still of the document and the file as they stand.
class MergeApart : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        // The file as read; none, and `error` says why, when it can't be used.
        std::optional<Document> theirs;
        QString error;
        // Whether it holds what was last read or written here, touched only.
        bool as_known = false;
        Document merged;
        bool news = false;
        QString told; // what the news says, when there is news
    };

    explicit MergeApart(QObject *parent);
    // Waits for a merge under way: it works on nothing of the window's, but its outcome is
    // this object's.
    ~MergeApart() override;

    bool busy() const { return thread != nullptr; }
    // Reads `path` and merges it into `ours`, judging what neither side stamped against
    // `base`, as the merge at once does; `done` follows.
    void begin(const QString &path, const Document &base, const Document &ours,
               const std::string &today, qint64 now_ms);
    // The outcome of the merge that ended.
    Outcome take() { return std::move(outcome); }

signals:
    void done();

private:
    QThread *thread = nullptr;
    Outcome outcome;
};
