/*
 * Builds libswresample converters between two packed PCM formats. createPcmResampler validates
 * both formats, sets the channel layouts and, for mono to stereo or back, a fixed mix matrix
 * before swr_init. SwrResampler owns the context and frees it.
 */
#include "audio/media/pcmresampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <climits>

namespace orva3::audio {

namespace {

AVSampleFormat sampleFormat(const PcmFormat &f)
{
    // Float is accepted only at 32 bits. Integer samples are unsigned at 8 bits and signed at 16
    // and 32; any other size gives NONE, which valid rejects.
    if (f.isFloat)
        return f.bits == 32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_NONE;
    switch (f.bits) {
    case 8:
        return AV_SAMPLE_FMT_U8;
    case 16:
        return AV_SAMPLE_FMT_S16;
    case 32:
        return AV_SAMPLE_FMT_S32;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

bool valid(const PcmFormat &f)
{
    return f.rate >= 1000 && f.rate <= 384000 && f.channels >= 1 && f.channels <= 8 &&
           sampleFormat(f) != AV_SAMPLE_FMT_NONE;
}

class SwrResampler final : public PcmResampler {
public:
    explicit SwrResampler(SwrContext *swr) : m_swr(swr) {}
    ~SwrResampler() override { swr_free(&m_swr); }

    int convert(const void *in, int frames, void *out, int outCapacity) override
    {
        const uint8_t *inPlanes[1] = {static_cast<const uint8_t *>(in)};
        uint8_t *outPlanes[1] = {static_cast<uint8_t *>(out)};
        // A null input flushes what swresample still holds. Each side is a single interleaved
        // plane, and a negative result becomes -1.
        const int done = swr_convert(m_swr, outPlanes, outCapacity, in ? inPlanes : nullptr, in ? frames : 0);
        return done < 0 ? -1 : done;
    }

    int maxOutput(int frames) const override
    {
        // swr_get_out_samples rounds up and counts the delay it holds.
        const int n = swr_get_out_samples(m_swr, frames);
        // A failing query gives 0; otherwise 16 frames of margin are added.
        return n < 0 ? 0 : n + 16;
    }

private:
    SwrContext *m_swr;
};

} // namespace

std::unique_ptr<PcmResampler> createPcmResampler(const PcmFormat &from, const PcmFormat &to)
{
    if (!valid(from) || !valid(to))
        return nullptr;
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, from.channels);
    av_channel_layout_default(&outLayout, to.channels);
    SwrContext *swr = nullptr;
    const int rc = swr_alloc_set_opts2(&swr, &outLayout, sampleFormat(to), to.rate, &inLayout,
                                       sampleFormat(from), from.rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || !swr)
        return nullptr;
    // Mono to stereo copies the channel to both sides at full level, as a PCM converter does;
    // swresample's default would lower it by 3 dB.
    if (from.channels == 1 && to.channels == 2) {
        static const double matrix[2] = {1.0, 1.0};
        // The matrix index is output * stride + input: with one input channel, a stride of 1 gives
        // left and right one weight each.
        swr_set_matrix(swr, matrix, 1);
    } else if (from.channels == 2 && to.channels == 1) {
        static const double matrix[2] = {0.5, 0.5}; // the mean never clips
        swr_set_matrix(swr, matrix, 2);
    }
    // The matrix has to be set before swr_init. On failure the context is freed here, since no
    // SwrResampler owns it yet.
    if (swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return std::make_unique<SwrResampler>(swr);
}

} // namespace orva3::audio
