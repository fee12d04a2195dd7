/*
 * Builds a TType from the media backend's description of a file. It first resets the description,
 * then requires a regular file and a backend that can read the file. It copies the size and
 * duration, then fills the audio wave format and the video bitmap header only for the streams that
 * are present. Codec names and bit rates are derived from those fields.
 */
#include "player/videoinfo.h"

#include "audio/media_backend.h"
#include "player/codecnames.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace orva3 {

bool ReadVideoDetails(const QString &fileName, TType &details)
{
    // Reset first, so every false return below leaves an empty description.
    details = TType();
    const QFileInfo info(fileName);
    if (!info.isFile())
        return false;
    const audio::MediaBackend *backend = audio::mediaBackend();
    audio::MediaDetails media;
    if (!backend || !backend->readMediaDetails(fileName, media))
        return false;
    details.FileSize = info.size();
    // Duration is in ms, so FileSize / Duration is bytes per ms, which is kB/s, rounded before the
    // ×8. For example, 1,000,000 bytes over 8000 ms gives 125, and so 1000 kbit/s; the result is
    // always a multiple of 8.
    details.Duration = media.durationMs;
    // kbit/s from the whole file; a file without a duration has no rate to give.
    details.BitRate =
        details.Duration > 0 ? int(std::llround(double(details.FileSize) / details.Duration)) * 8 : 0;
    if (media.hasAudio) {
        TWaveFormat &w = details.WaveFormat;
        w.wFormatTag = media.waveFormatTag;
        w.nChannels = media.audioChannels;
        w.nSamplesPerSec = media.audioSampleRate;
        w.nAvgBytesPerSec = media.audioBytesPerSec;
        w.nBlockAlign = media.audioBlockAlign;
        w.wBitsPerSample = media.audioBitsPerSample;
        details.HasAudio = true;
        details.AudioCodec = WaveFormatName(w.wFormatTag);
        details.AudioSampleRate = int(media.audioSampleRate);
        details.AudioChannels = media.audioChannels;
        // Bytes per second times 8, so this is in bit/s, unlike the whole-file BitRate.
        details.AudioBitRate = int(w.nAvgBytesPerSec * 8);
    }
    if (media.hasVideo) {
        TBitmapInfoHeader &b = details.BitmapHeader;
        b.biSize = 40;
        b.biWidth = media.videoWidth;
        b.biHeight = media.videoHeight;
        b.biPlanes = 1;
        b.biBitCount = media.videoBitCount;
        b.biCompression = media.videoFourcc;
        // The product is taken in 64 bits so that width × height × bits doesn't overflow before
        // the /8. For example, 1920 × 1080 × 24 / 8 = 6,220,800.
        b.biSizeImage = uint32_t(int64_t(b.biWidth) * b.biHeight * b.biBitCount / 8);
        // MPEG-1/2 video formats carry the code itself; other video names come from the table.
        const QString code = CompressionCodeText(b.biCompression);
        details.HasVideo = true;
        details.VideoCodec = media.mpegVideo ? code : CodecName(code);
        // The backend's 64-bit rate is capped to fit the int field.
        details.VideoBitRate = int(std::min<int64_t>(media.videoBitRate, INT32_MAX));
    }
    return true;
}

} // namespace orva3
