/*
 * Makes the test videos by running ffmpeg on generated inputs, and scores how close two pictures
 * are. makeVideo joins shared argument lists for the picture, the sound and the codecs, picks a
 * set for each kind, and passes the output path and arguments to ffmpegMake. videoKindName names
 * the kind both for test traces and as the default file name. psnr compares two images pixel by
 * pixel in RGB32.
 */
#include "videofixtures.h"

#include "audiofixtures.h"

#include <QStringList>

#include <cmath>

namespace orva3::test {

const char *videoKindName(VideoKind kind)
{
    switch (kind) {
    case VideoKind::Mp4:
        return "mp4";
    case VideoKind::Mkv:
        return "mkv";
    case VideoKind::Mpg:
        return "mpg";
    case VideoKind::Avi:
        return "avi";
    case VideoKind::NoAudio:
        return "noaudio";
    case VideoKind::NoVideo:
        return "novideo";
    }
    // Reached only for a value outside the six enumerators.
    return "?";
}

QString makeVideo(const QString &dir, VideoKind kind, double seconds, const QString &name)
{
    // QString::number uses its shortest form, so 2.0 becomes "2" and 1.5 becomes "1.5". Both are
    // valid durations for the filters.
    const QString d = QString::number(seconds);
    // testsrc2 at rate 25 for d seconds gives 25 × d frames, for example 50 frames for 2.0 s.
    // gblur then runs on each frame.
    const QStringList picture{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                              QStringLiteral("testsrc2=size=320x240:rate=25:duration=") + d +
                                  QStringLiteral(",gblur=sigma=2")};
    // The sine is made at full scale and halved by volume=0.5. -ac 2 writes it as two equal
    // channels.
    const QStringList sound{
        QStringLiteral("-f"),  QStringLiteral("lavfi"),
        QStringLiteral("-i"),  QStringLiteral("sine=frequency=1000:sample_rate=44100:duration=") + d,
        QStringLiteral("-af"), QStringLiteral("volume=0.5"),
        QStringLiteral("-ac"), QStringLiteral("2")};
    // Shared by Mp4, Mkv and NoAudio.
    const QStringList h264{QStringLiteral("-c:v"),     QStringLiteral("libx264"),  QStringLiteral("-preset"),
                           QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    const QStringList aac{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                          QStringLiteral("192k")};
    QStringList args;
    QString ext;
    switch (kind) {
    case VideoKind::Mp4:
        // Mp4 and Mkv pass identical arguments. ffmpeg picks the container from the output file's
        // extension alone.
        args = picture + sound + h264 + aac;
        ext = QStringLiteral("mp4");
        break;
    case VideoKind::Mkv:
        args = picture + sound + h264 + aac;
        ext = QStringLiteral("mkv");
        break;
    case VideoKind::Mpg:
        args = picture + sound + QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg2video"),
                                             QStringLiteral("-q:v"), QStringLiteral("2"),
                                             QStringLiteral("-c:a"), QStringLiteral("mp2"),
                                             QStringLiteral("-b:a"), QStringLiteral("192k")};
        ext = QStringLiteral("mpg");
        break;
    case VideoKind::Avi:
        args = picture + sound + QStringList{QStringLiteral("-c:v"),  QStringLiteral("mpeg4"),
                                             QStringLiteral("-q:v"),  QStringLiteral("2"),
                                             QStringLiteral("-vtag"), QStringLiteral("XVID"),
                                             QStringLiteral("-c:a"),  QStringLiteral("pcm_s16le")};
        ext = QStringLiteral("avi");
        break;
    case VideoKind::NoAudio:
        // Without the sound input the file holds a video stream only.
        args = picture + h264;
        ext = QStringLiteral("mp4");
        break;
    case VideoKind::NoVideo:
        // Without the picture input the file holds an audio stream only.
        args = sound + aac;
        ext = QStringLiteral("mkv");
        break;
    }
    // Calls for the same kind with no name build the same path, for example "dir/avi.avi" for Avi.
    const QString base = name.isEmpty() ? QString::fromLatin1(videoKindName(kind)) : name;
    return ffmpegMake(dir + QLatin1Char('/') + base + QLatin1Char('.') + ext, args);
}

double psnr(const QImage &a, const QImage &b)
{
    // Pictures of different sizes, or a null one, score 0, below any threshold the tests use.
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]), dg = qGreen(p[col]) - qGreen(q[col]),
                         db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    // The mean is taken over three channels per pixel, so a 320×240 picture divides the sum by
    // 230400.
    const double mse = sum / (3.0 * x.width() * x.height());
    // Identical pictures give mse 0 and score 99 rather than infinity. An mse of 65.025 gives
    // 10·log10(65025 / 65.025) = 30 dB, the bar the screenshot test sets.
    return mse <= 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace orva3::test
