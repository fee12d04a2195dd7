#pragma once
// One channel of the engine: its decoder, the chain of DSP routines and effects, the
// resampler that plays it at its frequency attribute, its gains and its visualisation history.
// Internal to the engine.

#include "audio/engine.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace orva3::audio {

struct ChainSlot {
    Handle handle = 0;
    int priority = 0;
    uint64_t order = 0;
    DspProc proc = nullptr; // a DSP routine…
    void *user = nullptr;
    std::unique_ptr<Effect> effect; // …or an effect
};

struct SyncSlot {
    Handle handle = 0;
    int type = 0;
    SyncProc proc;
};

// How a channel that ended left its resampler, so the channel that follows it goes on in phase.
struct HandOver {
    int freq = 0;           // its playback frequency
    double overshoot = 0;   // how far past its end the next output frame lies (under one step)
    float last[2] = {0, 0}; // its last frame
};

struct Channel {
    Channel(Handle h, ChannelKind k, uint32_t f, std::unique_ptr<Source> s);

    // Fixed at creation (read without a lock).
    const Handle handle;
    const ChannelKind kind;
    const uint32_t flags;
    const int defaultRate;
    const int mediumChannels;
    bool isDecoder() const { return (flags & kFlagDecode) != 0; }

    // Read by the mixer's snapshot without the channel lock; written under `mutex`.
    std::atomic<int> state{kStopped};
    std::atomic<bool> freed{false};

    // Guarded by `mutex`: the decoder, the chain, the resampler and the attributes. The mixer
    // holds it while it renders one block of this channel, channelGetData while it reads, so the
    // decoder (Source::read), DSP routines and effects always run with it held; callers hold it
    // for each call. The engine takes it through ChannelLock only, which lets a callback's call
    // back into its own channel see that its thread holds it already (engine.cpp).
    std::mutex mutex;
    std::unique_ptr<Source> source;
    std::vector<ChainSlot> chain;
    int freq;                // playback frequency
    int volume = 100;        // 0..100
    int pan = 0;             // -100..100
    float replayGain = 1.0f; // the loudness correction, applied to new source frames before the chain
    // Resampler input: frames [base, base + count) of the source (base - 1 may be a zero
    // history frame); pos is the absolute, fractional source position being played.
    std::vector<float> in;
    int64_t base = -1;
    int count = 1;
    double pos = 0;
    bool sourceEnded = false;
    int64_t endFrame = -1;
    std::vector<float> scratch; // one block of output frames
    Handle next = 0;            // queued to take over at the end (Engine::channelSetNext)

    // The mixer's output clock (frames handed to the output) just after this channel's last
    // frame: what the output still holds of it when it no longer plays (the heard position).
    // kNothingOut: nothing of its present position went out yet (a seek, a restart).
    static constexpr int64_t kNothingOut = INT64_MIN / 4;
    std::atomic<int64_t> outEnd{kNothingOut};

    // Guarded by `syncMutex` (not `mutex`, so end procedures run without the render lock). End
    // procedures run with neither held, one copied slot at a time; syncCalling is true while one
    // runs, and syncIdle tells a remover waiting for it that it returned.
    std::mutex syncMutex;
    std::condition_variable syncIdle;
    std::vector<SyncSlot> syncs;
    bool syncCalling = false;

    // Guarded by `visMutex`: the last frames played, for FFT, level and sample requests.
    static constexpr int kVisFrames = 4096;
    mutable std::mutex visMutex;
    std::vector<float> vis;
    int visWrite = 0;

    // With `mutex` held: restart the resampler at a source frame.
    void resetAt(int64_t frame);
    // With `mutex` held: makes frames i-1 … i+2 around pos available. False when the source
    // has nothing now (a network stall).
    bool fillFor(int64_t i);
    // With `mutex` held: renders `frames` output frames at outRate into scratch (silence after
    // the end). Returns the frames rendered before the end; sets `finished` at the end.
    int render(int frames, int outRate, bool *finished);
    // With `mutex` held, at the end: what a follower needs to go on in phase.
    HandOver handOver() const;
    // With `mutex` held, before its first block: goes on where the channel before it ended, when
    // both play at the same frequency (between two resampled frames, its last frame before 0).
    void takeOver(const HandOver &before);
    // With `mutex` held: applies replayGain, then runs the chain over new source frames.
    void runChain(float *frames, int count);
    void pushVis(const float *frames, int count);
};

} // namespace orva3::audio
