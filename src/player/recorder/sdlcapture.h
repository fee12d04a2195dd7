#pragma once
// A recording device through SDL2's capture API: 44.1 kHz, 16-bit, stereo, delivered on SDL's
// own thread into a CaptureRing. The peak of what arrived since the last look is kept for the
// level meter.
//
// Threads: open/pause/close on the user-interface thread; SDL's thread runs the callback, which
// only pushes into the ring and raises the peak (both lock-free).

#include "player/recorder/capturering.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

namespace orva3::recorder {

class SdlCapture {
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    SdlCapture() = default;
    ~SdlCapture();
    SdlCapture(const SdlCapture &) = delete;
    SdlCapture &operator=(const SdlCapture &) = delete;

    // The capture devices of SDL's audio driver ("" entries are left out).
    static QStringList deviceNames();
    // The driver SDL uses ("pulseaudio", "pipewire", "alsa", "disk", "dummy" …), initialising
    // SDL's audio for a moment when needed.
    static QString driverName();

    // Opens the device (empty name = the default) and starts capturing into ring. False with
    // errorText() when SDL refuses.
    bool open(const QString &deviceName, CaptureRing *ring);
    void pause(bool paused);
    // Stops the callback for good; the ring keeps what it holds.
    void close();
    bool isOpen() const { return m_device != 0; }
    QString errorText() const { return m_error; }
    // Bytes SDL delivered since open (dropped ones included).
    uint64_t capturedBytes() const { return m_captured.load(std::memory_order_relaxed); }
    // The largest sample magnitude (0 … 32768) of each channel since the last call (the last
    // call's values when no sound arrived in between).
    void takePeak(int &left, int &right);

private:
    static void callback(void *self, uint8_t *stream, int len);

    uint32_t m_device = 0;
    bool m_sdlUp = false;
    CaptureRing *m_ring = nullptr;
    QString m_error;
    std::atomic<uint64_t> m_captured{0};
    std::atomic<int> m_peakLeft{0}, m_peakRight{0};
    uint64_t m_peakSeenAt = 0; // owner's thread: what takePeak last saw
    int m_lastLeft = 0, m_lastRight = 0;
};

} // namespace orva3::recorder
