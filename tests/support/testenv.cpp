/*
 * Sets up one temporary root per process and points HOME, XDG_* and ORVA3_HOME at folders inside
 * it, then offers helpers for files, child processes and waiting on the event loop.
 * isolateEnvironment() does its work once: a set g_root marks it done. tempRoot() and
 * makeTempDir() call it first, so they also work before a main has run. The root belongs to a
 * process-wide QTemporaryDir, which removes it when destroyed. playerEnvironment() builds a
 * separate tree under a root the caller gives, for a child process, and leaves this process's own
 * variables alone.
 */
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <memory>

namespace orva3::test {
namespace {
// Null until isolateEnvironment() first runs; being non-null is the only thing that stops a second
// root from being made.
std::unique_ptr<QTemporaryDir> g_root;
// Suffix that makeTempDir adds, so the same hint twice gives two folders.
int g_counter = 0;

void setEnv(const char *name, const QString &value)
{
    // Encodes with the local file name encoding, so non-ASCII paths reach the C environment as the
    // file system expects them.
    qputenv(name, QFile::encodeName(value));
}
} // namespace

void isolateEnvironment()
{
    if (g_root)
        return;
    // QTemporaryDir replaces the XXXXXX with random characters, so test processes running side by
    // side get different roots.
    g_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/orva3-test-XXXXXX"));
    const QString root = g_root->path();
    for (const char *sub : {"home", "config", "data", "cache", "runtime", "orva3"})
        QDir(root).mkpath(QString::fromLatin1(sub));
    // Owner-only permissions (0700) for the folder that XDG_RUNTIME_DIR points at.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setEnv("HOME", root + QStringLiteral("/home"));
    setEnv("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    setEnv("XDG_DATA_HOME", root + QStringLiteral("/data"));
    // etc-xdg is not in the mkpath list above, so lookups there find no folder.
    setEnv("XDG_CONFIG_DIRS", root + QStringLiteral("/etc-xdg")); // system autostart and defaults
    setEnv("XDG_CACHE_HOME", root + QStringLiteral("/cache"));
    setEnv("XDG_RUNTIME_DIR", root + QStringLiteral("/runtime"));
    setEnv("ORVA3_HOME", root + QStringLiteral("/orva3"));
    // These only fill in defaults; a value set by whoever runs the tests is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
}

QString tempRoot()
{
    isolateEnvironment();
    return g_root->path();
}

QString makeTempDir(const QString &hint)
{
    // For example, the first call with hint "bad" gives <root>/bad-1 and the next gives
    // <root>/bad-2.
    const QString path =
        tempRoot() + QLatin1Char('/') + hint + QLatin1Char('-') + QString::number(++g_counter);
    QDir().mkpath(path);
    return path;
}

QString sourceDir()
{
    const QString env = qEnvironmentVariable("ORVA3_SOURCE_DIR");
    // The environment variable overrides the path compiled into the tests.
    return env.isEmpty() ? QStringLiteral(ORVA3_TEST_SOURCE_DIR) : env;
}

QString binaryDir()
{
    const QString env = qEnvironmentVariable("ORVA3_BINARY_DIR");
    return env.isEmpty() ? QStringLiteral(ORVA3_TEST_BINARY_DIR) : env;
}

QProcessEnvironment playerEnvironment(const QString &root)
{
    const QString home = root + QStringLiteral("/home");
    // An existing settings file is left untouched, so a test may write its own before calling
    // this.
    if (!QFileInfo::exists(home + QStringLiteral("/orva3.ini")))
        writeFile(home + QStringLiteral("/orva3.ini"), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");
    QDir().mkpath(root + QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Starts from this process's environment, which already holds the isolated values; the inserts
    // below replace four of them for the player.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVA3_HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    return env;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // If the open fails, nothing is written and the path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int runProgram(const QString &program, const QStringList &args, QByteArray *out, QByteArray *err,
               int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    // Closing stdin lets a program that reads input see end of file instead of waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // The child is killed and then reaped before the QProcess goes out of scope.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAllStandardOutput();
    if (err)
        *err = p.readAllStandardError();
    // A crash gives -1, the same as a failure to start or a timeout.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool haveTool(const QString &name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // done() is checked before any waiting, so a condition that already holds returns at once.
    // Each round runs events for up to 10 ms and then sleeps 2 ms, so the timeout can be passed by
    // about one round.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

} // namespace orva3::test
