#include "audio/channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orva3::audio {

namespace {
// Resampler input capacity in frames; refills read at most kReadFrames at a time.
constexpr int kInFrames = 16384;
constexpr int kReadFrames = 2048;
constexpr int kBlockCapacity = 4096;
} // namespace

Channel::Channel(Handle h, ChannelKind k, uint32_t f, std::unique_ptr<Source> s)
    : handle(h), kind(k), flags(f), defaultRate(s->sampleRate()), mediumChannels(s->mediumChannels()),
      source(std::move(s)), freq(defaultRate)
{
    chain.reserve(16);
    in.assign(size_t(kInFrames) * 2, 0.0f);
    scratch.assign(size_t(kBlockCapacity) * 2, 0.0f);
    vis.assign(size_t(kVisFrames) * 2, 0.0f);
    resetAt(0);
}

void Channel::resetAt(int64_t frame)
{
    base = frame - 1;
    count = 1;
    in[0] = in[1] = 0.0f;
    pos = double(frame);
    sourceEnded = false;
    endFrame = -1;
}

void Channel::runChain(float *frames, int n)
{
    for (ChainSlot &slot : chain) {
        if (slot.proc)
            slot.proc(slot.handle, handle, frames, n, slot.user);
        else if (slot.effect)
            slot.effect->process(frames, n);
    }
}

bool Channel::fillFor(int64_t i)
{
    while (i + 2 >= base + count) {
        if (sourceEnded)
            return true; // zeros were appended; the caller checks endFrame
        // Keep from frame i-1 on; drop what lies before it.
        const int64_t keepFrom = std::max(base, i - 1);
        const int drop = int(std::min<int64_t>(keepFrom - base, count));
        if (drop > 0) {
            std::memmove(in.data(), in.data() + 2 * size_t(drop), sizeof(float) * 2 * size_t(count - drop));
            base += drop;
            count -= drop;
        }
        const int room = kInFrames - count;
        const int want = std::min(room - 4, kReadFrames);
        float *dst = in.data() + 2 * size_t(count);
        const int got = want > 0 ? source->read(dst, want) : 0;
        if (got > 0) {
            runChain(dst, got);
            count += got;
            continue;
        }
        if (!source->atEnd())
            return false; // stalled
        sourceEnded = true;
        endFrame = base + count;
        std::fill(dst, dst + 8, 0.0f);
        count += 4;
    }
    return true;
}

int Channel::render(int frames, int outRate, bool *finished)
{
    *finished = false;
    frames = std::min(frames, kBlockCapacity);
    const double step = double(freq) / double(outRate);
    float *out = scratch.data();
    int n = 0;
    for (; n < frames; ++n) {
        const int64_t i = int64_t(std::floor(pos));
        if (i + 2 >= base + count && !fillFor(i))
            break; // stall: the rest of the block is silence
        if (sourceEnded && i >= endFrame) {
            *finished = true;
            break;
        }
        const float t = float(pos - double(i));
        const float *p = in.data() + 2 * size_t(i - 1 - base);
        for (int c = 0; c < 2; ++c) {
            const float p0 = p[c], p1 = p[2 + c], p2 = p[4 + c], p3 = p[6 + c];
            // Catmull-Rom: exact at whole positions, smooth between them.
            out[2 * n + c] =
                p1 + 0.5f * t *
                         (p2 - p0 +
                          t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
        }
        pos += step;
    }
    std::fill(out + 2 * n, out + 2 * frames, 0.0f);
    return n;
}

void Channel::pushVis(const float *frames, int n)
{
    std::lock_guard lock(visMutex);
    for (int i = 0; i < n; ++i) {
        vis[2 * size_t(visWrite)] = frames[2 * i];
        vis[2 * size_t(visWrite) + 1] = frames[2 * i + 1];
        visWrite = (visWrite + 1) % kVisFrames;
    }
}

} // namespace orva3::audio
