/*
 * Checks that one data file admits a single InstanceLock holder at a time, with several locks in
 * one process playing the separate copies. Each test uses a path in its own temporary folder and
 * never creates the data file itself, just a ".lock" file beside it. Between them they cover
 * release, age and a dead owner.
 */
#include "store/instance_lock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>

class TestInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void a_second_copy_is_refused_while_the_first_runs()
    {
        QTemporaryDir folder;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        QString error;
        {
            // The inner scope matters: `first` must be destroyed before the last acquire, which
            // expects the lock to be free again.
            InstanceLock first(data_file);
            QVERIFY(first.acquire(&error));

            InstanceLock second(data_file);
            QVERIFY(!second.acquire(&error));
            QVERIFY2(error.contains(QStringLiteral("already running")), qPrintable(error));
            QVERIFY(error.contains(data_file));
        }
        InstanceLock after_the_first_ended(data_file);
        QVERIFY2(after_the_first_ended.acquire(&error), qPrintable(error));
    }

    void an_old_lock_of_a_running_copy_still_holds()
    {
        QTemporaryDir folder;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        InstanceLock first(data_file);
        QString error;
        QVERIFY(first.acquire(&error));

        // A copy that has been open for an hour is still running.
        const QByteArray lock_path = QFile::encodeName(data_file + QStringLiteral(".lock"));
        // Access time, then modification time, both 3600 seconds back, so a lock judged by age
        // alone would look abandoned.
        const timeval an_hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        QCOMPARE(utimes(lock_path.constData(), an_hour_ago), 0);

        InstanceLock second(data_file);
        QVERIFY(!second.acquire(&error));
    }

    void a_lock_left_by_a_dead_copy_does_not_block()
    {
        QTemporaryDir folder;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        // What a killed copy leaves behind: a lock naming a process that no longer exists.
        QFile lock(data_file + QStringLiteral(".lock"));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Linux process ids stay below 4194304, so no live process can match this one.
        lock.write("2147483646\ntallyrow\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        // Closing flushes the buffered text to disk before acquire() meets the file.
        lock.close();

        InstanceLock next(data_file);
        QString error;
        QVERIFY2(next.acquire(&error), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
