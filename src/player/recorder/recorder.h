#pragma once
// TORVA3Recorder: records from a capture device at 44.1 kHz, 16-bit stereo. The capture thread
// fills a lock-free ring; the owner takes the sound out (Drain, the save timer's work), the
// level gate drops what stays under the threshold, and what passes goes to OnData (or, with no
// handler, to the recorder's own WAV file). A timer reports counters (OnInfo) and the level
// history (OnDraw).
//
// Inputs and their levels come from the sound server (libpulse, loaded on first use) when one
// answers; otherwise the device has one input whose level is a gain applied to the samples.
//
// Threads: everything here runs on the owner's (user-interface) thread except the capture
// callback, which only pushes into the ring (see sdlcapture.h).

#include "player/recorder/capturering.h"
#include "player/recorder/pulsemixer.h"
#include "player/recorder/sdlcapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace orva3::recorder {

class TORVA3Recorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Interval READ Interval WRITE setInterval)
    Q_PROPERTY(bool ShowInfo MEMBER ShowInfo)
    Q_PROPERTY(bool ShowErr MEMBER ShowErr)
    Q_PROPERTY(uint Signalx MEMBER Signalx)
    Q_PROPERTY(bool OnSignal MEMBER OnSignal)
    Q_PROPERTY(bool Overwrite MEMBER Overwrite)
    Q_PROPERTY(bool MultiColor MEMBER MultiColor)
    Q_PROPERTY(bool Active READ Active)
public:
    // Meter units: a full-scale peak is 75, the top row of the meter.
    static constexpr int kMeterTop = 75;
    static constexpr int kHistoryLength = 157;
    // The gate looks at the sound in units of this many bytes (1024 frames, 23 ms).
    static constexpr int kGateUnit = 4096;
    // The save timer's block.
    static constexpr int kBlock = 51200;
    static constexpr qint64 kMinFreeBytes = 131072;

    using TNotify = std::function<void(TORVA3Recorder *)>;
    using TOnInfo = std::function<void(TORVA3Recorder *, qint64 passed, qint64 ownSize, qint64 freeBytes,
                                       qint64 diskSize)>;
    using TOnDraw = std::function<void(TORVA3Recorder *, const QStringList &history)>;
    using TOnData = std::function<void(TORVA3Recorder *, const char *buffer, int count)>;

    explicit TORVA3Recorder(QObject *parent = nullptr);
    ~TORVA3Recorder() override; // stops when active

    TNotify OnStart, OnStop, OnPause; // OnPause is never raised
    TOnInfo OnInfo;
    TOnDraw OnDraw;
    TOnData OnData;
    // Free space of the output drive fell below kMinFreeBytes while writing: the owner stops.
    TNotify OnLowSpace;

    bool ShowInfo = true;
    bool ShowErr = true;
    uint Signalx = 0; // gate threshold in meter units (0 … 75)
    bool OnSignal = false;
    bool Overwrite = false;
    bool MultiColor = true;

    int Interval() const { return m_timer.interval(); }
    void setInterval(int ms) { m_timer.setInterval(std::max(10, ms)); }
    bool Active() const { return m_active; }

    // Devices and inputs. The lists are cleared by neither call: entries are appended.
    void GetDevices(QStringList &list);
    bool SetDevice(int index);
    int Device() const { return m_device; }
    void GetInputs(QStringList &list);
    // Level of the current input, 0 … 100 (100 = unchanged sound).
    void SetInputLevel(int v);
    int GetInputLevel(int index);
    int Input() const { return m_input; }

    void SetFileName(const QString &name);
    // Starts capturing from an input of the current device. False, with LastError() and the
    // error box when ShowErr, when the device does not open; nothing is written then.
    bool Start(int input);
    // Stops capturing at once. What the ring holds stays for Drain.
    void Stop();
    // Passes the block through the gate, unit by unit, and hands what passes on.
    void WriteData(const char *buffer, int count);

    // The save timer's work: takes whole gate units from the ring (everything, in blocks of
    // kBlock, when final) and writes them. Returns the bytes taken.
    qint64 Drain(bool final = false);
    int BufferedBytes() const { return m_ring ? int(m_ring->size()) : 0; }
    uint64_t DroppedBytes() const { return m_ring ? m_ring->droppedBytes() : 0; }
    // Bytes the device delivered since the start (dropped ones included).
    uint64_t CapturedBytes() const { return m_capture.capturedBytes(); }
    qint64 PassedBytes() const { return m_passed; }
    QString LastError() const { return m_error; }
    QStringList History() const { return m_history; }
    // Capacity of the ring for the next start (131072 with the buffer limit on).
    void SetBufferSize(size_t bytes) { m_ringSize = std::max<size_t>(bytes, kBlock); }

    qint64 FreeSpace() const;
    qint64 DiskSize() const;

    // Peak magnitude (0 … 32768) to meter units (0 … 75).
    static int MeterValue(int peak);
    // The gate: open when the unit's peak, in meter units, is above the threshold.
    static bool GateOpen(const char *pcm, int bytes, uint threshold);

    // The history tick (public so tests can run it without waiting).
    void TimerTick();

private:
    void applyGain(char *pcm, int bytes) const;
    bool usesServerLevels() const { return m_sources.has_value(); }
    const PulseSource *currentSource() const;
    void closeOwnFile();

    QTimer m_timer;
    SdlCapture m_capture;
    std::unique_ptr<CaptureRing> m_ring;
    size_t m_ringSize = 131072;
    QStringList m_history;
    QStringList m_devices;
    std::optional<QList<PulseSource>> m_sources; // the server's, read with the device list
    int m_device = 0;
    int m_input = 0;
    int m_softGain = 100; // without a server
    bool m_started = false;
    bool m_active = false;
    bool m_target = false;
    QString m_fileName;
    QString m_error;
    qint64 m_passed = 0;
    std::unique_ptr<QFile> m_ownFile; // only without OnData
    QByteArray m_pending;             // a gate unit's start left over by a partial read
};

} // namespace orva3::recorder
