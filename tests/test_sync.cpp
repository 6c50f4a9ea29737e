// Two machines, each with its own copy of a synced folder: two real Syncthing instances on
// loopback keep the folders in step, and a copy of the program runs on each, under a private
// X server, driven by real clicks. The slots run in order, each from where the last one left.

#include "tests/support/real_x.h"
#include "window/theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleHints>
#include <QStyleOptionButton>
#include <QTcpServer>
#include <QUrlQuery>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace {

const QString data_name = QStringLiteral("tallyrow_data.json");
const QString window_title = QStringLiteral("Daily Tallyrow");
// Generous, for a loaded machine and the sanitizers: each step takes a second or two here, but
// a pull that fails (a conflict copy moved away before the other side fetched it) is retried a
// minute later, and then two.
constexpr int sync_timeout = 240000;

// A process that ends with the test, however the test ends.
void tie_to_this_process(QProcess &process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

void end(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished();
}

quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString today_key()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

// What a data file holds: its list, and the marks of today.
struct FileState {
    QStringList items;
    QStringList marked_today;
    bool operator==(const FileState &) const = default;
};

FileState state_of(const QString &path)
{
    const QJsonObject document = QJsonDocument::fromJson(read_file(path)).object();
    FileState state;
    for (const QJsonValue &name : document.value(QStringLiteral("items")).toArray())
        state.items.append(name.toString());
    for (const QJsonValue &name :
         document.value(QStringLiteral("history")).toObject().value(today_key()).toArray())
        state.marked_today.append(name.toString());
    state.marked_today.sort();
    return state;
}

char *toString(const FileState &state)
{
    return QTest::toString(QStringLiteral("items %1, marked today %2")
                               .arg(state.items.join(u','), state.marked_today.join(u',')));
}

// One machine's Syncthing: its own home, ports and folder, talking to the other only.
class SyncthingPeer {
public:
    explicit SyncthingPeer(const QString &device_name)
        : name(device_name)
    {
        QDir(root.path()).mkpath(QStringLiteral("folder/.stfolder"));
        environment.insert(QStringLiteral("HOME"), root.path());
        environment.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
        environment.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
        // Without its monitor, which would start the real one as a child of its own: that
        // child outlives the test when the monitor is killed.
        environment.insert(QStringLiteral("STMONITORED"), QStringLiteral("yes"));
        run({QStringLiteral("generate"), home_option()});
        device_id = run({QStringLiteral("serve"), home_option(), QStringLiteral("--device-id")});
        api_key = QString::number(QRandomGenerator::global()->generate64(), 36);
        network.setProxy(QNetworkProxy::NoProxy);
    }
    ~SyncthingPeer() { end(process); }

    QString folder() const { return root.filePath(QStringLiteral("folder")); }
    QString data_file() const { return QDir(folder()).filePath(data_name); }
    // What the program keeps out of the synced folder: merged conflict copies among them.
    QString user_data() const { return root.filePath(QStringLiteral("data")); }
    QString merged_copies() const
    {
        return QDir(user_data()).filePath(QStringLiteral("tallyrow/merged conflict copies"));
    }

    // Shares the folder with `other` alone: no discovery, relays or NAT, and quick to
    // reconnect and to notice a change.
    bool start(const SyncthingPeer &other)
    {
        const QString config = QStringLiteral(R"(<configuration version="36">
    <folder id="tallyrow" label="tallyrow" path="%1" type="sendreceive" rescanIntervalS="3600"
            fsWatcherEnabled="true" fsWatcherDelayS="1">
        <device id="%2"></device>
        <device id="%3"></device>
        <maxConflicts>10</maxConflicts>
    </folder>
    <device id="%2" name="%4"><address>tcp://127.0.0.1:%5</address></device>
    <device id="%3" name="%6"><address>tcp://127.0.0.1:%7</address></device>
    <gui enabled="true" tls="false"><address>127.0.0.1:%8</address><apikey>%9</apikey></gui>
    <options>
        <listenAddress>tcp://127.0.0.1:%5</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <startBrowser>false</startBrowser>
        <urAccepted>-1</urAccepted>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <crashReportingEnabled>false</crashReportingEnabled>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <stunServer></stunServer>
    </options>
</configuration>
)")
                                   .arg(folder(), device_id, other.device_id, name)
                                   .arg(listen_port)
                                   .arg(other.name)
                                   .arg(other.listen_port)
                                   .arg(gui_port)
                                   .arg(api_key);
        if (!write_file(QDir(home()).filePath(QStringLiteral("config.xml")), config.toUtf8()))
            return false;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        tie_to_this_process(process);
        process.start(QStringLiteral("syncthing"),
                      {QStringLiteral("serve"), home_option(), QStringLiteral("--no-browser")});
        return process.waitForStarted();
    }

    QJsonDocument get(const QString &path, const QUrlQuery &query = {})
    {
        return QJsonDocument::fromJson(ask(path, query, false));
    }
    void post(const QString &path, const QUrlQuery &query) { ask(path, query, true); }

    bool connected_to(const SyncthingPeer &other)
    {
        return get(QStringLiteral("/rest/system/connections"))
            .object()
            .value(QStringLiteral("connections"))
            .toObject()
            .value(other.device_id)
            .toObject()
            .value(QStringLiteral("connected"))
            .toBool();
    }
    void pause(const SyncthingPeer &other)
    {
        post(QStringLiteral("/rest/system/pause"), device_query(other));
    }
    void resume(const SyncthingPeer &other)
    {
        post(QStringLiteral("/rest/system/resume"), device_query(other));
    }

    // Every file this instance took from the other or found changed in its folder, from its
    // events since it started.
    QStringList files_handled()
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("since"), QStringLiteral("0"));
        query.addQueryItem(QStringLiteral("timeout"), QStringLiteral("0"));
        QStringList names;
        for (const QJsonValue &event : get(QStringLiteral("/rest/events"), query).array()) {
            const QJsonObject data = event.toObject().value(QStringLiteral("data")).toObject();
            const QString type = event.toObject().value(QStringLiteral("type")).toString();
            if (type == QStringLiteral("ItemFinished"))
                names.append(data.value(QStringLiteral("item")).toString());
            if (type == QStringLiteral("LocalIndexUpdated"))
                for (const QJsonValue &file : data.value(QStringLiteral("filenames")).toArray())
                    names.append(file.toString());
        }
        names.removeDuplicates();
        return names;
    }

    // What Syncthing printed, for a failure's report.
    QByteArray output() { return process.readAll(); }

private:
    QString home() const { return root.filePath(QStringLiteral("home")); }
    QString home_option() const { return QStringLiteral("--home=") + home(); }

    QUrlQuery device_query(const SyncthingPeer &other) const
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("device"), other.device_id);
        return query;
    }

    QString run(const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("syncthing"), arguments);
        tool.waitForFinished(60000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    QByteArray ask(const QString &path, const QUrlQuery &query, bool post)
    {
        QUrl url(QStringLiteral("http://127.0.0.1:%1%2").arg(gui_port).arg(path));
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("X-API-Key", api_key.toLatin1());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
        std::unique_ptr<QNetworkReply> reply(post ? network.post(request, QByteArray())
                                                  : network.get(request));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!finished.wait(10000))
            return {};
        return reply->readAll();
    }

    QString name;
    QTemporaryDir root;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString device_id;
    QString api_key;
    const quint16 listen_port = free_port();
    const quint16 gui_port = free_port();
    QNetworkAccessManager network;
    QProcess process;
};

// Pictures of what a window shows of the marks: each task's check box, and the progress bar.
// Only the selected row draws its mark in another colour.
struct Look {
    QMap<QString, QImage> boxes;
    QImage progress;
};

// The program on one machine, with --data into that machine's synced folder, its window
// placed at `place`.
class ProgramOn {
public:
    ProgramOn(const SyncthingPeer &machine, QPoint place)
        : peer(machine)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), machine.user_data());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), machine.user_data());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        tie_to_this_process(process);
        process.start(QStringLiteral(TALLYROW_BINARY),
                      {QStringLiteral("--data"), machine.data_file()});
        window = window_of(process.processId(), window_title);
        if (!window.isEmpty())
            xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                     QString::number(place.x()), QString::number(place.y())});
    }
    ~ProgramOn() { end(process); }

    // A double click on the task's check box, then the pointer out of the way, so that no
    // row is drawn as under it.
    void flip(const QString &name)
    {
        double_click_at(origin_of(window) + check_box_offset(read_file(peer.data_file()), name));
        move_pointer_away();
    }

    void add(const QString &name)
    {
        click_on_button("add_task");
        const QString dialog = window_of(process.processId(), QStringLiteral("Add Item"));
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog,
                 QStringLiteral("type"), name});
        press_return_in(dialog);
    }

    void remove(const QString &name)
    {
        click_at(origin_of(window) + check_box_offset(read_file(peer.data_file()), name) +
                 QPoint(60, 0));
        QTest::qWait(600); // so that the next click is not taken for the second of a pair
        click_on_button("remove_task");
        press_return_in(window_of(process.processId(), QStringLiteral("Remove")));
        move_pointer_away();
    }

    void rename(const QString &name, const QString &new_name)
    {
        click_at(origin_of(window) + check_box_offset(read_file(peer.data_file()), name) +
                 QPoint(60, 0));
        QTest::qWait(600);
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                 QStringLiteral("key"), QStringLiteral("F2")});
        const QString dialog = window_of(process.processId(), QStringLiteral("Rename Item"));
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog,
                 QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"),
                 new_name});
        press_return_in(dialog);
        move_pointer_away();
    }

    // Ends the program as a logout does.
    bool close()
    {
        process.terminate();
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }

    // What the window shows of the marks, in pictures.
    Look look()
    {
        WindowFixture here(read_file(peer.data_file()));
        // From the screen, as a person sees it.
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(
            QRect(origin_of(window), here.window->size()));
        const auto part = [&](QWidget *widget, const QRect &area) {
            return shown.copy(QRect(widget->mapTo(here.window.get(), area.topLeft()), area.size()));
        };
        Look look;
        for (const QString &name : here.shown_names()) {
            QCheckBox *check = here.check_box(name);
            QStyleOptionButton option;
            option.initFrom(check);
            // Inside its frame: the frame and the corners tell hover and selection too.
            const QRect box =
                check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
            look.boxes.insert(name, part(check, box.adjusted(2, 2, -2, -2)));
        }
        QWidget *progress = here.widget<QWidget>("progress_bar");
        look.progress = part(progress, progress->rect());
        return look;
    }

    bool running() const { return process.state() == QProcess::Running; }

    // What the program printed, for a failure's report.
    QByteArray output() { return process.readAll(); }

    // The windows it shows: its main window alone, when no box has come up.
    QStringList windows() const
    {
        return visible_windows(process.processId(), QStringLiteral(".*"));
    }

    QString window;

private:
    void click_on_button(const char *name)
    {
        WindowFixture here(read_file(peer.data_file()));
        QWidget *button = here.button(name);
        click_at(origin_of(window) + button->mapTo(here.window.get(), button->rect().center()));
    }

    static void move_pointer_away()
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("1590"), QStringLiteral("990")});
    }

    const SyncthingPeer &peer;
    QProcess process;
};

bool is_conflict_copy(const QString &name)
{
    return name.startsWith(QStringLiteral("tallyrow_data.sync-conflict-")) &&
           name.endsWith(QStringLiteral(".json"));
}

// Files in a synced folder other than the data file and Syncthing's own: its marker, and the
// temporary files of transfers it broke off (of the data file, or of a conflict copy the other
// side's program moved away before it was fetched), which it keeps for a day to resume from.
QStringList others_in(const QString &folder)
{
    QStringList names = files_in(folder);
    names.removeAll(data_name);
    names.removeAll(QStringLiteral(".stfolder"));
    names.removeIf([](const QString &name) {
        return name.startsWith(QStringLiteral(".syncthing.")) &&
               name.endsWith(QStringLiteral(".tmp"));
    });
    return names;
}

} // namespace

class TestSync : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        use_fusion();
        if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
            QFAIL("syncthing is missing; install the syncthing package");
        a = std::make_unique<SyncthingPeer>(QStringLiteral("laptop"));
        b = std::make_unique<SyncthingPeer>(QStringLiteral("desktop"));
        QVERIFY(a->start(*b));
        QVERIFY(b->start(*a));
        QTRY_VERIFY_WITH_TIMEOUT(a->connected_to(*b) && b->connected_to(*a), sync_timeout);

        // The list begins on one machine and reaches the other through the sync.
        QVERIFY(write_file(a->data_file(), R"({"items": ["Read", "Walk", "Cook"]})"));
        QTRY_COMPARE_WITH_TIMEOUT(read_file(b->data_file()), read_file(a->data_file()),
                                  sync_timeout);

        // Below the top left corner, where the windows built here to measure appear.
        on_a = std::make_unique<ProgramOn>(*a, QPoint(0, 450));
        on_b = std::make_unique<ProgramOn>(*b, QPoint(800, 450));
        QVERIFY(!on_a->window.isEmpty());
        QVERIFY(!on_b->window.isEmpty());
        // Painted, with nothing done yet.
        QTRY_COMPARE(on_b->look().progress.pixelColor(0, 0), theme::progress_trough);
        b_at_start = on_b->look();
        started = true;
    }

    void a_mark_made_on_one_machine_shows_on_the_other()
    {
        on_a->flip(QStringLiteral("Read"));
        const FileState marked{
            {QStringLiteral("Read"), QStringLiteral("Walk"), QStringLiteral("Cook")},
            {QStringLiteral("Read")}};
        QTRY_COMPARE_WITH_TIMEOUT(state_of(a->data_file()), marked, sync_timeout);
        QTRY_COMPARE_WITH_TIMEOUT(state_of(b->data_file()), marked, sync_timeout);
        // The other window shows it: its box and the progress as this one's, not as before.
        QTRY_VERIFY_WITH_TIMEOUT(on_b->look().progress == on_a->look().progress, 10000);
        const Look shown = on_b->look();
        QVERIFY(shown.progress != b_at_start.progress);
        QVERIFY(shown.boxes.value(QStringLiteral("Read")) !=
                b_at_start.boxes.value(QStringLiteral("Read")));
        QCOMPARE(shown.boxes.value(QStringLiteral("Walk")),
                 b_at_start.boxes.value(QStringLiteral("Walk")));
        b_checked = shown.boxes.value(QStringLiteral("Read"));
    }

    void marks_made_apart_all_survive_the_conflict()
    {
        QVERIFY(!b_checked.isNull());
        a->pause(*b);
        QTRY_VERIFY_WITH_TIMEOUT(apart(), sync_timeout);

        on_a->flip(QStringLiteral("Walk"));
        on_b->flip(QStringLiteral("Cook"));
        QTRY_VERIFY_WITH_TIMEOUT(
            state_of(a->data_file()).marked_today.contains(QStringLiteral("Walk")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            state_of(b->data_file()).marked_today.contains(QStringLiteral("Cook")), 10000);

        a->resume(*b);
        const FileState all_marked{
            {QStringLiteral("Read"), QStringLiteral("Walk"), QStringLiteral("Cook")},
            {QStringLiteral("Cook"), QStringLiteral("Read"), QStringLiteral("Walk")}};
        QTRY_COMPARE_WITH_TIMEOUT(state_of(a->data_file()), all_marked, sync_timeout);
        QTRY_COMPARE_WITH_TIMEOUT(state_of(b->data_file()), all_marked, sync_timeout);
        QTRY_VERIFY2_WITH_TIMEOUT(others_in(a->folder()).isEmpty(),
                                  qPrintable(others_in(a->folder()).join(u' ')), sync_timeout);
        QTRY_VERIFY2_WITH_TIMEOUT(others_in(b->folder()).isEmpty(),
                                  qPrintable(others_in(b->folder()).join(u' ')), sync_timeout);

        // It was a true conflict: Syncthing left a copy, and the program merged and moved it.
        const QStringList moved = files_in(a->merged_copies()) + files_in(b->merged_copies());
        QVERIFY2(!moved.isEmpty(), "no conflict copy was made");
        for (const QString &copy : moved)
            QVERIFY2(copy.contains(QStringLiteral("sync-conflict")), qPrintable(copy));

        // Both windows show every task done.
        QTRY_VERIFY_WITH_TIMEOUT(on_b->look().progress == on_a->look().progress, 10000);
        const Look shown = on_b->look();
        QCOMPARE(shown.boxes.value(QStringLiteral("Read")), b_checked);
        QCOMPARE(shown.boxes.value(QStringLiteral("Walk")), b_checked);
        QVERIFY(shown.boxes.value(QStringLiteral("Cook")) !=
                b_at_start.boxes.value(QStringLiteral("Cook")));
        QCOMPARE(on_a->windows(), QStringList{on_a->window}); // no box came up
        QCOMPARE(on_b->windows(), QStringList{on_b->window});
    }

    void lists_changed_apart_are_merged()
    {
        a->pause(*b);
        QTRY_VERIFY_WITH_TIMEOUT(apart(), sync_timeout);

        on_a->add(QStringLiteral("Swim"));
        on_b->remove(QStringLiteral("Read"));
        QTRY_COMPARE_WITH_TIMEOUT(state_of(a->data_file()).items,
                                  QStringList({QStringLiteral("Read"), QStringLiteral("Walk"),
                                               QStringLiteral("Cook"), QStringLiteral("Swim")}),
                                  10000);
        QTRY_COMPARE_WITH_TIMEOUT(state_of(b->data_file()).items,
                                  QStringList({QStringLiteral("Walk"), QStringLiteral("Cook")}),
                                  10000);

        // The task added on one side is there, the one removed on the other is gone.
        a->resume(*b);
        const QStringList merged{QStringLiteral("Walk"), QStringLiteral("Cook"),
                                 QStringLiteral("Swim")};
        QTRY_COMPARE_WITH_TIMEOUT(state_of(a->data_file()).items, merged, sync_timeout);
        QTRY_COMPARE_WITH_TIMEOUT(state_of(b->data_file()).items, merged, sync_timeout);
        QTRY_VERIFY2_WITH_TIMEOUT(others_in(a->folder()).isEmpty(),
                                  qPrintable(others_in(a->folder()).join(u' ')), sync_timeout);
        QTRY_VERIFY2_WITH_TIMEOUT(others_in(b->folder()).isEmpty(),
                                  qPrintable(others_in(b->folder()).join(u' ')), sync_timeout);
        QTRY_VERIFY_WITH_TIMEOUT(on_b->look().progress == on_a->look().progress, 10000);
        QCOMPARE(on_b->look().boxes.value(QStringLiteral("Swim")),
                 b_at_start.boxes.value(QStringLiteral("Walk"))); // not done
        QCOMPARE(on_a->windows(), QStringList{on_a->window});
        QCOMPARE(on_b->windows(), QStringList{on_b->window});
    }

    void decisions_made_apart_survive_with_the_other_program_closed_data()
    {
        QTest::addColumn<int>("saves_apart");
        QTest::newRow("one save apart") << 1;
        QTest::newRow("40 saves apart") << 40;
    }

    // The laptop's program is closed when the sync tool settles the conflict, keeping the
    // laptop's later file: every decision of both stands on both, however many saves apart.
    void decisions_made_apart_survive_with_the_other_program_closed()
    {
        QFETCH(int, saves_apart);
        const FileState before = state_of(a->data_file());
        a->pause(*b);
        QTRY_VERIFY_WITH_TIMEOUT(apart(), sync_timeout);

        FileState expected = before;
        const auto flipped = [&expected](const QString &name) {
            if (!expected.marked_today.removeOne(name))
                expected.marked_today.append(name);
            expected.marked_today.sort();
        };
        // Each flip saved before the next, and its double click well apart from the last one's,
        // so that a busy machine never joins two into one.
        for (int save = 0; save < saves_apart; ++save) {
            const QString name = save == 0 ? QStringLiteral("Walk") : QStringLiteral("Swim");
            on_b->flip(name);
            flipped(name);
            QTRY_COMPARE_WITH_TIMEOUT(state_of(b->data_file()), expected, 10000);
            QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
        }
        on_a->flip(QStringLiteral("Cook"));
        flipped(QStringLiteral("Cook"));
        QTRY_VERIFY_WITH_TIMEOUT(state_of(a->data_file()).marked_today != before.marked_today,
                                 10000);
        QVERIFY(on_a->close());

        a->resume(*b);
        QTRY_COMPARE_WITH_TIMEOUT(state_of(b->data_file()), expected, sync_timeout);
        QTRY_COMPARE_WITH_TIMEOUT(state_of(a->data_file()), expected, sync_timeout);
        QTRY_VERIFY2_WITH_TIMEOUT(others_in(b->folder()).isEmpty(),
                                  qPrintable(others_in(b->folder()).join(u' ')), sync_timeout);

        // Started again, the laptop's program merges what waited for it, and agrees.
        on_a = std::make_unique<ProgramOn>(*a, QPoint(0, 450));
        QVERIFY(!on_a->window.isEmpty());
        QTRY_VERIFY2_WITH_TIMEOUT(others_in(a->folder()).isEmpty(),
                                  qPrintable(others_in(a->folder()).join(u' ')), sync_timeout);
        QTRY_COMPARE_WITH_TIMEOUT(state_of(a->data_file()), expected, sync_timeout);
        QTRY_COMPARE_WITH_TIMEOUT(state_of(b->data_file()), expected, sync_timeout);
        QTRY_VERIFY_WITH_TIMEOUT(on_b->look().progress == on_a->look().progress, 10000);
    }

    // Apart, a rename on one machine and a mark of the old name on the other; a removal on
    // one and an add on the other. The mark follows the rename, the task keeps its place, and
    // the removed task is not counted from the day it was taken off, on both.
    void list_changes_and_marks_made_apart_meet()
    {
        const FileState before = state_of(a->data_file());
        QCOMPARE(before.items, (QStringList{"Walk", "Cook", "Swim"}));
        a->pause(*b);
        QTRY_VERIFY_WITH_TIMEOUT(apart(), sync_timeout);

        on_a->rename(QStringLiteral("Cook"), QStringLiteral("Bake"));
        on_a->remove(QStringLiteral("Walk"));
        QTRY_COMPARE_WITH_TIMEOUT(state_of(a->data_file()).items, (QStringList{"Bake", "Swim"}),
                                  10000);
        on_b->flip(QStringLiteral("Cook"));
        on_b->add(QStringLiteral("Run"));
        QTRY_COMPARE_WITH_TIMEOUT(state_of(b->data_file()).items,
                                  (QStringList{"Walk", "Cook", "Swim", "Run"}), 10000);
        const bool cook_marked = state_of(b->data_file()).marked_today.contains("Cook");

        a->resume(*b);
        const QStringList items{"Bake", "Swim", "Run"};
        for (SyncthingPeer *peer : {a.get(), b.get()}) {
            QTRY_COMPARE_WITH_TIMEOUT(state_of(peer->data_file()).items, items, sync_timeout);
            QTRY_COMPARE_WITH_TIMEOUT(
                state_of(peer->data_file()).marked_today.contains(QStringLiteral("Bake")),
                cook_marked, sync_timeout);
            QTRY_VERIFY2_WITH_TIMEOUT(others_in(peer->folder()).isEmpty(),
                                      qPrintable(others_in(peer->folder()).join(u' ')),
                                      sync_timeout);
            const QJsonObject periods = QJsonDocument::fromJson(read_file(peer->data_file()))
                                            .object()
                                            .value(QStringLiteral("task_periods"))
                                            .toObject();
            QVERIFY(!periods.contains(QStringLiteral("Cook")));
            // Taken off on the day it joined (all of this happens today): not counted at all,
            // where a period left open by the add would count it.
            for (const QJsonValue &period : periods.value(QStringLiteral("Walk")).toArray())
                QVERIFY(period.toObject().contains(QStringLiteral("until")));
        }
        QTRY_VERIFY_WITH_TIMEOUT(on_b->look().progress == on_a->look().progress, 10000);
    }

    void nothing_but_the_data_file_ever_travels()
    {
        // No lock, no temporary file: only the data file and the sync tool's conflict copies
        // were ever seen by either side, though scans meet saves half way on a busy machine.
        for (SyncthingPeer *peer : {a.get(), b.get()}) {
            const QStringList handled = peer->files_handled();
            QVERIFY(handled.contains(data_name));
            for (const QString &name : handled)
                QVERIFY2(name == data_name || is_conflict_copy(name), qPrintable(name));
        }
    }

    // A failed step leaves the next one two connected peers and both programs running.
    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        report_syncthing();
        a->resume(*b);
        if (!on_a->running())
            on_a = std::make_unique<ProgramOn>(*a, QPoint(0, 450));
        QTRY_VERIFY_WITH_TIMEOUT(a->connected_to(*b) && b->connected_to(*a), sync_timeout);
    }

    void cleanupTestCase()
    {
        if (!started)
            report_syncthing();
    }

private:
    // Once the laptop, which paused the desktop, says they are not connected: it turns every
    // connection away, so nothing passes. The desktop keeps knocking every second, so that the
    // two meet again at once on resume (paused on both sides, they took 20 s to find each
    // other), and its own "connected" flickers meanwhile: a wait on it can see it half way.
    bool apart() const { return !a->connected_to(*b); }

    // What both instances printed, when a step failed.
    void report_syncthing()
    {
        qInfo("laptop's Syncthing:\n%s", a ? a->output().constData() : "");
        qInfo("desktop's Syncthing:\n%s", b ? b->output().constData() : "");
        qInfo("the program on the laptop:\n%s", on_a ? on_a->output().constData() : "");
        qInfo("the program on the desktop:\n%s", on_b ? on_b->output().constData() : "");
    }

    bool started = false;
    std::unique_ptr<SyncthingPeer> a, b;
    std::unique_ptr<ProgramOn> on_a, on_b;
    Look b_at_start;
    QImage b_checked; // a box marked done, on a row not selected
};

int main(int argc, char *argv[])
{
    return run_under_private_x<TestSync>(argc, argv, QStringLiteral("1600x1000"));
}

#include "test_sync.moc"
