// The built-in WAV writer: a canonical 44-byte RIFF header, then PCM in one of the converter's
// formats; the sizes are filled in when the file closes.
#include "converter/builtins.h"
#include "converter/builtinsupport.h"

#include <QtEndian>

#include <atomic>
#include <cstring>

namespace orva3::converter::builtins {

namespace {

// The RIFF size field holds 36 + data + pad. With data at most 0xFFFFFFFF - 37 and one pad byte,
// that sum is at most 0xFFFFFFFF.
constexpr uint64_t kRiffLimit = 0xFFFFFFFFull - 37; // data (and pad byte) that 32-bit RIFF sizes count
// Each write loads this atomically, so setWavDataLimit can lower it while files are being written.
std::atomic<uint64_t> g_dataLimit{kRiffLimit};

struct WavState;
// These are declared ahead because WavState's overrides call them and they take a WavState.
bool writePcm(WavState &s, const uint8_t *pcm, size_t bytes);
bool finishFile(WavState &s);

struct WavState final : EncoderState {
    bool feed(const uint8_t *pcm, size_t bytes) override { return writePcm(*this, pcm, bytes); }
    bool finish(bool) override { return finishFile(*this); }
    bool failed() const override { return overLimit || file.failed(); }

    OutFile file;
    TWaveFormat format;
    // Only PCM bytes are counted here; the header and the pad byte are not.
    uint64_t data = 0;
    bool overLimit = false;
};

// The fmt chunk is 16 bytes long and format tag 1 marks plain PCM.
QByteArray header(const TWaveFormat &f, uint32_t riffSize, uint32_t dataSize)
{
    QByteArray h(44, '\0');
    char *p = h.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<uint32_t>(riffSize, p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<uint32_t>(16, p + 16);
    qToLittleEndian<uint16_t>(1, p + 20);
    qToLittleEndian<uint16_t>(uint16_t(f.Channels), p + 22);
    qToLittleEndian<uint32_t>(uint32_t(f.SampleRate), p + 24);
    qToLittleEndian<uint32_t>(uint32_t(f.avgBytesPerSec()), p + 28);
    qToLittleEndian<uint16_t>(uint16_t(f.blockAlign()), p + 32);
    qToLittleEndian<uint16_t>(uint16_t(f.BitsPerSample), p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<uint32_t>(dataSize, p + 40);
    return h;
}

// Writes converted PCM up to the size limit; past it the file stops at a whole frame and fails.
bool writePcm(WavState &s, const uint8_t *pcm, size_t bytes)
{
    const uint64_t limit = g_dataLimit.load();
    // Example: limit 1000, data 990, 100 new bytes, blockAlign 4. room = 10 / 4 * 4 = 8, so 8
    // bytes are written, data becomes 998, and the write fails.
    if (s.data + bytes > limit) {
        const uint64_t align = uint64_t(s.format.blockAlign());
        // A limit lowered below what is already written leaves no room.
        const uint64_t room = limit > s.data ? (limit - s.data) / align * align : 0;
        if (room > 0 && s.file.write(pcm, size_t(room)))
            s.data += room;
        s.overLimit = true;
        return false;
    }
    if (!s.file.write(pcm, bytes))
        return false;
    s.data += bytes;
    return true;
}

// RIFF size = file size - 8, data size = the PCM bytes (an odd data chunk gets its pad byte).
bool finishFile(WavState &s)
{
    bool ok = true;
    // The pad byte keeps the chunk even but is not counted in data.
    if (s.data % 2 == 1) {
        const char pad = 0;
        ok = s.file.write(&pad, 1);
    }
    // Example: 44 header bytes, 1001 data bytes and 1 pad byte make 1046 bytes, giving riffSize
    // 1038 and dataSize 1001.
    const QByteArray h = header(s.format, uint32_t(s.file.size() - 8), uint32_t(s.data));
    // The header is rewritten even when the pad byte failed; both results decide the return value.
    ok = s.file.writeAt(0, h.constData(), size_t(h.size())) && ok;
    return s.file.close() && ok;
}

const char *name()
{
    return "ORVA WAV Encoder";
}
const char *description()
{
    return "WAV Encoder";
}
const char *filter()
{
    return "WAV Encoder (*.wav;)|";
}
const char *formats()
{
    static const std::string text = TORVA3WavFilter::formatListText().toStdString();
    return text.c_str();
}

std::unique_ptr<EncoderState> openWav(char *fileName, const ORVA3_EncFormat &format)
{
    const auto &list = TORVA3WavFilter::formatList();
    if (format.FormatIndex < 0 || size_t(format.FormatIndex) >= list.size())
        return nullptr;
    auto state = std::make_unique<WavState>();
    state->format = list[size_t(format.FormatIndex)];
    // setup converts from the incoming PCM to the format chosen from the list.
    if (!appendExtension(fileName, ".wav") ||
        !state->input.setup(format.BitsPerSample, format.SampleRate, format.Channels,
                            state->format.BitsPerSample, state->format.SampleRate, state->format.Channels) ||
        !state->file.create(fileName))
        return nullptr;
    // This placeholder describes an empty file and is overwritten by finishFile.
    const QByteArray h = header(state->format, 36, 0);
    if (!state->file.write(h.constData(), size_t(h.size())))
        return nullptr;
    return state;
}

uint8_t encode(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
               void *, uint32_t *produced, uint8_t *, int32_t *)
{
    return runEncoder(mode, fileName, format, data, count, produced, openWav);
}

} // namespace

void setWavDataLimit(uint64_t bytes)
{
    // A limit set higher than the RIFF range is cut down to kRiffLimit.
    g_dataLimit = std::min(bytes, kRiffLimit);
}

EncPluginPtr wavEncoder()
{
    return encoderRecord(name, description, filter, formats, encode);
}

} // namespace orva3::converter::builtins
