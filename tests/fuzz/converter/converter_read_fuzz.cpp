// The converter reads its sources through its own decoder record and turns them into 44.1 kHz
// 16-bit stereo with the format filter (what the batch and the burner's decoder do). Any bytes
// as a source file: the first byte picks the extension. No crash, no hang, and whatever the
// filter gives is whole output frames.
#include "audio/engine.h"
#include "audio/media/table.h"
#include "converter/builtins.h"
#include "converter/streams.h"
#include "converter/wavfilter.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace orva3;

namespace {
const char *const kExtensions[] = {".wav", ".wav", ".wav", ".mp3", ".ogg", ".flac", ".mod", ".xm"};
}

// The decoders are linked in (and instrumented with the target) instead of loaded as a module.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    audio::useMediaBackend(&audio::mediaBackendTable());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QString dir = [] {
        const QString d =
            QStringLiteral("%1/orva3-fuzz-convert-%2")
                .arg(access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm") : QDir::tempPath())
                .arg(getpid());
        QDir().mkpath(d);
        return d;
    }();
    const QString path = dir + QStringLiteral("/input") + QLatin1String(kExtensions[data[0] % 8]);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    converter::TORVA3ReadStream in({converter::builtins::multiDecoder()}, path);
    if (in.ready()) {
        converter::TORVA3WavFilter filter;
        if (filter.setup(in.bitsPerSample(), in.sampleRate(), in.channels(), 16, 44100, 2) > 0) {
            std::vector<uint8_t> block(10240), converted;
            // A bounded amount of the source, in blocks the filter must join across.
            for (int i = 0; i < 64; ++i) {
                const int got = in.read(block.data(), uint32_t(block.size()) - uint32_t(i % 7));
                if (got < 0)
                    break;
                const bool end = in.atEnd();
                const int n = filter.convert(block.data(), got, end, converted);
                if (n < 0)
                    break;
                if (n % 4 != 0 || size_t(n) != converted.size())
                    std::abort();
                if (end)
                    break;
            }
        }
    }
    in.close();
    QFile::remove(path);
    return 0;
}
