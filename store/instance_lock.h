#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second copy of the program off the same data file: each copy saves the whole
// document it read at its start, so two of them would overwrite each other's changes.
class InstanceLock {
public:
    explicit InstanceLock(const QString &data_file);

    // Takes the lock, or says in plain words why not. A lock left behind by a copy that
    // crashed or was killed does not count.
    bool acquire(QString *error);

private:
    QString data_file;
    QLockFile lock_file;
};
