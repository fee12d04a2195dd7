#pragma once
// The video graph: one video file at a time, decoded, shown and heard by the video module
// (liborva3_video.so, libmpv), which is loaded the first time a video opens so that a player
// that never shows a video never maps libmpv.
//
// Threads: a graph lives on the user-interface thread and every call is made there. The module
// hands its own notifications over to that thread before it calls onComplete.

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace orva3 {

class VideoGraph {
public:
    virtual ~VideoGraph() = default;

    // Opens path and waits (at most timeoutMs) until its first picture is ready, paused at 0.
    // False, with nothing open, when the file cannot be rendered.
    virtual bool open(const QString &path, int timeoutMs = 10000) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Transport. run() after the end starts again from the beginning.
    virtual void run() = 0;
    virtual void pause() = 0;
    // Paused and back at the beginning.
    virtual void stop() = 0;
    virtual void seek(uint32_t ms) = 0;
    // Milliseconds; 0 while unknown.
    virtual uint32_t duration() const = 0;
    virtual uint32_t position() const = 0;

    // Volume in the graph's units: 10000 is full level, each unit below is 1/100 dB less, and
    // 0 or less is silence.
    virtual void setVolume(int units) = 0;
    virtual int volume() const = 0;
    // Balance in the graph's units, −10000 … 10000: a positive value lowers the left channel
    // by value/100 dB, a negative one the right channel.
    virtual void setBalance(int units) = 0;
    virtual int balance() const = 0;
    // Playback rate, 1.0 normal; the pitch follows the rate, as with audio.
    virtual void setRate(double rate) = 0;
    virtual double rate() const = 0;

    // The video frame on screen now, at the video's own size (null when there is none).
    virtual QImage screenshot() = 0;

    // The widget the picture is drawn into (a QWidget; nullptr: none). The module puts its
    // view over the whole of it and follows its size.
    virtual void setView(QObject *host) = 0;
    // Keep the video's proportions (black bars) instead of stretching it over the view.
    virtual void setKeepAspect(bool keep) = 0;
    // Frames drawn into the view since the open (for measurements).
    virtual uint64_t framesShown() const = 0;

    // The end of the file was reached while playing (once per pass).
    std::function<void()> onComplete;
};

// What the module exports.
struct VideoModule {
    int abiVersion;
    std::unique_ptr<VideoGraph> (*createGraph)();
};

inline constexpr int kVideoModuleAbi = 1;
inline constexpr char kVideoModuleFile[] = "liborva3_video.so";
inline constexpr char kVideoModuleEntry[] = "orva3_video_module";
using VideoModuleEntry = const VideoModule *(*)();

// The module, loaded on the first call (user-interface thread); nullptr when it cannot be
// loaded, after one warning. Search order: $ORVA3_VIDEO_MODULE (a file), the executable's
// folder, ../lib/orva3/ next to it, then the module's path in the build tree.
const VideoModule *videoModule();

// A new graph from the module; nullptr when the module is unavailable.
std::unique_ptr<VideoGraph> createVideoGraph();

} // namespace orva3
