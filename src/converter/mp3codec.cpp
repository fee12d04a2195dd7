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

struct Mp3Format {
    int rate;
    int kbps;
};

// MPEG-1 rates take 32-320 kbps; MPEG-2 (22.05 kHz) ends at 160.
const std::vector<Mp3Format> &formatTable()
{
    static const std::vector<Mp3Format> table = [] {
        std::vector<Mp3Format> t;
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
    static const std::string text = [] {
        std::string t;
        for (const Mp3Format &f : formatTable())
            t += std::to_string(f.rate / 1000) + " KHz " + std::to_string(f.kbps) + " KBPS|";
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
const char *readTypes()
{
    return "";
}
uint8_t canRead(const char *)
{
    return 0;
}

struct Mp3State {
    void *lame = nullptr;
    OutFile file;
    PcmInput input;
    int channels = 2;
    std::vector<unsigned char> out;
    std::vector<short> mono;
    ~Mp3State()
    {
        if (lame)
            g_lame->close(lame);
    }
};

bool encodePcm(Mp3State &s, const uint8_t *pcm, size_t bytes)
{
    const int frames = int(bytes / size_t(2 * s.channels));
    if (frames == 0)
        return true;
    s.out.resize(size_t(frames) * 5 / 4 + 7200); // lame's own worst case
    auto *samples = reinterpret_cast<short *>(const_cast<uint8_t *>(pcm));
    const int n =
        s.channels == 2
            ? g_lame->encodeInterleaved(s.lame, samples, frames, s.out.data(), int(s.out.size()))
            : g_lame->encodeBuffer(s.lame, samples, samples, frames, s.out.data(), int(s.out.size()));
    return n >= 0 && s.file.write(s.out.data(), size_t(n));
}

uint8_t encode(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
               void *, uint32_t *produced, uint8_t *, int32_t *)
{
    if (produced)
        *produced = 0;
    if (!format || !g_lame)
        return 0;
    auto *s = static_cast<Mp3State *>(format->Instance);
    switch (mode) {
    case ORVA3_ENC_OPEN: {
        const auto &table = formatTable();
        if (!fileName || format->FormatIndex < 0 || size_t(format->FormatIndex) >= table.size())
            return 0;
        const Mp3Format f = table[size_t(format->FormatIndex)];
        auto state = std::make_unique<Mp3State>();
        state->channels = format->Channels == 1 ? 1 : 2;
        state->lame = g_lame->init();
        if (!state->lame)
            return 0;
        g_lame->setInSamplerate(state->lame, f.rate);
        g_lame->setOutSamplerate(state->lame, f.rate);
        g_lame->setNumChannels(state->lame, state->channels);
        // Joint stereo, as lame itself defaults to: better sound at these rates than plain
        // stereo, and plain stereo encodes 40 % slower.
        g_lame->setMode(state->lame, state->channels == 2 ? kModeJointStereo : kModeMono);
        g_lame->setVBR(state->lame, kVbrOff);
        g_lame->setBrate(state->lame, f.kbps);
        g_lame->setWriteVbrTag(state->lame, 1); // the Info frame: players learn the length from it
        if (g_lame->initParams(state->lame) < 0 ||
            !state->input.setup(format->BitsPerSample, format->SampleRate, format->Channels, 16, f.rate,
                                state->channels) ||
            !appendExtension(fileName, ".mp3") || !state->file.create(fileName))
            return 0;
        format->Instance = state.release();
        return 1;
    }
    case ORVA3_ENC_BLOCK: {
        if (!s || s->file.failed())
            return 0;
        size_t bytes = 0;
        const uint8_t *pcm = s->input.convert(data, count, false, bytes);
        return pcm && encodePcm(*s, pcm, bytes);
    }
    case ORVA3_ENC_CLOSE: {
        if (!s)
            return 0;
        size_t bytes = 0;
        const uint8_t *pcm = s->file.failed() ? nullptr : s->input.convert(nullptr, 0, true, bytes);
        bool ok = pcm && encodePcm(*s, pcm, bytes);
        if (ok) {
            s->out.resize(7200);
            const int n = g_lame->encodeFlush(s->lame, s->out.data(), int(s->out.size()));
            ok = n >= 0 && s->file.write(s->out.data(), size_t(n));
        }
        if (ok) {
            // The Info frame at the start was written as a placeholder; now it knows the length.
            unsigned char tag[2880];
            const size_t n = g_lame->lametagFrame(s->lame, tag, sizeof tag);
            ok = n == 0 || (n <= sizeof tag && s->file.writeAt(0, tag, n));
        }
        ok = s->file.close() && ok;
        delete s;
        format->Instance = nullptr;
        return ok;
    }
    default:
        return 0;
    }
}

} // namespace

EncPluginPtr mp3Encoder(const QString &lameLibrary)
{
    if (!loadLame(lameLibrary))
        return nullptr;
    auto record = std::make_shared<TEncPlugin>();
    record->Header =
        ORVA3_EncHeader{author, name, description, filter, readTypes, formats, canRead, nullptr, encode};
    record->FileName = programFileName();
    return record;
}

} // namespace orva3::converter::builtins
