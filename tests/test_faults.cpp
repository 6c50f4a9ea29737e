// Faults that a data file meets in the wild: a crash in the middle of a save, folders and
// files that can't be written, things that are not files, and damaged or hand-edited content.
// None of them may cost a change that was saved, or touch a file that could not be read.

#include "store/disk/instance_lock.h"
#include "tests/support/loop_documents.h"
#include "tests/support/pointer.h"
#include "tests/support/window_fixture.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Serves as both the user id and the group id: setpriv, chown and the ownership checks below all
// take this one number.
constexpr uid_t nobody = 65534;

// STORE_TOOL has to be defined as a string literal when this file is compiled, because
// QStringLiteral accepts nothing else.
QString store_tool()
{
    return QStringLiteral(STORE_TOOL);
}

struct ToolResult {
    int exit_code = -1;
    QString output;
};

// Runs the store tool as an ordinary user: as "nobody" when the tests run as root, whom
// permission bits do not stop.
ToolResult run_unprivileged(const QStringList &arguments)
{
    QProcess process;
    if (geteuid() == 0) {
        // setpriv changes the ids and then becomes the tool, so the exit code and output collected
        // below are the tool's own. Without --clear-groups the process would keep root's
        // supplementary groups, and their permissions with them.
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(nobody),
                                  QStringLiteral("--regid=%1").arg(nobody),
                                  QStringLiteral("--clear-groups"), store_tool()} +
                          arguments);
    } else {
        process.start(store_tool(), arguments);
    }
    // The limit keeps a tool that blocks, as opening a FIFO with no partner can, from hanging the
    // whole test run.
    process.waitForFinished(30000);
    // Only standard output is returned, without the newline at its end, so that callers can
    // compare a complete message for equality.
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed()};
}

// A folder that the unprivileged user owns.
void give_to_the_user(const QString &path)
{
    // Without root there is nothing to hand over: the tool then runs as the user who made the
    // folder. A failed QCOMPARE marks the test as failed but returns only from this helper, so the
    // calling test goes on.
    if (geteuid() == 0)
        QCOMPARE(chown(QFile::encodeName(path).constData(), nobody, nobody), 0);
}

// A folder for locks that every user may write in, as the system's is.
struct SharedLockFolder {
    // QTemporaryDir makes its folder for its owner alone, which would shut out the tool when it
    // runs as "nobody". The member is constructed before this body runs, so the path already
    // exists here.
    SharedLockFolder() { chmod(QFile::encodeName(folder.path()).constData(), 01777); }
    QString path() const { return folder.path(); }
    QTemporaryDir folder;
};

// What stands at the data file's path, or around it, that a save or a load has to meet.
enum class Place { ReadOnlyFolder, ReadOnlyFile, UnreadableFile, Folder, Fifo, StickyFolder };

// Gives arrays inside one another, the innermost empty: nested(2) is "[[]]". The result is valid
// JSON at every depth from 1 up, so a refusal of it can only be about the depth.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

} // namespace

// Lets QtTest keep a Place in a table column and QFETCH take it out again. The macro has to stand
// at global scope, hence after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Place)

class TestFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { use_fusion(); }

    // Starts the tool again and again on one file and kills it at a random moment. After each kill
    // the file must be one of two complete documents, with at most one temporary file beside it.
    void a_kill_during_a_save_never_costs_the_saved_file()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
        // Both forms are acceptable after a kill, since it may fall on either side of a rename. A
        // torn, empty or mixed file equals neither.
        const std::string written[] = {written_form(loop_document(0)),
                                       written_form(loop_document(1))};
        QString error;
        QVERIFY(save_data(path, loop_document(0), &error));

        constexpr int kills = 300;
        const QRegularExpression temporary_name(
            QStringLiteral("^~syncthing~tallyrow_data\\.json\\.[0-9a-f]{16}\\.tmp$"));
        int cut_mid_write = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess saver;
            saver.start(store_tool(), {QStringLiteral("loop"), path});
            QVERIFY(saver.waitForReadyRead(30000)); // it has saved once and goes on
            // Waits between 0 and 19,999 microseconds, so that the kills spread over the different
            // steps of a save instead of hitting the same one.
            QThread::usleep(QRandomGenerator::global()->bounded(0, 20000));
            // SIGKILL can't be caught, so the tool gets no chance to tidy up or to finish a write.
            saver.kill(); // SIGKILL
            QVERIFY(saver.waitForFinished());

            const std::string bytes = read_file(path).toStdString();
            QVERIFY2(
                bytes == written[0] || bytes == written[1],
                qPrintable(
                    QStringLiteral("after kill %1 the file holds neither document").arg(kill)));
            const QStringList files = files_in(folder.path());
            // The data file is expected first because "t" sorts before "~". Allowing a single
            // temporary file also shows that leftovers don't pile up: what one kill leaves must be
            // gone once the next run has saved, or a third name would appear here.
            QVERIFY2(files == QStringList{"tallyrow_data.json"} ||
                         (files.size() == 2 && files[0] == "tallyrow_data.json" &&
                          temporary_name.match(files[1]).hasMatch()),
                     qPrintable(files.join(u' ')));
            // The comparison adds 1 when a temporary file was left and 0 otherwise, which counts
            // the kills that came before the rename.
            cut_mid_write += files.size() == 2;
        }
        qInfo("%d kills, %d of them in the middle of writing a file, nothing lost", kills,
              cut_mid_write);
        QVERIFY2(cut_mid_write > 0,
                 "no kill landed in the middle of a save: the test proves nothing");

        // The next save clears away what the killed one left.
        QVERIFY(save_data(path, loop_document(1), &error));
        QCOMPARE(files_in(folder.path()), QStringList{"tallyrow_data.json"});
    }

    // Each row names what stands in the way, the tool's command and the complete output expected.
    // The output is compared for equality, so a change to the wording of a message has to be made
    // here too.
    void unwritable_places_data()
    {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("error");
        QTest::newRow("read-only folder") << Place::ReadOnlyFolder << "save"
                                          << "Permission denied";
        QTest::newRow("read-only file") << Place::ReadOnlyFile << "save"
                                        << "Permission denied";
        QTest::newRow("unreadable file") << Place::UnreadableFile << "load"
                                         << "it can't be read (Permission denied)";
        QTest::newRow("folder at the path, load") << Place::Folder << "load"
                                                  << "it is a folder, not a file";
        QTest::newRow("folder at the path, save") << Place::Folder << "save"
                                                  << "it is a folder, not a file";
        QTest::newRow("FIFO at the path, load") << Place::Fifo << "load"
                                                << "it is not a regular file";
        QTest::newRow("FIFO at the path, save") << Place::Fifo << "save"
                                                << "it is not a regular file";
        // The file may be written, but the sticky folder lets only its owner replace it.
        QTest::newRow("another user's file in a sticky folder") << Place::StickyFolder << "save"
                                                                << "Operation not permitted";
    }

    // Builds the obstacle first, hands it to the unprivileged user, and takes permissions away
    // last. Then it runs the tool and checks that the failure left the folder and the entry at the
    // path as they were.
    void unwritable_places()
    {
        QFETCH(Place, place);
        QFETCH(QString, command);
        QFETCH(QString, error);

        QTemporaryDir outer;
        const QString folder = outer.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkdir(folder));
        // The outer folder is handed over too, because "nobody" could not otherwise pass through
        // it to reach the one inside.
        give_to_the_user(outer.path());
        give_to_the_user(folder);
        const QString path = QDir(folder).filePath(QStringLiteral("tallyrow_data.json"));
        const QByteArray content = R"({"items":["Read"]})";
        const QByteArray native = QFile::encodeName(path);
        if (place == Place::Folder) {
            QVERIFY(QDir().mkdir(path));
        } else if (place == Place::Fifo) {
            QCOMPARE(mkfifo(native.constData(), 0644), 0);
        } else {
            QVERIFY(write_file(path, content));
        }
        // Ownership and permissions change only after the entry exists. In a run without root, a
        // folder already set to 0555 would stop the test itself from creating the file.
        give_to_the_user(path);
        if (place == Place::ReadOnlyFolder)
            QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0555), 0);
        // The folder stays writable here, and a rename needs only the folder's permission.
        // Replacing the file would therefore succeed, so the refusal has to come from looking at
        // the file's own permissions.
        if (place == Place::ReadOnlyFile)
            QCOMPARE(chmod(native.constData(), 0444), 0);
        if (place == Place::UnreadableFile)
            QCOMPARE(chmod(native.constData(), 0000), 0);
        if (place == Place::StickyFolder) {
            if (geteuid() != 0)
                QSKIP("needs root, to make a file of another user");
            // Both the folder and the file must belong to someone else, since the sticky bit lets
            // the owner of either one replace the file. With mode 01777 the user can still create
            // a temporary file there; it is putting it in place that fails.
            QCOMPARE(chown(QFile::encodeName(folder).constData(), 0, 0), 0);
            QCOMPARE(chmod(QFile::encodeName(folder).constData(), 01777), 0);
            QCOMPARE(chown(native.constData(), 0, 0), 0);
            QCOMPARE(chmod(native.constData(), 0666), 0);
        }
        // Taken after the setup, so that an equal list afterwards shows that the failed command
        // left no temporary file behind.
        const QStringList before = files_in(folder);

        const ToolResult result = run_unprivileged({command, path, QStringLiteral("Walk")});
        QCOMPARE(result.output, error);
        QCOMPARE(result.exit_code, 1);
        QCOMPARE(files_in(folder), before);
        // lstat describes the entry itself, so a link put in place of the folder or FIFO would not
        // pass for one.
        struct stat status {};
        QCOMPARE(lstat(native.constData(), &status), 0);
        if (place == Place::Folder)
            QVERIFY(S_ISDIR(status.st_mode));
        else if (place == Place::Fifo)
            QVERIFY(S_ISFIFO(status.st_mode));
        else {
            if (place == Place::UnreadableFile) {
                QCOMPARE(status.st_mode & 07777, mode_t(0000)); // left as it was
                QCOMPARE(chmod(native.constData(), 0600), 0);   // so that its owner may read it
            }
            // Reached only for ordinary files: reading the FIFO here would wait for a writer that
            // never comes.
            QCOMPARE(read_file(path), content);
        }
        chmod(QFile::encodeName(folder).constData(), 0755); // so that it can be cleaned up
    }

    // Another program renames a file of its own over the save's temporary file between the
    // write and the rename: that file never becomes the data file, and the save says why.
    void a_temporary_file_swapped_before_the_rename_is_never_put_in_place()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
        const QByteArray before = R"({"items":["Read"]})";
        QVERIFY(write_file(path, before));
        const QString planted = folder.filePath(QStringLiteral("planted.json"));
        QVERIFY(write_file(planted, R"({"items":["Planted"]})"));

        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The loader takes in the library named by SWAP_TEMPORARY ahead of the tool's other
        // libraries, so its functions are found before the C library's. TALLYROW_SWAP_IN carries
        // the path of the file to swap in.
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SWAP_TEMPORARY));
        environment.insert(QStringLiteral("TALLYROW_SWAP_IN"), planted);
        // Under the sanitizers, whose library then comes second.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":verify_asan_link_order=0"));
        tool.setProcessEnvironment(environment);
        tool.start(store_tool(), {QStringLiteral("save"), path, QStringLiteral("Walk")});
        QVERIFY(tool.waitForFinished(30000));
        // A rename takes the planted file away from its old name, so its absence shows that the
        // swap did happen.
        QVERIFY2(!QFile::exists(planted), "the file was not swapped in: the test proves nothing");
        QCOMPARE(QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed(),
                 QStringLiteral("its temporary file was replaced by another program meanwhile"));
        QCOMPARE(tool.exitCode(), 1);
        QCOMPARE(read_file(path), before);
        // The list also shows that nothing remains under the temporary name once the save has
        // given up.
        QCOMPARE(files_in(folder.path()), QStringList{"tallyrow_data.json"});
    }

    void a_folder_that_cannot_be_locked_says_so()
    {
        QTemporaryDir outer;
        give_to_the_user(outer.path());
        // Sets mode 0505: the folder can be entered and listed, but not even its owner can create
        // a file in it.
        QVERIFY(QFile::setPermissions(outer.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther));
        const QString path = outer.filePath(QStringLiteral("tallyrow_data.json"));
        // The lock folder is open to everyone, so the failure can come only from the data file's
        // folder, which the message must name.
        SharedLockFolder locks;
        const ToolResult result = run_unprivileged({QStringLiteral("lock"), path, locks.path()});
        QVERIFY2(result.output.contains(
                     QStringLiteral("can't create files in the folder \"%1\"").arg(outer.path())),
                 qPrintable(result.output));
        QCOMPARE(result.exit_code, 1);
        // Gives the owner write permission again; without it, a run that is not root could not
        // remove the folder's contents.
        QFile::setPermissions(outer.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The lock lives in a folder of the user's own; a file that another user got into it
    // (root's, after a su) neither refuses the start nor is taken for a running copy.
    void another_users_file_in_the_locks_place_blocks_nobody()
    {
        if (geteuid() != 0)
            QSKIP("a second user is needed: run as root");
        QTemporaryDir folder, locks;
        const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
        // lock_file() already gives the path before acquire() is called, which lets the test put
        // another user's file there first.
        InstanceLock lock(path, locks.path());
        QVERIFY(write_file(lock.lock_file(), "1\n"));
        QCOMPARE(chown(QFile::encodeName(lock.lock_file()).constData(), nobody, nobody), 0);
        QString error;
        QVERIFY2(lock.acquire(&error), qPrintable(error));
        QFileInfo held(lock.lock_file());
        // Makes ownerId() ask the file system instead of using remembered data. The owner must now
        // be this process's user, so the other user's file no longer holds the path.
        held.setCaching(false);
        QCOMPARE(held.ownerId(), geteuid());
    }

    // Nothing put beside the data file in advance can refuse a save: the temporary file has a
    // new name each time. What a crash left there of this user's goes at the next save;
    // another user's stays theirs, as does a folder of the name and a user's own backup.
    void nothing_planted_in_the_temporary_files_place_refuses_a_save()
    {
        QTemporaryDir folder;
        QVERIFY(chmod(QFile::encodeName(folder.path()).constData(), 01777) == 0);
        const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
        // The name earlier versions wrote to, taken by something no save can remove.
        const QString earlier_name = QStringLiteral("~syncthing~tallyrow_data.json.tmp");
        // The folder inside keeps this one from being empty, so neither a plain removal nor a
        // rename of a file over it can succeed.
        QVERIFY(QDir().mkpath(folder.filePath(earlier_name) + QStringLiteral("/inside")));
        const QString crashed =
            QStringLiteral("~syncthing~tallyrow_data.json.0123456789abcdef.tmp");
        // "old" stands where the save's own names have 16 hexadecimal digits. That difference is
        // what separates a user's backup, which must stay, from the crashed file above, which must
        // go.
        const QString backup = QStringLiteral("~syncthing~tallyrow_data.json.old.tmp");
        for (const QString &name : {crashed, backup})
            QVERIFY(write_file(folder.filePath(name), "left"));
        // The crashed file is missing from this list on purpose: the save has to remove it.
        QStringList expected = {backup, earlier_name, QStringLiteral("tallyrow_data.json")};
        if (geteuid() == 0) { // another user's, in a folder where only its owner removes it
            const QString theirs =
                QStringLiteral("~syncthing~tallyrow_data.json.00000000000000ff.tmp");
            QVERIFY(write_file(folder.filePath(theirs), "theirs"));
            QCOMPARE(chown(QFile::encodeName(folder.filePath(theirs)).constData(), nobody, nobody),
                     0);
            // The save runs as root here, whom the sticky bit does not stop. The file survives
            // only if the save itself passes over files of other users.
            expected.append(theirs);
        }
        QString error;
        QVERIFY2(save_data(path, loop_document(0), &error), qPrintable(error));
        QCOMPARE(read_file(path).toStdString(), written_form(loop_document(0)));
        // Folders, hidden entries and special files are listed too, so nothing that the save
        // leaves or removes escapes the comparison.
        QStringList files =
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        // Both lists are sorted in the same way, so the order in which names were added or read
        // does not matter.
        files.sort();
        expected.sort();
        QCOMPARE(files, expected);
    }

    // A save puts a new file in the old one's place, and a file made by root would belong to root.
    // The old owner, group and mode therefore have to be carried over, or the user would lose
    // access to their own data.
    void a_save_keeps_the_owner_and_never_widens_the_permissions()
    {
        if (geteuid() != 0)
            QSKIP("needs root, to save a file that belongs to another user");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(path, R"({"items": []})"));
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(chown(native.constData(), nobody, nobody), 0);
        QCOMPARE(chmod(native.constData(), 0600), 0);

        QString error;
        QVERIFY2(save_data(path, loop_document(0), &error), qPrintable(error));
        struct stat status {};
        QCOMPARE(stat(native.constData(), &status), 0);
        QCOMPARE(status.st_uid, nobody);
        QCOMPARE(status.st_gid, static_cast<gid_t>(nobody));
        // The mask drops the file type and keeps the permission, set-id and sticky bits, so
        // exactly 0600 must remain.
        QCOMPARE(status.st_mode & 07777, 0600u);
    }

    void a_save_writes_flushes_renames_and_flushes_the_folder()
    {
        // Only the order of system calls shows this: a kill never loses the page cache, so no
        // test from inside can tell a save that skips a flush from one that makes it.
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace is missing; install the strace package");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
        QVERIFY(write_file(path, R"({"items": []})"));
        // The mode set here is the one that the traced call creating the temporary file must show.
        QCOMPARE(chmod(QFile::encodeName(path).constData(), 0600), 0);
        const QString log = folder.filePath(QStringLiteral("calls"));
        QProcess traced;
        // LeakSanitizer can't work under a tracer; the sanitized build's other checks still run.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
        traced.setProcessEnvironment(environment);
        // strace writes its log to a file, apart from the tool's output, and keeps only the calls
        // that matter here. Without -f it follows just the tool's first thread, so the save has to
        // run there to be seen.
        traced.start(
            QStringLiteral("strace"),
            {QStringLiteral("-o"), log, QStringLiteral("-e"),
             QStringLiteral("trace=openat,write,fsync,fdatasync,rename,renameat,renameat2"),
             store_tool(), QStringLiteral("save"), path, QStringLiteral("Walk")});
        QVERIFY(traced.waitForFinished(30000));
        // strace ends with the exit code of the program it traced, so 0 means that the save itself
        // succeeded.
        QCOMPARE(traced.exitCode(), 0);

        const QStringList calls = QString::fromUtf8(read_file(log)).split(u'\n');
        // Each step is looked for after the one before; descriptors tie the calls together.
        qsizetype at = 0;
        QRegularExpressionMatch found;
        // Searches from the line where the last step matched and stops on the match, not after it.
        // That is enough because neighbouring steps look for different calls, so one line can't
        // satisfy two in a row. A missing step runs to the end and prints the pattern with the
        // whole log.
        const auto next = [&](const QString &pattern) {
            const QRegularExpression step(pattern);
            for (; at < calls.size(); ++at) {
                found = step.match(calls[at]);
                if (found.hasMatch())
                    return true;
            }
            qWarning("missing: %s\n%s", qPrintable(pattern), qPrintable(calls.join(u'\n')));
            return false;
        };
        // The path is escaped because its dots would otherwise match any character; the random
        // part of the name is left as a pattern.
        const QString temporary = QRegularExpression::escape(folder.filePath(
                                      QStringLiteral("~syncthing~tallyrow_data.json."))) +
                                  QStringLiteral("[0-9a-f]{16}\\.tmp");
        // Created with the file's own permissions, never wider.
        QVERIFY(next(QStringLiteral("^openat\\(AT_FDCWD, \"%1\", .*O_CREAT.*, 0600\\) = (\\d+)$")
                         .arg(temporary)));
        // Kept in a variable because two later steps need it, while each call of next() overwrites
        // found. If openat returned 5, the write and the flush must both be on descriptor 5.
        const QString file = found.captured(1);
        QVERIFY(next(QStringLiteral("^write\\(%1, \"\\{").arg(file)));
        // Either kind of flush will do, but it must come before the rename. Otherwise a power cut
        // could leave the final name on a file whose content never reached the disk. strace pads
        // its result column, hence the repeated space.
        QVERIFY(next(QStringLiteral("^f(data)?sync\\(%1\\) += 0$").arg(file)));
        // Matches rename, renameat and renameat2 alike; the loose parts leave room for the folder
        // descriptors and flags that the latter two print.
        QVERIFY(next(QStringLiteral("^rename(at2?)?\\(.*\"%1\", .*\"%2\".*\\) += 0$")
                         .arg(temporary, QRegularExpression::escape(path))));
        QVERIFY(next(QStringLiteral("^openat\\(AT_FDCWD, \"%1\", .*O_DIRECTORY.*\\) = (\\d+)$")
                         .arg(QRegularExpression::escape(folder.path()))));
        // The descriptor is now that of the folder opened in the step before. Flushing it makes
        // the rename itself last, since the new name is recorded in the folder and not in the
        // file.
        QVERIFY(next(QStringLiteral("^fsync\\(%1\\) += 0$").arg(found.captured(1))));
    }

    void a_link_to_nowhere_is_neither_read_as_empty_nor_replaced()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
        // The folder "unmounted" is never created, so the link leads nowhere, as it would to a
        // drive that is not connected.
        const QString target = folder.filePath(QStringLiteral("unmounted/tallyrow_data.json"));
        QVERIFY(QFile::link(target, path));
        const QString reason =
            QStringLiteral("it is a link to \"%1\", which does not exist").arg(target);

        QString error;
        QVERIFY(!load_data(path, &error));
        QCOMPARE(error, reason);
        // Load and save must give the same reason. If the load had taken the link for a missing
        // file, an empty document could then be saved over it and cut the user off from the real
        // data.
        QVERIFY(!save_data(path, empty_document(), &error));
        QCOMPARE(error, reason);
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).symLinkTarget(), target);
        // QDir lists a broken link only when QDir::System is given, so without that flag the list
        // would be empty.
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList{"tallyrow_data.json"});
    }

    void the_unprivileged_user_can_save_where_allowed()
    {
        // Shows that the cases above fail for the reason they name, not for another one.
        QTemporaryDir outer;
        give_to_the_user(outer.path());
        const QString path = outer.filePath(QStringLiteral("tallyrow_data.json"));
        // There is no file yet and the folder belongs to the user, so this also covers a first
        // save. It uses the same helper and command as the failing cases.
        const ToolResult result =
            run_unprivileged({QStringLiteral("save"), path, QStringLiteral("Walk")});
        QCOMPARE(result.output, QStringLiteral("ok"));
        QVERIFY(read_file(path).contains("\"Walk\""));
    }

    // "starts" tells whether a window must open or an error must appear. In both cases the file
    // must keep exactly the bytes given here.
    void damaged_and_hand_edited_files_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("starts");
        const QByteArray good =
            R"({"items": ["Read", "Walk"], "history": {"2024-03-01": ["Read"]}})";
        QTest::newRow("all NUL bytes") << QByteArray(4096, '\0') << false;
        // The length is passed because a plain C string would end at the NUL: the text has 18
        // bytes, but only 13 come before it.
        QTest::newRow("NUL inside a name") << QByteArray("{\"items\": [\"a\0b\"]}", 18) << false;
        QTest::newRow("a second document after a NUL")
            << QByteArray("{\"items\":[\"Read\"]}\0{\"items\":[\"Walk\"]}", 37) << false;
        // In the raw string this is the six-character escape, not a NUL byte, so the file is valid
        // JSON and opens.
        QTest::newRow("escaped NUL in a name") << QByteArray(R"({"items": ["a\u0000b"]})") << true;
        // The byte c3 announces a second byte between 80 and bf, and 28 is not one.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"items\": [\"\xc3\x28\"]}") << false;
        // These two bytes spell "/" (2f) in a longer form than needed, which UTF-8 forbids.
        QTest::newRow("overlong UTF-8") << QByteArray("{\"items\": [\"\xc0\xaf\"]}") << false;
        QTest::newRow("lone surrogate escape") << QByteArray(R"({"items": ["\ud800"]})") << false;
        QTest::newRow("byte-order mark") << "\xef\xbb\xbf" + good << true;
        QTest::newRow("NaN") << QByteArray(R"({"items": [], "n": NaN})") << false;
        QTest::newRow("Infinity") << QByteArray(R"({"items": [], "n": -Infinity})") << false;
        // Checks only that such a file opens and stays as it is, not which of the two lists is
        // used.
        QTest::newRow("duplicate member names")
            << QByteArray(R"({"items": ["X"], "history": {}, "items": ["Read"]})") << true;
        // This row and the next place the depth limit somewhere from 255 up to, but not including,
        // 10,000 nested arrays, even under a member that is merely kept.
        QTest::newRow("deep nesting kept aside")
            << QByteArray(R"({"items": [], "deep": )") + nested(255) + "}" << true;
        QTest::newRow("10,000-deep nesting kept aside")
            << QByteArray(R"({"items": [], "deep": )") + nested(10000) + "}" << false;
        // The name holds 1000 brackets, an escaped quote and one more bracket. A depth count that
        // ignored strings, or took the escaped quote for the end of the name, would go wrong here.
        QTest::newRow("brackets inside names do not count")
            << "{\"items\": [\"" + QByteArray(1000, '[') + "\\\"]\"]}" << true;
        QTest::newRow("10,000-deep nesting as the list")
            << QByteArray(R"({"items": )") + nested(10000) + "}" << false;
        QTest::newRow("top level a string") << QByteArray(R"("items")") << false;
        QTest::newRow("top level null") << QByteArray("null") << false;
        QTest::newRow("items null") << QByteArray(R"({"items": null})") << false;
        QTest::newRow("items an object") << QByteArray(R"({"items": {"Read": true}})") << false;
        QTest::newRow("history a string")
            << QByteArray(R"({"items": [], "history": "x"})") << false;
        // The fixture's current day is 2024-03-01, so this entry is one that the window needs. The
        // next row puts an odd value under another day, and that file must open.
        QTest::newRow("today an object")
            << QByteArray(R"({"items": [], "history": {"2024-03-01": {}}})") << false;
        QTest::newRow("another day odd")
            << QByteArray(R"({"items": [], "history": {"1999-01-01": 5}})") << true;
        QTest::newRow("trailing garbage") << good + "}" << false;
        QTest::newRow("two documents") << good + good << false;
        QTest::newRow("comment") << "// mine\n" + good << false;
    }

    void damaged_and_hand_edited_files()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, starts);
        WindowFixture fixture(content);
        QCOMPARE(fixture.startup_error.isEmpty(), starts);
        // A window and an error exclude each other: exactly one of them must be there after the
        // start.
        QCOMPARE(fixture.window && fixture.window->isVisible(), starts);
        if (!starts)
            QVERIFY(fixture.startup_error.contains(fixture.path));
        // Holds for accepted files too: merely opening one, even with a byte-order mark or
        // duplicate names, must not rewrite it.
        QCOMPARE(fixture.file_bytes(), content);
    }

    void a_file_cut_off_anywhere_is_refused_untouched()
    {
        const QByteArray whole = QByteArray::fromStdString(
            written_json(Json::parse(R"({"items": ["Read", "Caf\u00e9"], "note": 1.5,
                                         "history": {"2024-03-01": ["Read"], "2024-02-29": []}})")));
        // Each cut lacks at least the last byte. This relies on the written form ending with its
        // closing brace: after a trailing newline, the longest cut would still be a complete
        // document and would open.
        for (qsizetype length = 1; length < whole.size(); ++length) { // 0: no file, a new start
            const QByteArray cut = whole.left(length);
            WindowFixture fixture(cut);
            QVERIFY2(!fixture.startup_error.isEmpty(), cut.constData());
            QCOMPARE(fixture.file_bytes(), cut);
        }
        // The uncut text must open, which shows that the refusals above come from the cutting and
        // not from the content.
        WindowFixture fixture(whole);
        QVERIFY(fixture.startup_error.isEmpty());
    }

    void a_file_too_big_to_read_is_refused_with_its_size()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("tallyrow_data.json"));
        QFile file(path);
        // Makes a file of 107,374,182,400 bytes that takes up almost no disk space, as nothing is
        // written to it. The cast comes before the shift because the value does not fit in an int.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(100) << 30))
            QSKIP("this file system holds no sparse file of 100 GB");
        file.close();
        QString error;
        QVERIFY(!DailyRecord::open(path, &error));
        // The size is formatted as the user's locale writes it, so the check holds whatever
        // language the tests run in.
        QVERIFY2(error.contains(path) && error.contains(QStringLiteral("is too big to read: ")) &&
                     error.contains(QLocale().formattedDataSize(qint64(100) << 30)),
                 qPrintable(error));
        QCOMPARE(QFileInfo(path).size(), qint64(100) << 30);
        QCOMPARE(files_in(folder.path()), QStringList{QStringLiteral("tallyrow_data.json")});
    }

    void a_50_megabyte_file_starts_and_saves_whole()
    {
        Json document = Json::parse(R"({"items": ["Read"], "history": {}, "archive": []})");
        const std::string line(1000, 'x');
        // Adds 51,200 lines of 1000 characters, which is 51.2 million bytes before quotes and
        // commas and so clears the 50 million checked below.
        for (int i = 0; i < 50 * 1024; ++i)
            document["archive"].push_back(line);
        // The file starts out in the form that the program itself writes, so after the save the
        // whole text can be compared, not just the part that changed.
        const QByteArray content = QByteArray::fromStdString(written_json(document));
        QVERIFY(content.size() > 50'000'000);
        WindowFixture fixture(content);
        QVERIFY(fixture.startup_error.isEmpty());
        QCOMPARE(fixture.file_bytes(), content);

        Pointer pointer;
        pointer.double_click(fixture.check_box(QStringLiteral("Read")));
        // Describes the one change that the double click should cause; the archive and all the
        // rest must come back byte for byte.
        document["history"]["2024-03-01"] = {"Read"};
        QVERIFY(fixture.file_bytes() == QByteArray::fromStdString(written_json(document)));
    }

    void deep_nesting_is_written_back_as_it_was()
    {
        const QByteArray content = R"({"items":["Read"],"deep":)" + nested(255) + "}";
        WindowFixture fixture(content);
        Pointer pointer;
        // The double click is what triggers a save; without it, the reload below would only read
        // the original file again.
        pointer.double_click(fixture.check_box(QStringLiteral("Read")));
        QString reloaded_error;
        const std::optional<Document> reloaded = load_data(fixture.path, &reloaded_error);
        QVERIFY(reloaded);
        // Compares parsed values, so a difference in spacing would not matter but a lost or added
        // level would.
        QVERIFY(reloaded->to_json()["deep"] == Json::parse(nested(255).toStdString()));
    }
};

// The generated code is included after this line because the Q_OBJECT class is defined in a source
// file instead of a header.
QTEST_MAIN(TestFaults)
#include "test_faults.moc"
