#pragma once

#include <QString>

// Keeps a second copy of the program off the same data file: each copy saves the whole
// document it read at its start, so two of them would overwrite each other's changes.
class InstanceLock {
public:
    // The lock is a file in `lock_folder`, a folder of the user's own that no other user can
    // write to, named after the file that saves actually replace, however `data_file` reaches
    // it: never beside the data file, where a sync tool would carry it to another machine.
    InstanceLock(const QString &data_file, const QString &lock_folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock, or says in plain words why not. Only a running copy holds it: whatever
    // a crashed or killed copy left in the lock file does not count.
    bool acquire(QString *error);

    // Whether the lock still keeps other copies off. When its file was removed or replaced,
    // it is taken anew; false, and why, when a copy started since holds it.
    bool keep_held(QString *error);
    // After `acquire` failed: whether a running copy holds the lock (and not some other fault).
    bool held_by_another_copy() const { return another_copy; }
    QString lock_file() const { return lock_path; }
    // The lock file's name: one for each data file, however it is reached.
    QString lock_name() const;

private:
    void release();
    // Why the lock file could not be opened, in plain words.
    QString cannot_open(int reason) const;
    // Whether a copy of version 1.0, which locked a file beside the data file, is running;
    // what such a copy left behind is removed.
    bool older_copy_running(QString *error);
    // Removes the lock files of copies that ended without removing them.
    void remove_stale_locks() const;
    bool clear_the_place() const;

    QString data_file;
    QString lock_path;
    QString older_lock_path;
    int descriptor = -1;
    bool another_copy = false;
};
