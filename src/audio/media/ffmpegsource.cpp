/*
 * Opens local files through FfDecoder and serves them as a Source. openFileSource checks the path,
 * then FileSource::open runs the decoder with only the file protocol allowed. For an MP3 with a
 * LAME tag, open shortens the length by the encoder delay and padding read from the file's first
 * frame. read copies pending decoder batches into the caller's buffer until the request is met or
 * the data ends, and a successful seek clears the end flag.
 */
#include "audio/media/ffmpegsource.h"

#include "audio/errors.h"
#include "audio/media/ffdecoder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace orva3::audio {

namespace {

uint32_t be32(const uchar *p)
{
    // Big-endian 32-bit read; the caller must make sure four bytes are readable.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The encoder delay and padding an MP3's Xing/Info + LAME tag declare (the decoder drops them
// already, but the container's length counts them); -1 without a tag that has a frame count.
int64_t mp3TrimFrames(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QByteArray head = file.read(10);
    qint64 at = 0;
    if (head.size() == 10 && head.startsWith("ID3")) {
        const auto b = reinterpret_cast<const uchar *>(head.constData());
        // An ID3v2 size is four 7-bit bytes after the 10-byte header: bytes 00 00 02 01 give 2<<7
        // | 1 = 257, so the audio starts at 267, or 277 with a footer.
        at = 10 + (qint64(b[6] & 0x7f) << 21 | qint64(b[7] & 0x7f) << 14 | qint64(b[8] & 0x7f) << 7 |
                   (b[9] & 0x7f));
        if (b[5] & 0x10)
            at += 10; // footer
    }
    if (!file.seek(at))
        return -1;
    const QByteArray frame = file.read(512);
    // The tag sits in the first frame, after the side information (9 to 32 bytes).
    qsizetype x = frame.indexOf("Xing");
    // A match is only taken within the first 65 bytes of the frame, so the same letters deeper in
    // the audio are ignored.
    if (x < 0 || x > 64)
        x = frame.indexOf("Info");
    if (x < 0 || x > 64 || x + 8 > frame.size())
        return -1;
    const auto *p = reinterpret_cast<const uchar *>(frame.constData());
    const uint32_t flags = be32(p + x + 4);
    if (!(flags & 1))
        return -1;
    // Each optional field the flags announce (4, 100 and 4 bytes) lies between the flags and the
    // LAME part, so the offset depends on which flags are set.
    qsizetype lame = x + 8 + 4 + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (lame + 24 > frame.size())
        return -1;
    // Delay and padding are 12-bit values packed into three bytes: 24 01 E0 gives delay 0x240 =
    // 576 and padding 0x1E0 = 480, a trim of 1056 frames.
    const int delay = p[lame + 21] << 4 | p[lame + 22] >> 4;
    const int padding = (p[lame + 22] & 0x0f) << 8 | p[lame + 23];
    return delay + padding;
}

class FileSource final : public Source {
public:
    int open(const QString &path)
    {
        AVDictionary *opts = nullptr;
        // A local file may only read itself: playlists or segment lists inside it must not
        // reach the network or other files.
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        const int rc = m_dec.open("file:" + QFile::encodeName(path), &opts, nullptr, true);
        av_dict_free(&opts);
        // The trim applies only to an MP3 stream in the mp3 demuxer with a known length, and only
        // when it is smaller than that length.
        if (rc == kOk && m_dec.lengthFrames() > 0 &&
            m_dec.format()->streams[m_dec.audioStream()]->codecpar->codec_id == AV_CODEC_ID_MP3 &&
            std::strcmp(m_dec.format()->iformat->name, "mp3") == 0) {
            const int64_t trim = mp3TrimFrames(path);
            if (trim > 0 && trim < m_dec.lengthFrames())
                m_dec.setLengthFrames(m_dec.lengthFrames() - trim);
        }
        return rc;
    }

    int sampleRate() const override { return m_dec.sampleRate(); }
    int mediumChannels() const override { return m_dec.mediumChannels(); }
    int64_t lengthFrames() const override { return m_dec.lengthFrames(); }
    bool atEnd() const override { return m_ended; }

    int read(float *out, int frames) override
    {
        int done = 0;
        while (done < frames && !m_ended) {
            // With no pending frames the next batch is decoded; a failure marks the end until a
            // successful seek.
            if (m_dec.pendingFrames() == 0 && !m_dec.decodeNext()) {
                m_ended = true;
                break;
            }
            // Frames are two floats each; a batch larger than the request stays partly pending for
            // the next call.
            const int n = std::min(frames - done, m_dec.pendingFrames());
            std::memcpy(out + 2 * done, m_dec.pending(), sizeof(float) * 2 * size_t(n));
            m_dec.consume(n);
            done += n;
        }
        return done;
    }

    bool seek(int64_t frame) override
    {
        if (!m_dec.seek(frame))
            return false;
        // A failed seek leaves the end flag as it was.
        m_ended = false;
        return true;
    }

private:
    FfDecoder m_dec;
    bool m_ended = false;
};

} // namespace

std::unique_ptr<Source> openFileSource(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        setLastError(kErrFileOpen);
        return nullptr;
    }
    // An empty file is reported as a format error without opening the decoder.
    if (info.size() == 0) {
        setLastError(kErrFileForm);
        return nullptr;
    }
    auto source = std::make_unique<FileSource>();
    const int rc = source->open(path);
    if (rc != kOk) {
        setLastError(rc);
        return nullptr;
    }
    return source;
}

} // namespace orva3::audio
