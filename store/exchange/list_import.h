#pragma once

#include "store/document/document.h"
#include "store/exchange/tracker_list.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Puts what another tracker's file holds into a document on the day `today`: each habit is the
// task of its name, in the source's order; one whose name an earlier habit of the file took is
// "Name (2)", "Name (3)"…; a task the list already has is that task, its days joined and its
// own goal, measure and texts kept, so that the same file imported twice changes nothing. An
// archived habit is a task taken off the list after its last day. Days after today are passed over.
class ListImport {
public:
    // What an import brought, for its summary.
    struct Summary {
        int tasks = 0, days_done = 0, skipped = 0, notes = 0, amounts = 0;
        QStringList joined; // tasks the list had, whose days were joined
        QStringList passed_over;
        // "9 tasks, 164 days done, 3 skipped, 12 notes from loop.db (a Loop backup)", then what
        // was joined, passed over and not carried, a line each.
        QString text(const QString &file_name, const TrackerList &list) const;
    };

    ListImport(const TrackerList &list, const QDate &today);

    // Puts it into `document`; false when it changed nothing.
    bool into(Document &document, Summary *summary) const;

private:
    const TrackerList &list;
    QDate today;
    QStringList names; // the habits', made apart
};
