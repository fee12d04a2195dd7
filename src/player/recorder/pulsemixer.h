#pragma once
// The sound server's recording sources through libpulse (PulseAudio, or PipeWire's PulseAudio
// server): their names, inputs (ports) and volumes. libpulse is opened on the first call, so a
// player that never records never loads it; without the library or a server every call answers
// "nothing".
//
// Threads: user-interface thread only. Each call opens a short-lived connection and waits at most
// two seconds for the server.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orva3::recorder {

struct PulseSource {
    QString name;        // the server's name ("alsa_input.pci-0000_00_1f.3.analog-stereo")
    QString description; // what SDL shows as the device's name
    QStringList ports;   // port names, in the server's order
    QStringList portDescriptions;
    QString activePort;
    int volumePercent = 100; // average over channels, 100 = the server's normal volume
    int channels = 2;
    bool monitor = false; // the monitor of an output
};

class PulseMixer {
public:
    // The sources, or nothing when no server answers (or libpulse is missing).
    static std::optional<QList<PulseSource>> sources();
    static bool setVolume(const PulseSource &source, int percent);
    static bool setPort(const QString &source, const QString &port);
};

} // namespace orva3::recorder
