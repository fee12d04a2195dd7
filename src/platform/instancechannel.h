#pragma once
// The channel between the running player and later starts of the program. The running player
// listens on a local socket named after the application title in a per-user folder
// ($XDG_RUNTIME_DIR/orva3, mode 0700, owned by the user); a later start probes for it by
// connecting and "posts" a window-message-like line ("<message> <param>\n") without waiting for
// any answer. The server accepts only peers of the same user.

#include <QObject>
#include <QString>

class QLocalServer;

namespace orva3::platform {

// The per-user folder that holds the socket; created 0700 when missing. Empty when it exists but
// belongs to someone else or is open to others (then no channel is offered).
QString instanceFolder();
// Full socket path for an application title.
QString instanceSocketPath(const QString &title);

// Sender side: plain POSIX calls, no event loop, so a messenger start stays fast.
bool probeInstance(const QString &title);
// Sends one message; returns false when no instance listens. Never waits for the receiver.
bool postToInstance(const QString &title, int message, qint64 param);

// Receiver side, on the UI thread.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;

    // Starts listening. Fails when another instance holds the title (a lock file beside the
    // socket, held while the server lives); a stale socket left by a crashed instance is replaced.
    bool listen(const QString &title);
    QString socketPath() const;

Q_SIGNALS:
    void messageReceived(int message, qint64 param);

private:
    void acceptPending();
    QLocalServer *m_server = nullptr;
    int m_lockFd = -1; // held for the server's lifetime
};

} // namespace orva3::platform
