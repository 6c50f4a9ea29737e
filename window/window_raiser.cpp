#include "window/window_raiser.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int answer_wait_msecs = 2000;
// A copy takes the lock first and its name on the bus once its window is built: a second
// start while the first reads a long list finds no name yet.
constexpr int name_wait_msecs = 5000;
const QString object_path = QStringLiteral("/org/tallyrow/Tallyrow");
const QString interface_name = QStringLiteral("org.tallyrow.Tallyrow");

// One name per data file on the user's bus: the lock's name, "tallyrow-<hex>.lock", in the
// characters a bus name may hold.
QString bus_name(const QString &lock_name)
{
    return QStringLiteral("org.tallyrow.Tallyrow.") +
           QFileInfo(lock_name).completeBaseName().replace(u'-', u'_');
}

// Whether `name` is on the bus, or comes within `msecs`.
bool name_comes(const QDBusConnection &bus, const QString &name, int msecs)
{
    // Watched before it is asked for, so that a name taken meanwhile is not missed.
    QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    bool came = false;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, [&] {
        came = true;
        loop.quit();
    });
    if (bus.interface()->isServiceRegistered(name).value())
        return true;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
    return came;
}

void warn_unreachable(const QString &reason)
{
    qWarning("a second start will not bring this window forward: %s", qPrintable(reason));
}

} // namespace

WindowRaiser::WindowRaiser(const QString &lock_name, QWidget *shown_window)
    : QObject(shown_window)
    , window(shown_window)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() ||
        !bus.registerObject(object_path, this, QDBusConnection::ExportScriptableSlots)) {
        warn_unreachable(bus.isConnected() ? bus.lastError().message()
                                           : QStringLiteral("there is no session bus"));
        return;
    }
    // A name left by a copy that was killed went with its connection: this copy holds the
    // lock, so the name is free, and it is taken from nobody. Not waited for: the window
    // shows meanwhile, and a second start waits for the name.
    constexpr uint do_not_queue = 4;
    auto *answer =
        new QDBusPendingCallWatcher(bus.interface()->asyncCall(QStringLiteral("RequestName"),
                                                               bus_name(lock_name), do_not_queue),
                                    this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<uint> reply = *call;
        constexpr uint primary_owner = 1;
        if (reply.isError())
            warn_unreachable(reply.error().message());
        else if (reply.value() != primary_owner)
            warn_unreachable(QStringLiteral("its name on the session bus is taken"));
        call->deleteLater();
    });
}

void WindowRaiser::Raise()
{
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void WindowRaiser::Remind()
{
    emit remind_wanted();
}

namespace {

// The answer of the copy holding the lock named `lock_name` to `method`, waiting a while for
// one still starting; none when none answers.
std::optional<QDBusMessage> call_running_copy(const QString &lock_name, const QString &method,
                                              const QVariantList &arguments, int answer_msecs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !name_comes(bus, bus_name(lock_name), name_wait_msecs))
        return std::nullopt;
    QDBusMessage request =
        QDBusMessage::createMethodCall(bus_name(lock_name), object_path, interface_name, method);
    request.setArguments(arguments);
    QDBusMessage reply = bus.call(request, QDBus::Block, answer_msecs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply;
}

} // namespace

bool WindowRaiser::ask_running_copy(const QString &lock_name)
{
    return call_running_copy(lock_name, QStringLiteral("Raise"), {}, answer_wait_msecs).has_value();
}

bool WindowRaiser::ask_running_copy_to_remind(const QString &lock_name)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(bus_name(lock_name)).value())
        return false;
    const QDBusMessage request = QDBusMessage::createMethodCall(
        bus_name(lock_name), object_path, interface_name, QStringLiteral("Remind"));
    return bus.call(request, QDBus::Block, 60000).type() == QDBusMessage::ReplyMessage;
}

bool WindowRaiser::Import(const QString &file, QString &told)
{
    return import_file && import_file(file, &told);
}

std::optional<bool> WindowRaiser::ask_running_copy_to_import(const QString &lock_name,
                                                             const QString &file, QString *told)
{
    // A long file takes its time; a copy that hangs is not waited for for ever.
    const std::optional<QDBusMessage> reply =
        call_running_copy(lock_name, QStringLiteral("Import"), {file}, 600000);
    if (!reply || reply->arguments().size() != 2)
        return std::nullopt;
    *told = reply->arguments().at(1).toString();
    return reply->arguments().at(0).toBool();
}
