#pragma once
// The running player's end of the instance channel (instancechannel.h): the local socket later
// starts post to, and the lock that makes one player own the application title.

#include <QObject>
#include <QString>

class QLocalServer;

namespace orva3::platform {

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
