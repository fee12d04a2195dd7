#pragma once
// The channel between the running player and later starts of the program. The running player
// listens on a local socket named after the application title in a per-user folder
// ($XDG_RUNTIME_DIR/orva3, mode 0700, owned by the user); a later start probes for it by
// connecting and "posts" a window-message-like line ("<message> <param>\n") without waiting for
// any answer. The server (instanceserver.h) accepts only peers of the same user. This side needs
// QtCore only: a messenger start maps nothing more.

#include <QString>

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

} // namespace orva3::platform
