#pragma once
// Helpers of the desktop tests: a private session bus and outside programs run while the event
// loop keeps turning (the player answers their calls from it).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orva3::test {

// Starts a session bus of this test process (once) and points DBUS_SESSION_BUS_ADDRESS at it
// before Qt connects. False when dbus-daemon is missing or did not start.
bool usePrivateSessionBus();

// Runs program with args, turning the event loop meanwhile; the exit code (-1: did not start or
// timed out) and its standard output (trimmed).
int runWhileServing(const QString &program, const QStringList &args, QByteArray *out = nullptr,
                    int timeoutMs = 10000);

// A display of this test process (Xvfb, started once): its name (":5"), "" when Xvfb is missing.
QString privateDisplay();

// Runs xdotool on that display with args; its exit code.
int xdotool(const QStringList &args);

} // namespace orva3::test
