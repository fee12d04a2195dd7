// The built-in Windows Media Audio encoder: FFmpeg's wmav2 in ASF, inside the media module.
#include "converter/builtins.h"
#include "converter/builtinsupport.h"

#include "audio/media_backend.h"

#include <QFile>

#include <string>
#include <vector>

namespace orva3::converter::builtins {

namespace {

// Six rates; per rate the bit rates whose files keep close to the nominal rate. wmav2 codes
// frames of 512 (up to 16 kHz), 1024 (22.05 kHz) or 2048 samples into blocks of
// rate x frame / 8 bytes, and ASF adds an 18-byte header to every block: blocks of 400 bytes
// and more keep that under 4.5 %. Rates above half of the 16-bit stereo PCM rate buy nothing.
//   48 kHz 80-320, 44.1 kHz 80-320, 32 kHz 64-320, 22.05 kHz 80-320, 16 kHz 128-256,
//   8 kHz 64-128 (kbps)
const std::vector<RateKbps> &formatTable()
{
    static const std::vector<RateKbps> table = [] {
        std::vector<RateKbps> t;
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
    static const std::string text = formatListText(formatTable(), "kHz, ", " Kb/s");
    return text.c_str();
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

class WmaState final : public EncoderState {
public:
    bool feed(const uint8_t *pcm, size_t bytes) override
    {
        return encoder->write(reinterpret_cast<const int16_t *>(pcm), int(bytes / size_t(2 * channels)));
    }
    bool finish(bool ok) override { return encoder->finish() && ok; }

    std::unique_ptr<audio::AudioFileEncoder> encoder;
    int channels = 2;
};

std::unique_ptr<EncoderState> openWma(char *fileName, const ORVA3_EncFormat &format)
{
    const audio::MediaBackend *backend = audio::mediaBackend();
    const RateKbps *f = chosenFormat(formatTable(), format);
    if (!backend || !f)
        return nullptr;
    auto st = std::make_unique<WmaState>();
    st->channels = format.Channels == 1 ? 1 : 2;
    if (!st->input.setup(format.BitsPerSample, format.SampleRate, format.Channels, 16, f->rate,
                         st->channels) ||
        !appendExtension(fileName, ".wma"))
        return nullptr;
    QString error;
    st->encoder = backend->createWmaEncoder(QFile::decodeName(QByteArray(fileName)), f->rate, st->channels,
                                            f->kbps * 1000, error);
    if (!st->encoder)
        return nullptr;
    return st;
}

uint8_t encode(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
               void *, uint32_t *produced, uint8_t *, int32_t *)
{
    return runEncoder(mode, fileName, format, data, count, produced, openWma);
}

} // namespace

EncPluginPtr wmaEncoder()
{
    const audio::MediaBackend *backend = audio::mediaBackend();
    if (!backend || !backend->createWmaEncoder)
        return nullptr;
    return encoderRecord(name, description, filter, formats, encode);
}

} // namespace orva3::converter::builtins
