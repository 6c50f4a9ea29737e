#pragma once

#include "store/exchange/imported_list.h"

#include <QString>

#include <optional>

// Reading and writing other trackers' files, through the module that knows them.
namespace Exchange {

// The folder of the module: the program's own, unless the program says otherwise.
void set_module_folder(const QString &folder);

// None, and `error` says why in plain words, when `path` is not a file Tallyrow can import or
// the module can't be loaded.
std::optional<ImportedList> read(const QString &path, QString *error);

} // namespace Exchange
