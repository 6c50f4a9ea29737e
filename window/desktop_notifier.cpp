#include "window/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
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
}

void DesktopNotifier::notify(const QString &body, bool opens_window)
{
    // Not waited for: a notification service that is slow to answer must not hold the window.
    auto *answer = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(notify_message(body, shown_id, opens_window)),
        this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *call) {
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isValid())
                    shown_id = reply.value();
                call->deleteLater();
            });
}

bool DesktopNotifier::notify_and_wait(const QString &body, QString *error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *error = tr("there is no session bus");
        return false;
    }
    const QDBusMessage reply = bus.call(notify_message(body, 0, false), QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    *error = tr("the desktop's notification service did not answer: %1").arg(reply.errorMessage());
    return false;
}

void DesktopNotifier::take_action(uint id, const QString &action)
{
    if (id == shown_id && action == u"default")
        emit open_wanted();
}
