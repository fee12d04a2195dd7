#pragma once
// Video files made by ffmpeg at test time, and picture comparison.

#include <QImage>
#include <QString>

namespace orva3::test {

enum class VideoKind {
    Mp4,     // H.264 + AAC
    Mkv,     // H.264 + AAC
    Mpg,     // MPEG-2 + MPEG audio layer II
    Avi,     // MPEG-4 part 2 (XVID) + PCM
    NoAudio, // H.264 in MP4, no sound
    NoVideo, // AAC in MKV, no picture
};
inline constexpr VideoKind kAllVideoKinds[] = {VideoKind::Mp4, VideoKind::Mkv,     VideoKind::Mpg,
                                               VideoKind::Avi, VideoKind::NoAudio, VideoKind::NoVideo};
const char *videoKindName(VideoKind kind);

// A 320×240 25 fps moving test picture (softened: codecs and scalers differ most on hard colour
// edges, where a comparison of pictures would measure them instead of the frame) with a 1 kHz tone (−6 dBFS,
// stereo 44.1 kHz), `seconds` long, in `dir`, named after its kind. "" when ffmpeg failed.
QString makeVideo(const QString &dir, VideoKind kind, double seconds, const QString &name = QString());

// Peak signal-to-noise ratio of two pictures of the same size over R, G and B (dB; 99 when equal).
double psnr(const QImage &a, const QImage &b);

} // namespace orva3::test
