/*
 * Runs a recording: Start opens the SDL capture into a fresh CaptureRing and, without an OnData
 * handler, a WAV file with a zero-size header. The owner then calls Drain repeatedly; it pops
 * blocks, applies the software gain and feeds WriteData, whose gate keeps only units with a peak
 * above Signalx. Stop only closes the device: a final Drain empties the ring, judges the leftover
 * partial unit and has closeOwnFile rewrite the header with the real size. SDL device names are
 * matched to server sources by description or name; with a match, ports and levels go to the
 * server, otherwise m_softGain scales the samples.
 */
#include "recorder.h"

#include "base/dialogs.h"
#include "base/language.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace orva3::recorder {

namespace {

// A canonical 44-byte PCM header for 44.1 kHz 16-bit stereo; sizes patched at close.
QByteArray wavHeader(quint32 dataBytes)
{
    QByteArray h(44, '\0');
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, h.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, h.data() + at); };
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // data.
    put32(4, 36 + dataBytes);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    // A 16-byte fmt chunk: format 1 (PCM), 2 channels, 44100 Hz, byte rate 44100·4 and block align
    // 4 since a stereo 16-bit frame is 4 bytes, 16 bits per sample.
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, 44100);
    put32(28, 44100 * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(h.data() + 36, "data", 4);
    put32(40, dataBytes);
    return h;
}

// Reads int16 samples of both channels alike; an odd trailing byte is ignored. The sample is
// widened to int before abs, so -32768 gives 32768 and the peak ranges 0…32768.
int peakOf(const char *pcm, int bytes)
{
    const auto *s = reinterpret_cast<const int16_t *>(pcm);
    int peak = 0;
    for (int i = 0; i < bytes / 2; ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

} // namespace

TORVA3Recorder::TORVA3Recorder(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &TORVA3Recorder::TimerTick);
}

TORVA3Recorder::~TORVA3Recorder()
{
    // Capture stops before the header is finalized; what the ring still holds is not drained here.
    if (m_active)
        Stop();
    closeOwnFile();
}

int TORVA3Recorder::MeterValue(int peak)
{
    // A peak of 16384 gives 16384·75/32768 = 37.5, rounded to 38; the min keeps the result at or
    // below 75.
    return std::min(kMeterTop, int(std::lround(double(std::max(peak, 0)) * kMeterTop / 32768.0)));
}

// With threshold 37 the gate needs peak·75 > 37·32768 = 1212416, so peaks of 16166 and up pass.
bool TORVA3Recorder::GateOpen(const char *pcm, int bytes, uint threshold)
{
    // Compared unrounded: with threshold 0 any sound passes and only digital silence is dropped.
    return qint64(peakOf(pcm, bytes)) * kMeterTop > qint64(threshold) * 32768;
}

void TORVA3Recorder::GetDevices(QStringList &list)
{
    m_devices = SdlCapture::deviceNames();
    if (m_devices.isEmpty()) // a driver that only has its default device may list none
        m_devices << QString();
    // At most 20 devices; the server's sources are reread with each listing, so currentSource
    // matches against the same snapshot.
    m_devices = m_devices.mid(0, 20);
    m_sources = PulseMixer::sources();
    for (const QString &d : std::as_const(m_devices))
        list << d;
}

bool TORVA3Recorder::SetDevice(int index)
{
    // The device list is read on first use; choosing a device resets the input to the first.
    if (m_devices.isEmpty()) {
        QStringList ignored;
        GetDevices(ignored);
    }
    if (index < 0 || index >= m_devices.size())
        return false;
    m_device = index;
    m_input = 0;
    return true;
}

const PulseSource *TORVA3Recorder::currentSource() const
{
    if (!m_sources || m_device < 0 || m_device >= m_devices.size())
        return nullptr;
    // The first source whose description or server name equals the SDL name wins. The pointer
    // points into m_sources and no longer holds once m_sources is reassigned.
    for (const PulseSource &s : *m_sources)
        if (s.description == m_devices[m_device] || s.name == m_devices[m_device])
            return &s;
    return nullptr;
}

void TORVA3Recorder::GetInputs(QStringList &list)
{
    if (m_devices.isEmpty()) {
        QStringList ignored;
        GetDevices(ignored);
    }
    const PulseSource *s = currentSource();
    if (s && !s->portDescriptions.isEmpty()) {
        // At most 100 port descriptions are listed.
        list << s->portDescriptions.mid(0, 100);
        return;
    }
    // One input: the source itself, or the device with a software gain.
    list << (s ? s->description : m_devices.value(m_device));
}

void TORVA3Recorder::SetInputLevel(int v)
{
    v = std::clamp(v, 0, 100);
    if (const PulseSource *s = currentSource()) {
        // The port changes only when it differs from the active one. Both results are ignored;
        // rereading the list shows what the server actually applied.
        if (m_input >= 0 && m_input < s->ports.size() && s->activePort != s->ports[m_input])
            PulseMixer::setPort(s->name, s->ports[m_input]);
        PulseMixer::setVolume(*s, v);
        m_sources = PulseMixer::sources(); // what the server made of it
        return;
    }
    // Without a matching source the level becomes the gain used by applyGain and TimerTick.
    m_softGain = v;
}

int TORVA3Recorder::GetInputLevel(int index)
{
    if (index < 0)
        return -1;
    // Reading a level also selects the input, so a later SetInputLevel uses this index; server
    // levels above 100 are reported as 100.
    m_input = index;
    if (const PulseSource *s = currentSource())
        return s->volumePercent > 100 ? 100 : s->volumePercent;
    return m_softGain;
}

void TORVA3Recorder::SetFileName(const QString &name)
{
    // Start refuses until a name has been set once, even when OnData takes the sound.
    m_target = true;
    m_fileName = name;
}

bool TORVA3Recorder::Start(int input)
{
    // Stop clears m_active, so an open device does not make the check below fail.
    if (m_capture.isOpen())
        Stop();
    if (!m_target || m_active)
        return false;
    m_input = std::max(input, 0);
    if (const PulseSource *s = currentSource(); s && m_input < s->ports.size())
        PulseMixer::setPort(s->name, s->ports[m_input]);
    // A new ring for each start, sized by SetBufferSize; the pending unit, passed count and
    // history are cleared with it.
    m_ring = std::make_unique<CaptureRing>(m_ringSize);
    m_pending.clear();
    m_passed = 0;
    m_history.clear();
    const QString device = currentSource() ? currentSource()->description : m_devices.value(m_device);
    // SDL's dummy driver (the engine's fallback when no device opens) captures endless silence:
    // that is no device, and a recording of it would be an empty file.
    const bool noDevice = SdlCapture::driverName() == QLatin1String("dummy");
    if (noDevice || !m_capture.open(device, m_ring.get())) {
        m_error = noDevice ? Msg(508, QStringLiteral("Нет устройства записи")) : m_capture.errorText();
        if (ShowErr)
            dialogs().message(Msg(506, QStringLiteral("Нельзя начать запись!")) + QLatin1Char('\r') +
                                  Msg(507, QStringLiteral("Код:")) + m_error,
                              QString(), DialogButton::Abort, DialogIcon::Error);
        return false;
    }
    // With OnData no file is opened. Otherwise any previous own file is finalized first, and the
    // new one starts with a zero-size header that closeOwnFile rewrites.
    if (!OnData) {
        closeOwnFile();
        m_ownFile = std::make_unique<QFile>(m_fileName);
        if (!m_ownFile->open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            m_ownFile->write(wavHeader(0)) != 44) {
            m_error = m_ownFile->errorString();
            // The device already opened is closed again; OnStart is not raised.
            m_capture.close();
            m_ownFile.reset();
            return false;
        }
    }
    m_error.clear();
    m_started = true;
    m_active = true;
    m_timer.start();
    if (OnStart)
        OnStart(this);
    return true;
}

void TORVA3Recorder::Stop()
{
    // The flags and timer are cleared even when no device is open; OnStop is raised only when one
    // was.
    m_started = false;
    m_active = false;
    m_timer.stop();
    if (!m_capture.isOpen())
        return;
    // No waiting for a block to pass the gate: the device stops now, the ring keeps the rest.
    m_capture.close();
    if (OnStop)
        OnStop(this);
}

void TORVA3Recorder::applyGain(char *pcm, int bytes) const
{
    // With a matching source the server's volume is already in the sound, so samples stay as they
    // are.
    if (usesServerLevels() && currentSource())
        return;
    if (m_softGain == 100)
        return;
    auto *s = reinterpret_cast<int16_t *>(pcm);
    // Gain 50 turns -20000 into -10000.
    for (int i = 0; i < bytes / 2; ++i)
        s[i] = int16_t(std::clamp(int(s[i]) * m_softGain / 100, -32768, 32767));
}

void TORVA3Recorder::WriteData(const char *buffer, int count)
{
    // Whole gate units only; a unit's start waits for the rest in m_pending.
    m_pending.append(buffer, count);
    // With 1000 bytes pending and 9000 arriving, 10000 bytes give whole = 8192: two units are
    // judged and 1808 bytes wait for the next call.
    const int whole = int(m_pending.size() - m_pending.size() % kGateUnit);
    QByteArray passed;
    for (int at = 0; at < whole; at += kGateUnit)
        if (GateOpen(m_pending.constData() + at, kGateUnit, Signalx))
            passed.append(m_pending.constData() + at, kGateUnit);
    m_pending.remove(0, whole);
    if (passed.isEmpty())
        return;
    m_passed += passed.size();
    // Checked before writing and raised on every call while space stays low; the write still
    // happens.
    if (FreeSpace() < kMinFreeBytes && OnLowSpace)
        OnLowSpace(this);
    if (OnData)
        OnData(this, passed.constData(), int(passed.size()));
    else if (m_ownFile)
        m_ownFile->write(passed);
}

qint64 TORVA3Recorder::Drain(bool final)
{
    if (!m_ring)
        return 0;
    qint64 taken = 0;
    // 51200 is not a multiple of 4096; the remainder of each block waits in m_pending.
    QByteArray block(kBlock, Qt::Uninitialized);
    for (;;) {
        // On the final drain low space stops the popping, but the pending unit is still judged and
        // the file still closed.
        if (final && FreeSpace() < kMinFreeBytes)
            break; // what is left stays in the ring
        const size_t n = m_ring->pop(block.data(), size_t(kBlock));
        if (n == 0)
            break;
        // The gain is applied before the gate, so the gate judges the scaled sound.
        applyGain(block.data(), int(n));
        taken += qint64(n);
        WriteData(block.constData(), int(n));
    }
    if (final && !m_pending.isEmpty()) {
        // The last partial unit is judged on its own.
        const QByteArray rest = m_pending;
        m_pending.clear();
        // A leftover of 1808 bytes is kept if its own peak passes the threshold.
        if (GateOpen(rest.constData(), int(rest.size()), Signalx)) {
            m_passed += rest.size();
            if (OnData)
                OnData(this, rest.constData(), int(rest.size()));
            else if (m_ownFile)
                m_ownFile->write(rest);
        }
    }
    if (final)
        closeOwnFile();
    return taken;
}

void TORVA3Recorder::closeOwnFile()
{
    if (!m_ownFile)
        return;
    // The size includes the 44-byte header. The data size is clamped so the RIFF size, 36 plus
    // data, fits in 32 bits; if seek fails the zero-size header stays.
    const qint64 size = m_ownFile->size();
    if (m_ownFile->seek(0))
        m_ownFile->write(wavHeader(quint32(std::clamp<qint64>(size - 44, 0, 0xffffffffLL - 36))));
    m_ownFile->close();
    m_ownFile.reset();
}

qint64 TORVA3Recorder::FreeSpace() const
{
    const QStorageInfo s(QFileInfo(m_fileName).absolutePath());
    // Without valid storage info the free space counts as unlimited, so OnLowSpace is never
    // raised; DiskSize gives 0 then.
    return s.isValid() ? s.bytesAvailable() : std::numeric_limits<qint64>::max();
}

qint64 TORVA3Recorder::DiskSize() const
{
    const QStorageInfo s(QFileInfo(m_fileName).absolutePath());
    return s.isValid() ? s.bytesTotal() : 0;
}

void TORVA3Recorder::TimerTick()
{
    if (!m_active)
        return;
    // ownSize includes the 44-byte header.
    if (OnInfo)
        OnInfo(this, m_passed, m_ownFile ? m_ownFile->size() : 0, FreeSpace(), DiskSize());
    int left = 0, right = 0;
    m_capture.takePeak(left, right);
    // Only the left peak feeds the meter, scaled by the software gain when no server level
    // applies, so the meter follows what applyGain writes.
    if (!(usesServerLevels() && currentSource()))
        left = left * m_softGain / 100;
    m_history << QString::number(MeterValue(left));
    // Only the newest kHistoryLength entries are kept.
    while (m_history.size() > kHistoryLength)
        m_history.removeFirst();
    if (OnDraw)
        OnDraw(this, m_history);
}

} // namespace orva3::recorder
