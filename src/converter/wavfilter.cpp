/*
 * Converts interleaved PCM blocks from one sample rate, sample size and channel count to another,
 * using a resampler from the media backend, and builds the static list of target formats. setup()
 * first closes any earlier conversion, then checks both formats and creates a resampler only when
 * they differ. convert() then takes blocks of any length: a partial frame waits in m_carry across
 * calls, and whole frames go to convertFrames() in chunks of at most kSourceBufferSize bytes.
 * Passing last drains the resampler. close(), also run by the destructor, drops the resampler and
 * the carry.
 */
#include "wavfilter.h"

#include <algorithm>
#include <cstring>

namespace orva3::converter {

namespace {

// Every format is described to the backend with the fourth field set to false.
audio::PcmFormat pcm(const TWaveFormat &f)
{
    return audio::PcmFormat{f.SampleRate, f.BitsPerSample, f.Channels, false};
}

// Accepts only 8 or 16 bits, 1 to 8 channels and 1000 to 384000 Hz. This keeps blockAlign() at 1
// or more, so the divisions by the frame size in setup() and convert() cannot divide by zero.
bool plausible(const TWaveFormat &f)
{
    return (f.BitsPerSample == 8 || f.BitsPerSample == 16) && f.Channels >= 1 && f.Channels <= 8 &&
           f.SampleRate >= 1000 && f.SampleRate <= 384000;
}

} // namespace

const std::vector<TWaveFormat> &TORVA3WavFilter::formatList()
{
    // A function-local static, so the backend is probed once per process on the first call. If the
    // backend is missing at that moment, the list stays empty for the rest of the run.
    static const std::vector<TWaveFormat> list = [] {
        std::vector<TWaveFormat> out;
        const audio::MediaBackend *backend = audio::mediaBackend();
        if (!backend || !backend->createResampler)
            return out;
        for (int rate : {8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000})
            for (int bits : {8, 16})
                for (int channels : {1, 2}) {
                    const TWaveFormat f{rate, bits, channels};
                    // A candidate is listed when the backend can create a resampler from the
                    // format to itself. The result is only tested, not kept.
                    if (backend->createResampler(pcm(f), pcm(f)))
                        out.push_back(f);
                }
        return out;
    }();
    return list;
}

QString TORVA3WavFilter::formatListText()
{
    // Each entry ends with '|'. The first two entries give "8000 Hz  8 bit 1 Chan|8000 Hz  8 bit 2
    // Chan|". An empty list gives an empty string.
    QString text;
    for (const TWaveFormat &f : formatList())
        text +=
            QStringLiteral("%1 Hz  %2 bit %3 Chan|").arg(f.SampleRate).arg(f.BitsPerSample).arg(f.Channels);
    return text;
}

TORVA3WavFilter::~TORVA3WavFilter()
{
    close();
}

int TORVA3WavFilter::setup(int srcBits, int srcRate, int srcChannels, int formatIndex)
{
    const auto &list = formatList();
    // An index outside the list returns 0 without calling close(), so any conversion already open
    // stays as it was.
    if (formatIndex < 0 || size_t(formatIndex) >= list.size())
        return 0;
    const TWaveFormat &f = list[size_t(formatIndex)];
    return setup(srcBits, srcRate, srcChannels, f.BitsPerSample, f.SampleRate, f.Channels);
}

int TORVA3WavFilter::setup(int srcBits, int srcRate, int srcChannels, int dstBits, int dstRate,
                           int dstChannels)
{
    // Closing first means a failed setup leaves the filter closed with no resampler, even when a
    // conversion was open before.
    close();
    const TWaveFormat src{srcRate, srcBits, srcChannels}, dst{dstRate, dstBits, dstChannels};
    if (!plausible(src) || !plausible(dst))
        return 0;
    // Equal formats need no resampler; convertFrames() then copies the bytes through unchanged.
    if (!(src == dst)) {
        const audio::MediaBackend *backend = audio::mediaBackend();
        if (!backend || !backend->createResampler)
            return 0;
        m_resampler = backend->createResampler(pcm(src), pcm(dst));
        if (!m_resampler)
            return 0;
    }
    m_src = src;
    m_dst = dst;
    m_total = 0;
    m_open = true;
    // Example: source 44100 Hz, 16 bit, 2 channels has blockAlign 4, so 51200 / 4 = 12800 frames.
    // Without a resampler this returns 12800 * 4 = 51200. With one, it returns maxOutput(12800)
    // times the destination blockAlign, capped at INT32_MAX.
    const int srcFrames = kSourceBufferSize / src.blockAlign();
    const int64_t dstFrames = m_resampler ? m_resampler->maxOutput(srcFrames) : srcFrames;
    return int(std::min<int64_t>(dstFrames * dst.blockAlign(), INT32_MAX));
}

bool TORVA3WavFilter::convertFrames(const uint8_t *in, int frames, std::vector<uint8_t> &out)
{
    // Appends after out's current end. On failure out is cut back to the length it had on entry.
    const size_t start = out.size();
    if (!m_resampler) {
        out.insert(out.end(), in, in + size_t(frames) * size_t(m_src.blockAlign()));
        return true;
    }
    // The buffer is sized for the resampler's worst-case output, then shrunk to the frame count
    // that convert reports.
    const int capacity = m_resampler->maxOutput(frames);
    out.resize(start + size_t(capacity) * size_t(m_dst.blockAlign()));
    const int done = m_resampler->convert(in, frames, out.data() + start, capacity);
    if (done < 0) {
        out.resize(start);
        return false;
    }
    out.resize(start + size_t(done) * size_t(m_dst.blockAlign()));
    return true;
}

int TORVA3WavFilter::convert(const void *block, int length, bool last, std::vector<uint8_t> &out)
{
    // out holds only this call's bytes. A filter that is not open, or a negative length, gives -1.
    out.clear();
    if (!m_open || length < 0)
        return -1;
    const int align = m_src.blockAlign();
    const auto *bytes = static_cast<const uint8_t *>(block);
    int pos = 0;
    // Finish a frame that the previous block split.
    if (!m_carry.empty() && length > 0) {
        // Example with align 4 and 3 carried bytes: a 10-byte block gives need 1 and one finished
        // frame. The other 9 bytes then give two frames, and 1 byte is carried. A block shorter
        // than need goes wholly into the carry, pos reaches length, and no frame is converted.
        const int need = std::min(align - int(m_carry.size()), length);
        m_carry.insert(m_carry.end(), bytes, bytes + need);
        pos = need;
        if (int(m_carry.size()) == align) {
            if (!convertFrames(m_carry.data(), 1, out))
                return -1;
            m_carry.clear();
        }
    }
    // Whole frames, at most a source buffer at a time.
    const int maxFrames = kSourceBufferSize / align;
    // Each chunk stays within kSourceBufferSize bytes, the size setup()'s return value was
    // computed for. Example: 120000 bytes at align 4 are 30000 frames, sent as 12800 + 12800 +
    // 4400.
    while (length - pos >= align) {
        const int frames = std::min((length - pos) / align, maxFrames);
        if (!convertFrames(bytes + pos, frames, out))
            return -1;
        pos += frames * align;
    }
    // Fewer than align bytes are left here; they wait for the next call.
    if (pos < length)
        m_carry.insert(m_carry.end(), bytes + pos, bytes + length);
    // Counts every accepted source byte, including those still waiting in m_carry.
    m_total += length;
    // The drain asks for 4096 frames at a time with no input until the resampler returns fewer.
    // Bytes of an unfinished frame in m_carry are not part of it.
    if (last && m_resampler) {
        for (;;) {
            const size_t start = out.size();
            const int capacity = 4096;
            out.resize(start + size_t(capacity) * size_t(m_dst.blockAlign()));
            const int done = m_resampler->convert(nullptr, 0, out.data() + start, capacity);
            // out is shrunk before done is checked, so on -1 it holds only the bytes converted
            // before the error.
            out.resize(start + size_t(std::max(done, 0)) * size_t(m_dst.blockAlign()));
            if (done < 0)
                return -1;
            if (done < capacity)
                break;
        }
    }
    // The total includes the drained frames.
    return int(out.size());
}

void TORVA3WavFilter::close()
{
    // m_src, m_dst and m_total are kept, so source(), target() and total() still report the last
    // conversion; setup() resets m_total.
    m_resampler.reset();
    m_carry.clear();
    m_open = false;
}

} // namespace orva3::converter
