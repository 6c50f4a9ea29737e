#include "window/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage notify_message(const QString &body, uint replaces, bool opens_window)
{
    QDBusMessage notify =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("org.tallyrow.tallyrow")}};
    const QStringList actions =
        opens_window ? QStringList{QStringLiteral("default"), DesktopNotifier::tr("Open")}
                     : QStringList();
    // The order and types of these arguments are the signature of `Notify`; -1 leaves the time on
    // screen to the service.
    notify << QStringLiteral("Daily Tallyrow") << replaces
           << QStringLiteral("org.tallyrow.tallyrow") << DesktopNotifier::tr("Daily Tallyrow")
           << body << actions << hints << -1;
    return notify;
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{
    // From whichever connection sends it: naming the service would have Qt ask the bus for its
    // owner and wait for the answer, at every start. Only the notification shown last counts.
    QDBusConnection::sessionBus().connect(QString(), path, service, QStringLiteral("ActionInvoked"),
                                          this, SLOT(take_action(uint, QString)));
    QDBusConnection::sessionBus().connect(QString(), path, service,
                                          QStringLiteral("NotificationClosed"), this,
                                          SLOT(note_closed(uint, uint)));
}

void DesktopNotifier::notify(const QString &body, bool opens_window)
{
    // Not waited for: a notification service that is slow to answer must not hold the window.
    auto *answer = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(notify_message(body, shown_id, opens_window)),
        this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                // Without a valid id in the answer, the last known one stays.
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isValid())
                    shown_id = reply.value();
                call->deleteLater();
            });
}

bool DesktopNotifier::notify_and_wait(const QString &body, bool *clicked, QString *error)
{
    *clicked = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *error = tr("there is no session bus");
        return false;
    }
    // Listened to before it is shown, so that a click at once is not missed.
    DesktopNotifier listener;
    QEventLoop loop;
    connect(&listener, &DesktopNotifier::open_wanted, &loop, [&] {
        *clicked = true;
        loop.quit();
    });
    connect(&listener, &DesktopNotifier::closed, &loop, &QEventLoop::quit);
    const QDBusMessage reply = bus.call(notify_message(body, 0, true), QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *error =
            tr("the desktop's notification service did not answer: %1").arg(reply.errorMessage());
        return false;
    }
    listener.shown_id = reply.arguments().first().toUInt();
    // A notification kept in the desktop's list may be clicked much later: not after an hour.
    QTimer::singleShot(60 * 60 * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    return true;
}

void DesktopNotifier::take_action(uint id, const QString &action)
{
    // The signal can also tell of other programs' notifications, so the id must match.
    if (id == shown_id && action == u"default")
        emit open_wanted();
}

void DesktopNotifier::note_closed(uint id, uint /*reason*/)
{
    if (id == shown_id)
        emit closed();
}
