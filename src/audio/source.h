#pragma once
// A decoder that feeds one channel: stereo float frames at its own sample rate. Decoders for
// files, modules, CD tracks, network streams and input plugins all sit behind this interface.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <thread>

namespace orva3::audio {

class Source {
public:
    virtual ~Source() = default;

    virtual int sampleRate() const = 0;
    // Channels of the medium itself (the decoded data is always stereo).
    virtual int mediumChannels() const { return 2; }

    // Reads up to `frames` interleaved stereo frames into out. Returns the number read; 0 means
    // the end when atEnd() is true, otherwise "nothing available yet" (a network underrun).
    // Never blocks for long: network sources read from their own buffer.
    virtual int read(float *out, int frames) = 0;
    virtual bool atEnd() const = 0;

    // Moves to a frame. False when the source cannot seek there.
    virtual bool seek(int64_t frame) = 0;
    // Length in frames; -1 when unknown (radio).
    virtual int64_t lengthFrames() const = 0;

    // Tracker modules: order count, current order and row, a jump to an order.
    virtual bool isModule() const { return false; }
    virtual int orderCount() const { return 0; }
    virtual int currentOrder() const { return 0; }
    virtual int currentRow() const { return 0; }
    virtual bool seekOrder(int /*order*/, int /*row*/) { return false; }
    virtual QString title() const { return {}; }
    // The source's own clock in frames after a jump it made itself (modules); -1 when the
    // engine's count of frames read is the position.
    virtual int64_t framePosition() const { return -1; }

    // Network streams: downloaded bytes, the header list and metadata (see Engine::streamGetTags).
    virtual bool isNetwork() const { return false; }
    virtual int64_t downloadedBytes() const { return -1; }
    virtual QByteArray headerTags() const { return {}; }
    // The metadata packet current at the given played frame.
    virtual QByteArray metaTags(int64_t /*playedFrame*/) const { return {}; }
    // True when the stream stalls (nothing buffered but still connected).
    virtual bool stalled() const { return false; }

    // Called by the mixer, without any lock held, when every playing channel has stalled: waits
    // up to `limit` for data. Sources fed by another thread return as soon as enough arrived,
    // so an unpaced output is not held to one refill per wait.
    virtual void waitForData(std::chrono::milliseconds limit) { std::this_thread::sleep_for(limit); }
};

} // namespace orva3::audio
