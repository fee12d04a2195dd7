// The sound device through SDL2 audio. The mixer thread writes into a single-producer,
// single-consumer ring; SDL's callback thread drains it and plays silence on an underrun.
#include "audio/output.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace orva3::audio {

namespace {

constexpr int kDeviceFrames = 1024;
constexpr int kRingFrames = 4096;

class SdlOutput final : public Output {
public:
    ~SdlOutput() override
    {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(const QString &deviceName, int rate)
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        m_ring.assign(size_t(kRingFrames) * 2, 0.0f);
        SDL_AudioSpec want{};
        want.freq = rate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kDeviceFrames;
        want.callback = &SdlOutput::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        const QByteArray name = deviceName.toUtf8();
        m_device = SDL_OpenAudioDevice(name.isEmpty() ? nullptr : name.constData(), 0, &want, &have, 0);
        if (!m_device)
            return false;
        m_rate = rate;
        m_driver = QString::fromUtf8(SDL_GetCurrentAudioDriver());
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    int rate() const override { return m_rate; }
    QString driver() const override { return m_driver; }

    void write(const float *frames, int count) override
    {
        int done = 0;
        while (done < count) {
            const int64_t used =
                m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire);
            const int space = kRingFrames - int(used);
            if (space <= 0) {
                std::unique_lock lock(m_waitMutex);
                m_drained.wait_for(lock, std::chrono::milliseconds(20));
                continue;
            }
            const int n = std::min(space, count - done);
            const int64_t w = m_written.load(std::memory_order_relaxed);
            for (int i = 0; i < n; ++i) {
                const size_t at = size_t((w + i) % kRingFrames);
                m_ring[2 * at] = frames[2 * (done + i)];
                m_ring[2 * at + 1] = frames[2 * (done + i) + 1];
            }
            m_written.store(w + n, std::memory_order_release);
            done += n;
        }
    }

private:
    static void SDLCALL callback(void *user, Uint8 *stream, int len)
    {
        auto *self = static_cast<SdlOutput *>(user);
        auto *out = reinterpret_cast<float *>(stream);
        const int frames = len / int(2 * sizeof(float));
        const int64_t r = self->m_read.load(std::memory_order_relaxed);
        const int64_t available = self->m_written.load(std::memory_order_acquire) - r;
        const int n = int(std::min<int64_t>(available, frames));
        for (int i = 0; i < n; ++i) {
            const size_t at = size_t((r + i) % kRingFrames);
            out[2 * i] = self->m_ring[2 * at];
            out[2 * i + 1] = self->m_ring[2 * at + 1];
        }
        std::memset(out + 2 * n, 0, sizeof(float) * 2 * size_t(frames - n));
        self->m_read.store(r + n, std::memory_order_release);
        self->m_drained.notify_one();
    }

    SDL_AudioDeviceID m_device = 0;
    int m_rate = 44100;
    QString m_driver;
    // The ring: written by the mixer thread, read by SDL's thread; the two counters order it
    // (no lock). m_waitMutex only serves the mixer's wait for space.
    std::vector<float> m_ring;
    std::atomic<int64_t> m_written{0};
    std::atomic<int64_t> m_read{0};
    std::mutex m_waitMutex;
    std::condition_variable m_drained;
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
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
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
