/*
 * Checks that only one running program at a time can hold a given data file, and that leftovers on
 * disk never stand in for a running one. Each test builds its own LockPlace, makes InstanceLock
 * objects through it as if each were a copy of the program, and looks at what acquire() returns,
 * its error text and the files left behind. Where the holder must be a real second process, the
 * tests start STORE_TOOL with "lock" and wait for its line "locked" before going on. The tests use
 * POSIX calls for the locks, file times and FIFOs they set up.
 */
#include "store/disk/instance_lock.h"
#include "tests/support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// A data file's folder, and a folder for locks apart from it, as the program has.
struct LockPlace {
    // Must stay declared before the paths below, which are built from folder while the struct is
    // initialised. Both folders are deleted with the struct, so a test declares it before its
    // locks, which then end first.
    QTemporaryDir folder, locks;
    // Only a name: nothing creates the file here, so a test that needs it on disk makes it itself.
    // Most tests take the lock for a data file that does not exist yet.
    const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
    // Where copies of version 1.0 kept their lock.
    const QString lock_beside = data_file + QStringLiteral(".lock");

    // Makes a new, not yet acquired lock on each call, so two calls stand for two copies of the
    // program. An empty path means data_file. The lock's file name can be asked for without
    // acquiring, as several tests do to plant something there first.
    InstanceLock lock(const QString &path = {}) const
    {
        return InstanceLock(path.isEmpty() ? data_file : path, locks.path());
    }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// one of the same name. A failed QVERIFY or QCOMPARE returns from the slot at once, so later steps
// can rely on earlier ones.
class TestInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void a_second_copy_is_refused_while_the_first_runs()
    {
        LockPlace place;
        QString error;
        {
            // The inner scope matters: nothing releases the lock explicitly, so it is the end of
            // this object that must let the next copy in.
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
        // The data file is really created here, so the listing below has exactly one expected
        // entry and a lock file beside it would show up as a second.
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
        // flock belongs to the open file, not to the process, so this descriptor shuts out another
        // open of the same file even within this test. LOCK_NB makes a conflict fail at once
        // instead of hanging.
        QCOMPARE(::flock(older, LOCK_EX | LOCK_NB), 0);

        InstanceLock refused = place.lock();
        QString error;
        QVERIFY(!refused.acquire(&error));
        // Tells a refusal because of a running copy from a lock file that can't be used, for which
        // a_lock_that_cant_be_made_says_why expects false.
        QVERIFY(refused.held_by_another_copy());
        QVERIFY2(error.contains(QStringLiteral("already running")), qPrintable(error));
        QVERIFY(!QFile::exists(refused.lock_file())); // nothing left behind by the refusal

        // Once it has ended, what it left is removed and nothing else is in the folder.
        ::close(older);
        // Closing the only descriptor dropped the old lock but left its file on disk, so it is
        // this acquire that has to remove it.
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
        // Access time first, then modification time, each as seconds and microseconds. If age
        // alone made a lock stale, the second copy below would get in.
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
        // This process is alive, so a check that only asked whether the number in the file names a
        // running process would refuse the start. What counts is whether anyone holds the lock.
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
            // Closed, and so written out, at the end of this block, before the lock is tried.
            QFile lock(lock_path);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(content);
        }

        InstanceLock next = place.lock();
        QString error;
        QVERIFY2(next.acquire(&error), qPrintable(error));
        // Shows that the first acquire took a real lock over the leftover and did not merely
        // ignore it.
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
        // The tool's output is the signal that it holds the lock; trying before that would be a
        // race between the two processes.
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        InstanceLock here = place.lock();
        QString error;
        QVERIFY(!here.acquire(&error));
        QVERIFY2(
            error.contains(QStringLiteral("already running (process %1)").arg(holder.processId())),
            qPrintable(error));

        // kill() sends SIGKILL, so the holder gets no chance to clean up and its lock must end
        // with the process. The same InstanceLock is then tried again, so a refusal must leave it
        // usable.
        holder.kill();
        QVERIFY(holder.waitForFinished());
        QVERIFY2(here.acquire(&error), qPrintable(error));
    }

    // What may stand at the lock's name or at version 1.0's beside the data file: nothing
    // there may hold up a start (a FIFO would, opened to wait for a writer) or refuse it.
    void nothing_planted_holds_up_a_start_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("what");
        // Two places times four kinds give eight rows, named like "lock: fifo" or "beside: empty
        // folder".
        for (const QString &where : {QStringLiteral("lock"), QStringLiteral("beside")}) {
            for (const QString &what :
                 {QStringLiteral("fifo"), QStringLiteral("link to a file"),
                  QStringLiteral("link to nowhere"), QStringLiteral("empty folder")})
                QTest::addRow("%s: %s", qPrintable(where), qPrintable(what)) << where << what;
        }
    }

    void nothing_planted_holds_up_a_start()
    {
        QFETCH(QString, where);
        QFETCH(QString, what);
        LockPlace place;
        const QString planted = where == u"lock" ? place.lock().lock_file() : place.lock_beside;
        const QString other_file = place.folder.filePath(QStringLiteral("other.json"));
        QVERIFY(write_file(other_file, "{}"));
        // The last branch takes the remaining kind, the empty folder, so a kind added to the rows
        // needs a branch of its own here.
        if (what == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0666), 0);
        else if (what == u"link to a file")
            QVERIFY(QFile::link(other_file, planted));
        else if (what == u"link to nowhere")
            QVERIFY(QFile::link(place.folder.filePath(QStringLiteral("nowhere")), planted));
        else
            QVERIFY(QDir().mkdir(planted));

        // Run as a process of its own so that a start stuck on opening a FIFO shows as a timeout
        // after 10 seconds instead of hanging the whole test run.
        QProcess copy;
        copy.start(QStringLiteral(STORE_TOOL),
                   {QStringLiteral("lock"), place.data_file, place.locks.path()});
        QVERIFY(copy.waitForReadyRead(10000));
        QCOMPARE(copy.readLine().trimmed(), QByteArray("locked"));
        copy.kill();
        copy.waitForFinished();
        // A link is never followed: what it points at is as it was.
        QCOMPARE(read_file(other_file), QByteArray("{}"));
    }

    void a_lock_that_cant_be_made_says_why()
    {
        LockPlace place;
        const QString lock_file = place.lock().lock_file();
        // The folder inside makes the one at the lock's name non-empty. An empty folder there is
        // no obstacle, as the tests above expect, but one with content must be kept and the start
        // refused.
        QVERIFY(QDir().mkpath(lock_file + QStringLiteral("/kept")));
        InstanceLock lock = place.lock();
        QString error;
        QVERIFY(!lock.acquire(&error));
        QVERIFY(!lock.held_by_another_copy());
        QVERIFY2(error.contains(QStringLiteral("can't use its lock file \"%1\"").arg(lock_file)),
                 qPrintable(error));
        QVERIFY(QFileInfo(lock_file + QStringLiteral("/kept")).isDir()); // nothing of it removed
    }

    void stale_locks_are_removed_and_held_ones_kept()
    {
        LockPlace place;
        // Locks another data file, so its lock file has a different name from that of the copy
        // started below, which has to come across it while clearing up.
        InstanceLock running = place.lock(place.folder.filePath(QStringLiteral("running.json")));
        QString error;
        QVERIFY(running.acquire(&error));
        const QDir locks(place.locks.path());
        const QString stale = locks.filePath(QStringLiteral("tallyrow-0123456789abcdef.lock"));
        const QString fresh = locks.filePath(QStringLiteral("tallyrow-fedcba9876543210.lock"));
        const QString not_ours = locks.filePath(QStringLiteral("other-program.lock"));
        for (const QString &path : {stale, fresh, not_ours})
            QVERIFY(write_file(path, "2147483646\n"));
        const timeval an_hour_ago[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        // Sets up one case for each condition of the removal: stale is old and unheld and goes;
        // fresh keeps its time of now, not_ours has another program's name, and running is old but
        // held, so these three stay.
        for (const QString &path : {stale, not_ours, running.lock_file()})
            QCOMPARE(utimes(QFile::encodeName(path).constData(), an_hour_ago), 0);

        InstanceLock next = place.lock();
        // The clearing up is a side effect of acquire(), so the four files are checked only after
        // it.
        QVERIFY2(next.acquire(&error), qPrintable(error));
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(fresh)); // may be a copy's that is just starting
        QVERIFY(QFile::exists(not_ours));
        QVERIFY(QFile::exists(running.lock_file()));
    }

    void one_file_reached_through_a_bind_mount_is_locked_once()
    {
        LockPlace place;
        const QDir folder(place.folder.path());
        QVERIFY(folder.mkpath(QStringLiteral("a")) && folder.mkpath(QStringLiteral("b")));
        InstanceLock in_a = place.lock(folder.filePath(QStringLiteral("a/tallyrow_data.json")));
        QString error;
        QVERIFY(in_a.acquire(&error));
        // A mount of its own, seen by the one process alone.
        QProcess in_b;
        // In the script, the "sh" after it is $0, folder a is $1, b is $2, the tool is $3 and the
        // locks folder is $4. Exit code 77 marks a failed mount, which would otherwise look like a
        // refused lock.
        in_b.start(QStringLiteral("unshare"),
                   {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("mount --bind \"$1\" \"$2\" || exit 77; exec \"$3\" lock "
                                   "\"$2/tallyrow_data.json\" \"$4\""),
                    QStringLiteral("sh"), folder.filePath(QStringLiteral("a")),
                    folder.filePath(QStringLiteral("b")), QStringLiteral(STORE_TOOL),
                    place.locks.path()});
        QVERIFY(in_b.waitForFinished(30000));
        if (in_b.error() == QProcess::FailedToStart)
            QSKIP("unshare is missing: the bind mount needs util-linux");
        // unshare says why it could not make the namespace and exits 1 before sh runs.
        const QByteArray said = in_b.readAllStandardError();
        if (in_b.exitCode() == 77 || said.startsWith("unshare: "))
            QSKIP(qPrintable("no bind mount here, it needs root and mount namespaces: " +
                             QString::fromLocal8Bit(said).trimmed()));
        // The tool exits 1 when refused, the same code as a failed unshare, so the check of the
        // error output above has to come first.
        QCOMPARE(in_b.exitCode(), 1);
        QVERIFY2(in_b.readAllStandardOutput().contains("already running"), said.constData());
    }

    void one_file_reached_through_a_link_is_locked_once()
    {
        LockPlace place;
        QVERIFY(QDir(place.folder.path()).mkpath(QStringLiteral("a")));
        QVERIFY(QDir(place.folder.path()).mkpath(QStringLiteral("b")));
        // Both paths end in the same file name but lie in different folders, so only following the
        // link shows that they are one file.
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

// Gives the tests a QCoreApplication without a GUI, so they run with no display. The .moc include
// after it is needed because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestInstanceLock)
#include "test_instance_lock.moc"
