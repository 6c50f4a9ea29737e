#include "window/window_raiser.h"

#include "store/data_file.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <unistd.h>

namespace {

constexpr int answer_wait_msecs = 2000;
const QByteArray raise_request = "raise\n";
const QByteArray raised_answer = "raised\n";

// One name per user and data file, however the file is reached.
QString socket_name(const QString &data_file)
{
    const QByteArray file = resolved_data_file(data_file).toUtf8();
    return QStringLiteral("tallyrow-%1-%2")
        .arg(::geteuid())
        .arg(QString::fromLatin1(
            QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex().left(24)));
}

} // namespace

WindowRaiser::WindowRaiser(const QString &data_file, QWidget *shown_window)
    : QObject(shown_window)
    , server(new QLocalServer(this))
    , window(shown_window)
{
    const QString name = socket_name(data_file);
    // A socket file left by a copy that was killed: this copy holds the lock, so it is stale.
    QLocalServer::removeServer(name);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name))
        qWarning("a second start will not bring this window forward: %s",
                 qPrintable(server->errorString()));
    connect(server, &QLocalServer::newConnection, this, &WindowRaiser::answer);
}

void WindowRaiser::answer()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine() || socket->readLine() != raise_request)
                return;
            window->showNormal();
            window->raise();
            window->activateWindow();
            socket->write(raised_answer);
            socket->flush();
        });
    }
}

bool WindowRaiser::ask_running_copy(const QString &data_file)
{
    QLocalSocket socket;
    socket.connectToServer(socket_name(data_file));
    if (!socket.waitForConnected(answer_wait_msecs))
        return false;
    socket.write(raise_request);
    if (!socket.waitForBytesWritten(answer_wait_msecs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answer_wait_msecs))
            return false;
    }
    return socket.readLine() == raised_answer;
}
