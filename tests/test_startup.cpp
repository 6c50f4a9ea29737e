// What the program decides before its window: its command line and where its data file is.

#include "main/command_line.h"
#include "main/data_location.h"
#include "tests/support/files.h"
#include "tests/support/loop_backup_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Checks what the program settles before any window exists: how arguments are parsed, where the
// data file goes, which folder the lock uses, and how it answers, imports and exports from a
// terminal. Some tests call the deciding functions in this process; the others start the built
// binary and judge its exit status, its two output streams and the files it leaves. Cases that
// hang on permission bits can't be seen as root, so one test then starts a copy of this executable
// as an unprivileged user. Declaring the enum as a metatype lets the table of command lines carry
// it as a column.
Q_DECLARE_METATYPE(CommandLine::Action)

namespace {

// What one start of the program gave. A status of -1 with both texts empty means it did not start
// or did not finish in time.
struct Run {
    int status;
    QString out;
    QString err;
};

// The built program with `arguments`, without a display.
Run run_program(const QStringList &arguments)
{
    QProcess process;
    // The rest of the environment is kept. The platform variable goes along with the two display
    // ones, since a value such as "offscreen" would let a program that wrongly needs a display
    // start anyway.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TALLYROW_BINARY), arguments);
    // This is false for a failed start as well as for a timeout. The -1 matches none of the
    // statuses 0, 1 and 2 that the tests compare with, so such a run fails at its status check.
    if (!process.waitForFinished(20000))
        return {-1, {}, {}};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

// Runs this test's `function` again as "nobody", whom permission bits stop, where the suite
// runs as root.
bool passes_as_an_ordinary_user(const char *function)
{
    // A copy of this test in a folder everyone may enter, run from there: the suite may be in
    // root's own home, which nobody else can.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("test_startup"));
    // Mode 0755. QTemporaryDir makes its folder with mode 0700, which another user could not
    // enter.
    const auto everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // The order matters: the folder is opened up, the executable is copied in, and only then can
    // the copy's own mode be set. The first step that fails ends the chain.
    if (!QFile::setPermissions(folder.path(), everyone) ||
        !QFile::copy(QCoreApplication::applicationFilePath(), copy) ||
        !QFile::setPermissions(copy, everyone)) {
        qWarning("this test could not be copied into %s", qPrintable(folder.path()));
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Otherwise the child would start in the suite's working folder, which the other user may not
    // be able to enter.
    process.setWorkingDirectory(folder.path());
    // The supplementary groups are cleared because root's groups could still open files to the
    // child. The last argument is the test function's name, which makes Qt Test run that function
    // alone; there geteuid() is no longer 0, so the child does not start a further one.
    process.start(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                   QStringLiteral("--clear-groups"), copy, QString::fromLatin1(function)});
    // The exit status is asked for as well, because the exit code means nothing after a crash. A
    // Qt Test program exits with 0 only when nothing failed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // The child's merged output goes into this run's log, as the caller only learns true or
        // false.
        qWarning("as nobody:\n%s", process.readAll().constData());
        return false;
    }
    return true;
}

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this by its name, the test's name plus "_data", and runs the test once for
    // each row. The column names and types must match the QFETCH lines there.
    void the_command_line_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        // Compared only in rows whose action is Run; elsewhere the text just fills the column.
        QTest::addColumn<QString>("data_file");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << A::Run << "";
        QTest::newRow("--data PATH") << QStringList{"--data", "/x/y.json"} << A::Run << "/x/y.json";
        QTest::newRow("--data=PATH") << QStringList{"--data=a b.json"} << A::Run << "a b.json";
        QTest::newRow("--data alone") << QStringList{"--data"} << A::Refuse << "";
        QTest::newRow("--data=") << QStringList{"--data="} << A::Refuse << "";
        // The word after --data is taken as the path whatever it looks like, so this does not show
        // the help.
        QTest::newRow("a path that looks like an option")
            << QStringList{"--data", "--help"} << A::Run << "--help";
        QTest::newRow("--help") << QStringList{"--help"} << A::ShowHelp << "";
        QTest::newRow("--version") << QStringList{"--version"} << A::ShowVersion << "";
        QTest::newRow("help wins") << QStringList{"--version", "--help"} << A::ShowHelp << "";
        // Begins with "--data", so a parser that compared only the start of the word would accept
        // it.
        QTest::newRow("unknown") << QStringList{"--datafile", "x"} << A::Refuse << "";
        QTest::newRow("a stray argument") << QStringList{"x.json"} << A::Refuse << "";
        QTest::newRow("--import FILE") << QStringList{"--import", "loop.db"} << A::Import << "";
        QTest::newRow("--import alone") << QStringList{"--import"} << A::Refuse << "";
        QTest::newRow("--export=FILE") << QStringList{"--export=a.zip"} << A::Export << "";
    }

    void the_command_line()
    {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, data_file);
        const CommandLine line = parse_command_line(arguments);
        QCOMPARE(line.action, action);
        // Holds in both directions: a refusal must bring a message, and an accepted line must
        // bring none.
        QCOMPARE(line.action == CommandLine::Action::Refuse, !line.error.isEmpty());
        if (action == CommandLine::Action::Run)
            QCOMPARE(line.data_file, data_file);
    }

    void the_program_answers_without_a_display()
    {
        const Run version = run_program({"--version"});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out, QStringLiteral("tallyrow %1\n").arg(TALLYROW_VERSION));
        const Run help = run_program({"--help"});
        QCOMPARE(help.status, 0);
        QVERIFY(help.out.startsWith("Usage: tallyrow [--data PATH]"));
        QVERIFY(help.err.isEmpty());
        const Run unknown = run_program({"--colour"});
        // A command line that is refused gives 2; an import or export that fails, in the tests
        // below, gives 1.
        QCOMPARE(unknown.status, 2);
        QVERIFY(unknown.out.isEmpty());
        QVERIFY2(unknown.err.contains("unknown option \"--colour\""), qPrintable(unknown.err));
    }

    // Another tracker's file is imported from a terminal, without a display; what can't be
    // imported leaves the data file as it was, or not there.
    void a_file_is_imported_without_a_display()
    {
        QTemporaryDir folder;
        const QString backup = folder.filePath(QStringLiteral("loop.db"));
        {
            // The inner block ends the fixture's life before the program opens the backup.
            LoopBackupFixture loop(backup, 25);
            loop.add_day(loop.add({.name = "Walk"}, false), QDate(2024, 2, 26),
                         LoopBackupFixture::yes_manual, QStringLiteral("in the rain"));
        }
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        // There is no data file yet, so this import also has to create it.
        const Run imported = run_program({"--data", data_file, "--import", backup});
        QCOMPARE(imported.status, 0);
        QCOMPARE(imported.out, QStringLiteral("1 task, 1 day done, 1 note from loop.db (a Loop "
                                              "backup).\n"));
        const QByteArray written = read_file(data_file);
        // Relies on the layout of the written JSON too: a line break and six spaces before the
        // name.
        QVERIFY2(written.contains("\"2024-02-26\": [\n      \"Walk\""), written.constData());
        // The same backup a second time adds no duplicates, and the data file stays the same byte
        // for byte.
        const Run again = run_program({"--data", data_file, "--import", backup});
        QCOMPARE(again.status, 0);
        QVERIFY(again.out.startsWith("Nothing new"));
        QCOMPARE(read_file(data_file), written);

        const QString text = folder.filePath(QStringLiteral("habits.csv"));
        write_file(text, "not, a, backup\n");
        // Refused once with a list already there and once with none, to show that the first is not
        // touched and the second is not created.
        for (const QString &into : {data_file, folder.filePath(QStringLiteral("none.json"))}) {
            const Run refused = run_program({"--data", into, "--import", text});
            QCOMPARE(refused.status, 1);
            QVERIFY(refused.out.isEmpty());
            QVERIFY2(refused.err.contains(QStringLiteral("can't be imported: it is not a file "
                                                         "Tallyrow can import")),
                     qPrintable(refused.err));
        }
        QCOMPARE(read_file(data_file), written);
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("none.json"))));
    }

    // The list is exported from a terminal without a display; the data file is only read.
    void the_list_is_exported_without_a_display()
    {
        QTemporaryDir folder;
        const QString data_file = folder.filePath(QStringLiteral("tallyrow_data.json"));
        // Compact on purpose: the import test shows the program writing indented JSON, so a
        // needless save would change these bytes and be noticed below.
        const QByteArray content = R"({"items":["Walk"],"history":{"2024-02-26":["Walk"]}})";
        QVERIFY(write_file(data_file, content));
        const QString zip = folder.filePath(QStringLiteral("habits.zip"));
        const Run exported = run_program({"--data", data_file, "--export", zip});
        QCOMPARE(exported.status, 0);
        QCOMPARE(exported.out, QStringLiteral("1 task, 1 day done to habits.zip (a Loop CSV "
                                              "export).\n"));
        QVERIFY(QFileInfo(zip).size() > 0);
        QCOMPARE(read_file(data_file), content);
        // A file name ending that is no export format, and a folder that does not exist.
        for (const QString &file : {folder.filePath(QStringLiteral("habits.txt")),
                                    folder.filePath(QStringLiteral("none/habits.db"))}) {
            const Run refused = run_program({"--data", data_file, "--export", file});
            QCOMPARE(refused.status, 1);
            QVERIFY2(refused.err.startsWith(QStringLiteral("tallyrow: The list could not be "
                                                           "exported to")),
                     qPrintable(refused.err));
        }
        // A missing data file is an error here, not an empty list, and the attempt must not create
        // it.
        const Run no_file =
            run_program({"--data", folder.filePath(QStringLiteral("none.json")), "--export", zip});
        QCOMPARE(no_file.status, 1);
        QVERIFY2(no_file.err.contains(QStringLiteral("there is no such file, so no list")),
                 qPrintable(no_file.err));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("none.json"))));
    }

    // The cases build on each other: each adds or removes a file or a permission and asks again,
    // so their order can't be changed freely.
    void the_data_file_stays_beside_the_program_where_that_works()
    {
        QTemporaryDir program, data_home, own_install;
        const QString beside = program.filePath("tallyrow_data.json");
        const QString per_user = data_home.filePath("tallyrow/tallyrow_data.json");
        // A folder the user can write.
        QCOMPARE(default_data_file(program.path(), data_home.path(), own_install.path()), beside);
        // Installed for the system: never beside the program, also for root, who can write there.
        QCOMPARE(
            default_data_file(QStringLiteral("/usr/lib"), data_home.path(), own_install.path()),
            per_user);
        // The program's folder unknown: never the working folder, whatever it holds.
        QTemporaryDir working;
        // A decoy: with an empty program folder, a path put together carelessly would be relative
        // and find this file.
        QVERIFY(write_file(working.filePath("tallyrow_data.json"), "{}"));
        const QString started_in = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        const QString without_folder =
            default_data_file(QString(), data_home.path(), own_install.path());
        // Set back before the comparison, since a failing QCOMPARE returns at once and would leave
        // the process in a folder that is about to be deleted.
        QVERIFY(QDir::setCurrent(started_in));
        QCOMPARE(without_folder, per_user);
        // Installed for the system after a copy installed for the user alone: that copy's
        // list, until one is in the data folder.
        const QString own_list = own_install.filePath("tallyrow_data.json");
        QVERIFY(write_file(own_list, "{}"));
        QCOMPARE(
            default_data_file(QStringLiteral("/usr/lib"), data_home.path(), own_install.path()),
            own_list);
        // Both lists exist now, and the one in the data folder wins.
        QVERIFY(QDir().mkpath(data_home.filePath("tallyrow")) && write_file(per_user, "{}"));
        QCOMPARE(
            default_data_file(QStringLiteral("/usr/lib"), data_home.path(), own_install.path()),
            per_user);
        // With both gone, the cases below turn only on the program folder's permissions and the
        // file beside the program.
        QVERIFY(QFile::remove(per_user) && QFile::remove(own_list));
        // Known before the application object, where Qt finds it once there is one.
        QCOMPARE(program_folder(), QCoreApplication::applicationDirPath());
        // Root can write into any folder: the rest runs again as an ordinary user.
        if (::geteuid() == 0) {
            // The child runs this function from its top with temporary folders of its own, and
            // gets past this point because it is not root.
            QVERIFY(passes_as_an_ordinary_user(QTest::currentTestFunction()));
            return;
        }
        // A folder that belongs to the system: the user's data folder.
        QVERIFY(QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(default_data_file(program.path(), data_home.path(), own_install.path()), per_user);
        // Unless a data file is already there.
        QFile::setPermissions(program.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The folder is writable just long enough to put the file in. Once it is read-only again,
        // the file's presence alone decides for the place beside the program.
        QVERIFY(write_file(beside, "{}"));
        QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner);
        QCOMPARE(default_data_file(program.path(), data_home.path(), own_install.path()), beside);
        // Writable again, so that QTemporaryDir can delete what is inside.
        QFile::setPermissions(program.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void the_users_data_folder_is_made_private()
    {
        QTemporaryDir home;
        // Three levels are missing here: "not yet", "share" and "tallyrow".
        const QString data_file = home.filePath("not yet/share/tallyrow/tallyrow_data.json");
        QString error;
        QVERIFY2(make_data_folder(data_file, &error), qPrintable(error));
        struct stat made {};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(data_file).path()).constData(), &made), 0);
        // The mask drops the file type bits that st_mode also holds. The expected value is
        // unsigned because QCOMPARE wants both sides of one type.
        QCOMPARE(made.st_mode & 0777, 0700u);
        QVERIFY(!QFile::exists(data_file));           // the file comes with the first change
        QVERIFY(make_data_folder(data_file, &error)); // there already

        // A file where the folder should be: said, with the folder's name.
        QVERIFY(write_file(home.filePath("file"), "x"));
        // The path leads through a regular file, so no folder can be made below it, whoever runs
        // the test, root included.
        QVERIFY(!make_data_folder(home.filePath("file/tallyrow/tallyrow_data.json"), &error));
        QVERIFY2(error.contains(home.filePath("file/tallyrow")), qPrintable(error));
    }

    void a_name_the_encoding_cant_show_is_refused()
    {
        QTemporaryDir folder;
        // "caf\xe9.json" in Latin-1, which UTF-8 can't decode: it would be read as "caf?.json".
        QProcess process;
        // A relative name would be created here, so the empty listing at the end shows that
        // nothing was written under a garbled name.
        process.setWorkingDirectory(folder.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        // LC_ALL overrides LANG and the other LC_ variables, so the encoding is UTF-8 whatever
        // locale the suite runs in.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(environment);
        // The shell makes the raw byte, as QProcess takes its arguments as QString and encodes
        // them itself. Octal 351 is 0xE9. The program's path after the script becomes $0, and exec
        // puts the program in the shell's place, so the exit code is its own.
        process.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                             QStringLiteral("exec \"$0\" --data \"$(printf "
                                                            "'caf\\351.json')\""),
                                             QStringLiteral(TALLYROW_BINARY)});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        const QString said = QString::fromLocal8Bit(process.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("not valid in this system's character encoding")),
                 qPrintable(said));
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The lock's folder must be one no other user can put anything into.
    void the_locks_folder_is_the_users_own()
    {
        QTemporaryDir runtime, cache;
        const QByteArray runtime_before = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray cache_before = qgetenv("XDG_CACHE_HOME");
        // Keeps anything made in the cache folder out of the user's real one.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        // True for a folder that exists, belongs to the effective user and gives group and others
        // nothing. With the mask 0077, mode 0700 leaves 0 and passes, while 0750 leaves 0050 and
        // fails.
        const auto users_own = [](const QString &folder) {
            struct stat status {};
            return ::stat(QFile::encodeName(folder).constData(), &status) == 0 &&
                   S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
                   (status.st_mode & 0077) == 0;
        };
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(lock_folder(), runtime.path());

        // Only root can give a folder away, so this case is left out for other users.
        if (::geteuid() == 0) {
            // Another user's folder, open to all: never used.
            QCOMPARE(::chown(QFile::encodeName(runtime.path()).constData(), 65534, 65534), 0);
            // Qt's permission flags use one hex digit each for owner, user, group and others, so
            // 0x7777 comes out as mode 0777.
            QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::Permissions(0x7777)));
            const QString folder = lock_folder();
            // It is not enough to turn the folder down: the one given instead must itself be
            // private to the user.
            QVERIFY2(folder != runtime.path() && users_own(folder), qPrintable(folder));
        }
        qputenv("XDG_RUNTIME_DIR", runtime_before);
        qputenv("XDG_CACHE_HOME", cache_before);
    }
};

// Makes a QCoreApplication only, so these tests need no display, while applicationFilePath() and
// applicationDirPath() still work.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
