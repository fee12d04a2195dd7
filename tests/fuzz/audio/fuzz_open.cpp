// Opening and decoding arbitrary bytes as a file stream or a tracker module: no crash, no hang,
// bounded memory. The first byte picks the road and the extension.
#include "audio/engine.h"
#include "audio/media/table.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace orva3::audio;

namespace {
const char *const kExtensions[] = {".mp3", ".ogg", ".wav", ".wma", ".mod", ".xm", ".it", ".s3m"};
}

// The decoders are linked in (and instrumented with the target) instead of loaded as a module.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    useMediaBackend(&mediaBackendTable());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int pick = data[0] % 8;
    static const QString dir = [] {
        QString d = QDir::tempPath() + QStringLiteral("/orva3-fuzz-audio-%1").arg(getpid());
        QDir().mkpath(d);
        return d;
    }();
    const QString path = dir + QStringLiteral("/input") + QLatin1String(kExtensions[pick]);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    Engine &engine = Engine::instance();
    const bool module = pick >= 4;
    Handle h = module ? engine.musicLoad(path, kFlagDecode)
                      : engine.streamCreateFile(path, kFlagDecode | kFlagFloat);
    if (!h)
        return 0;
    engine.streamGetLength(h);
    engine.musicGetLength(h, false);
    engine.musicGetName(h);
    std::vector<float> buffer(2 * 4096);
    // Decode a bounded amount; seek once into the middle and decode again.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 64; ++i)
            if (engine.channelGetData(h, buffer.data(), int(buffer.size() * sizeof(float))) <= 0)
                break;
        if (module)
            engine.channelSetPosition(h, 1);
        else
            engine.channelSetPosition(h, std::max<int64_t>(engine.streamGetLength(h) / 2, 0) & ~int64_t(3));
    }
    if (module)
        engine.musicFree(h);
    else
        engine.streamFree(h);
    return 0;
}
