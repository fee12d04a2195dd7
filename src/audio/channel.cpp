/*
 * Plays one channel's source at its frequency attribute, one block at a time. fillFor keeps a
 * window of source frames around the play position and runs replayGain and the chain once on each
 * newly read stretch. render either copies whole frames or interpolates them with Catmull-Rom at
 * freq/outRate steps. resetAt restarts the window after a seek, and handOver then takeOver carry
 * the phase and last frame from an ending channel into its follower. pushVis feeds a ring of
 * recent output for visualisation.
 */
#include "audio/channel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orva3::audio {

namespace {
// Resampler input capacity in frames; refills read at most kReadFrames at a time.
constexpr int kInFrames = 16384;
// Caps each source read, so one refill adds at most this many frames to the window.
constexpr int kReadFrames = 2048;
// render clamps each request to this, and scratch is sized for exactly one such block.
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
    // Starts at frame 0, with the zero history frame at base -1.
    resetAt(0);
}

void Channel::resetAt(int64_t frame)
{
    // One history frame before `frame` gives the interpolator its p0 at the first position. It
    // stays zero unless takeOver overwrites it.
    base = frame - 1;
    count = 1;
    in[0] = in[1] = 0.0f;
    pos = double(frame);
    sourceEnded = false;
    endFrame = -1;
    // What the output holds is of the old position: none of it counts against the new one.
    outEnd = kNothingOut;
}

void Channel::runChain(float *frames, int n)
{
    if (replayGain != 1.0f)
        for (float *f = frames, *end = frames + 2 * size_t(n); f != end; ++f)
            *f *= replayGain;
    for (ChainSlot &slot : chain) {
        if (slot.proc)
            slot.proc(slot.handle, handle, frames, n, slot.user);
        else if (slot.effect)
            slot.effect->process(frames, n);
    }
}

bool Channel::fillFor(int64_t i)
{
    // Interpolation reads frames i-1 … i+2, so the loop refills while i+2 lies outside the window.
    // With base 0, count 10 and i 8, it refills because 10 >= 10.
    while (i + 2 >= base + count) {
        if (sourceEnded)
            return true; // zeros were appended; the caller checks endFrame
        // Keep from frame i-1 on; drop what lies before it.
        const int64_t keepFrom = std::max(base, i - 1);
        // Clamped to count, so a window that lies wholly behind i-1 is emptied rather than
        // over-shifted.
        const int drop = int(std::min<int64_t>(keepFrom - base, count));
        if (drop > 0) {
            std::memmove(in.data(), in.data() + 2 * size_t(drop), sizeof(float) * 2 * size_t(count - drop));
            base += drop;
            count -= drop;
        }
        const int room = kInFrames - count;
        // Four frames of room stay free for the zero padding appended at the source's end.
        const int want = std::min(room - 4, kReadFrames);
        float *dst = in.data() + 2 * size_t(count);
        const int got = want > 0 ? source->read(dst, want) : 0;
        if (got > 0) {
            runChain(dst, got);
            count += got;
            continue;
        }
        // A stall returns false without marking the end, so a later render tries the read again.
        if (!source->atEnd())
            return false; // stalled
        sourceEnded = true;
        // endFrame is the first frame past the source. The four zero frames after it keep the
        // look-ahead of the last real frames readable.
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
    // The copy path is taken only at a 1:1 rate from a whole position. Each step there adds a
    // whole count, so pos stays whole.
    if (freq == outRate && pos == std::floor(pos)) {
        // Played at its own rate: whole frames, copied as they are.
        while (n < frames) {
            const int64_t i = int64_t(pos);
            if (i + 2 >= base + count && !fillFor(i))
                break;
            if (sourceEnded && i >= endFrame) {
                *finished = true;
                break;
            }
            // With base 0, count 100 and i 50, 48 frames are taken, which leaves frames 98 and 99
            // as the look-ahead.
            int64_t available = base + count - 2 - i; // keeps fillFor's look-ahead intact
            if (sourceEnded)
                available = std::min(available, endFrame - i);
            const int take = int(std::min<int64_t>(available, frames - n));
            if (take <= 0)
                break;
            std::memcpy(out + 2 * n, in.data() + 2 * size_t(i - base), sizeof(float) * 2 * size_t(take));
            n += take;
            pos += take;
        }
        // The rest of the block is silence. The return value counts only the frames produced
        // before a stall or the end.
        std::fill(out + 2 * n, out + 2 * frames, 0.0f);
        return n;
    }
    for (; n < frames; ++n) {
        const int64_t i = int64_t(std::floor(pos));
        if (i + 2 >= base + count && !fillFor(i))
            break; // stall: the rest of the block is silence
        if (sourceEnded && i >= endFrame) {
            *finished = true;
            break;
        }
        const float t = float(pos - double(i));
        // p points at frame i-1, so p0…p3 are frames i-1 … i+2, and t is pos's fraction past i.
        const float *p = in.data() + 2 * size_t(i - 1 - base);
        for (int c = 0; c < 2; ++c) {
            const float p0 = p[c], p1 = p[2 + c], p2 = p[4 + c], p3 = p[6 + c];
            // Catmull-Rom: exact at whole positions, smooth between them.
            out[2 * n + c] =
                p1 + 0.5f * t *
                         (p2 - p0 +
                          t * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3 + t * (3.0f * (p1 - p2) + p3 - p0)));
        }
        // At freq 48000 and outRate 44100 the step is about 1.088 source frames for each output
        // frame.
        pos += step;
    }
    std::fill(out + 2 * n, out + 2 * frames, 0.0f);
    return n;
}

HandOver Channel::handOver() const
{
    HandOver h;
    h.freq = freq;
    if (endFrame >= 0) {
        // The overshoot is how far pos ran past the last real frame, kept within the four padded
        // frames.
        h.overshoot = std::clamp(pos - double(endFrame), 0.0, 4.0);
        // This is the last real source frame, as an index into the window.
        const int64_t at = endFrame - 1 - base;
        if (at >= 0 && at < count) {
            h.last[0] = in[2 * size_t(at)];
            h.last[1] = in[2 * size_t(at) + 1];
        }
    }
    return h;
}

void Channel::takeOver(const HandOver &before)
{
    // This only acts on an untouched channel (the state resetAt(0) leaves) at the same frequency.
    // Otherwise the follower keeps its zero history frame and starts at 0.
    if (before.freq != freq || base != -1 || pos != 0.0)
        return;
    // The predecessor's last frame becomes the history frame at base -1.
    in[0] = before.last[0];
    in[1] = before.last[1];
    // Starting at the overshoot keeps output spacing even across the join.
    pos = before.overshoot; // under one resampling step
}

void Channel::pushVis(const float *frames, int n)
{
    // Only the newest kVisFrames frames can survive in the ring, so older input is skipped.
    if (n > kVisFrames) {
        frames += 2 * size_t(n - kVisFrames);
        n = kVisFrames;
    }
    std::lock_guard lock(visMutex);
    // The copy is split at the ring's end. With visWrite 4000 and n 200, 96 frames go at the end
    // and 104 at the start.
    const int first = std::min(n, kVisFrames - visWrite);
    std::memcpy(vis.data() + 2 * size_t(visWrite), frames, sizeof(float) * 2 * size_t(first));
    std::memcpy(vis.data(), frames + 2 * first, sizeof(float) * 2 * size_t(n - first));
    visWrite = (visWrite + n) % kVisFrames;
}

} // namespace orva3::audio
