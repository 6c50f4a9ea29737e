#pragma once

#include "store/exchange/tracker_list.h"

#include <QDate>
#include <QString>

// A list written for other trackers, of the kind its name's ending asks for: ".zip" Loop's
// CSV export, ".db" a Loop backup, ".csv" the table of Loop's "Checkmarks.csv".
namespace ExportFile {

// False, and `error` says why, when it can't be written; what stood at `path` is then left.
bool write(const QString &path, const TrackerList &list, const QDate &today, QString *error);

} // namespace ExportFile
