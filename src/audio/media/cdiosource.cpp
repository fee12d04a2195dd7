/*
 * Reads audio CD tracks from a drive or a .cue image through libcdio and returns them as 44.1 kHz
 * stereo floats. openCdioSource checks the track and builds a CdSource over that track's sector
 * range. CdSource holds up to 16 raw sectors at a time and converts their 16-bit little-endian
 * samples as it reads. Sectors are read through Paranoia when it opens, and through
 * cdio_read_audio_sectors otherwise. cdioTrackPaths and cdioTrackStub each open and destroy their
 * own CdIo handle, while CdSource destroys the handle it is given.
 */
#include "audio/media/cdiosource.h"

#include "audio/errors.h"

#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace orva3::audio {

namespace {

// A raw sector is 2352 bytes and a stereo 16-bit frame is 4 bytes, so one full 16-sector read
// buffers 9408 frames.
constexpr int kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4; // 588
constexpr int kSectorsPerRead = 16;

// Error-correcting reads for real drives (jitter, scratches); images read exactly as they are.
class Paranoia {
public:
    // The mode is full correction without NEVERSKIP, so the library may skip a spot it cannot read
    // instead of retrying forever. On failure, whatever was already built is released by the
    // destructor.
    bool open(CdIo_t *cdio)
    {
        m_drive = cdio_cddap_identify_cdio(cdio, CDDA_MESSAGE_FORGETIT, nullptr);
        if (!m_drive || cdio_cddap_open(m_drive) != 0)
            return false;
        m_paranoia = cdio_paranoia_init(m_drive);
        if (!m_paranoia)
            return false;
        cdio_paranoia_modeset(m_paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        return true;
    }
    // The close call leaves the CdIo handle open, because CdSource owns that handle and destroys
    // it.
    ~Paranoia()
    {
        if (m_paranoia)
            cdio_paranoia_free(m_paranoia);
        if (m_drive)
            cdio_cddap_close_no_free_cdio(m_drive);
    }
    // Reads `count` sectors from lsn into out; false on a read error.
    bool read(lsn_t lsn, int count, uint8_t *out)
    {
        // m_next starts at -1, so the first read always seeks; after that, a read that follows on
        // from the last one streams without a seek.
        if (lsn != m_next && cdio_paranoia_seek(m_paranoia, lsn, SEEK_SET) < 0)
            return false;
        for (int i = 0; i < count; ++i) {
            // Up to 3 retries per sector, with no progress callback.
            const int16_t *sector = cdio_paranoia_read_limited(m_paranoia, nullptr, 3);
            if (!sector)
                return false;
            std::memcpy(out + size_t(i) * CDIO_CD_FRAMESIZE_RAW, sector, CDIO_CD_FRAMESIZE_RAW);
        }
        m_next = lsn + count;
        return true;
    }

private:
    cdrom_drive_t *m_drive = nullptr;
    cdrom_paranoia_t *m_paranoia = nullptr;
    lsn_t m_next = -1;
};

class CdSource final : public Source {
public:
    CdSource(CdIo_t *cdio, lsn_t first, lsn_t count, std::unique_ptr<Paranoia> paranoia)
        : m_cdio(cdio), m_first(first), m_count(count), m_paranoia(std::move(paranoia))
    {}
    ~CdSource() override
    {
        // The paranoia state is built on m_cdio, so it is released before the handle is destroyed.
        m_paranoia.reset();
        cdio_destroy(m_cdio); // never ejects: image drivers crash on it
    }

    int sampleRate() const override { return 44100; }
    int64_t lengthFrames() const override { return int64_t(m_count) * kFramesPerSector; }
    bool atEnd() const override { return m_frame >= lengthFrames(); }

    // The buffer is refilled whenever the current sector lies outside it. For example, at frame
    // 10000 the sector is 17; with sectors 16 to 31 buffered, index = 10000 - 9408 = 592 and 8816
    // frames are available.
    int read(float *out, int frames) override
    {
        int done = 0;
        while (done < frames && !atEnd()) {
            const lsn_t sector = lsn_t(m_frame / kFramesPerSector);
            if (m_bufSectors <= 0 || sector < m_bufSector || sector >= m_bufSector + m_bufSectors) {
                // Near the track end the read shrinks: with 20 sectors in the track and a read
                // starting at sector 16, only 4 sectors are read.
                const int sectors = std::min<int>(kSectorsPerRead, m_count - sector);
                const bool ok = m_paranoia ? m_paranoia->read(m_first + sector, sectors, m_raw)
                                           : cdio_read_audio_sectors(m_cdio, m_raw, m_first + sector,
                                                                     unsigned(sectors)) == DRIVER_OP_SUCCESS;
                if (!ok) {
                    // Frames already copied in this call are still returned; after this, atEnd()
                    // holds and later reads return 0.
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
                // Joins two little-endian bytes into a signed sample and scales it by 1/32768, so
                // -32768 maps to -1.0.
                const int16_t v = int16_t(uint16_t(p[2 * i]) | uint16_t(p[2 * i + 1]) << 8);
                out[2 * done + i] = float(v) / 32768.0f;
            }
            done += n;
            m_frame += n;
        }
        return done;
    }

    // Seeking to lengthFrames() is accepted and leaves the source at its end. Clearing
    // m_bufSectors forces the next read to fetch sectors again.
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
    std::unique_ptr<Paranoia> m_paranoia; // drives only (and images when asked for)
    int64_t m_frame = 0;
    uint8_t m_raw[kSectorsPerRead * CDIO_CD_FRAMESIZE_RAW];
    // Sector numbers of the buffered window count from the track start. A window size of 0 means
    // the buffer holds nothing.
    lsn_t m_bufSector = -1;
    int m_bufSectors = 0;
};

} // namespace

// On failure it returns nullptr and sets an error code. A bad argument or a data track gives
// kErrNotAudio, and a missing .cue file gives kErrFileOpen. An unopenable device gives kErrNoCd,
// and a track out of range or with bad sector numbers gives kErrTrack.
std::unique_ptr<Source> openCdioSource(const QString &deviceOrCue, int track)
{
    if (track < 1 || deviceOrCue.isEmpty()) {
        setLastError(kErrNotAudio);
        return nullptr;
    }
    // A name ending in .cue selects the BINCUE image driver; anything else is opened as a device.
    const bool image = deviceOrCue.endsWith(QStringLiteral(".cue"), Qt::CaseInsensitive);
    if (image && !QFileInfo(deviceOrCue).isFile()) {
        setLastError(kErrFileOpen);
        return nullptr;
    }
    const QByteArray device = QFile::encodeName(deviceOrCue);
    CdIo_t *cdio = cdio_open(device.constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!cdio) {
        setLastError(kErrNoCd);
        return nullptr;
    }
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t last = cdio_get_last_track_num(cdio);
    if (first == CDIO_INVALID_TRACK || track < first || track > last) {
        cdio_destroy(cdio);
        setLastError(kErrTrack);
        return nullptr;
    }
    const track_t t = track_t(track);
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
    // Drives get error-correcting reads; ORVA3_CD_PARANOIA=1 asks for them on images too.
    std::unique_ptr<Paranoia> paranoia;
    // If Paranoia fails to open, the source falls back to plain sector reads.
    if (!image || qEnvironmentVariable("ORVA3_CD_PARANOIA") == QStringLiteral("1")) {
        paranoia = std::make_unique<Paranoia>();
        if (!paranoia->open(cdio))
            paranoia.reset(); // plain reads still work on most drives
    }
    // The last LSN is inclusive, so the track holds end - start + 1 sectors.
    return std::make_unique<CdSource>(cdio, start, end - start + 1, std::move(paranoia));
}

QStringList cdioTrackPaths(const QString &deviceOrCue)
{
    const bool image = deviceOrCue.endsWith(QStringLiteral(".cue"), Qt::CaseInsensitive);
    if (image && !QFileInfo(deviceOrCue).isFile())
        return {};
    const QByteArray device = QFile::encodeName(deviceOrCue);
    CdIo_t *cdio = cdio_open(device.constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!cdio)
        return {};
    QStringList paths;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t last = cdio_get_last_track_num(cdio);
    // Tracks above 99 are never listed, which keeps names to two digits, for example
    // <deviceOrCue>/Track03.cda.
    if (first != CDIO_INVALID_TRACK && last != CDIO_INVALID_TRACK)
        for (track_t t = first; t <= last && t < 100; ++t)
            if (cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO)
                paths
                    << QStringLiteral("%1/Track%2.cda").arg(deviceOrCue).arg(int(t), 2, 10, QLatin1Char('0'));
    cdio_destroy(cdio);
    return paths;
}

// Builds a 44-byte RIFF block with a 24-byte "CDDAfmt " chunk. The chunk holds the version, the
// track number, a zero serial, the start sector and length, and both again as MSF. The RIFF size
// field is 36, which is 44 minus the 8-byte preamble. Any failure returns an empty array.
QByteArray cdioTrackStub(const QString &deviceOrCue, int track)
{
    if (track < 1)
        return {};
    const bool image = deviceOrCue.endsWith(QStringLiteral(".cue"), Qt::CaseInsensitive);
    if (image && !QFileInfo(deviceOrCue).isFile())
        return {};
    const QByteArray device = QFile::encodeName(deviceOrCue);
    CdIo_t *cdio = cdio_open(device.constData(), image ? DRIVER_BINCUE : DRIVER_DEVICE);
    if (!cdio)
        return {};
    QByteArray stub;
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t last = cdio_get_last_track_num(cdio);
    const track_t t = track_t(track);
    if (first != CDIO_INVALID_TRACK && track >= first && track <= last &&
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
            // CD audio has 75 sectors a second, so each value is written as frame, second, minute
            // and a pad byte. For example, 150 sectors give frame 0, second 2, minute 0.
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
            le16(uint32_t(track));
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
