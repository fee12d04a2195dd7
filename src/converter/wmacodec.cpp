// The built-in Windows Media Audio encoder: FFmpeg's wmav2 in ASF, inside the media module.
#include "converter/builtins.h"
#include "converter/builtinsupport.h"

#include "audio/media_backend.h"

#include <QFile>

#include <string>
#include <vector>

namespace orva3::converter::builtins {

namespace {

struct WmaFormat {
    int rate;
    int kbps;
};

// Six rates; per rate the bit rates whose files keep close to the nominal rate. wmav2 codes
// frames of 512 (up to 16 kHz), 1024 (22.05 kHz) or 2048 samples into blocks of
// rate x frame / 8 bytes, and ASF adds an 18-byte header to every block: blocks of 400 bytes
// and more keep that under 4.5 %. Rates above half of the 16-bit stereo PCM rate buy nothing.
//   48 kHz 80-320, 44.1 kHz 80-320, 32 kHz 64-320, 22.05 kHz 80-320, 16 kHz 128-256,
//   8 kHz 64-128 (kbps)
const std::vector<WmaFormat> &formatTable()
{
    static const std::vector<WmaFormat> table = [] {
        std::vector<WmaFormat> t;
        for (int rate : {48000, 44100, 32000, 22050, 16000, 8000}) {
            const int frame = rate <= 16000 ? 512 : rate <= 22050 ? 1024 : 2048;
            for (int kbps : {64, 80, 96, 128, 160, 192, 256, 320}) {
                const int64_t blockBytes = int64_t(kbps) * 1000 * frame / (8 * int64_t(rate));
                if (blockBytes >= 400 && kbps * 1000 <= rate * 16)
                    t.push_back({rate, kbps});
            }
        }
        return t;
    }();
    return table;
}

const char *formats()
{
    static const std::string text = [] {
        std::string t;
        for (const WmaFormat &f : formatTable())
            t += std::to_string(f.rate / 1000) + "kHz, " + std::to_string(f.kbps) + " Kb/s|";
        return t;
    }();
    return text.c_str();
}

const char *author()
{
    return "ORVA3";
}
const char *name()
{
    return "ORVA WMA Encoder";
}
const char *description()
{
    return "WMA Encoder";
}
const char *filter()
{
    return "WinMedia Audio (*.WMA)|";
}
const char *readTypes()
{
    return "";
}
uint8_t canRead(const char *)
{
    return 0;
}

struct WmaState {
    std::unique_ptr<audio::AudioFileEncoder> encoder;
    PcmInput input;
    int channels = 2;
};

uint8_t encode(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
               void *, uint32_t *produced, uint8_t *, int32_t *)
{
    if (produced)
        *produced = 0;
    const audio::MediaBackend *backend = audio::mediaBackend();
    if (!format || !backend)
        return 0;
    auto *s = static_cast<WmaState *>(format->Instance);
    switch (mode) {
    case ORVA3_ENC_OPEN: {
        const auto &table = formatTable();
        if (!fileName || format->FormatIndex < 0 || size_t(format->FormatIndex) >= table.size())
            return 0;
        const WmaFormat f = table[size_t(format->FormatIndex)];
        auto st = std::make_unique<WmaState>();
        st->channels = format->Channels == 1 ? 1 : 2;
        if (!st->input.setup(format->BitsPerSample, format->SampleRate, format->Channels, 16, f.rate,
                             st->channels) ||
            !appendExtension(fileName, ".wma"))
            return 0;
        QString error;
        st->encoder = backend->createWmaEncoder(QFile::decodeName(QByteArray(fileName)), f.rate, st->channels,
                                                f.kbps * 1000, error);
        if (!st->encoder)
            return 0;
        format->Instance = st.release();
        return 1;
    }
    case ORVA3_ENC_BLOCK: {
        if (!s)
            return 0;
        size_t bytes = 0;
        const uint8_t *pcm = s->input.convert(data, count, false, bytes);
        return pcm && s->encoder->write(reinterpret_cast<const int16_t *>(pcm),
                                        int(bytes / size_t(2 * s->channels)));
    }
    case ORVA3_ENC_CLOSE: {
        if (!s)
            return 0;
        size_t bytes = 0;
        const uint8_t *pcm = s->input.convert(nullptr, 0, true, bytes);
        bool ok = pcm && s->encoder->write(reinterpret_cast<const int16_t *>(pcm),
                                           int(bytes / size_t(2 * s->channels)));
        ok = s->encoder->finish() && ok;
        delete s;
        format->Instance = nullptr;
        return ok;
    }
    default:
        return 0;
    }
}

} // namespace

EncPluginPtr wmaEncoder()
{
    const audio::MediaBackend *backend = audio::mediaBackend();
    if (!backend || !backend->createWmaEncoder)
        return nullptr;
    auto record = std::make_shared<TEncPlugin>();
    record->Header =
        ORVA3_EncHeader{author, name, description, filter, readTypes, formats, canRead, nullptr, encode};
    record->FileName = programFileName();
    return record;
}

} // namespace orva3::converter::builtins
