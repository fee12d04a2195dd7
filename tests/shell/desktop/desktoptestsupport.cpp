/*
 * Starts helper programs once per test process and runs outside programs: a private dbus-daemon
 * whose address is put into DBUS_SESSION_BUS_ADDRESS, an Xvfb server whose display name is cached,
 * xdotool aimed at that display, and any program awaited with waitFor. A global gtest environment
 * starts the bus before the first test. Each server lives in a function-static QProcess, killed
 * and deleted by a qAddPostRoutine when the application object is destroyed. Each outcome is
 * cached in statics, so a failed start is never retried.
 */
#include "desktoptestsupport.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace orva3::test {
namespace {
// Every test of this program talks to the private bus: Qt connects to the session bus once
// per process, so the bus must be there before any main window asks for it.
class PrivateBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { usePrivateSessionBus(); }
};
// AddGlobalTestEnvironment runs at static initialisation, and gtest takes ownership of the
// environment.
[[maybe_unused]] ::testing::Environment *const g_busEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);
} // namespace

bool usePrivateSessionBus()
{
    static int state = 0; // 0 not tried, 1 running, 2 failed
    if (state)
        return state == 1;
    // Marked failed before the attempt, so every early return below leaves "failed" for later
    // calls.
    state = 2;
    if (!haveTool(QStringLiteral("dbus-daemon")))
        return false;
    // Ends with the test process.
    static QProcess *daemon = new QProcess;
    qAddPostRoutine([] {
        daemon->kill();
        daemon->waitForFinished(2000);
        delete daemon;
    });
    // --print-address=1 writes the bus address to standard output, which is read below; --nofork
    // keeps the daemon as this child, so killing it ends the bus.
    daemon->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
    if (!daemon->waitForStarted(5000))
        return false;
    QByteArray address;
    // Output can arrive in pieces, so it accumulates until a newline shows the address is
    // complete.
    if (!waitFor(
            [&] {
                address += daemon->readAllStandardOutput();
                return address.contains('\n');
            },
            5000))
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
    state = 1;
    return true;
}

QString privateDisplay()
{
    static QString display;
    static bool tried = false;
    if (tried)
        return display;
    // Set before trying, so a missing or failed Xvfb leaves display empty and every later call
    // returns "".
    tried = true;
    if (!haveTool(QStringLiteral("Xvfb")))
        return {};
    static QProcess *server = new QProcess;
    qAddPostRoutine([] {
        server->kill();
        server->waitForFinished(2000);
        delete server;
    });
    // -displayfd 1 has Xvfb pick a free display and print its number on standard output; "5\n"
    // becomes ":5".
    server->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server->waitForStarted(5000))
        return {};
    QByteArray number;
    if (!waitFor(
            [&] {
                number += server->readAllStandardOutput();
                return number.contains('\n');
            },
            10000))
        return {};
    display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    return display;
}

int xdotool(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), privateDisplay());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    // Returns -1 if xdotool does not start within 5 s or does not finish within 10 s.
    if (!p.waitForStarted(5000) || !p.waitForFinished(10000))
        return -1;
    return p.exitCode();
}

int runWhileServing(const QString &program, const QStringList &args, QByteArray *out, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    // Polls the child's state through waitFor instead of blocking, so the event loop keeps serving
    // the calls the program makes.
    const bool done = waitFor([&] { return p.state() == QProcess::NotRunning; }, timeoutMs);
    if (!done) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    // A crash counts as -1, like a failed start or a timeout.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace orva3::test
