#pragma once

#include "store/exchange/imported_list.h"

#include <QString>

// The module that reads other trackers' files, loaded the first time one is imported, so that
// start-up pays nothing for SQLite: its one entry, by the name `read_import_entry`.
using ReadImport = bool (*)(const QString &path, ImportedList *list, QString *error);
inline constexpr const char *read_import_entry = "tallyrow_read_import";
inline constexpr const char *exchange_module_file = "tallyrow_exchange.so";
