#include "audio/cdsource.h"

#include "audio/errors.h"

#include <cdio/cdio.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace orva3::audio {

namespace {

constexpr int kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4; // 588
constexpr int kSectorsPerRead = 16;

class CdSource final : public Source {
public:
    CdSource(CdIo_t *cdio, lsn_t first, lsn_t count) : m_cdio(cdio), m_first(first), m_count(count) {}
    ~CdSource() override { cdio_destroy(m_cdio); } // never ejects: image drivers crash on it

    int sampleRate() const override { return 44100; }
    int64_t lengthFrames() const override { return int64_t(m_count) * kFramesPerSector; }
    bool atEnd() const override { return m_frame >= lengthFrames(); }

    int read(float *out, int frames) override
    {
        int done = 0;
        while (done < frames && !atEnd()) {
            const lsn_t sector = lsn_t(m_frame / kFramesPerSector);
            if (m_bufSectors <= 0 || sector < m_bufSector || sector >= m_bufSector + m_bufSectors) {
                const int sectors = std::min<int>(kSectorsPerRead, m_count - sector);
                if (cdio_read_audio_sectors(m_cdio, m_raw, m_first + sector, unsigned(sectors)) !=
                    DRIVER_OP_SUCCESS) {
                    m_frame = lengthFrames(); // unreadable: end the track
                    break;
                }
                m_bufSector = sector;
                m_bufSectors = sectors;
            }
            const int64_t index = m_frame - int64_t(m_bufSector) * kFramesPerSector;
            const int available = int(int64_t(m_bufSectors) * kFramesPerSector - index);
            const int n = std::min(frames - done, available);
            const uint8_t *p = m_raw + 4 * size_t(index);
            for (int i = 0; i < 2 * n; ++i) {
                const int16_t v = int16_t(uint16_t(p[2 * i]) | uint16_t(p[2 * i + 1]) << 8);
                out[2 * done + i] = float(v) / 32768.0f;
            }
            done += n;
            m_frame += n;
        }
        return done;
    }

    bool seek(int64_t frame) override
    {
        if (frame < 0 || frame > lengthFrames())
            return false;
        m_frame = frame;
        m_bufSectors = 0;
        return true;
    }

private:
    CdIo_t *m_cdio;
    lsn_t m_first;
    lsn_t m_count;
    int64_t m_frame = 0;
    uint8_t m_raw[kSectorsPerRead * CDIO_CD_FRAMESIZE_RAW];
    lsn_t m_bufSector = -1;
    int m_bufSectors = 0;
};

} // namespace

CdTrackPath parseCdTrackPath(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("^(.*)/track\\s*0*(\\d{1,2})\\.cda$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(path);
    if (!m.hasMatch())
        return {};
    return {m.captured(1), m.captured(2).toInt()};
}

std::unique_ptr<Source> openCdSource(const QString &path)
{
    const CdTrackPath where = parseCdTrackPath(path);
    if (where.track < 1 || where.device.isEmpty()) {
        setLastError(kErrNotAudio);
        return nullptr;
    }
    const bool image = where.device.endsWith(QStringLiteral(".cue"), Qt::CaseInsensitive);
    if (image && !QFileInfo(where.device).isFile()) {
        setLastError(kErrFileOpen);
        return nullptr;
    }
    const QByteArray device = QFile::encodeName(where.device);
    CdIo_t *cdio = cdio_open(device.constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!cdio) {
        setLastError(kErrNoCd);
        return nullptr;
    }
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t last = cdio_get_last_track_num(cdio);
    if (first == CDIO_INVALID_TRACK || where.track < first || where.track > last) {
        cdio_destroy(cdio);
        setLastError(kErrTrack);
        return nullptr;
    }
    const track_t t = track_t(where.track);
    if (cdio_get_track_format(cdio, t) != TRACK_FORMAT_AUDIO) {
        cdio_destroy(cdio);
        setLastError(kErrNotAudio);
        return nullptr;
    }
    const lsn_t start = cdio_get_track_lsn(cdio, t);
    const lsn_t end = cdio_get_track_last_lsn(cdio, t);
    if (start == CDIO_INVALID_LSN || end == CDIO_INVALID_LSN || end < start) {
        cdio_destroy(cdio);
        setLastError(kErrTrack);
        return nullptr;
    }
    return std::make_unique<CdSource>(cdio, start, end - start + 1);
}

QByteArray cdTrackStub(const QString &path)
{
    const CdTrackPath where = parseCdTrackPath(path);
    if (where.track < 1)
        return {};
    const bool image = where.device.endsWith(QStringLiteral(".cue"), Qt::CaseInsensitive);
    if (image && !QFileInfo(where.device).isFile())
        return {};
    const QByteArray device = QFile::encodeName(where.device);
    CdIo_t *cdio = cdio_open(device.constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!cdio)
        return {};
    QByteArray stub;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t last = cdio_get_last_track_num(cdio);
    const track_t t = track_t(where.track);
    if (first != CDIO_INVALID_TRACK && where.track >= first && where.track <= last &&
        cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO) {
        const lsn_t start = cdio_get_track_lsn(cdio, t);
        const lsn_t end = cdio_get_track_last_lsn(cdio, t);
        if (start != CDIO_INVALID_LSN && end != CDIO_INVALID_LSN && end >= start) {
            const uint32_t startSector = uint32_t(start);
            const uint32_t length = uint32_t(end - start + 1);
            const auto le16 = [&](uint32_t v) {
                stub += char(v & 0xff);
                stub += char((v >> 8) & 0xff);
            };
            const auto le32 = [&](uint32_t v) {
                le16(v & 0xffff);
                le16(v >> 16);
            };
            const auto msf = [&](uint32_t sectors) {
                stub += char(sectors % 75);
                stub += char((sectors / 75) % 60);
                stub += char(sectors / 75 / 60);
                stub += char(0);
            };
            stub += "RIFF";
            le32(36);
            stub += "CDDAfmt ";
            le32(24);
            le16(1); // version
            le16(uint32_t(where.track));
            le32(0); // disc serial: unknown for an image
            le32(startSector);
            le32(length);
            msf(startSector + 150); // the first track starts two seconds in
            msf(length);
        }
    }
    cdio_destroy(cdio);
    return stub;
}

} // namespace orva3::audio
