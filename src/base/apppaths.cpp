/*
 * Works out one base folder for the program's files and builds every other path by appending fixed
 * names to it. baseFolder caches what computeBase returns under a mutex, so the environment and
 * file system are read only on the first call after startup or after reset. Resource lookups try
 * the base folder, then the install prefix's share/orva3, then the source tree when the build
 * names one. The read-only flag is an atomic that the write test or setReadOnly sets and
 * isReadOnly reads.
 */
#include "apppaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <mutex>

namespace orva3::paths {
namespace {
std::mutex g_mutex; // guards g_base
QString g_base;
// Atomic because it is read and written without taking g_mutex.
std::atomic<bool> g_readOnly{false};

bool folderWritable(const QString &folder)
{
    const QFileInfo info(folder);
    // A missing path or a plain file fails the isDir check, so it never counts as writable.
    return info.isDir() && info.isWritable();
}

QString computeBase()
{
    const QString env = qEnvironmentVariable("ORVA3_HOME");
    if (!env.isEmpty()) {
        // The folder is created when missing and used even if creating it fails; a relative value
        // becomes absolute against the current folder.
        QDir().mkpath(env);
        return QDir(env).absolutePath();
    }
    // A writable executable folder is a portable or development install, unless it is the bin/
    // of an installed tree (<prefix>/share/orva3 beside it): root running /usr/bin/orva3 must
    // not keep its state in /usr/bin.
    const QString exeDir = executableFolder();
    // An empty exeDir, when the executable cannot be resolved, goes straight on to the XDG
    // fallback.
    if (!exeDir.isEmpty() && folderWritable(exeDir) &&
        !QFileInfo(exeDir + QStringLiteral("/../share/orva3")).isDir())
        return exeDir;
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    const QString base = data + QStringLiteral("/orva3");
    QDir().mkpath(base);
    return base;
}
} // namespace

QString executablePath()
{
    // Resolving the link gives the real file with symlinks followed; the result is empty when it
    // cannot be resolved.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString executableFolder()
{
    const QString exe = executablePath();
    return exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
}

QString baseFolder()
{
    std::lock_guard lock(g_mutex);
    // The first caller computes the base while holding the lock, so concurrent first calls compute
    // it only once.
    if (g_base.isEmpty())
        g_base = computeBase();
    return g_base;
}

void reset()
{
    std::lock_guard lock(g_mutex);
    // The next baseFolder call recomputes from the current environment.
    g_base.clear();
}

QString programPath()
{
    return baseFolder() + QStringLiteral("/orva3");
}

QString settingsPath()
{
    return programPath() + QStringLiteral(".ini");
}

QString configFolder()
{
    return baseFolder() + QStringLiteral("/Config");
}

QString pluginsFolder()
{
    return baseFolder() + QStringLiteral("/Plugins");
}

QString systemFolder()
{
    return baseFolder() + QStringLiteral("/System");
}

QString findResource(const QString &relative)
{
    const QString local = baseFolder() + QLatin1Char('/') + relative;
    if (QFileInfo::exists(local))
        return local;
    return findShippedResource(relative);
}

QString findShippedResource(const QString &relative)
{
    // <prefix>/bin/orva3 → <prefix>/share/orva3/...
    const QString shared =
        QFileInfo(executablePath()).absolutePath() + QStringLiteral("/../share/orva3/") + relative;
    if (QFileInfo::exists(shared))
        return QFileInfo(shared).absoluteFilePath();
#ifdef ORVA3_SOURCE_RESOURCES
    // A program run from its build tree finds the resources of its source tree.
    const QString source = QStringLiteral(ORVA3_SOURCE_RESOURCES "/") + relative;
    if (QFileInfo::exists(source))
        return source;
#endif
    return {};
}

bool runWriteTest()
{
    const QString path = programPath() + QStringLiteral(".tmp");
    QFile f(path);
    const qint32 minusOne = -1;
    // ok needs both the open and a full four-byte write.
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
              f.write(reinterpret_cast<const char *>(&minusOne), sizeof minusOne) == sizeof minusOne;
    f.close();
    // The file is removed even after a failed write, and a failed removal also counts as failure;
    // the flag takes the outcome, so a passing test clears an earlier read-only flag.
    ok = f.remove() && ok;
    g_readOnly = !ok;
    return ok;
}

bool isReadOnly()
{
    return g_readOnly;
}

void setReadOnly(bool readOnly)
{
    g_readOnly = readOnly;
}

} // namespace orva3::paths
