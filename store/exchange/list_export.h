#pragma once

#include "store/document/document.h"
#include "store/exchange/tracker_list.h"

#include <QDate>
#include <QString>

#include <optional>

// The list of `document` as other trackers keep it, up to `today`: the tasks in list order,
// then those taken off it, archived, each with every day done, skipped, measured or noted, and
// the goal, measure, question and description it had on its last day on the list. What they
// don't keep (weekdays, days off) is named in `not_carried`.
TrackerList list_export(const Document &document, const QDate &today);

// Writes the list of `document` on `today` to `file`, of the kind its name's ending asks for,
// through the exchange module. False when it can't be written, and `told` says why, naming the
// file; else `told` says what was written.
bool export_document(const Document &document, const QDate &today, const QString &file,
                     QString *told);
// What an export writes, by its file name's ending.
enum class ExportKind {
    LoopCsv,    // ".zip": Loop's CSV export
    LoopBackup, // ".db"
    Table,      // ".csv": the table of Loop's "Checkmarks.csv"
};
// None for an ending no export has.
std::optional<ExportKind> export_kind_of(const QString &path);
// What a file's name ending exports, as "a Loop CSV export"; empty for one none does.
QString export_kind(const QString &path);
// "3 tasks, 120 days done, 4 skipped, 2 notes to habits.zip (a Loop CSV export).", then what
// could not be carried.
QString export_summary(const TrackerList &list, const QString &file_name, const QString &kind);
