// The built-in Opus encoder over libopusenc, opened at run time (the headers give the types
// only), so the program maps it only once a conversion or the encoder list needs it. Ogg Opus
// at the chosen bit rate (variable, as opusenc makes it); Opus always decodes at 48 kHz and the
// library resamples what it is given. The fields the batch carries from the source go into the
// stream's own comment header.
#include "converter/builtins.h"
#include "converter/builtinsupport.h"
#include "converter/carriedtags.h"

#include <QFile>

#include <opusenc.h>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

namespace orva3::converter::builtins {

namespace {

struct OpusApi {
    decltype(&ope_comments_create) commentsCreate;
    decltype(&ope_comments_add) commentsAdd;
    decltype(&ope_comments_destroy) commentsDestroy;
    decltype(&ope_encoder_create_callbacks) createCallbacks;
    decltype(&ope_encoder_ctl) ctl;
    decltype(&ope_encoder_write) write;
    decltype(&ope_encoder_drain) drain;
    decltype(&ope_encoder_destroy) destroy;
    decltype(&ope_get_version_string) version;
};

std::mutex g_opusMutex;          // guards g_opus while it is first set
const OpusApi *g_opus = nullptr; // the first library that loaded; never unloaded
std::string g_description;

template <typename F> bool bind(void *lib, const char *symbol, F &slot)
{
    slot = reinterpret_cast<F>(dlsym(lib, symbol));
    return slot != nullptr;
}

const OpusApi *loadOpus(const QString &library)
{
    std::lock_guard lock(g_opusMutex);
    void *lib = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    auto a = std::make_unique<OpusApi>();
    const bool complete = bind(lib, "ope_comments_create", a->commentsCreate) &&
                          bind(lib, "ope_comments_add", a->commentsAdd) &&
                          bind(lib, "ope_comments_destroy", a->commentsDestroy) &&
                          bind(lib, "ope_encoder_create_callbacks", a->createCallbacks) &&
                          bind(lib, "ope_encoder_ctl", a->ctl) && bind(lib, "ope_encoder_write", a->write) &&
                          bind(lib, "ope_encoder_drain", a->drain) &&
                          bind(lib, "ope_encoder_destroy", a->destroy) &&
                          bind(lib, "ope_get_version_string", a->version);
    if (!complete) {
        dlclose(lib);
        return nullptr;
    }
    if (!g_opus) {
        const char *v = a->version();
        g_description = std::string("Opus Encoder: the Xiph.Org libopusenc, ") + (v ? v : "");
        g_opus = a.release();
    }
    return g_opus;
}

const std::vector<int> &bitRates()
{
    static const std::vector<int> table = {320, 256, 192, 160, 128, 112, 96, 80, 64, 48, 32};
    return table;
}

const char *formats()
{
    static const std::string text = [] {
        std::string t;
        for (int kbps : bitRates())
            t += "48 KHz " + std::to_string(kbps) + " Kb/s|";
        return t;
    }();
    return text.c_str();
}
const char *name()
{
    return "ORVA OPUS Encoder";
}
const char *description()
{
    return g_description.c_str();
}
const char *filter()
{
    return "Opus Encoder (*.OPUS)|";
}

class OpusState final : public EncoderState {
public:
    ~OpusState() override
    {
        if (encoder)
            g_opus->destroy(encoder);
        if (comments)
            g_opus->commentsDestroy(comments);
    }

    bool feed(const uint8_t *pcm, size_t bytes) override
    {
        const int frames = int(bytes / size_t(2 * channels));
        return frames == 0 ||
               g_opus->write(encoder, reinterpret_cast<const opus_int16 *>(pcm), frames) == OPE_OK;
    }

    bool finish(bool ok) override
    {
        if (ok)
            ok = g_opus->drain(encoder) == OPE_OK;
        return file.close() && ok;
    }

    bool failed() const override { return file.failed(); }

    static int write(void *self, const unsigned char *data, opus_int32 bytes)
    {
        // Non-zero tells the library to stop.
        return static_cast<OpusState *>(self)->file.write(data, size_t(bytes)) ? 0 : 1;
    }
    static int close(void *)
    {
        return 0; // the file is closed by finish(), which sees every error
    }

    OggOpusEnc *encoder = nullptr;
    OggOpusComments *comments = nullptr;
    OutFile file;
    int channels = 2;
};

std::unique_ptr<EncoderState> openOpus(char *fileName, const ORVA3_EncFormat &format)
{
    if (format.FormatIndex < 0 || size_t(format.FormatIndex) >= bitRates().size())
        return nullptr;
    const int kbps = bitRates()[size_t(format.FormatIndex)];
    auto st = std::make_unique<OpusState>();
    st->channels = format.Channels == 1 ? 1 : 2;
    st->comments = g_opus->commentsCreate();
    if (!st->comments)
        return nullptr;
    if (const CarriedTags *tags = OfferedTags::take())
        for (const auto &[field, value] : vorbisComments(*tags))
            if (g_opus->commentsAdd(st->comments, field.c_str(), value.c_str()) != OPE_OK)
                return nullptr;
    // The PCM stays at the rate it comes at: the library resamples to 48 kHz itself.
    const int rate = format.SampleRate > 0 ? format.SampleRate : 44100;
    if (!st->input.setup(format.BitsPerSample, format.SampleRate, format.Channels, 16, rate, st->channels) ||
        !appendExtension(fileName, ".opus") || !st->file.create(fileName))
        return nullptr;
    static const OpusEncCallbacks callbacks = {OpusState::write, OpusState::close};
    int error = OPE_OK;
    st->encoder = g_opus->createCallbacks(&callbacks, st.get(), st->comments, rate, st->channels, 0, &error);
    if (!st->encoder || error != OPE_OK || g_opus->ctl(st->encoder, OPUS_SET_BITRATE(kbps * 1000)) != OPE_OK)
        return nullptr;
    return st;
}

uint8_t encode(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
               void *, uint32_t *produced, uint8_t *, int32_t *)
{
    if (!g_opus) {
        if (produced)
            *produced = 0;
        return 0;
    }
    return runEncoder(mode, fileName, format, data, count, produced, openOpus);
}

} // namespace

EncPluginPtr opusEncoder(const QString &opusEncLibrary)
{
    if (!loadOpus(opusEncLibrary))
        return nullptr;
    return encoderRecord(name, description, filter, formats, encode);
}

} // namespace orva3::converter::builtins
