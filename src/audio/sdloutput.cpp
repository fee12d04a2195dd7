// The sound device through SDL2 audio. The mixer thread writes into a single-producer,
// single-consumer ring; SDL's callback thread drains it and plays silence on an underrun.
#include "audio/output.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace orva3::audio {

namespace {

constexpr int kDeviceFrames = 2048;
constexpr int kRingFrames = 6144;

class SdlOutput final : public Output {
public:
    ~SdlOutput() override
    {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        if (m_subsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(const QString &deviceName, int rate)
    {
        // One SDL audio start serves the recorder too, and only a start with this hint lists the
        // monitors of the outputs among its capture devices (recording what is playing).
        SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        m_subsystem = true;
        m_ring.assign(size_t(kRingFrames) * 2, 0.0f);
        m_name = deviceName.toUtf8();
        m_rate = rate;
        if (!openDevice())
            return false;
        m_driver = QString::fromUtf8(SDL_GetCurrentAudioDriver());
        return true;
    }

    int rate() const override { return m_rate; }
    QString driver() const override { return m_driver; }
    int latencyFrames() const override
    {
        // The ring's content plus one device period, which SDL took in its last callback.
        return int(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire)) +
               m_deviceFrames.load(std::memory_order_acquire);
    }

    void write(const float *frames, int count) override
    {
        count = std::min(count, kRingFrames);
        // Wait until the whole block fits, so the mixer wakes once per block rather than
        // once per device period.
        const auto space = [this] {
            return kRingFrames -
                   int(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire));
        };
        if (space() < count) {
            std::unique_lock lock(m_waitMutex);
            m_wantSpace.store(count, std::memory_order_release);
            // A device that stopped calling back (unplugged, suspended) must not hold the mixer
            // for ever: after a second without room the block is dropped.
            for (int waits = 0; space() < count && waits < 20; ++waits)
                m_drained.wait_for(lock, std::chrono::milliseconds(50));
            m_wantSpace.store(0, std::memory_order_release);
            if (space() < count)
                return;
        }
        const int64_t w = m_written.load(std::memory_order_relaxed);
        const int at = int(w % kRingFrames);
        const int first = std::min(count, kRingFrames - at);
        std::memcpy(m_ring.data() + 2 * size_t(at), frames, sizeof(float) * 2 * size_t(first));
        std::memcpy(m_ring.data(), frames + 2 * size_t(first), sizeof(float) * 2 * size_t(count - first));
        m_written.store(w + count, std::memory_order_release);
    }

private:
    bool openDevice()
    {
        SDL_AudioSpec want{};
        want.freq = m_rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kDeviceFrames;
        want.callback = &SdlOutput::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(m_name.isEmpty() ? nullptr : m_name.constData(), 0, &want, &have, 0);
        if (!m_device)
            return false;
        m_deviceFrames.store(have.samples, std::memory_order_release);
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    static void SDLCALL callback(void *user, Uint8 *stream, int len)
    {
        auto *self = static_cast<SdlOutput *>(user);
        auto *out = reinterpret_cast<float *>(stream);
        const int frames = len / int(2 * sizeof(float));
        const int64_t r = self->m_read.load(std::memory_order_relaxed);
        const int64_t available = self->m_written.load(std::memory_order_acquire) - r;
        const int n = int(std::min<int64_t>(available, frames));
        const int at = int(r % kRingFrames);
        const int first = std::min(n, kRingFrames - at);
        std::memcpy(out, self->m_ring.data() + 2 * size_t(at), sizeof(float) * 2 * size_t(first));
        std::memcpy(out + 2 * first, self->m_ring.data(), sizeof(float) * 2 * size_t(n - first));
        std::memset(out + 2 * n, 0, sizeof(float) * 2 * size_t(frames - n));
        self->m_read.store(r + n, std::memory_order_release);
        const int want = self->m_wantSpace.load(std::memory_order_acquire);
        if (want > 0 &&
            kRingFrames - int(self->m_written.load(std::memory_order_acquire) - (r + n)) >= want) {
            // Only when the waiting block fits; the lock keeps the wake-up from being lost.
            std::lock_guard lock(self->m_waitMutex);
            self->m_drained.notify_one();
        }
    }

    // Open for the output's life. Closing it while idle (SDL's thread feeds the device silence)
    // raced with the video's own SDL sound output (mpv falls back to SDL when no sound server
    // answers) opening and closing devices on its thread: SDL's device table is not guarded
    // against that, and the heap was corrupted.
    SDL_AudioDeviceID m_device = 0;
    bool m_subsystem = false;
    QByteArray m_name;
    int m_rate = 44100;
    std::atomic<int> m_deviceFrames{0};
    QString m_driver;
    // The ring: written by the mixer thread, read by SDL's thread; the two counters order it
    // (no lock).
    std::vector<float> m_ring;
    std::atomic<int64_t> m_written{0};
    std::atomic<int64_t> m_read{0};
    // m_waitMutex only serves the mixer's wait for room (m_drained, m_wantSpace).
    std::mutex m_waitMutex;
    std::condition_variable m_drained;
    std::atomic<int> m_wantSpace{0}; // frames the mixer waits to fit; 0 when it does not wait
};

} // namespace

std::unique_ptr<Output> openSdlOutput(const QString &deviceName, int rate)
{
    auto out = std::make_unique<SdlOutput>();
    if (out->open(deviceName, rate))
        return out;
    out.reset();
    // No device: SDL does not fall back by itself, so take its dummy driver, which paces in
    // real time and plays nothing.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    auto dummy = std::make_unique<SdlOutput>();
    if (dummy->open(QString(), rate))
        return dummy;
    return nullptr;
}

QStringList sdlDeviceNames()
{
    QStringList names;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return names;
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i)
        if (const char *name = SDL_GetAudioDeviceName(i, 0))
            names << QString::fromUtf8(name);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

} // namespace orva3::audio
