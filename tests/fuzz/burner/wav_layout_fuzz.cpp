// The burner reads the header of every WAV file put on an audio disc itself. Any bytes as that
// file (in /dev/shm when it exists): the PCM it finds lies inside the file in whole frames, and
// what it calls burnable is valid and not empty.
#include "burner/cddecoders.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace orva3::burner;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path =
        QStringLiteral("%1/orva3-fuzz-wav-%2.wav")
            .arg(access("/dev/shm", W_OK) == 0 ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp"))
            .arg(getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const WavData w = readWavLayout(path);
    const int64_t fileSize = int64_t(size);
    if (w.valid) {
        if (w.offset < 20 || w.offset > fileSize || w.bytes < 0 || w.bytes % 4 != 0 ||
            w.offset + w.bytes > fileSize || w.declaredBytes < w.bytes ||
            w.truncated != (w.declaredBytes > fileSize - w.offset))
            std::abort();
    } else if (w.burnable || w.bytes != 0) {
        std::abort();
    }
    if (w.burnable && w.bytes <= 0)
        std::abort();
    return 0;
}
