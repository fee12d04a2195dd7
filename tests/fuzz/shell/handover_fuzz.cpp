// The hand-over queue lives in the per-user store, a file other programs and people may edit.
// Any bytes as that file: a start queues its line and the drain delivers it, last, once, after
// every line it can read, and always ends.
#include "platform/registrystore.h"
#include "shell/startup/commandline.h"
#include "shell/startup/handover.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace orva3;
using namespace orva3::shell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = [] {
        const QString dir =
            QStringLiteral("%1/orva3-fuzz-handover-%2")
                .arg(access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp"))
                .arg(getpid());
        QDir().mkpath(dir);
        return dir + QStringLiteral("/registry.ini");
    }();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const platform::RegistryStore store(path);
    const QString ours = QStringLiteral("F /fuzz/ours.mp3");
    if (PassCommandLine(ours, store, QStringLiteral("orva3 fuzz: nobody listens")) < 0)
        std::abort();
    QStringList seen;
    DrainCommandQueue(store, [&](const QString &line) {
        seen << line;
        (void)ParseCommandLine(line);
        if (seen.size() > int(size) + 1)
            std::abort(); // more lines than the file could hold: a line ran twice
    });
    if (seen.isEmpty() || seen.last() != ours)
        std::abort();
    return 0;
}
