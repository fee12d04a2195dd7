#pragma once
// The audio engine: one object per process, channels by handle (file streams, tracker modules,
// CD tracks, network streams, decoder channels for input plugins), a mixer thread that feeds
// the output, per-kind global volumes, DSP routines and effect slots per channel, and FFT and
// level data for visualisations.
//
// Lifetime: the program's start-up owns the engine. It calls init() once (the start is also the
// test that sound works) and free() once when the program's event loop has ended, after every
// window and the player are gone. Everything else (the player, plugin hosts, the tool's
// commands that use a started engine) only uses it and never calls init() or free(); a user
// frees its own channels, syncs and DSP routines before it goes. Programs without that
// start-up (the tool's play command, tests) own the engine the same way: who starts it, frees it.
//
// Threads: every public call may come from any thread (normally the user-interface thread).
// The mixer thread renders blocks and calls end procedures and DSP routines. Calls never wait
// for the output device; a network stream is opened synchronously (bounded by its time-out),
// its reading then runs on its own thread.
//
// Callbacks and what they may call:
// - A channel's decoder (Source::read), its DSP routines and its effects run with that channel's
//   lock held: on the mixer thread for a mixed channel, on the caller's thread inside
//   channelGetData for a decoder channel. Called back from there, calls on the same channel that
//   only read or set attributes (positions, lengths, attributes, activity, pause, resume, stop,
//   play without restart, tags, effect parameters, info, FFT and levels) run under that lock;
//   calls that would seek, read or restructure what is running (channelSetPosition,
//   channelPlay with restart, channelGetData, channelSetDSP, channelRemoveDSP, channelSetFX,
//   channelRemoveFX) fail with kErrAlready. Calls on other channels work, but two channels whose
//   callbacks call into each other can deadlock when both run at once: do not. A callback never
//   blocks for long (it delays every channel) and never calls init() or free().
// - End procedures run on the mixer thread with no engine lock held, after the block that ended
//   is handed to the output: they may call anything for any channel (set or remove syncs, play
//   again, free the channel) except free(), which is refused there with kErrAlready (the mixer
//   cannot join itself) and init(). When channelRemoveSync returns on another thread, the
//   procedure is not running and will not run again.
// - Outputs (output.h) are driven by the mixer thread, some calls with the engine's table lock
//   held; the SDL device's callback runs on SDL's thread and touches only its lock-free ring.
//   An output never calls the engine.
//
// Positions and lengths are in bytes of decoded 16-bit stereo at the channel's own sample rate
// (4 bytes per frame), except where a module's order and row are asked for.

#include "audio/errors.h"
#include "audio/source.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orva3::audio {

using Handle = uint32_t;

// Creation flags (the values callers pass through unchanged).
inline constexpr uint32_t kFlag8Bits = 0x1;        // report the channel as 8-bit
inline constexpr uint32_t kFlagFloat = 0x100;      // decoder channels hand out float data
inline constexpr uint32_t kFlagDecode = 0x200000;  // decoder channel: read, never mixed
inline constexpr uint32_t kChannelInfo8Bits = 0x1; // ChannelInfo::flags
// Road flags the player passes. Our channels behave so whatever the flags; the values are kept
// in the channel's flags unchanged.
inline constexpr uint32_t kStreamFlagNetTags = 0x400000; // streamCreateURL: its tags stay readable
inline constexpr uint32_t kMusicFlagMeasurable = 0x8000; // musicLoad: the module's length is measured
inline constexpr uint32_t kCdFlagSeekable = 0x10000;     // cdStreamCreateFile: the track seeks
// channelGetPosition of a module: the order in these low bits, the row above them.
inline constexpr int64_t kMusicPosOrderMask = 0xffff;

// Global configuration options.
enum ConfigOption : int { kConfigStreamVolume = 5, kConfigMusicVolume = 6 };

// Sync types.
inline constexpr int kSyncEnd = 2;
// On a channel queued with channelSetNext: it took over from the channel before it. Runs on
// the mixer thread after that channel's end procedures, under the same rules.
inline constexpr int kSyncJoined = 3;

// Channel activity.
enum Activity : int { kStopped = 0, kPlaying = 1, kStalled = 2, kPaused = 3 };

// Tag lists of network streams.
inline constexpr int kTagsIcy = 4;  // header lines, each zero-terminated, then an empty one
inline constexpr int kTagsMeta = 5; // the current metadata text ("StreamTitle='…';…")

// File position modes of network streams.
inline constexpr int kFilePosCurrent = 0;
inline constexpr int kFilePosDownload = 1;

enum class ChannelKind { Stream, Music, CD, Url, Decoder };

struct ChannelInfo {
    int freq = 0;       // default sample rate
    int chans = 0;      // channels of the medium
    uint32_t flags = 0; // kChannelInfo8Bits when the channel hands out 8-bit data
    ChannelKind kind = ChannelKind::Stream;
};

struct EngineInfo {
    int dsver = 8; // effect support level (our effects always work)
    int outputRate = 44100;
    QString driver; // "pulseaudio", "dummy", "file", "null"
};

// Output selection. From the environment by default:
//   ORVA3_AUDIO_OUT unset      the SDL device (dummy driver when no device opens)
//   ORVA3_AUDIO_OUT=null       consume in real time, play nothing
//   ORVA3_AUDIO_OUT=/x/out.wav write what would be heard to a 16-bit stereo WAV file
//   ORVA3_AUDIO_PACE=nowait    null and file outputs consume as fast as the mixer renders
//                              (tests that must not take real time)
struct OutputSpec {
    enum Kind { Device, Null, File } kind = Device;
    QString path;           // File
    bool realTime = true;   // Null and File
    int64_t maxFrames = -1; // File: frames kept at most (later blocks are dropped); -1 all
    static OutputSpec fromEnvironment();
};

// A DSP routine: processes interleaved stereo float frames at the channel's rate in place. Runs
// with the channel's lock held (see "Callbacks" above).
using DspProc = void (*)(Handle dsp, Handle channel, float *buffer, int frames, void *user);
// An end procedure: called on the mixer thread with no engine lock held (see "Callbacks" above).
using SyncProc = std::function<void(Handle sync, Handle channel)>;

// Effect slots. The algorithms register a factory per type; parameters are a type-specific
// float list (each effect documents its own order). process() runs with the channel's lock held
// like a DSP routine; reset() and the parameter calls run under it too, never at once with it.
class Effect {
public:
    virtual ~Effect() = default;
    virtual void reset(int sampleRate) = 0;
    virtual void process(float *frames, int count) = 0;
    virtual bool setParameters(const std::vector<float> &params) = 0;
    virtual std::vector<float> parameters() const = 0;
};
using EffectFactory = std::function<std::unique_ptr<Effect>()>;
// Effect types (the codes the effect list passes).
enum EffectType : int {
    kFxChorus = 0,
    kFxCompressor = 1,
    kFxDistortion = 2,
    kFxEcho = 3,
    kFxFlanger = 4,
    kFxGargle = 5,
    kFxI3DL2Reverb = 6,
    kFxParamEq = 7,
    kFxReverb = 8,
};

class Engine {
public:
    static Engine &instance();

    // Starts the output. device: 0 no sound (null output), 1 or -1 the default device, n >= 2
    // the (n-2)th device of deviceDescriptions(). An OutputSpec other than Device overrides it.
    // Only the engine's owner calls it (see "Lifetime" above); kErrAlready when started.
    bool init(int device, int freq);
    bool init(int device, int freq, const OutputSpec &spec);
    bool isInitialized() const;
    // Frees every channel and closes the output; only the engine's owner calls it. Refused
    // (kErrAlready) on the mixer thread, that is from a callback.
    void free();
    EngineInfo info() const;
    // Low 16 bits major, high 16 bits minor.
    static uint32_t version();
    // Index 0 "No sound", 1 "Default", then the devices of the system.
    static QStringList deviceDescriptions();

    bool setConfig(int option, int value);
    int getConfig(int option) const;

    // Every call below sets lastError() (kOk on success), as callers of the engine's interface
    // expect; a handle that names no channel gives kErrHandle.

    // Channel creation; 0 on failure with lastError() set.
    Handle streamCreateFile(const QString &path, uint32_t flags);
    // Blocks at most the SYSTEM time-out; netBufferMs is the buffer to fill before playing.
    Handle streamCreateURL(const QString &url, uint32_t flags, int timeoutMs, int netBufferMs);
    Handle musicLoad(const QString &path, uint32_t flags);
    // A CD track given as "<device or .cue image>/TrackNN.cda".
    Handle cdStreamCreateFile(const QString &path, uint32_t flags);
    // A decoder channel for an input plugin or any other source.
    Handle streamCreateFromSource(std::unique_ptr<Source> source, uint32_t flags,
                                  ChannelKind kind = ChannelKind::Decoder);

    bool streamFree(Handle h);
    bool musicFree(Handle h);

    // Transport. play(restart=false) continues from the current position.
    bool channelPlay(Handle h, bool restart = false);
    bool channelPause(Handle h);
    bool channelResume(Handle h);
    bool channelStop(Handle h);
    int channelIsActive(Handle h) const;

    bool channelGetInfo(Handle h, ChannelInfo *info) const;
    // Streams: bytes. Modules: order in the low 16 bits, row in the high 16 bits. -1 on error.
    int64_t channelGetPosition(Handle h) const;
    // Streams: bytes. Modules: order in the low 16 bits, row in the high 16 bits.
    bool channelSetPosition(Handle h, int64_t pos);
    // Bytes played for every kind (modules too).
    int64_t channelGetPositionBytes(Handle h) const;
    // Streams: the byte position being heard now, that is the decoded position less what the
    // output still holds (scaled by the channel's playback frequency). -1 on error.
    int64_t channelGetHeardPosition(Handle h) const;
    // -1 when unknown.
    int64_t streamGetLength(Handle h) const;
    // Streams: decoding ends at this byte position as if the file ended there (the end sync
    // fires, streamGetLength reports it, positions past it are refused). Setting it again moves
    // it; the current position is kept. kErrHandle for modules, kErrPosition for a negative end.
    bool channelSetEndPosition(Handle h, int64_t bytes);
    // playLength: true the length in bytes, false the order count.
    int64_t musicGetLength(Handle h, bool playLength) const;
    QString musicGetName(Handle h) const;
    double channelBytes2Seconds(Handle h, int64_t bytes) const;
    int64_t channelSeconds2Bytes(Handle h, double seconds) const;

    // freq: Hz (0 the default rate, -1 unchanged; 100..100000), volume 0..100 (-1 unchanged),
    // pan -100..100 (below -100 unchanged).
    bool channelSetAttributes(Handle h, int freq, int volume, int pan);
    bool channelGetAttributes(Handle h, int *freq, int *volume, int *pan) const;
    // The ReplayGain factor (1 none, 0 … 16): applied to the decoded samples before DSP routines
    // and effects, from the next block decoded on (what is decoded ahead already keeps its factor).
    bool channelSetReplayGain(Handle h, float linear);
    float channelGetReplayGain(Handle h) const; // -1 on error

    // Gapless hand-over: `next` (a stream or module made but never played) takes over in the
    // same mixed block, at the frame where h ends (its end, or its end position), on the same
    // output. h's end procedures run as for any end, then next's kSyncJoined ones; next counts
    // its position from 0. When next is freed, played or paused by then, h just ends. next = 0
    // drops the queue. kErrIllegalParam for h itself or a decoder channel.
    bool channelSetNext(Handle h, Handle next);
    // The channel queued behind h (0: none).
    Handle channelGetNext(Handle h) const;

    Handle channelSetSync(Handle h, int type, uint64_t param, SyncProc proc);
    bool channelRemoveSync(Handle h, Handle sync);

    // DSP routines and effects share one chain per channel, higher priority first; equal
    // priorities run in the order they were set.
    Handle channelSetDSP(Handle h, DspProc proc, void *user, int priority);
    bool channelRemoveDSP(Handle h, Handle dsp);
    static void registerEffect(int type, EffectFactory factory);
    Handle channelSetFX(Handle h, int type, int priority);
    bool channelRemoveFX(Handle h, Handle fx);
    bool fxSetParameters(Handle fx, const std::vector<float> &params);
    bool fxGetParameters(Handle fx, std::vector<float> *params) const;

    // Decoder channels: reads decoded data (16-bit, or float with kFlagFloat). Returns bytes,
    // -1 at the end or on error.
    int channelGetData(Handle h, void *buffer, int bytes);
    // Visualisation data of what the channel last played: 2048 FFT magnitudes of 4096 samples.
    bool channelGetFFT4096(Handle h, float *magnitudes2048) const;
    // Peak levels 0..32768: left in the low 16 bits, right in the high 16 bits.
    uint32_t channelGetLevel(Handle h) const;
    // The last `frames` interleaved stereo frames played (up to 4096).
    bool channelGetSamples(Handle h, float *out, int frames) const;

    QByteArray streamGetTags(Handle h, int type) const;
    int64_t streamGetFilePosition(Handle h, int mode) const;

    ~Engine();

private:
    Engine();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orva3::audio
