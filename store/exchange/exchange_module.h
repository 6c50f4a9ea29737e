#pragma once

#include "store/exchange/tracker_list.h"

#include <QDate>
#include <QString>

// The module that reads and writes other trackers' files, loaded the first time one is imported
// or exported, so that start-up pays nothing for SQLite and zip: its two entries, by name.
using ReadImport = bool (*)(const QString &path, TrackerList *list, QString *error);
inline constexpr const char *read_import_entry = "tallyrow_read_import";
using WriteExport = bool (*)(const QString &path, const TrackerList &list, const QDate &today,
                             QString *error);
inline constexpr const char *write_export_entry = "tallyrow_write_export";
inline constexpr const char *exchange_module_file = "tallyrow_exchange.so";
