/*
 * Exports two C-named entries, so that they can be found by plain name at run time, and hands each
 * call to the reader or writer behind it.
 */
#include "store/exchange/exchange_module.h"

#include "store/exchange/export_file.h"
#include "store/exchange/import_file.h"

extern "C" Q_DECL_EXPORT bool tallyrow_read_import(const QString &path, TrackerList *list,
                                                   QString *error)
{
    // `list` is assigned only on success; after a failure the caller's list is as it was.
    std::optional<TrackerList> read = ImportFile::read(path, error);
    if (read)
        *list = std::move(*read);
    return read.has_value();
}

extern "C" Q_DECL_EXPORT bool tallyrow_write_export(const QString &path, const TrackerList &list,
                                                    const QDate &today, QString *error)
{
    return ExportFile::write(path, list, today, error);
}
