#pragma once
// The media backend: every decoder that needs FFmpeg, libopenmpt or libcdio lives in the module
// liborva3_media.so, loaded on first use so that a process that plays nothing (the messenger,
// the tool's other commands) never maps those ~130 libraries. The engine and the player reach
// it only through this table.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace orva3::audio {

class Source;

// 4096-point FFT magnitudes for visualisations.
class SpectrumAnalyzer {
public:
    static constexpr int kSize = 4096;
    virtual ~SpectrumAnalyzer() = default;
    // stereo: kSize interleaved frames, mixed to mono and Hann-windowed. out: kSize / 2 bins,
    // scaled so that a full-scale sine gives about 1.0 in its bin.
    virtual bool magnitudes(const float *stereo, float *out) = 0;
};

// What the container says about a media file, as plain numbers; the player turns the codes
// into names.
struct MediaDetails {
    uint32_t durationMs = 0;
    bool hasAudio = false;
    uint16_t waveFormatTag = 0;
    uint16_t audioChannels = 0;
    uint32_t audioSampleRate = 0;
    uint32_t audioBytesPerSec = 0;
    uint16_t audioBlockAlign = 0;
    uint16_t audioBitsPerSample = 0;
    bool hasVideo = false;
    bool mpegVideo = false; // MPEG-1/2 video: the name is the compression code itself
    uint32_t videoFourcc = 0;
    int32_t videoWidth = 0;
    int32_t videoHeight = 0;
    uint16_t videoBitCount = 0;
    int64_t videoBitRate = 0; // bit/s; derived from the frame size and rate when unknown
};

// Interleaved PCM: 8-bit (unsigned), 16-bit or 32-bit integer samples, or 32-bit float.
// One setting of an encoder, as its option table describes it.
struct EncoderOption {
    enum class Kind { Integer, Real, Flag, Text, Choice };
    QString name; // the option's own name, the key of EncoderSettings
    QString help;
    Kind kind = Kind::Text;
    QString defaultValue; // as the option would print it
    double minimum = 0, maximum = 0;
    QStringList choices; // Choice: "value\thelp" of each named value
};
using EncoderSettings = QList<QPair<QString, QString>>;

struct PcmFormat {
    int rate = 44100;
    int bits = 16;
    int channels = 2;
    bool isFloat = false;
};

// Converts interleaved PCM between rates, sample sizes and channel counts (libswresample).
class PcmResampler {
public:
    virtual ~PcmResampler() = default;
    // Converts `frames` input frames (in nullptr and frames 0 drain what the filter holds) into
    // at most outCapacity frames; returns the frames written, -1 on error.
    virtual int convert(const void *in, int frames, void *out, int outCapacity) = 0;
    // The most frames convert() may return for `frames` more input frames, delay included.
    virtual int maxOutput(int frames) const = 0;
};

// Encodes interleaved 16-bit PCM into a file. Every call after a failed one fails too.
class AudioFileEncoder {
public:
    virtual ~AudioFileEncoder() = default;
    virtual bool write(const int16_t *pcm, int frames) = 0;
    // Drains the encoder, writes the trailer and closes the file; false when any write failed.
    virtual bool finish() = 0;
    virtual QString errorText() const = 0;
};

// A job's progress, 0 … 1 (negative while the length is unknown); false stops the job.
using JobProgress = std::function<bool(double fraction)>;

// The entry points of the module. Every open returns nullptr with lastError() set on failure.
struct MediaBackend {
    int abiVersion;
    std::unique_ptr<Source> (*openFile)(const QString &path);
    std::unique_ptr<Source> (*openUrl)(const QString &url, int timeoutMs, int netBufferMs);
    std::unique_ptr<Source> (*openModule)(const QString &path, int sampleRate);
    std::unique_ptr<Source> (*openCd)(const QString &device, int track);
    // Track paths "<device or .cue>/TrackNN.cda" of the audio tracks, in disc order.
    QStringList (*cdTrackPaths)(const QString &deviceOrCue);
    // The 44-byte "CDDA" stub of a track; empty when the track is no audio track.
    QByteArray (*cdTrackStub)(const QString &device, int track);
    std::unique_ptr<SpectrumAnalyzer> (*createSpectrum)();
    // False when the file holds no stream the demuxer can describe.
    bool (*readMediaDetails)(const QString &path, MediaDetails &details);
    // nullptr when the formats cannot be converted (the converter's format list asks this).
    std::unique_ptr<PcmResampler> (*createResampler)(const PcmFormat &from, const PcmFormat &to);
    // Windows Media Audio 2 in an ASF file at `path` (created or replaced); nullptr with the
    // reason in `error` when the encoder or the file cannot be opened.
    std::unique_ptr<AudioFileEncoder> (*createWmaEncoder)(const QString &path, int rate, int channels,
                                                          int bitRate, QString &error);
    // The first video (or audio) stream of `input` copied unchanged into `output`, whose
    // container follows its extension. False with the reason in `error`; a stopped job is a
    // failed one. `output` may then hold a partial file: the caller writes beside and renames.
    bool (*copyStream)(const QString &input, const QString &output, bool video, const JobProgress &progress,
                       QString &error);
    // "name\tdescription" of every encoder of the kind the container (a muxer name such as
    // "avi") can hold, from the codec tables; no encoder is opened to find out.
    QStringList (*containerEncoders)(const QString &container, bool video);
    // `input` decoded and encoded again with the named encoders into `output` (container by its
    // extension); an empty name leaves that kind of stream out. The settings ("name", "value"
    // pairs of encoderOptions() names) are given to each encoder; one it refuses fails the job.
    bool (*transcode)(const QString &input, const QString &output, const QString &videoEncoder,
                      const QString &audioEncoder, const EncoderSettings &videoSettings,
                      const EncoderSettings &audioSettings, const JobProgress &progress, QString &error);
    // The settings an encoder takes (its bit rate and its own options), from its option tables.
    QList<EncoderOption> (*encoderOptions)(const QString &encoder);
};

// What the host hands the module: error codes set inside the module must land in the host's
// per-thread lastError(), not in a copy of its own.
struct MediaHost {
    int abiVersion;
    void (*setLastError)(int code);
};

// Bumped whenever MediaBackend or MediaHost change; a module of another version is refused.
inline constexpr int kMediaBackendAbi = 4;
inline constexpr char kMediaBackendFile[] = "liborva3_media.so";
inline constexpr char kMediaBackendEntry[] = "orva3_media_backend";
using MediaBackendEntry = const MediaBackend *(*)(const MediaHost *host);

// The backend, loaded on the first call (thread-safe); nullptr when it cannot be loaded, after a
// one-line message on stderr. Search order: $ORVA3_MEDIA_BACKEND (a file), the executable's
// folder, ../lib/orva3/ next to it, then the module's path in the build tree.
const MediaBackend *mediaBackend();

// Makes `backend` the process's backend instead of loading the module (programs that link the
// backend code themselves, like the fuzz targets). False when a backend was already chosen.
bool useMediaBackend(const MediaBackend *backend);

} // namespace orva3::audio
