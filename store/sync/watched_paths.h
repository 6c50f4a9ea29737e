#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>

// What the process watches on disk, in one watcher for every shared file it opens: each watcher
// is an inotify descriptor, and closing one waits on the kernel for milliseconds, which a
// process that opens many files in turn would pay for each. Paths are counted, so that a file
// opened again before it is closed keeps its watch.
class WatchedPaths : public QObject {
    Q_OBJECT
public:
    // The process's, made with the application object and ended with it.
    static WatchedPaths &of_process();

    void watch(const QString &path);
    void unwatch(const QString &path);
    // A file replaced by a rename is another file: its watch went with the one it replaced.
    void watch_again(const QString &file);

signals:
    void changed(const QString &path);

private:
    explicit WatchedPaths(QObject *parent);

    QFileSystemWatcher watcher;
    QHash<QString, int> counts;
};
