#pragma once

#include "store/exchange/tracker_list.h"

#include <QDate>
#include <QString>

#include <optional>

// Reading and writing other trackers' files, through the module that knows them.
namespace Exchange {

// The folder of the module: the program's own, unless the program says otherwise.
void set_module_folder(const QString &folder);

// None, and `error` says why in plain words, when `path` is not a file Tallyrow can import or
// the module can't be loaded.
std::optional<TrackerList> read(const QString &path, QString *error);
// Writes `list`, as of `today`, by the ending of `path` (see `ExportFile`); false, and `error`,
// when it can't.
bool write(const QString &path, const TrackerList &list, const QDate &today, QString *error);

} // namespace Exchange
