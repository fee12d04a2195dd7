// Where the PCM of a WAV file lies (cddecoders.h): the one header the burner reads itself.
#include "cddecoders.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace orva3::burner {

// Returns w untouched on any failure, including a file that cannot be opened, a header that is not
// RIFF/WAVE, a short read, a fmt chunk under 16 bytes, a data chunk before any fmt chunk, or no
// data chunk at all.
WavData readWavLayout(const QString &path)
{
    WavData w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return w;
    const int64_t fileSize = f.size();
    const QByteArray head = f.read(12);
    if (head.size() != 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return w;
    int64_t pos = 12;
    bool haveFormat = false, pcmCd = false;
    // Chunks in order; the data chunk ends the walk (its size may be a streaming placeholder).
    while (pos + 8 <= fileSize) {
        if (!f.seek(pos))
            return w;
        const QByteArray chunk = f.read(8);
        if (chunk.size() != 8)
            return w;
        // The chunk size follows the 4-byte id as a little-endian 32-bit value.
        const uint32_t size = qFromLittleEndian<uint32_t>(chunk.constData() + 4);
        const QByteArray id = chunk.left(4);
        if (id == "fmt ") {
            if (size < 16)
                return w;
            // At most 40 bytes of the fmt body are read. That is enough to reach the extensible
            // sub-format tag at offset 24.
            const QByteArray fmt = f.read(std::min<uint32_t>(size, 40));
            if (fmt.size() < 16)
                return w;
            uint16_t tag = qFromLittleEndian<uint16_t>(fmt.constData());
            const uint16_t channels = qFromLittleEndian<uint16_t>(fmt.constData() + 2);
            const uint32_t rate = qFromLittleEndian<uint32_t>(fmt.constData() + 4);
            const uint16_t bits = qFromLittleEndian<uint16_t>(fmt.constData() + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in its sub-format GUID.
            if (tag == 0xFFFE && fmt.size() >= 26)
                tag = qFromLittleEndian<uint16_t>(fmt.constData() + 24);
            haveFormat = true;
            // Only PCM that is stereo, 44100 Hz and 16-bit counts as CD audio. A later fmt chunk
            // would overwrite this decision.
            pcmCd = tag == 1 && channels == 2 && rate == 44100 && bits == 16;
        } else if (id == "data") {
            if (!haveFormat)
                return w;
            w.offset = pos + 8;
            const int64_t available = fileSize - w.offset;
            // A size of 0 or 0xFFFFFFFF means "to the end of the file". Example: for a
            // 1,000,006-byte file with data at offset 44, 999,962 bytes are available; bytes
            // becomes 999,960, rounded down to whole 4-byte stereo frames, and truncated stays
            // false.
            const int64_t declared = (size == 0 || size == 0xFFFFFFFFu) ? available : int64_t(size);
            w.bytes = std::min(declared, available) / 4 * 4;
            w.declaredBytes = declared;
            w.truncated = declared > available;
            w.valid = true;
            w.burnable = pcmCd && w.bytes > 0;
            return w;
        }
        // Chunks are padded to an even length. A chunk of size 7 at pos 12 puts the next chunk at
        // 12 + 8 + 7 + 1 = 28.
        pos += 8 + int64_t(size) + (size & 1);
    }
    return w;
}

} // namespace orva3::burner
