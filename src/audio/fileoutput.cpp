// The file and null outputs: what tests and headless runs use to hear the engine.
#include "audio/output.h"
#include "audio/pacer.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orva3::audio {

namespace {

// The samples are thrown away; when realTime is set, each block's frame count still goes to the
// pacer.
class NullOutput final : public Output {
public:
    NullOutput(int rate, bool realTime) : m_rate(rate), m_realTime(realTime), m_pacer(rate) {}
    int rate() const override { return m_rate; }
    QString driver() const override { return QStringLiteral("null"); }
    void write(const float *, int count) override
    {
        if (m_realTime)
            m_pacer.pace(count);
    }
    std::chrono::milliseconds idle() override
    {
        m_pacer.reset();
        return kIdleUntilPlay;
    }

private:
    int m_rate;
    bool m_realTime;
    Pacer m_pacer;
};

// The low byte is written first whatever the host byte order, so 44100 (0xAC44) becomes 44 AC 00
// 00.
void putLe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void putLe16(uint8_t *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Writes 16-bit stereo PCM WAV and rewrites the header after each block, so the file is a complete
// WAV up to its last write.
class WavFileOutput final : public Output {
public:
    WavFileOutput(int rate, bool realTime, int64_t maxFrames)
        : m_rate(rate), m_realTime(realTime), m_pacer(rate), m_maxFrames(maxFrames)
    {}
    ~WavFileOutput() override { flush(); }

    // Truncates the file and writes a header with a zero data size, which leaves the position at
    // byte 44 where the samples start.
    bool open(const QString &path)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        writeHeader();
        return true;
    }
    int rate() const override { return m_rate; }
    QString driver() const override { return QStringLiteral("file"); }

    void write(const float *frames, int count) override
    {
        // A negative maxFrames means no limit. Each frame is 4 bytes, so m_dataBytes / 4 is the
        // number of frames written. With maxFrames 1000 and 900 written, a 256-frame block is cut
        // to 100.
        if (m_maxFrames >= 0) {
            const int64_t room = std::max<int64_t>(m_maxFrames - m_dataBytes / 4, 0);
            if (room == 0)
                return; // full: consume without pacing
            count = int(std::min<int64_t>(count, room));
        }
        if (m_pcm.size() < size_t(2 * count))
            m_pcm.resize(size_t(2 * count)); // grows once to the block size
        // Interleaved stereo gives 2 * count samples. 1.0 scales to 32768 and clamps to 32767,
        // while -1.0 gives -32768.
        for (int i = 0; i < 2 * count; ++i) {
            // The scale the decoders use (16-bit x is x / 32768), so 16-bit sources come out
            // bit-exact.
            const int16_t s = int16_t(std::clamp<long>(std::lrint(frames[i] * 32768.0f), -32768, 32767));
            // The samples are stored as little-endian bytes, so the file's bytes do not depend on
            // the host.
            putLe16(reinterpret_cast<uint8_t *>(&m_pcm[size_t(i)]), uint16_t(s));
        }
        m_file.write(reinterpret_cast<const char *>(m_pcm.data()), qint64(4) * count);
        m_dataBytes += uint32_t(4 * count);
        // Keep the header true after every block so a reader never sees a stale size.
        writeHeader();
        if (m_realTime)
            m_pacer.pace(count);
    }
    std::chrono::milliseconds idle() override
    {
        m_pacer.reset();
        return kIdleUntilPlay;
    }
    void flush() override
    {
        if (m_file.isOpen()) {
            writeHeader();
            m_file.flush();
        }
    }

private:
    // The RIFF size is 36 plus the data bytes, which is the file size minus the 8-byte preamble.
    // At 44100 Hz the byte rate is 176400, with 4-byte blocks of 16-bit samples.
    void writeHeader()
    {
        uint8_t h[44];
        std::memcpy(h, "RIFF", 4);
        putLe32(h + 4, 36 + m_dataBytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        putLe32(h + 16, 16);
        putLe16(h + 20, 1);
        putLe16(h + 22, 2);
        putLe32(h + 24, uint32_t(m_rate));
        putLe32(h + 28, uint32_t(m_rate * 4));
        putLe16(h + 32, 4);
        putLe16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        putLe32(h + 40, m_dataBytes);
        const qint64 end = m_file.pos();
        m_file.seek(0);
        m_file.write(reinterpret_cast<const char *>(h), 44);
        // Returns to the end of the data. The first call from open finds position 0, so max() puts
        // the position past the header.
        m_file.seek(std::max<qint64>(end, 44));
        m_file.flush();
    }

    QFile m_file;
    int m_rate;
    bool m_realTime;
    Pacer m_pacer;
    int64_t m_maxFrames;
    uint32_t m_dataBytes = 0;
    std::vector<int16_t> m_pcm;
};

} // namespace

std::unique_ptr<Output> openNullOutput(int rate, bool realTime)
{
    return std::make_unique<NullOutput>(rate, realTime);
}

// Returns nullptr when the file cannot be opened for writing.
std::unique_ptr<Output> openFileOutput(const QString &path, int rate, bool realTime, int64_t maxFrames)
{
    auto out = std::make_unique<WavFileOutput>(rate, realTime, maxFrames);
    if (!out->open(path))
        return nullptr;
    return out;
}

} // namespace orva3::audio
