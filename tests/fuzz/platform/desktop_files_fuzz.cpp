// Desktop entries and mimeapps.list come from other programs. The first byte picks which file the
// rest is; reading must hold for any bytes, an Exec value must split or be refused, and setting a
// default in any mimeapps.list must make it the first default read back. A first byte of 0xF0 or
// more reads the rest as our MIME package.
#include "platform/xdgdesktop.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace orva3::platform::xdg;

namespace {

void checkAt(bool ok, int line)
{
    if (!ok) {
        fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define check(ok) checkAt((ok), __LINE__)

const QString &scratch()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        qputenv("XDG_CONFIG_DIRS", (dir.path() + QStringLiteral("/none")).toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", "");
        return dir.path();
    }();
    return path;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void readEntry(const QByteArray &bytes)
{
    const QString path = scratch() + QStringLiteral("/fuzz.desktop");
    write(path, bytes);
    const auto entry = readDesktopEntry(path);
    if (!entry)
        return;
    (void)splitExecLine(entry->exec);
    for (const DesktopAction &a : entry->actions)
        (void)splitExecLine(a.exec);
    // What is read must survive being written and read again.
    const QString again = scratch() + QStringLiteral("/again.desktop");
    check(writeDesktopEntry(again, *entry));
    const auto reread = readDesktopEntry(again);
    check(reread.has_value());
    check(reread->exec == entry->exec && reread->mimeTypes == entry->mimeTypes);
}

void readMimeApps(const QByteArray &bytes)
{
    write(userMimeAppsPath(), bytes);
    const QString type = QStringLiteral("audio/mpeg");
    (void)userDefaultApplications(type);
    check(setDefaultApplication(type, QStringLiteral("fuzz.desktop")));
    const QStringList ids = userDefaultApplications(type);
    check(!ids.isEmpty() && ids.first() == QStringLiteral("fuzz.desktop"));
    check(removeApplication(type, QStringLiteral("fuzz.desktop")));
    check(!userDefaultApplications(type).contains(QStringLiteral("fuzz.desktop")));
}

// Our own MIME package, as another program or a person may have left it.
void readMimeTypes(const QByteArray &bytes)
{
    const QString path = mimePackagePath(QStringLiteral("orva3-fuzz"));
    static const bool folder = QDir().mkpath(QFileInfo(path).absolutePath());
    check(folder);
    write(path, bytes);
    (void)readMimePackage(QStringLiteral("orva3-fuzz"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (data[0] >= 0xF0) { // a fourth reader beside the three the first byte's rest picks
        readMimeTypes(bytes);
        return 0;
    }
    switch (data[0] % 3) {
    case 0:
        readEntry(bytes);
        break;
    case 1:
        readMimeApps(bytes);
        break;
    default: {
        const QString text = QString::fromUtf8(bytes);
        (void)splitExecLine(text);
        check(unescapeValue(escapeValue(text)) == text);
        break;
    }
    }
    return 0;
}
