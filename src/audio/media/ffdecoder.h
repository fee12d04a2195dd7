#pragma once
// One FFmpeg demuxer + decoder pair that hands out interleaved stereo float frames with the
// sample position of each batch. File and network sources build on it.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;
struct AVDictionary;
struct AVIOInterruptCB;

namespace orva3::audio {

// Caps every single FFmpeg allocation of this process (256 MiB): damaged headers (a RIFF chunk
// claiming 2 GB) must not make a few bytes of file cost gigabytes. Idempotent.
void limitFfmpegAllocations();

class FfDecoder {
public:
    FfDecoder();
    ~FfDecoder();
    FfDecoder(const FfDecoder &) = delete;
    FfDecoder &operator=(const FfDecoder &) = delete;

    // url is an FFmpeg URL ("file:/x.mp3", "http://…"); options are consumed. Returns an error
    // code of errors.h (kOk on success).
    int open(const QByteArray &url, AVDictionary **options, const AVIOInterruptCB *interrupt,
             bool findStreamInfo);

    int sampleRate() const { return m_rate; }
    int mediumChannels() const { return m_mediumChannels; }
    int64_t lengthFrames() const { return m_length; }
    // The exact length when the caller knows it better (an MP3's encoder delay and padding).
    void setLengthFrames(int64_t frames) { m_length = frames; }
    AVFormatContext *format() const { return m_fmt; }
    int audioStream() const { return m_stream; }

    // Decodes the next batch. False at the end of the data or on a fatal error. The batch is
    // pending()/pendingFrames() and starts at frame pendingStart().
    bool decodeNext();
    const float *pending() const { return m_buf.data() + 2 * m_pendingOffset; }
    int pendingFrames() const { return m_pendingFrames; }
    int64_t pendingStart() const { return m_pendingStart; }
    void consume(int frames);

    // Moves so that the next batch starts exactly at frame (decoding and dropping what lies
    // before it). False when the container cannot seek.
    bool seek(int64_t frame);

    // Set after each packet when the container reported new metadata.
    bool takeMetadataUpdate();

private:
    bool receiveFrames();
    bool convertFrame(AVFrame *frame);

    AVFormatContext *m_fmt = nullptr;
    AVCodecContext *m_codec = nullptr;
    SwrContext *m_swr = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    int m_stream = -1;
    int m_rate = 0;
    int m_mediumChannels = 0;
    int m_swrChannels = 0; // channels out of the converter (1 or 2)
    int m_swrInChannels = 0;
    int m_swrInFormat = -1;
    int64_t m_length = -1;
    int64_t m_startPts = 0;
    int64_t m_firstOffset = 0; // timestamp (in frames) of the first sound the decoder gives
    bool m_flushing = false;
    bool m_ended = false;
    bool m_metaUpdated = false;

    std::vector<float> m_buf; // interleaved stereo; grows to the largest frame, then stays
    std::vector<float> m_mono;
    int m_pendingOffset = 0;
    int m_pendingFrames = 0;
    int64_t m_pendingStart = 0;
    int64_t m_nextFrame = 0;  // position of the frame after the last batch, when pts are missing
    int64_t m_dropUntil = -1; // after a seek: drop frames before this one
    int m_badPackets = 0;
    bool m_trimToPackets = false;     // nothing after the end of the last packet read
    int64_t m_packetsEnd = INT64_MIN; // that end (stream time base); INT64_MIN none yet
};

} // namespace orva3::audio
