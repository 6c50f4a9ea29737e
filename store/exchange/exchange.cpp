#include "store/exchange/exchange.h"

#include "store/exchange/exchange_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

QString &module_folder()
{
    static QString folder;
    return folder;
}

// Loaded once and kept: what it read is still in use after it returns.
ReadImport read_import(QString *error)
{
    static ReadImport entry = nullptr;
    if (entry)
        return entry;
    const QString folder =
        module_folder().isEmpty() ? QCoreApplication::applicationDirPath() : module_folder();
    QLibrary module(QDir(folder).filePath(QLatin1String(exchange_module_file)));
    if (!module.load()) {
        *error = QCoreApplication::translate("Exchange", "the part of Tallyrow that reads other "
                                                         "trackers' files can't be loaded: %1")
                     .arg(module.errorString());
        return nullptr;
    }
    entry = reinterpret_cast<ReadImport>(module.resolve(read_import_entry));
    if (!entry)
        *error = module.errorString();
    return entry;
}

} // namespace

void Exchange::set_module_folder(const QString &folder)
{
    module_folder() = folder;
}

std::optional<ImportedList> Exchange::read(const QString &path, QString *error)
{
    const ReadImport entry = read_import(error);
    if (!entry)
        return std::nullopt;
    ImportedList list;
    if (!entry(path, &list, error))
        return std::nullopt;
    return list;
}
