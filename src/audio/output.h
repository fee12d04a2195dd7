#pragma once
// Where the mixer's blocks go: the sound device through SDL, a WAV file, or nowhere. Every
// output is driven by the mixer thread only.

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace orva3::audio {

class Output {
public:
    virtual ~Output() = default;
    // Output rate in Hz.
    virtual int rate() const = 0;
    // "pulseaudio", "dummy", "file", "null"…
    virtual QString driver() const = 0;
    // Takes one block of interleaved stereo float frames. Real-time outputs block here until
    // the block is due, which is what paces the mixer.
    virtual void write(const float *frames, int count) = 0;
    // Frames written but not heard yet (queued, and in the device's hands). Any thread may ask.
    virtual int latencyFrames() const { return 0; }
    // How long an output that has nothing more to do lets the mixer sleep: until something plays.
    static constexpr std::chrono::milliseconds kIdleUntilPlay = std::chrono::milliseconds::max();
    // Nothing is playing: the next write starts a new pacing period. Called by the mixer thread
    // without the engine's table lock, when playing stops and again when the time it returns has
    // passed with nothing playing (kIdleUntilPlay: not before something played again).
    virtual std::chrono::milliseconds idle() { return kIdleUntilPlay; }
    // Makes everything written so far visible (the WAV header of the file output).
    virtual void flush() {}
};

// SDL device; deviceName empty for the default. Falls back to SDL's dummy driver when no device
// opens. nullptr only when even that fails.
std::unique_ptr<Output> openSdlOutput(const QString &deviceName, int rate);
QStringList sdlDeviceNames();
// Consumes in real time (or at once when realTime is false).
std::unique_ptr<Output> openNullOutput(int rate, bool realTime);
// Writes 16-bit stereo PCM to a WAV file; nullptr when the file cannot be created.
// maxFrames >= 0 keeps only that many frames (what follows is consumed and dropped).
std::unique_ptr<Output> openFileOutput(const QString &path, int rate, bool realTime, int64_t maxFrames = -1);

} // namespace orva3::audio
