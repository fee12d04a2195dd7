// The built-in Ogg Vorbis encoder over libvorbisenc, opened at run time (the headers give the
// types only): without the library the encoder is not offered. Average bit rate, the
// libraries' standard analysis, block and packet sequence, pages written as they fill.
#include "converter/builtins.h"
#include "converter/builtinsupport.h"

#include <QFile>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <dlfcn.h>

#include <ctime>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace orva3::converter::builtins {

namespace {

// One pointer per libvorbis, libvorbisenc and libogg function used, each typed from the headers;
// loadVorbis fills all twenty-five or none.
struct VorbisApi {
    decltype(&vorbis_info_init) infoInit;
    decltype(&vorbis_info_clear) infoClear;
    decltype(&vorbis_encode_setup_managed) setupManaged;
    decltype(&vorbis_encode_ctl) encodeCtl;
    decltype(&vorbis_encode_setup_init) setupInit;
    decltype(&vorbis_comment_init) commentInit;
    decltype(&vorbis_comment_add_tag) commentAddTag;
    decltype(&vorbis_comment_clear) commentClear;
    decltype(&vorbis_analysis_init) analysisInit;
    decltype(&vorbis_block_init) blockInit;
    decltype(&vorbis_block_clear) blockClear;
    decltype(&vorbis_dsp_clear) dspClear;
    decltype(&vorbis_analysis_headerout) headerOut;
    decltype(&vorbis_analysis_buffer) analysisBuffer;
    decltype(&vorbis_analysis_wrote) analysisWrote;
    decltype(&vorbis_analysis_blockout) blockOut;
    decltype(&vorbis_analysis) analysis;
    decltype(&vorbis_bitrate_addblock) bitrateAddBlock;
    decltype(&vorbis_bitrate_flushpacket) bitrateFlushPacket;
    decltype(&vorbis_version_string) versionString;
    decltype(&ogg_stream_init) streamInit;
    decltype(&ogg_stream_clear) streamClear;
    decltype(&ogg_stream_packetin) packetIn;
    decltype(&ogg_stream_pageout) pageOut;
    decltype(&ogg_stream_flush) flush;
};

std::mutex g_vorbisMutex;            // guards g_vorbis while it is first set
const VorbisApi *g_vorbis = nullptr; // the first library that loaded; never unloaded
// Set with g_vorbis under the mutex and not changed afterwards, so description() can return its
// c_str().
std::string g_description;

// True only when the symbol was found, so the chain in loadVorbis stops at the first missing name.
template <typename F> bool bind(void *lib, const char *symbol, F &slot)
{
    slot = reinterpret_cast<F>(dlsym(lib, symbol));
    return slot != nullptr;
}

// Any missing symbol closes the handle and the load fails. Only the first complete library is
// kept: a later call still opens and binds its library but returns the first table.
const VorbisApi *loadVorbis(const QString &library)
{
    std::lock_guard lock(g_vorbisMutex);
    // dlsym on this handle also finds libvorbis and libogg, which it depends on.
    void *lib = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    auto a = std::make_unique<VorbisApi>();
    const bool complete =
        bind(lib, "vorbis_info_init", a->infoInit) && bind(lib, "vorbis_info_clear", a->infoClear) &&
        bind(lib, "vorbis_encode_setup_managed", a->setupManaged) &&
        bind(lib, "vorbis_encode_ctl", a->encodeCtl) && bind(lib, "vorbis_encode_setup_init", a->setupInit) &&
        bind(lib, "vorbis_comment_init", a->commentInit) &&
        bind(lib, "vorbis_comment_add_tag", a->commentAddTag) &&
        bind(lib, "vorbis_comment_clear", a->commentClear) &&
        bind(lib, "vorbis_analysis_init", a->analysisInit) && bind(lib, "vorbis_block_init", a->blockInit) &&
        bind(lib, "vorbis_block_clear", a->blockClear) && bind(lib, "vorbis_dsp_clear", a->dspClear) &&
        bind(lib, "vorbis_analysis_headerout", a->headerOut) &&
        bind(lib, "vorbis_analysis_buffer", a->analysisBuffer) &&
        bind(lib, "vorbis_analysis_wrote", a->analysisWrote) &&
        bind(lib, "vorbis_analysis_blockout", a->blockOut) && bind(lib, "vorbis_analysis", a->analysis) &&
        bind(lib, "vorbis_bitrate_addblock", a->bitrateAddBlock) &&
        bind(lib, "vorbis_bitrate_flushpacket", a->bitrateFlushPacket) &&
        bind(lib, "vorbis_version_string", a->versionString) && bind(lib, "ogg_stream_init", a->streamInit) &&
        bind(lib, "ogg_stream_clear", a->streamClear) && bind(lib, "ogg_stream_packetin", a->packetIn) &&
        bind(lib, "ogg_stream_pageout", a->pageOut) && bind(lib, "ogg_stream_flush", a->flush);
    if (!complete) {
        dlclose(lib);
        return nullptr;
    }
    if (!g_vorbis) {
        // A null version string leaves the description ending after the comma and space.
        const char *v = a->versionString();
        g_description =
            std::string("Ogg Vorbis Encoder: the Xiph.Org reference libraries (libogg, libvorbis), ") +
            (v ? v : "");
        g_vorbis = a.release();
    }
    return g_vorbis;
}

// Rates in the outer loop, 3 rates by 10 bit rates: 30 entries, starting with 48000 at 64 kbps.
// chosenFormat picks one entry from the caller's format.
const std::vector<RateKbps> &formatTable()
{
    static const std::vector<RateKbps> table = [] {
        std::vector<RateKbps> t;
        for (int rate : {48000, 44100, 32000})
            for (int kbps : {64, 80, 96, 112, 128, 160, 192, 224, 256, 320})
                t.push_back({rate, kbps});
        return t;
    }();
    return table;
}

// The format texts are built once from the table and kept for the whole run, because the header
// slot hands out the raw pointer.
const char *formats()
{
    static const std::string text = formatListText(formatTable(), "KHz ", " Kb/s");
    return text.c_str();
}
const char *name()
{
    return "ORVA OGG Encoder";
}
const char *description()
{
    return g_description.c_str();
}
const char *filter()
{
    return "Vorbis Encoder (*.OGG)|";
}

// Per-file state: the libvorbis info, comment, DSP and block objects, the Ogg stream, and the file
// its pages go to. The three Ready flags record how far openOgg got, so the destructor clears only
// what was initialised.
class OggState final : public EncoderState {
public:
    OutFile file;
    int channels = 2;
    vorbis_info vi{};
    vorbis_comment vc{};
    vorbis_dsp_state vd{};
    vorbis_block vb{};
    ogg_stream_state os{};
    bool infoReady = false, dspReady = false, streamReady = false;

    // Clears in the reverse order of set-up: the stream, then the block and DSP state, then the
    // comments and info.
    ~OggState() override
    {
        if (streamReady)
            g_vorbis->streamClear(&os);
        if (dspReady) {
            g_vorbis->blockClear(&vb);
            g_vorbis->dspClear(&vd);
        }
        if (infoReady) {
            g_vorbis->commentClear(&vc);
            g_vorbis->infoClear(&vi);
        }
    }

    // pageOut returns a page only once one has filled, while flush also forces out a partly filled
    // page. Each page is written as its header bytes followed by its body bytes.
    bool writePages(bool flush)
    {
        ogg_page page;
        while (flush ? g_vorbis->flush(&os, &page) : g_vorbis->pageOut(&os, &page)) {
            if (!file.write(page.header, size_t(page.header_len)) ||
                !file.write(page.body, size_t(page.body_len)))
                return false;
        }
        return true;
    }

    // Analyses what was handed to the encoder and writes the pages that filled.
    bool drain()
    {
        // Each block that is ready is analysed and handed to the bit-rate manager, which may
        // release several packets; each packet goes into the stream and any pages it completes are
        // written at once.
        while (g_vorbis->blockOut(&vd, &vb) == 1) {
            if (g_vorbis->analysis(&vb, nullptr) != 0 || g_vorbis->bitrateAddBlock(&vb) != 0)
                return false;
            ogg_packet packet;
            while (g_vorbis->bitrateFlushPacket(&vd, &packet) == 1) {
                g_vorbis->packetIn(&os, &packet);
                if (!writePages(false))
                    return false;
            }
        }
        return true;
    }

    bool feed(const uint8_t *pcm, size_t bytes) override
    {
        // 4096 bytes of stereo give 1024 frames; a trailing partial frame is dropped.
        const int frames = int(bytes / size_t(2 * channels));
        if (frames == 0)
            return true;
        // libvorbis wants planar floats in -1..1, so the interleaved 16-bit samples are split per
        // channel and scaled by 1/32768 (16384 becomes 0.5).
        float **buffer = g_vorbis->analysisBuffer(&vd, frames);
        const auto *samples = reinterpret_cast<const int16_t *>(pcm);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = float(samples[i * channels + c]) * (1.0f / 32768.0f);
        g_vorbis->analysisWrote(&vd, frames);
        return drain();
    }

    bool finish(bool ok) override
    {
        if (ok) {
            g_vorbis->analysisWrote(&vd, 0); // end of stream
            // drain empties the last blocks, then flush writes out the final, partly filled page.
            ok = drain() && writePages(true);
        }
        // The file is closed even after a failure; the result needs both the close and the earlier
        // steps to succeed.
        return file.close() && ok;
    }

    bool failed() const override { return file.failed(); }
};

// Returns nullptr on any failure, and the flags set so far let the destructor release what was
// initialised. At 128 kbps the managed set-up gets a nominal rate of 128000 bits/s, with -1 for
// both the minimum and the maximum.
std::unique_ptr<EncoderState> openOgg(char *fileName, const ORVA3_EncFormat &format)
{
    const RateKbps *f = chosenFormat(formatTable(), format);
    if (!f)
        return nullptr;
    auto st = std::make_unique<OggState>();
    // Any channel count other than 1 is encoded as stereo.
    st->channels = format.Channels == 1 ? 1 : 2;
    g_vorbis->infoInit(&st->vi);
    g_vorbis->commentInit(&st->vc);
    st->infoReady = true;
    // Average bit rate the way oggenc -b sets it: the managed set-up picks the quality that
    // averages the nominal rate, then the bit reservoir is switched off. The stream follows
    // the music around that rate, and encoding runs at the speed of plain quality mode
    // (the hard-managed mode takes four times as long).
    if (g_vorbis->setupManaged(&st->vi, st->channels, f->rate, -1, f->kbps * 1000, -1) != 0 ||
        g_vorbis->encodeCtl(&st->vi, OV_ECTL_RATEMANAGE2_SET, nullptr) != 0 ||
        g_vorbis->setupInit(&st->vi) != 0)
        return nullptr;
    // The only comment field written, ENCODER=ORVA3, which goes out in the comment header packet
    // below.
    g_vorbis->commentAddTag(&st->vc, "ENCODER", "ORVA3");
    if (g_vorbis->analysisInit(&st->vd, &st->vi) != 0)
        return nullptr;
    // The block is tied to the DSP state, so the destructor clears both under dspReady.
    g_vorbis->blockInit(&st->vd, &st->vb);
    st->dspReady = true;
    // One generator serves every stream and is seeded from the clock on first use, so successive
    // files get different serial numbers; the mask keeps the value non-negative once cast to int.
    static std::mt19937 serials(unsigned(std::time(nullptr)));
    static std::mutex serialMutex; // guards serials
    {
        std::lock_guard lock(serialMutex);
        g_vorbis->streamInit(&st->os, int(serials() & 0x7fffffff));
    }
    st->streamReady = true;
    // input is given the source's bits, rate and channels, and a target of 16 bits at the table's
    // rate with this channel count.
    if (!st->input.setup(format.BitsPerSample, format.SampleRate, format.Channels, 16, f->rate,
                         st->channels) ||
        !appendExtension(fileName, ".ogg") || !st->file.create(fileName))
        return nullptr;
    ogg_packet header, comments, codebooks;
    // The three Vorbis header packets enter the stream in the required order: identification,
    // comments, codebooks.
    g_vorbis->headerOut(&st->vd, &st->vc, &header, &comments, &codebooks);
    g_vorbis->packetIn(&st->os, &header);
    g_vorbis->packetIn(&st->os, &comments);
    g_vorbis->packetIn(&st->os, &codebooks);
    if (!st->writePages(true)) // audio starts on a page of its own
        return nullptr;
    return st;
}

uint8_t encode(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
               void *, uint32_t *produced, uint8_t *, int32_t *)
{
    // Without the library every call fails at once and reports no bytes produced.
    if (!g_vorbis) {
        if (produced)
            *produced = 0;
        return 0;
    }
    return runEncoder(mode, fileName, format, data, count, produced, openOgg);
}

} // namespace

// Returns nullptr when the library cannot be loaded or lacks a symbol, so the encoder is not
// offered.
EncPluginPtr oggEncoder(const QString &vorbisEncLibrary)
{
    if (!loadVorbis(vorbisEncLibrary))
        return nullptr;
    return encoderRecord(name, description, filter, formats, encode);
}

} // namespace orva3::converter::builtins
