#include "store/instance_lock.h"

#include <QDir>
#include <QFileInfo>

InstanceLock::InstanceLock(const QString &data_file)
    : data_file(data_file)
    , lock_file(data_file + QStringLiteral(".lock"))
{
    // The lock is held for the whole run; its age says nothing about whether its owner is alive.
    lock_file.setStaleLockTime(0);
}

bool InstanceLock::acquire(QString *error)
{
    if (lock_file.tryLock(0))
        return true;

    switch (lock_file.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host, application;
        const QString owner = lock_file.getLockInfo(&pid, &host, &application)
                                  ? QStringLiteral(" (process %1)").arg(pid)
                                  : QString();
        *error = QStringLiteral("Daily Tallyrow is already running%1 with the data file \"%2\".\n\n"
                                "Use the window that is open, or close it before starting again.")
                     .arg(owner, QDir::toNativeSeparators(data_file));
        return false;
    }
    case QLockFile::PermissionError:
        *error = QStringLiteral("Daily Tallyrow can't create files in the folder \"%1\", where it "
                                "keeps its data file, so it could not save any change.\n\n"
                                "Allow writing to that folder, or move the program to a folder "
                                "of your own.")
                     .arg(QDir::toNativeSeparators(QFileInfo(data_file).absolutePath()));
        return false;
    case QLockFile::UnknownError:
    case QLockFile::NoError:
        break;
    }
    *error = QStringLiteral("Daily Tallyrow could not create its lock file \"%1\".")
                 .arg(QDir::toNativeSeparators(lock_file.fileName()));
    return false;
}
