/*
 * Forwards reading and writing of trackers' files to a shared library that is loaded on first use.
 * Each of the two calls looks up its entry by name, keeps the pointer and then passes its
 * arguments on. The folder has to be set before the first call, since a pointer once found is not
 * looked up again.
 */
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

// The module's entry `name`, the module loaded once and kept: what it read is still in use
// after it returns.
template <typename Entry> Entry entry_of(const char *name, QString *error)
{
    const QString folder =
        module_folder().isEmpty() ? QCoreApplication::applicationDirPath() : module_folder();
    // QLibrary does not unload in its destructor, so the entry found below stays valid after
    // `module` goes out of scope.
    QLibrary module(QDir(folder).filePath(QLatin1String(exchange_module_file)));
    if (!module.load()) {
        *error = QCoreApplication::translate("Exchange", "the part of Tallyrow that reads and "
                                                         "writes other trackers' files can't be "
                                                         "loaded: %1")
                     .arg(module.errorString());
        return nullptr;
    }
    // The cast is unchecked: `Entry` must have exactly the signature the module exports under
    // `name`.
    const auto entry = reinterpret_cast<Entry>(module.resolve(name));
    if (!entry)
        *error = module.errorString();
    return entry;
}

} // namespace

void Exchange::set_module_folder(const QString &folder)
{
    module_folder() = folder;
}

std::optional<TrackerList> Exchange::read(const QString &path, QString *error)
{
    // Only a found entry is kept; after a failure it is still null, and the next call tries to
    // load again.
    static ReadImport entry = nullptr;
    if (!entry && !(entry = entry_of<ReadImport>(read_import_entry, error)))
        return std::nullopt;
    TrackerList list;
    if (!entry(path, &list, error))
        return std::nullopt;
    return list;
}

bool Exchange::write(const QString &path, const TrackerList &list, const QDate &today,
                     QString *error)
{
    static WriteExport entry = nullptr;
    if (!entry && !(entry = entry_of<WriteExport>(write_export_entry, error)))
        return false;
    return entry(path, list, today, error);
}
