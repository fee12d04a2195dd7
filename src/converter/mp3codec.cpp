// The built-in MP3 encoder over libmp3lame, opened at run time: without the library the
// encoder is simply not offered. It writes its own file, since one block can encode to more
// than the host's shared buffer holds.
#include "converter/builtins.h"
#include "converter/builtinsupport.h"

#include <QFile>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <vector>

namespace orva3::converter::builtins {

namespace {

// The few lame_* entry points used, declared here so the build needs no lame header.
struct LameApi {
    void *(*init)();
    int (*setInSamplerate)(void *, int);
    int (*setOutSamplerate)(void *, int);
    int (*setNumChannels)(void *, int);
    int (*setBrate)(void *, int);
    int (*setMode)(void *, int);
    int (*setVBR)(void *, int);
    int (*setWriteVbrTag)(void *, int);
    int (*initParams)(void *);
    int (*encodeInterleaved)(void *, short *, int, unsigned char *, int);
    int (*encodeBuffer)(void *, const short *, const short *, int, unsigned char *, int);
    int (*encodeFlush)(void *, unsigned char *, int);
    size_t (*lametagFrame)(void *, unsigned char *, size_t);
    int (*close)(void *);
    const char *(*version)();
};
constexpr int kModeJointStereo = 1, kModeMono = 3, kVbrOff = 0;

std::mutex g_lameMutex;          // guards g_lame while it is first set
const LameApi *g_lame = nullptr; // the first library that loaded; never unloaded
std::string g_description;       // "MP3 Encoder v" + the library's version, set with g_lame

template <typename F> bool bind(void *lib, const char *symbol, F &slot)
{
    slot = reinterpret_cast<F>(dlsym(lib, symbol));
    return slot != nullptr;
}

const LameApi *loadLame(const QString &library)
{
    std::lock_guard lock(g_lameMutex);
    void *lib = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    auto api = std::make_unique<LameApi>();
    const bool complete =
        bind(lib, "lame_init", api->init) && bind(lib, "lame_set_in_samplerate", api->setInSamplerate) &&
        bind(lib, "lame_set_out_samplerate", api->setOutSamplerate) &&
        bind(lib, "lame_set_num_channels", api->setNumChannels) &&
        bind(lib, "lame_set_brate", api->setBrate) && bind(lib, "lame_set_mode", api->setMode) &&
        bind(lib, "lame_set_VBR", api->setVBR) && bind(lib, "lame_set_bWriteVbrTag", api->setWriteVbrTag) &&
        bind(lib, "lame_init_params", api->initParams) &&
        bind(lib, "lame_encode_buffer_interleaved", api->encodeInterleaved) &&
        bind(lib, "lame_encode_buffer", api->encodeBuffer) &&
        bind(lib, "lame_encode_flush", api->encodeFlush) &&
        bind(lib, "lame_get_lametag_frame", api->lametagFrame) && bind(lib, "lame_close", api->close) &&
        bind(lib, "get_lame_version", api->version);
    if (!complete) {
        dlclose(lib);
        return nullptr;
    }
    if (!g_lame) {
        const char *v = api->version();
        g_description = std::string("MP3 Encoder v") + (v ? v : "");
        g_lame = api.release();
    }
    return g_lame;
}

// MPEG-1 rates take 32-320 kbps; MPEG-2 (22.05 kHz) ends at 160.
const std::vector<RateKbps> &formatTable()
{
    static const std::vector<RateKbps> table = [] {
        std::vector<RateKbps> t;
        for (int rate : {48000, 44100, 22050})
            for (int kbps : {320, 256, 224, 192, 160, 128, 112, 96, 80, 64, 56, 48, 40, 32})
                if (rate >= 32000 || kbps <= 160)
                    t.push_back({rate, kbps});
        return t;
    }();
    return table;
}

const char *formats()
{
    static const std::string text = formatListText(formatTable(), " KHz ", " KBPS");
    return text.c_str();
}
const char *name()
{
    return "ORVA MP3 Encoder";
}
const char *description()
{
    return g_description.c_str();
}
const char *filter()
{
    return "Mp3 Encoder (*.MP3)|";
}

class Mp3State final : public EncoderState {
public:
    ~Mp3State() override
    {
        if (lame)
            g_lame->close(lame);
    }

    bool feed(const uint8_t *pcm, size_t bytes) override
    {
        const int frames = int(bytes / size_t(2 * channels));
        if (frames == 0)
            return true;
        out.resize(size_t(frames) * 5 / 4 + 7200); // lame's own worst case
        auto *samples = reinterpret_cast<short *>(const_cast<uint8_t *>(pcm));
        const int n = channels == 2
                          ? g_lame->encodeInterleaved(lame, samples, frames, out.data(), int(out.size()))
                          : g_lame->encodeBuffer(lame, samples, samples, frames, out.data(), int(out.size()));
        return n >= 0 && file.write(out.data(), size_t(n));
    }

    bool finish(bool ok) override
    {
        if (ok) {
            out.resize(7200);
            const int n = g_lame->encodeFlush(lame, out.data(), int(out.size()));
            ok = n >= 0 && file.write(out.data(), size_t(n));
        }
        if (ok) {
            // The Info frame at the start was written as a placeholder; now it knows the length.
            unsigned char tag[2880];
            const size_t n = g_lame->lametagFrame(lame, tag, sizeof tag);
            ok = n == 0 || (n <= sizeof tag && file.writeAt(0, tag, n));
        }
        return file.close() && ok;
    }

    bool failed() const override { return file.failed(); }

    void *lame = nullptr;
    OutFile file;
    int channels = 2;
    std::vector<unsigned char> out;
};

std::unique_ptr<EncoderState> openMp3(char *fileName, const ORVA3_EncFormat &format)
{
    const RateKbps *f = chosenFormat(formatTable(), format);
    if (!f)
        return nullptr;
    auto state = std::make_unique<Mp3State>();
    state->channels = format.Channels == 1 ? 1 : 2;
    state->lame = g_lame->init();
    if (!state->lame)
        return nullptr;
    g_lame->setInSamplerate(state->lame, f->rate);
    g_lame->setOutSamplerate(state->lame, f->rate);
    g_lame->setNumChannels(state->lame, state->channels);
    // Joint stereo, as lame itself defaults to: better sound at these rates than plain
    // stereo, and plain stereo encodes 40 % slower.
    g_lame->setMode(state->lame, state->channels == 2 ? kModeJointStereo : kModeMono);
    g_lame->setVBR(state->lame, kVbrOff);
    g_lame->setBrate(state->lame, f->kbps);
    g_lame->setWriteVbrTag(state->lame, 1); // the Info frame: players learn the length from it
    if (g_lame->initParams(state->lame) < 0 ||
        !state->input.setup(format.BitsPerSample, format.SampleRate, format.Channels, 16, f->rate,
                            state->channels) ||
        !appendExtension(fileName, ".mp3") || !state->file.create(fileName))
        return nullptr;
    return state;
}

uint8_t encode(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
               void *, uint32_t *produced, uint8_t *, int32_t *)
{
    if (!g_lame) {
        if (produced)
            *produced = 0;
        return 0;
    }
    return runEncoder(mode, fileName, format, data, count, produced, openMp3);
}

} // namespace

EncPluginPtr mp3Encoder(const QString &lameLibrary)
{
    if (!loadLame(lameLibrary))
        return nullptr;
    return encoderRecord(name, description, filter, formats, encode);
}

} // namespace orva3::converter::builtins
