#include "store/instance_lock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/time.h>
#include <unistd.h>

class TestInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void a_second_copy_is_refused_while_the_first_runs()
    {
        QTemporaryDir folder;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        QString error;
        {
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
        lock.write("2147483646\ntallyrow\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();

        InstanceLock next(data_file);
        QString error;
        QVERIFY2(next.acquire(&error), qPrintable(error));
    }

    void a_lock_file_that_nobody_holds_never_blocks_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("folder");
        // What a copy killed while writing its lock leaves, and what else may be found there.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("not a lock") << QByteArray("hello\n") << false;
        QTest::newRow("naming this very process")
            << QByteArray::number(QCoreApplication::applicationPid()) + "\nx\n"
            << false;
        QTest::newRow("a folder") << QByteArray() << true;
    }

    void a_lock_file_that_nobody_holds_never_blocks()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        QTemporaryDir place;
        const QString data_file = place.filePath(QStringLiteral("tallyrow_data.json"));
        const QString lock_path = data_file + QStringLiteral(".lock");
        if (folder) {
            QVERIFY(QDir().mkdir(lock_path));
        } else {
            QFile lock(lock_path);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(content);
        }

        InstanceLock next(data_file);
        QString error;
        QVERIFY2(next.acquire(&error), qPrintable(error));
        InstanceLock second(data_file);
        QVERIFY(!second.acquire(&error));
        QVERIFY2(error.contains(QStringLiteral("already running")), qPrintable(error));
    }

    void a_copy_in_another_process_holds_the_lock_until_it_dies()
    {
        QTemporaryDir place;
        const QString data_file = place.filePath(QStringLiteral("tallyrow_data.json"));
        QProcess holder;
        holder.start(QStringLiteral(STORE_TOOL), {QStringLiteral("lock"), data_file});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        InstanceLock here(data_file);
        QString error;
        QVERIFY(!here.acquire(&error));
        QVERIFY2(
            error.contains(QStringLiteral("already running (process %1)").arg(holder.processId())),
            qPrintable(error));

        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY2(here.acquire(&error), qPrintable(error));
    }

    void one_file_reached_through_a_link_is_locked_once()
    {
        QTemporaryDir place;
        QVERIFY(QDir(place.path()).mkpath(QStringLiteral("a")));
        QVERIFY(QDir(place.path()).mkpath(QStringLiteral("b")));
        const QString real = place.filePath(QStringLiteral("a/tallyrow_data.json"));
        const QString link = place.filePath(QStringLiteral("b/tallyrow_data.json"));
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(real, link));

        InstanceLock in_a(real);
        QString error;
        QVERIFY2(in_a.acquire(&error), qPrintable(error));
        InstanceLock in_b(link);
        QVERIFY(!in_b.acquire(&error));
        QVERIFY2(error.contains(QStringLiteral("already running")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
