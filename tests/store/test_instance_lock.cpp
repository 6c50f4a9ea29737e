#include "store/instance_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// A data file's folder, and a folder for locks apart from it, as the program has.
struct LockPlace {
    QTemporaryDir folder, locks;
    const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
    // Where copies of version 1.0 kept their lock.
    const QString lock_beside = data_file + QStringLiteral(".lock");

    InstanceLock lock(const QString &path = {}) const
    {
        return InstanceLock(path.isEmpty() ? data_file : path, locks.path());
    }
};

} // namespace

class TestInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void a_second_copy_is_refused_while_the_first_runs()
    {
        LockPlace place;
        QString error;
        {
            InstanceLock first = place.lock();
            QVERIFY(first.acquire(&error));

            InstanceLock second = place.lock();
            QVERIFY(!second.acquire(&error));
            QVERIFY2(error.contains(QStringLiteral("already running")), qPrintable(error));
            QVERIFY(error.contains(place.data_file));
        }
        InstanceLock after_the_first_ended = place.lock();
        QVERIFY2(after_the_first_ended.acquire(&error), qPrintable(error));
    }

    void the_lock_stays_out_of_the_data_files_folder()
    {
        LockPlace place;
        QFile data(place.data_file);
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.close();
        InstanceLock lock = place.lock();
        QString error;
        QVERIFY2(lock.acquire(&error), qPrintable(error));

        // A sync tool would carry anything beside the file to the other machines.
        QCOMPARE(QDir(place.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("tallyrow_data.json")});
        QCOMPARE(QFileInfo(lock.lock_file()).absolutePath(), QDir(place.locks.path()).path());
        QVERIFY(QFile::exists(lock.lock_file()));
    }

    void a_copy_of_the_first_version_still_keeps_others_off()
    {
        LockPlace place;
        // Version 1.0 locked a file beside the data file.
        const int older = ::open(QFile::encodeName(place.lock_beside).constData(),
                                 O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(older >= 0);
        QCOMPARE(::flock(older, LOCK_EX | LOCK_NB), 0);

        InstanceLock refused = place.lock();
        QString error;
        QVERIFY(!refused.acquire(&error));
        QVERIFY(refused.held_by_another_copy());
        QVERIFY2(error.contains(QStringLiteral("already running")), qPrintable(error));
        QVERIFY(!QFile::exists(refused.lock_file())); // nothing left behind by the refusal

        // Once it has ended, what it left is removed and nothing else is in the folder.
        ::close(older);
        InstanceLock next = place.lock();
        QVERIFY2(next.acquire(&error), qPrintable(error));
        QVERIFY(!QFile::exists(place.lock_beside));
    }

    void an_old_lock_of_a_running_copy_still_holds()
    {
        LockPlace place;
        InstanceLock first = place.lock();
        QString error;
        QVERIFY(first.acquire(&error));

        // A copy that has been open for an hour is still running.
        const QByteArray lock_path = QFile::encodeName(first.lock_file());
        const timeval an_hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        QCOMPARE(utimes(lock_path.constData(), an_hour_ago), 0);

        InstanceLock second = place.lock();
        QVERIFY(!second.acquire(&error));
    }

    void a_lock_file_that_nobody_holds_never_blocks_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("folder");
        // What a copy killed while writing its lock leaves, and what else may be found there.
        QTest::newRow("a dead copy's") << QByteArray("2147483646\n") << false;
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
        LockPlace place;
        const QString lock_path = place.lock().lock_file();
        if (folder) {
            QVERIFY(QDir().mkdir(lock_path));
        } else {
            QFile lock(lock_path);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(content);
        }

        InstanceLock next = place.lock();
        QString error;
        QVERIFY2(next.acquire(&error), qPrintable(error));
        InstanceLock second = place.lock();
        QVERIFY(!second.acquire(&error));
        QVERIFY2(error.contains(QStringLiteral("already running")), qPrintable(error));
    }

    void a_copy_in_another_process_holds_the_lock_until_it_dies()
    {
        LockPlace place;
        QProcess holder;
        holder.start(QStringLiteral(STORE_TOOL),
                     {QStringLiteral("lock"), place.data_file, place.locks.path()});
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        InstanceLock here = place.lock();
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
        LockPlace place;
        QVERIFY(QDir(place.folder.path()).mkpath(QStringLiteral("a")));
        QVERIFY(QDir(place.folder.path()).mkpath(QStringLiteral("b")));
        const QString real = place.folder.filePath(QStringLiteral("a/tallyrow_data.json"));
        const QString link = place.folder.filePath(QStringLiteral("b/tallyrow_data.json"));
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(real, link));

        InstanceLock in_a = place.lock(real);
        QString error;
        QVERIFY2(in_a.acquire(&error), qPrintable(error));
        InstanceLock in_b = place.lock(link);
        QVERIFY(!in_b.acquire(&error));
        QVERIFY2(error.contains(QStringLiteral("already running")), qPrintable(error));
        // Another file in the same folder is another lock.
        InstanceLock other = place.lock(place.folder.filePath(QStringLiteral("a/other.json")));
        QVERIFY2(other.acquire(&error), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
