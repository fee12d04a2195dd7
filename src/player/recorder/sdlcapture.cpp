#include "sdlcapture.h"

#include <SDL.h>

#include <cstdlib>

namespace orva3::recorder {

namespace {
void raise(std::atomic<int> &peak, int value)
{
    int old = peak.load(std::memory_order_relaxed);
    while (value > old && !peak.compare_exchange_weak(old, value, std::memory_order_relaxed)) {
    }
}

// Starts SDL's audio with the monitors of the outputs listed as capture devices, so what is
// playing can be recorded (the engine's output sets the same hint when it starts SDL first).
int initAudio()
{
    SDL_SetHint(SDL_HINT_AUDIO_INCLUDE_MONITORS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO);
}
} // namespace

SdlCapture::~SdlCapture()
{
    close();
}

QStringList SdlCapture::deviceNames()
{
    QStringList names;
    if (initAudio() != 0)
        return names;
    const int n = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < n; ++i)
        if (const char *name = SDL_GetAudioDeviceName(i, 1); name && *name)
            names << QString::fromUtf8(name);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

QString SdlCapture::driverName()
{
    if (initAudio() != 0)
        return {};
    const QString name = QString::fromUtf8(SDL_GetCurrentAudioDriver());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return name;
}

bool SdlCapture::open(const QString &deviceName, CaptureRing *ring)
{
    close();
    if (initAudio() != 0) {
        m_error = QString::fromUtf8(SDL_GetError());
        return false;
    }
    m_sdlUp = true;
    m_ring = ring;
    m_captured = 0;
    m_peakSeenAt = 0;
    m_lastLeft = m_lastRight = 0;
    m_peakLeft = 0;
    m_peakRight = 0;
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    // 186 ms per callback: with short periods the server overran the stream under load (a third
    // of the sound lost at 1024 frames beside two busy cores); latency does not matter here.
    want.samples = 8192;
    want.callback = [](void *self, Uint8 *stream, int len) { callback(self, stream, len); };
    want.userdata = this;
    SDL_AudioSpec have{};
    const QByteArray name = deviceName.toUtf8();
    // No changes allowed: SDL converts whatever the device gives to exactly this format.
    m_device = SDL_OpenAudioDevice(name.isEmpty() ? nullptr : name.constData(), 1, &want, &have, 0);
    if (m_device == 0) {
        m_error = QString::fromUtf8(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_sdlUp = false;
        return false;
    }
    m_error.clear();
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void SdlCapture::pause(bool paused)
{
    if (m_device)
        SDL_PauseAudioDevice(m_device, paused ? 1 : 0);
}

void SdlCapture::close()
{
    if (m_device) {
        SDL_CloseAudioDevice(m_device); // waits for a callback that runs
        m_device = 0;
    }
    if (m_sdlUp) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_sdlUp = false;
    }
}

void SdlCapture::takePeak(int &left, int &right)
{
    // A look between two callbacks sees the last peak again rather than a dip to silence.
    const uint64_t captured = m_captured.load(std::memory_order_relaxed);
    if (captured == m_peakSeenAt) {
        left = m_lastLeft;
        right = m_lastRight;
        return;
    }
    m_peakSeenAt = captured;
    left = m_lastLeft = m_peakLeft.exchange(0, std::memory_order_relaxed);
    right = m_lastRight = m_peakRight.exchange(0, std::memory_order_relaxed);
}

void SdlCapture::callback(void *user, uint8_t *stream, int len)
{
    auto *self = static_cast<SdlCapture *>(user);
    const auto *s = reinterpret_cast<const int16_t *>(stream);
    int l = 0, r = 0;
    for (int i = 0; i + 1 < len / 2; i += 2) {
        l = std::max(l, std::abs(int(s[i])));
        r = std::max(r, std::abs(int(s[i + 1])));
    }
    raise(self->m_peakLeft, l);
    raise(self->m_peakRight, r);
    self->m_captured.fetch_add(uint64_t(len), std::memory_order_relaxed);
    if (self->m_ring)
        self->m_ring->push(stream, size_t(len));
}

} // namespace orva3::recorder
