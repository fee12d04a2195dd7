#pragma once
// Fixtures and measurements shared by the engine and player tests: media files made by real
// tools at test time, a tracker module written byte by byte, a WAV reader for the file output,
// simple signal measurements and a local ICY server.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace orva3::test {

// Runs ffmpeg with the given arguments (after "-y -loglevel error"); "" on failure.
QString ffmpegMake(const QString &outPath, const QStringList &args);
// A sine tone: seconds long, freq Hz, rate Hz, channels; format by the extension (.wav .mp3
// .ogg .wma .mp2). MP3 through lame, Ogg through oggenc when the extension asks for them.
QString makeTone(const QString &path, double seconds, double freq, int rate = 44100, int channels = 2,
                 double amplitude = 0.5);
// A tone that steps from freq1 to freq2 at `stepAt` seconds.
QString makeSteppedTone(const QString &path, double seconds, double stepAt, double freq1, double freq2,
                        int rate = 44100);
// Frames [first, first + count) of one continuous sine (441 Hz, half scale, both sides) as a
// 16-bit stereo WAV: pieces cut at any frame and played in a row give the whole tone back.
QString writeSinePiece(const QString &path, int64_t first, int64_t count, int rate = 44100);
// The continuous sine of writeSinePiece at a frame (16-bit scale).
double sinePieceValue(int64_t frame, int rate = 44100);
// Encodes a WAV by the suffix of out: .flac by flac, .mp3 by lame (192 kbps), .opus by opusenc,
// .m4a by ffmpeg's AAC, .wav copied. "" when the tool is missing or fails.
QString encodeTo(const QString &wav, const QString &out);
// Noise (for alignment checks).
QString makeNoise(const QString &path, double seconds, int rate = 44100);

// A 4-channel "M.K." module: `orders` orders of one pattern, each order lasting 4.5 s
// (45 rows at speed 5, tempo 125), playing a looped square wave.
QByteArray makeModModule(int orders, const QByteArray &title = "orva test module");

struct Pcm {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> samples; // interleaved
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    std::vector<float> channel(int c, size_t from = 0, size_t count = SIZE_MAX) const;
};
// Reads a 16-bit PCM WAV file (any chunk order). Empty Pcm on failure.
Pcm readWav(const QString &path);
// Decodes any file with ffmpeg to 16-bit stereo (rate kept unless given).
Pcm decodeWithFfmpeg(const QString &path, int rate = 0);

// Frequency from positive zero crossings (with linear interpolation).
double measureFrequency(const std::vector<float> &x, int rate);
double peak(const std::vector<float> &x);
double rms(const std::vector<float> &x);
// The lag (in samples, -maxLag..maxLag) at which b best matches a.
int bestLag(const std::vector<float> &a, const std::vector<float> &b, int maxLag);

// A one-connection-at-a-time HTTP server on 127.0.0.1 serving a body with ICY metadata.
class IcyServer {
public:
    enum Mode { Icy, Html, Stall };
    IcyServer(Mode mode, QByteArray body, QByteArray headers, QByteArray meta, int metaint = 4096);
    // An endless station: the body again and again, its metadata taking the next of metas every
    // blocksPerMeta blocks of metaint bytes (the last one stays).
    IcyServer(QByteArray body, QByteArray headers, QList<QByteArray> metas, int blocksPerMeta, int metaint);
    ~IcyServer();
    int port() const { return m_port; }
    QString url(const QString &path = QStringLiteral("/stream")) const;
    int connections() const { return m_connections; }

private:
    void start();
    void run();
    void serve(int fd);
    Mode m_mode;
    QByteArray m_body, m_headers;
    QList<QByteArray> m_metas;
    int m_blocksPerMeta = 1;
    bool m_endless = false;
    int m_metaint;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

} // namespace orva3::test
