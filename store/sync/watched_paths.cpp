/*
 * Counts the requests for each path, so that the shared watcher gains a path at its first request
 * and drops it at the last, and passes on file and directory changes through one signal.
 */
#include "store/sync/watched_paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

WatchedPaths::WatchedPaths(QObject *parent)
    : QObject(parent)
{
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, &WatchedPaths::changed);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &WatchedPaths::changed);
}

WatchedPaths &WatchedPaths::of_process()
{
    static QPointer<WatchedPaths> paths;
    // The pointer turns null when the application object deletes its child, so a later call makes
    // a new one.
    if (!paths)
        paths = new WatchedPaths(QCoreApplication::instance());
    return *paths;
}

void WatchedPaths::watch(const QString &path)
{
    // The count rises even where nothing exists yet, which lets `watch_again` add the file later.
    if (counts[path]++ == 0 && QFileInfo::exists(path))
        watcher.addPath(path);
}

void WatchedPaths::unwatch(const QString &path)
{
    const auto count = counts.find(path);
    if (count == counts.end() || --*count > 0)
        return;
    counts.erase(count);
    watcher.removePath(path);
}

void WatchedPaths::watch_again(const QString &file)
{
    if (counts.contains(file) && QFileInfo::exists(file) && !watcher.files().contains(file))
        watcher.addPath(file);
}
