#include "audio/engine.h"

#include "audio/cdsource.h"
#include "audio/channel.h"
#include "audio/effects/effects.h"
#include "audio/endlimitedsource.h"
#include "audio/media_backend.h"
#include "audio/output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <thread>

#ifdef __linux__
#include <pthread.h>
#endif

namespace orva3::audio {

namespace {

thread_local int t_lastError = kOk;
// Set on the mixer thread: it runs end procedures, and it cannot wait for itself.
thread_local bool t_onMixer = false;

constexpr int kBlockFrames = 2048; // 46 ms at 44.1 kHz: few wake-ups, still a short latency
constexpr int kMaxMixed = 64;

struct EffectRegistry {
    std::mutex mutex; // guards factories
    std::map<int, EffectFactory> factories;
};
EffectRegistry &effectRegistry()
{
    static EffectRegistry registry;
    return registry;
}

// The public calls report through lastError(): these set it and hand back the call's result.
template <typename R> R failWith(int code, R result)
{
    t_lastError = code;
    return result;
}
bool fail(int code)
{
    return failWith(code, false);
}

// The channel locks the calling thread holds, innermost first, as a list through the guards on
// its stack (no allocation). Callbacks of a channel (its decoder, DSP routines, effects) run
// with its lock held; when one calls back into that channel, the call finds the lock here
// instead of waiting for its own thread.
struct HeldLock {
    const Channel *channel;
    const HeldLock *outer;
};
thread_local const HeldLock *t_held = nullptr;

bool heldByThisThread(const Channel &c)
{
    for (const HeldLock *l = t_held; l; l = l->outer)
        if (l->channel == &c)
            return true;
    return false;
}

// Takes a channel's lock for the calling thread, or takes nothing when the thread holds it
// already (reentered()): then the caller decides whether its call may go on under the running
// callback.
class ChannelLock {
public:
    explicit ChannelLock(Channel &c) : m_channel(c), m_link{&c, t_held}, m_reentered(heldByThisThread(c))
    {
        if (m_reentered)
            return;
        c.mutex.lock();
        t_held = &m_link;
    }
    ~ChannelLock()
    {
        if (m_reentered)
            return;
        t_held = m_link.outer;
        m_channel.mutex.unlock();
    }
    ChannelLock(const ChannelLock &) = delete;
    ChannelLock &operator=(const ChannelLock &) = delete;
    bool reentered() const { return m_reentered; }

private:
    Channel &m_channel;
    HeldLock m_link;
    bool m_reentered;
};

// What a call does when the calling thread is inside a callback of the same channel: reads and
// attribute changes go on under the lock the thread holds; calls that would seek the decoder,
// change the chain or read the decoder under the callback that is using them are refused.
enum class Reentry { Allow, Refuse };

} // namespace

int lastError()
{
    return t_lastError;
}
void setLastError(int code)
{
    t_lastError = code;
}

OutputSpec OutputSpec::fromEnvironment()
{
    OutputSpec spec;
    const QString out = qEnvironmentVariable("ORVA3_AUDIO_OUT");
    spec.realTime = qEnvironmentVariable("ORVA3_AUDIO_PACE") != QStringLiteral("nowait");
    if (out == QStringLiteral("null"))
        spec.kind = Null;
    else if (!out.isEmpty()) {
        spec.kind = File;
        spec.path = out;
    }
    return spec;
}

struct Engine::Impl {
    // Guards the channel table, the output and the mixer's run state.
    mutable std::mutex tableMutex;
    std::condition_variable wake; // with tableMutex: something may play now
    // Wakes the mixer after a channel's state became kPlaying. The state is set under the
    // channel's lock, not tableMutex, so the notify goes out after tableMutex was taken once:
    // a mixer between its look at the table and its wait holds tableMutex, so the notify cannot
    // fall into that gap and be lost (the idle mixer waits without a time-out).
    void wakeMixer()
    {
        {
            std::lock_guard lock(tableMutex);
        }
        wake.notify_all();
    }
    std::map<Handle, std::shared_ptr<Channel>> channels;
    std::unique_ptr<Output> output;
    std::thread mixer;
    bool quit = false;
    bool initialized = false;

    std::atomic<uint32_t> nextHandle{1};
    std::atomic<int> streamVolume{100};
    std::atomic<int> musicVolume{100};
    std::atomic<uint64_t> slotOrder{0};

    std::once_flag spectrumOnce;
    std::unique_ptr<SpectrumAnalyzer> spectrum; // made on the first FFT; has its own guard

    SpectrumAnalyzer *analyzer()
    {
        std::call_once(spectrumOnce, [this] {
            if (const MediaBackend *backend = mediaBackend())
                spectrum = backend->createSpectrum();
        });
        return spectrum.get();
    }

    Handle newHandle()
    {
        Handle h = nextHandle.fetch_add(1);
        if (h == 0)
            h = nextHandle.fetch_add(1);
        return h;
    }

    std::shared_ptr<Channel> find(Handle h) const
    {
        std::lock_guard lock(tableMutex);
        auto it = channels.find(h);
        return it == channels.end() ? nullptr : it->second;
    }

    // Runs fn(Channel &) for the channel of h; without one, kErrHandle and `fallback`. The error
    // is kOk when fn starts: fn sets its own code where it fails.
    template <typename R, typename Fn> R withChannel(Handle h, R fallback, Fn &&fn) const
    {
        const std::shared_ptr<Channel> c = find(h);
        if (!c)
            return failWith(kErrHandle, fallback);
        t_lastError = kOk;
        return fn(*c);
    }

    // The same with the channel's lock held (see Reentry): a refused re-entry fails with
    // kErrAlready instead of deadlocking.
    template <typename R, typename Fn> R withLocked(Handle h, R fallback, Reentry reentry, Fn &&fn) const
    {
        return withChannel(h, fallback, [&](Channel &c) -> R {
            ChannelLock lock(c);
            if (lock.reentered() && reentry == Reentry::Refuse)
                return failWith(kErrAlready, fallback);
            return fn(c);
        });
    }

    // The channel owning a DSP or effect handle.
    std::shared_ptr<Channel> findSlotOwner(Handle slot) const
    {
        std::vector<std::shared_ptr<Channel>> all;
        {
            std::lock_guard lock(tableMutex);
            for (const auto &[h, c] : channels)
                all.push_back(c);
        }
        for (const auto &c : all) {
            ChannelLock lock(*c); // a callback asking holds its own channel's lock already
            for (const ChainSlot &s : c->chain)
                if (s.handle == slot)
                    return c;
        }
        return nullptr;
    }

    Handle add(std::unique_ptr<Source> source, ChannelKind kind, uint32_t flags)
    {
        if (!source)
            return 0; // the opener set the error
        if (source->sampleRate() <= 0)
            return failWith(kErrFormat, Handle(0));
        const Handle h = newHandle();
        auto channel = std::make_shared<Channel>(h, kind, flags, std::move(source));
        std::lock_guard lock(tableMutex);
        channels.emplace(h, std::move(channel));
        t_lastError = kOk;
        return h;
    }

    // Takes a stream (music false) or a module out of the table.
    bool release(Handle h, bool music)
    {
        std::shared_ptr<Channel> channel;
        {
            std::lock_guard lock(tableMutex);
            auto it = channels.find(h);
            if (it == channels.end() || (it->second->kind == ChannelKind::Music) != music)
                return fail(kErrHandle);
            channel = std::move(it->second);
            channels.erase(it);
            channel->freed = true;
        }
        t_lastError = kOk;
        return true; // the mixer or a caller inside a callback may hold the last reference
    }

    // Output frames handed to the output so far (the mixer's clock).
    std::atomic<int64_t> framesOut{0};
    // Mixer thread only: how the channel that just ended left its resampler, for its follower.
    HandOver handOver;

    void mixerLoop();
    void runProcedures(Channel &c, int type);
    // Renders up to `frames` of a playing channel and adds them to mix at `offset`. At its end it
    // stops and hands out the channel queued behind it (0: none).
    int renderPart(Channel &c, float *mix, int offset, int frames, int rate, bool *finished, Handle *next);
    // The queued channel, now playing; nullptr when it can no longer take over.
    std::shared_ptr<Channel> takeFollower(Handle next);
};

namespace {

// With the channel's visMutex free: the last `frames` frames played, oldest first.
void copyHistory(const Channel &c, float *out, int frames)
{
    std::lock_guard lock(c.visMutex);
    const int from = (c.visWrite - frames + Channel::kVisFrames) % Channel::kVisFrames;
    for (int i = 0; i < frames; ++i) {
        const int at = (from + i) % Channel::kVisFrames;
        out[2 * i] = c.vis[2 * size_t(at)];
        out[2 * i + 1] = c.vis[2 * size_t(at) + 1];
    }
}

// With the channel's lock held.
void insertSlot(Channel &c, ChainSlot slot)
{
    // Higher priority first; among equals, the older slot first.
    auto it = std::find_if(c.chain.begin(), c.chain.end(),
                           [&](const ChainSlot &s) { return s.priority < slot.priority; });
    c.chain.insert(it, std::move(slot));
}

// With the channel's lock held: takes a DSP routine (effect = false) or an effect out of the
// chain. False when the channel has no such slot.
bool removeSlot(Channel &c, Handle slot, bool effect)
{
    const auto it = std::find_if(c.chain.begin(), c.chain.end(), [slot, effect](const ChainSlot &s) {
        return s.handle == slot && (effect ? bool(s.effect) : bool(s.proc));
    });
    if (it == c.chain.end())
        return false;
    c.chain.erase(it);
    return true;
}

// With the channel's lock held: the effect of a slot handle, nullptr when there is none.
Effect *effectOf(Channel &c, Handle fx)
{
    for (ChainSlot &s : c.chain)
        if (s.handle == fx && s.effect)
            return s.effect.get();
    return nullptr;
}

} // namespace

Engine &Engine::instance()
{
    static Engine engine;
    return engine;
}

// The built-in effects are there from the engine's creation, once per process: decoder channels
// take effects without init(), and a later registerEffect() (a test's own effect) stays in force.
Engine::Engine() : d(std::make_unique<Impl>())
{
    effects::registerBuiltInEffects();
}

Engine::~Engine()
{
    free();
}

uint32_t Engine::version()
{
    return 3u | (1u << 16);
}

QStringList Engine::deviceDescriptions()
{
    QStringList names{QStringLiteral("No sound"), QStringLiteral("Default")};
    names += sdlDeviceNames();
    return names;
}

bool Engine::init(int device, int freq)
{
    return init(device, freq, OutputSpec::fromEnvironment());
}

bool Engine::init(int device, int freq, const OutputSpec &spec)
{
    std::unique_lock lock(d->tableMutex);
    if (d->initialized)
        return fail(kErrAlready);
    if (freq <= 0)
        freq = 44100;
    if (freq < 8000 || freq > 192000)
        return fail(kErrFormat);
    std::unique_ptr<Output> out;
    if (spec.kind == OutputSpec::File) {
        out = openFileOutput(spec.path, freq, spec.realTime, spec.maxFrames);
        if (!out)
            return fail(kErrCreate);
    } else if (spec.kind == OutputSpec::Null || device == 0) {
        out = openNullOutput(freq, spec.kind == OutputSpec::Null ? spec.realTime : true);
    } else {
        QString name;
        if (device >= 2) {
            const QStringList names = sdlDeviceNames();
            if (device - 2 < names.size())
                name = names[device - 2];
        }
        out = openSdlOutput(name, freq);
        if (!out)
            return fail(kErrDriver);
    }
    d->output = std::move(out);
    d->quit = false;
    d->initialized = true;
    d->mixer = std::thread([this] { d->mixerLoop(); });
    t_lastError = kOk;
    return true;
}

bool Engine::isInitialized() const
{
    std::lock_guard lock(d->tableMutex);
    return d->initialized;
}

void Engine::free()
{
    // A callback on the mixer thread would join its own thread: refused.
    if (t_onMixer) {
        t_lastError = kErrAlready;
        return;
    }
    std::thread mixer;
    std::map<Handle, std::shared_ptr<Channel>> channels;
    {
        std::lock_guard lock(d->tableMutex);
        d->quit = true;
        mixer = std::move(d->mixer);
        channels.swap(d->channels);
        for (auto &[h, c] : channels)
            c->freed = true;
    }
    d->wake.notify_all();
    if (mixer.joinable())
        mixer.join();
    channels.clear();
    std::lock_guard lock(d->tableMutex);
    if (d->output)
        d->output->flush();
    d->output.reset();
    d->initialized = false;
}

EngineInfo Engine::info() const
{
    std::lock_guard lock(d->tableMutex);
    EngineInfo info;
    if (d->output) {
        info.outputRate = d->output->rate();
        info.driver = d->output->driver();
    }
    return info;
}

bool Engine::setConfig(int option, int value)
{
    if (value < 0 || value > 100)
        return fail(kErrIllegalParam);
    if (option == kConfigStreamVolume)
        d->streamVolume = value;
    else if (option == kConfigMusicVolume)
        d->musicVolume = value;
    else
        return fail(kErrIllegalType);
    t_lastError = kOk;
    return true;
}

int Engine::getConfig(int option) const
{
    if (option == kConfigStreamVolume)
        return d->streamVolume;
    if (option == kConfigMusicVolume)
        return d->musicVolume;
    return failWith(kErrIllegalType, -1);
}

Handle Engine::streamCreateFile(const QString &path, uint32_t flags)
{
    const MediaBackend *backend = mediaBackend();
    if (!backend)
        return failWith(kErrNotAvailable, Handle(0));
    return d->add(backend->openFile(path), ChannelKind::Stream, flags);
}

Handle Engine::streamCreateURL(const QString &url, uint32_t flags, int timeoutMs, int netBufferMs)
{
    const MediaBackend *backend = mediaBackend();
    if (!backend)
        return failWith(kErrNotAvailable, Handle(0));
    return d->add(backend->openUrl(url, timeoutMs, netBufferMs), ChannelKind::Url, flags);
}

Handle Engine::musicLoad(const QString &path, uint32_t flags)
{
    int rate = 44100;
    {
        std::lock_guard lock(d->tableMutex);
        if (d->output)
            rate = d->output->rate();
    }
    const MediaBackend *backend = mediaBackend();
    if (!backend)
        return failWith(kErrNotAvailable, Handle(0));
    return d->add(backend->openModule(path, rate), ChannelKind::Music, flags);
}

Handle Engine::cdStreamCreateFile(const QString &path, uint32_t flags)
{
    return d->add(openCdSource(path), ChannelKind::CD, flags);
}

Handle Engine::streamCreateFromSource(std::unique_ptr<Source> source, uint32_t flags, ChannelKind kind)
{
    if (!source)
        return failWith(kErrIllegalParam, Handle(0));
    return d->add(std::move(source), kind, flags);
}

bool Engine::streamFree(Handle h)
{
    return d->release(h, false);
}

bool Engine::musicFree(Handle h)
{
    return d->release(h, true);
}

bool Engine::channelPlay(Handle h, bool restart)
{
    const bool played = d->withChannel(h, false, [&](Channel &c) {
        if (c.isDecoder())
            return fail(kErrDecode);
        if (!isInitialized())
            return fail(kErrInit);
        ChannelLock lock(c);
        if (restart) {
            if (lock.reentered())
                return fail(kErrAlready); // a seek under the decoder that is running
            if (c.source->seek(0) || c.source->isModule())
                c.resetAt(0);
        }
        c.state = kPlaying;
        return true;
    });
    if (played)
        d->wakeMixer();
    return played;
}

bool Engine::channelPause(Handle h)
{
    return d->withLocked(h, false, Reentry::Allow, [](Channel &c) {
        if (c.state != kPlaying)
            return fail(kErrNotPlaying);
        c.state = kPaused;
        return true;
    });
}

bool Engine::channelResume(Handle h)
{
    const bool resumed = d->withLocked(h, false, Reentry::Allow, [](Channel &c) {
        if (c.state != kPaused)
            return fail(kErrNotPlaying);
        c.state = kPlaying;
        return true;
    });
    if (resumed)
        d->wakeMixer();
    return resumed;
}

bool Engine::channelStop(Handle h)
{
    return d->withLocked(h, false, Reentry::Allow, [](Channel &c) {
        c.state = kStopped;
        return true;
    });
}

int Engine::channelIsActive(Handle h) const
{
    return d->withChannel(h, int(kStopped), [](Channel &c) -> int {
        const int state = c.state;
        if (state == kPlaying && c.kind == ChannelKind::Url) {
            ChannelLock lock(c);
            if (c.source->stalled())
                return kStalled;
        }
        return state;
    });
}

bool Engine::channelGetInfo(Handle h, ChannelInfo *info) const
{
    return d->withChannel(h, false, [info](Channel &c) {
        info->freq = c.defaultRate;
        info->chans = c.mediumChannels;
        info->flags = (c.flags & kFlag8Bits) ? kChannelInfo8Bits : 0;
        info->kind = c.kind;
        return true;
    });
}

int64_t Engine::channelGetPosition(Handle h) const
{
    return d->withLocked(h, int64_t(-1), Reentry::Allow, [](Channel &c) -> int64_t {
        if (c.source->isModule())
            return int64_t(uint32_t(c.source->currentOrder() & 0xffff) |
                           uint32_t(c.source->currentRow() & 0xffff) << 16);
        return int64_t(std::floor(c.pos)) * 4;
    });
}

int64_t Engine::channelGetPositionBytes(Handle h) const
{
    return d->withLocked(h, int64_t(-1), Reentry::Allow,
                         [](Channel &c) { return int64_t(std::floor(c.pos)) * 4; });
}

int64_t Engine::channelGetHeardPosition(Handle h) const
{
    return d->withChannel(h, int64_t(-1), [this](Channel &c) {
        int latency = 0, outRate = 0;
        int64_t written = 0;
        {
            std::lock_guard lock(d->tableMutex);
            if (d->output) {
                latency = d->output->latencyFrames();
                outRate = d->output->rate();
            }
            written = d->framesOut;
        }
        // What is not heard yet of this channel: what the output holds, less what was written
        // after its last frame (a channel that ended, and the one that took over from it, share
        // the device), plus its frames of a block the mixer has not handed over yet (after < 0).
        const int64_t after = written - c.outEnd;
        const int64_t heldOut = std::max<int64_t>(0, latency - after);
        ChannelLock lock(c);
        const double held = outRate > 0 ? double(heldOut) * c.freq / outRate : 0.0;
        return int64_t(std::floor(std::max(0.0, c.pos - held))) * 4;
    });
}

bool Engine::channelSetPosition(Handle h, int64_t pos)
{
    return d->withLocked(h, false, Reentry::Refuse, [pos](Channel &c) {
        if (c.source->isModule()) {
            const int order = int(pos & 0xffff);
            const int row = int((pos >> 16) & 0xffff);
            if (!c.source->seekOrder(order, row))
                return fail(kErrPosition);
            c.resetAt(std::max<int64_t>(0, c.source->framePosition()));
            return true;
        }
        if (pos < 0)
            return fail(kErrPosition);
        const int64_t frame = pos / 4;
        const int64_t length = c.source->lengthFrames();
        if (length >= 0 && frame > length)
            return fail(kErrPosition);
        if (!c.source->seek(frame))
            return fail(c.source->isNetwork() ? kErrNotFile : kErrPosition);
        c.resetAt(frame);
        return true;
    });
}

bool Engine::channelSetEndPosition(Handle h, int64_t bytes)
{
    return d->withLocked(h, false, Reentry::Refuse, [bytes](Channel &c) {
        if (c.source->isModule() || c.source->isNetwork())
            return fail(kErrHandle);
        if (bytes < 0)
            return fail(kErrPosition);
        const int64_t endFrame = bytes / 4;
        if (auto *limited = dynamic_cast<EndLimitedSource *>(c.source.get())) {
            limited->setEnd(endFrame);
        } else {
            c.source = std::make_unique<EndLimitedSource>(std::move(c.source), endFrame);
        }
        // The decoder starts again where the channel is (at most the end), so what was read
        // ahead past the new end is not played.
        const int64_t frame = std::min<int64_t>(int64_t(std::floor(c.pos)), endFrame);
        if (!c.source->seek(frame))
            return fail(kErrPosition);
        c.resetAt(frame);
        return true;
    });
}

int64_t Engine::streamGetLength(Handle h) const
{
    return d->withLocked(h, int64_t(-1), Reentry::Allow, [](Channel &c) -> int64_t {
        const int64_t frames = c.source->lengthFrames();
        if (frames < 0)
            return failWith(kErrNotAvailable, int64_t(-1));
        return frames * 4;
    });
}

int64_t Engine::musicGetLength(Handle h, bool playLength) const
{
    return d->withLocked(h, int64_t(-1), Reentry::Allow, [playLength](Channel &c) -> int64_t {
        if (!c.source->isModule())
            return failWith(kErrHandle, int64_t(-1));
        return playLength ? c.source->lengthFrames() * 4 : c.source->orderCount();
    });
}

QString Engine::musicGetName(Handle h) const
{
    return d->withLocked(h, QString(), Reentry::Allow, [](Channel &c) {
        if (!c.source->isModule())
            return failWith(kErrHandle, QString());
        return c.source->title();
    });
}

double Engine::channelBytes2Seconds(Handle h, int64_t bytes) const
{
    return d->withChannel(h, -1.0, [bytes](Channel &c) { return double(bytes) / (4.0 * c.defaultRate); });
}

int64_t Engine::channelSeconds2Bytes(Handle h, double seconds) const
{
    return d->withChannel(
        h, int64_t(-1), [seconds](Channel &c) { return int64_t(std::llround(seconds * c.defaultRate)) * 4; });
}

bool Engine::channelSetAttributes(Handle h, int freq, int volume, int pan)
{
    if ((freq != -1 && freq != 0 && (freq < 100 || freq > 100000)) || volume < -1 || volume > 100 ||
        pan > 100)
        return d->withChannel(h, false, [](Channel &) { return fail(kErrIllegalParam); });
    // Allowed inside a callback: the resampler takes the new frequency at its next block.
    return d->withLocked(h, false, Reentry::Allow, [=](Channel &c) {
        if (freq == 0)
            c.freq = c.defaultRate;
        else if (freq > 0)
            c.freq = freq;
        if (volume >= 0)
            c.volume = volume;
        if (pan >= -100)
            c.pan = pan;
        return true;
    });
}

bool Engine::channelGetAttributes(Handle h, int *freq, int *volume, int *pan) const
{
    return d->withLocked(h, false, Reentry::Allow, [=](Channel &c) {
        if (freq)
            *freq = c.freq;
        if (volume)
            *volume = c.volume;
        if (pan)
            *pan = c.pan;
        return true;
    });
}

bool Engine::channelSetReplayGain(Handle h, float linear)
{
    if (!std::isfinite(linear) || linear < 0.0f || linear > 16.0f)
        return d->withChannel(h, false, [](Channel &) { return fail(kErrIllegalParam); });
    return d->withLocked(h, false, Reentry::Allow, [linear](Channel &c) {
        c.replayGain = linear;
        return true;
    });
}

bool Engine::channelSetNext(Handle h, Handle next)
{
    return d->withChannel(h, false, [&](Channel &c) {
        if (next != 0) {
            const std::shared_ptr<Channel> f = d->find(next);
            if (!f)
                return fail(kErrHandle);
            if (f.get() == &c || f->isDecoder() || c.isDecoder())
                return fail(kErrIllegalParam);
        }
        ChannelLock lock(c); // the mixer reads it at the end, under this lock
        c.next = next;
        return true;
    });
}

float Engine::channelGetReplayGain(Handle h) const
{
    return d->withLocked(h, -1.0f, Reentry::Allow, [](Channel &c) { return c.replayGain; });
}

Handle Engine::channelGetNext(Handle h) const
{
    return d->withLocked(h, Handle(0), Reentry::Allow, [](Channel &c) { return c.next; });
}

Handle Engine::channelSetSync(Handle h, int type, uint64_t, SyncProc proc)
{
    return d->withChannel(h, Handle(0), [&](Channel &c) {
        if ((type != kSyncEnd && type != kSyncJoined) || !proc)
            return failWith(kErrIllegalType, Handle(0));
        const Handle sync = d->newHandle();
        std::lock_guard lock(c.syncMutex);
        c.syncs.push_back(SyncSlot{sync, type, std::move(proc)});
        return sync;
    });
}

bool Engine::channelRemoveSync(Handle h, Handle sync)
{
    return d->withChannel(h, false, [sync](Channel &c) {
        std::unique_lock lock(c.syncMutex);
        const auto it = std::find_if(c.syncs.begin(), c.syncs.end(),
                                     [sync](const SyncSlot &s) { return s.handle == sync; });
        if (it == c.syncs.end())
            return fail(kErrHandle);
        c.syncs.erase(it);
        // Once this returns the procedure is not running and never runs again, so its owner may
        // go. On the mixer thread (an end procedure removing itself or another) nothing else
        // runs procedures, so there is nothing to wait for.
        if (!t_onMixer)
            c.syncIdle.wait(lock, [&c] { return !c.syncCalling; });
        return true;
    });
}

Handle Engine::channelSetDSP(Handle h, DspProc proc, void *user, int priority)
{
    return d->withChannel(h, Handle(0), [&](Channel &c) {
        if (!proc)
            return failWith(kErrIllegalParam, Handle(0));
        ChannelLock lock(c);
        if (lock.reentered())
            return failWith(kErrAlready, Handle(0)); // the chain is being run
        ChainSlot slot;
        slot.handle = d->newHandle();
        slot.priority = priority;
        slot.order = d->slotOrder++;
        slot.proc = proc;
        slot.user = user;
        const Handle dsp = slot.handle;
        insertSlot(c, std::move(slot));
        return dsp;
    });
}

bool Engine::channelRemoveDSP(Handle h, Handle dsp)
{
    return d->withLocked(h, false, Reentry::Refuse,
                         [dsp](Channel &c) { return removeSlot(c, dsp, false) || fail(kErrHandle); });
}

void Engine::registerEffect(int type, EffectFactory factory)
{
    auto &registry = effectRegistry();
    std::lock_guard lock(registry.mutex);
    if (factory)
        registry.factories[type] = std::move(factory);
    else
        registry.factories.erase(type);
}

Handle Engine::channelSetFX(Handle h, int type, int priority)
{
    return d->withChannel(h, Handle(0), [&](Channel &c) {
        EffectFactory factory;
        {
            auto &registry = effectRegistry();
            std::lock_guard lock(registry.mutex);
            auto it = registry.factories.find(type);
            if (it != registry.factories.end())
                factory = it->second;
        }
        if (!factory)
            return failWith(kErrIllegalType, Handle(0));
        ChainSlot slot;
        slot.handle = d->newHandle();
        slot.priority = priority;
        slot.order = d->slotOrder++;
        slot.effect = factory();
        if (!slot.effect)
            return failWith(kErrNoFX, Handle(0));
        slot.effect->reset(c.defaultRate);
        const Handle fx = slot.handle;
        ChannelLock lock(c);
        if (lock.reentered())
            return failWith(kErrAlready, Handle(0)); // the chain is being run
        insertSlot(c, std::move(slot));
        return fx;
    });
}

bool Engine::channelRemoveFX(Handle h, Handle fx)
{
    return d->withLocked(h, false, Reentry::Refuse,
                         [fx](Channel &c) { return removeSlot(c, fx, true) || fail(kErrHandle); });
}

bool Engine::fxSetParameters(Handle fx, const std::vector<float> &params)
{
    const auto c = d->findSlotOwner(fx);
    if (!c)
        return fail(kErrHandle);
    ChannelLock lock(*c);
    Effect *effect = effectOf(*c, fx);
    if (!effect)
        return fail(kErrHandle); // removed meanwhile
    if (!effect->setParameters(params))
        return fail(kErrIllegalParam);
    t_lastError = kOk;
    return true;
}

bool Engine::fxGetParameters(Handle fx, std::vector<float> *params) const
{
    const auto c = d->findSlotOwner(fx);
    if (!c)
        return fail(kErrHandle);
    ChannelLock lock(*c);
    const Effect *effect = effectOf(*c, fx);
    if (!effect)
        return fail(kErrHandle);
    *params = effect->parameters();
    t_lastError = kOk;
    return true;
}

int Engine::channelGetData(Handle h, void *buffer, int bytes)
{
    return d->withChannel(h, -1, [&](Channel &c) {
        if (!c.isDecoder())
            return failWith(kErrNotAvailable, -1);
        const bool asFloat = (c.flags & kFlagFloat) != 0;
        const int frameBytes = asFloat ? 8 : 4;
        const int frames = std::max(bytes, 0) / frameBytes;
        ChannelLock lock(c);
        if (lock.reentered())
            return failWith(kErrAlready, -1); // the decoder, the chain and scratch are in use
        int done = 0;
        float *tmp = c.scratch.data();
        const int chunk = int(c.scratch.size() / 2);
        while (done < frames) {
            const int want = std::min(chunk, frames - done);
            const int got = c.source->read(tmp, want);
            if (got <= 0)
                break;
            c.runChain(tmp, got);
            if (asFloat) {
                std::memcpy(static_cast<float *>(buffer) + 2 * size_t(done), tmp,
                            sizeof(float) * 2 * size_t(got));
            } else {
                int16_t *out = static_cast<int16_t *>(buffer) + 2 * size_t(done);
                for (int i = 0; i < 2 * got; ++i)
                    out[i] = int16_t(std::lrint(std::clamp(tmp[i], -1.0f, 1.0f) * 32767.0f));
            }
            done += got;
            c.pos += got;
        }
        if (done == 0 && frames > 0)
            return c.source->atEnd() ? failWith(kErrNotAvailable, -1) : 0;
        return done * frameBytes;
    });
}

bool Engine::channelGetSamples(Handle h, float *out, int frames) const
{
    return d->withChannel(h, false, [=](Channel &c) {
        copyHistory(c, out, std::clamp(frames, 0, Channel::kVisFrames));
        return true;
    });
}

bool Engine::channelGetFFT4096(Handle h, float *magnitudes) const
{
    return d->withChannel(h, false, [&](Channel &c) {
        std::array<float, 2 * Channel::kVisFrames> samples;
        copyHistory(c, samples.data(), Channel::kVisFrames);
        SpectrumAnalyzer *analyzer = d->analyzer();
        if (!analyzer)
            return fail(kErrNotAvailable);
        if (!analyzer->magnitudes(samples.data(), magnitudes))
            return fail(kErrMemory);
        return true;
    });
}

uint32_t Engine::channelGetLevel(Handle h) const
{
    // The peak of the last 20 ms played.
    return d->withChannel(h, 0u, [](Channel &c) {
        const int frames = std::clamp(c.defaultRate / 50, 1, Channel::kVisFrames);
        std::array<float, 2 * Channel::kVisFrames> samples;
        copyHistory(c, samples.data(), frames);
        float left = 0, right = 0;
        for (int i = 0; i < frames; ++i) {
            left = std::max(left, std::fabs(samples[2 * size_t(i)]));
            right = std::max(right, std::fabs(samples[2 * size_t(i) + 1]));
        }
        const auto level = [](float v) { return uint32_t(std::lrint(std::min(v, 1.0f) * 32768.0f)); };
        return level(left) | level(right) << 16;
    });
}

QByteArray Engine::streamGetTags(Handle h, int type) const
{
    return d->withLocked(h, QByteArray(), Reentry::Allow, [type](Channel &c) {
        QByteArray tags;
        if (type == kTagsIcy)
            tags = c.source->headerTags();
        else if (type == kTagsMeta)
            tags = c.source->metaTags(int64_t(c.pos));
        t_lastError = tags.isEmpty() ? kErrNotAvailable : kOk;
        return tags;
    });
}

int64_t Engine::streamGetFilePosition(Handle h, int mode) const
{
    return d->withLocked(h, int64_t(-1), Reentry::Allow, [mode](Channel &c) -> int64_t {
        if (!c.source->isNetwork() || (mode != kFilePosCurrent && mode != kFilePosDownload))
            return failWith(kErrNotFile, int64_t(-1));
        return c.source->downloadedBytes();
    });
}

// Procedures (end, joined) run without syncMutex, each from a copy of its slot, so one may set or
// remove syncs of its own channel (or free it). A procedure removed by an earlier one of the
// same pass is skipped; syncCalling lets a remover on another thread wait for the one running.
void Engine::Impl::runProcedures(Channel &c, int type)
{
    std::unique_lock lock(c.syncMutex);
    std::vector<Handle> due;
    for (const SyncSlot &s : c.syncs)
        if (s.type == type)
            due.push_back(s.handle);
    for (const Handle sync : due) {
        if (c.freed)
            break;
        const auto it = std::find_if(c.syncs.begin(), c.syncs.end(),
                                     [sync](const SyncSlot &s) { return s.handle == sync; });
        if (it == c.syncs.end())
            continue;
        const SyncProc proc = it->proc;
        c.syncCalling = true;
        lock.unlock();
        proc(sync, c.handle);
        lock.lock();
        c.syncCalling = false;
        c.syncIdle.notify_all();
    }
}

int Engine::Impl::renderPart(Channel &c, float *mix, int offset, int frames, int rate, bool *finished,
                             Handle *next)
{
    int rendered = 0;
    {
        ChannelLock channelLock(c); // the decoder and the chain run under it
        *finished = false;
        *next = 0;
        if (c.state != kPlaying)
            return 0;
        rendered = c.render(frames, rate, finished);
        const float global =
            float(c.kind == ChannelKind::Music ? musicVolume.load() : streamVolume.load()) / 100.0f;
        const float gain = global * float(c.volume) / 100.0f;
        const float gl = gain * (c.pan > 0 ? 1.0f - float(c.pan) / 100.0f : 1.0f);
        const float gr = gain * (c.pan < 0 ? 1.0f + float(c.pan) / 100.0f : 1.0f);
        float *s = c.scratch.data();
        float *m = mix + 2 * size_t(offset);
        for (int i = 0; i < rendered; ++i) {
            s[2 * i] *= gl;
            s[2 * i + 1] *= gr;
            m[2 * size_t(i)] += s[2 * i];
            m[2 * size_t(i) + 1] += s[2 * i + 1];
        }
        if (*finished) {
            c.state = kStopped;
            *next = c.next;
            c.next = 0; // taken once: played again, the channel ends on its own
            if (*next)
                handOver = c.handOver();
        }
    }
    c.outEnd = framesOut.load() + offset + rendered;
    if (rendered > 0)
        c.pushVis(c.scratch.data(), rendered);
    return rendered;
}

std::shared_ptr<Channel> Engine::Impl::takeFollower(Handle next)
{
    const std::shared_ptr<Channel> f = next ? find(next) : nullptr;
    if (!f || f->freed || f->isDecoder())
        return nullptr;
    ChannelLock lock(*f);
    if (f->state != kStopped)
        return nullptr; // played or paused by someone since it was queued
    f->takeOver(handOver);
    f->state = kPlaying;
    return f;
}

void Engine::Impl::mixerLoop()
{
    t_onMixer = true;
#ifdef __linux__
    pthread_setname_np(pthread_self(), "orva3-mixer"); // how profilers and /proc name it
#endif
    std::array<std::shared_ptr<Channel>, kMaxMixed> active;
    // What happened in a block, in order: ends and hand-overs, announced after it is out.
    struct Announcement {
        std::shared_ptr<Channel> channel;
        int type;
    };
    std::vector<Announcement> announce;
    announce.reserve(2 * kMaxMixed);
    std::vector<float> mix(size_t(kBlockFrames) * 2);
    std::unique_lock lock(tableMutex);
    Output *out = output.get();
    const int rate = out->rate();
    // Nothing plays: the output's idle() is due (at once when playing stopped), or the time
    // it asked for. The sleep ends early when a channel plays (wakeMixer) or the engine goes.
    bool idleDue = true;
    std::chrono::milliseconds idleWait = Output::kIdleUntilPlay;
    while (!quit) {
        int n = 0;
        for (const auto &[h, c] : channels)
            if (n < kMaxMixed && c->state == kPlaying && !c->isDecoder())
                active[size_t(n++)] = c;
        if (n == 0) {
            if (idleDue) {
                // Without the lock: a device output may close its device here.
                lock.unlock();
                idleWait = out->idle();
                lock.lock();
                idleDue = false;
                continue; // the table again, under the lock, before sleeping
            }
            if (idleWait == Output::kIdleUntilPlay)
                wake.wait(lock);
            else
                wake.wait_for(lock, idleWait);
            idleDue = true;
            continue;
        }
        idleDue = true;
        lock.unlock();

        std::fill(mix.begin(), mix.end(), 0.0f);
        // A block is as long as the longest channel's part of it: a channel that ends or stalls
        // (a network stream waiting for data) inside it adds no silence of its own, so a file
        // output holds exactly what played. When every channel is stalled nothing is written.
        int longest = 0;
        bool anyEnded = false;
        for (int k = 0; k < n; ++k) {
            bool finished = false;
            Handle next = 0;
            int offset = 0;
            int rendered =
                renderPart(*active[size_t(k)], mix.data(), 0, kBlockFrames, rate, &finished, &next);
            std::shared_ptr<Channel> ended = active[size_t(k)];
            // A queued channel goes on at the frame where this one ended, in the same block.
            while (finished) {
                anyEnded = true;
                announce.push_back({ended, kSyncEnd});
                std::shared_ptr<Channel> follower = takeFollower(next);
                if (!follower)
                    break;
                announce.push_back({follower, kSyncJoined});
                offset += rendered;
                rendered =
                    renderPart(*follower, mix.data(), offset, kBlockFrames - offset, rate, &finished, &next);
                ended = std::move(follower);
            }
            longest = std::max(longest, offset + rendered);
        }
        if (longest > 0) {
            out->write(mix.data(), longest);
            framesOut += longest;
        } else if (!anyEnded) {
            active[0]->source->waitForData(std::chrono::milliseconds(5));
        }
        // End procedures run after the block is out, so what they announce has been heard
        // (up to the device's own buffer).
        for (const Announcement &a : announce)
            runProcedures(*a.channel, a.type);
        announce.clear();
        if (std::any_of(active.begin(), active.begin() + n,
                        [](const auto &c) { return c->state != kPlaying; }))
            out->flush();
        // A freed channel's last reference may go here, on the mixer thread.
        for (int k = 0; k < n; ++k)
            active[size_t(k)].reset();
        lock.lock();
    }
}

} // namespace orva3::audio
