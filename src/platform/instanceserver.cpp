#include "instanceserver.h"

#include "platform/instancechannel.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orva3::platform {
namespace {

bool peerIsSameUser(qintptr descriptor)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
}

constexpr qint64 kMaxLine = 64;

} // namespace

InstanceServer::InstanceServer(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptPending);
}

InstanceServer::~InstanceServer()
{
    m_server->close();
    if (m_lockFd >= 0)
        ::close(m_lockFd); // releases the title for the next instance
}

bool InstanceServer::listen(const QString &title)
{
    const QString path = instanceSocketPath(title);
    if (path.isEmpty())
        return false;
    // Whoever holds the lock owns the title. The lock, not the socket file, decides: binding
    // the socket replaces a file that another instance still listens on.
    const int fd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    QLocalServer::removeServer(path); // a stale socket of a crashed instance
    if (!m_server->listen(path)) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

QString InstanceServer::socketPath() const
{
    return m_server->fullServerName();
}

void InstanceServer::acceptPending()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The socket handlers only parse: each message is delivered from the event loop later,
        // so whatever a receiver runs (a modal box, a nested loop that lets this socket close and
        // be deleted) never has a socket handler below it on the stack.
        QPointer<QLocalSocket> guarded(socket);
        auto handle = [this, guarded] {
            if (!guarded)
                return;
            while (guarded->canReadLine()) {
                const QByteArray line = guarded->readLine(kMaxLine).trimmed();
                const QList<QByteArray> parts = line.split(' ');
                bool okMessage = false, okParam = false;
                const int message = parts.value(0).toInt(&okMessage);
                const qint64 param = parts.value(1).toLongLong(&okParam);
                if (parts.size() == 2 && okMessage && okParam)
                    QMetaObject::invokeMethod(
                        this, [this, message, param] { Q_EMIT messageReceived(message, param); },
                        Qt::QueuedConnection);
            }
            if (guarded->bytesAvailable() > kMaxLine)
                guarded->abort(); // no line ending in sight: not one of ours
        };
        connect(socket, &QLocalSocket::readyRead, this, handle);
        connect(socket, &QLocalSocket::disconnected, socket, [socket, handle] {
            handle();
            socket->deleteLater();
        });
        handle();
    }
}

} // namespace orva3::platform
