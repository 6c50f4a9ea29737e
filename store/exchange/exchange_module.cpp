#include "store/exchange/exchange_module.h"

#include "store/exchange/import_file.h"

extern "C" Q_DECL_EXPORT bool tallyrow_read_import(const QString &path, ImportedList *list,
                                                   QString *error)
{
    std::optional<ImportedList> read = ImportFile::read(path, error);
    if (read)
        *list = std::move(*read);
    return read.has_value();
}
