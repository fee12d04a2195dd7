/*
 * Builds the texts the media library shows: byte sizes, clock times, the file-information labels
 * and the tray balloon made from them, the split of a play-time counter and a compression
 * percentage. MakeFileInfoTexts uses the size and clock helpers, and FileInfoBalloonText only lays
 * out the texts it produced.
 */
#include "playlist/medialib/fileinfotexts.h"

#include "base/language.h"
#include "playlist/entry.h"

#include <cmath>
#include <limits>

namespace orva3::medialib {

QString FormatFileSize64(quint64 bytes)
{
    // Each larger unit replaces the smaller text; all comparisons are strictly greater.
    QString text = QString::number(bytes) + QStringLiteral(" b");
    // 1024 bytes stay "1024 b", because the test is strictly greater; 1536 bytes become "1.5 Kb".
    if (bytes > 1024u)
        text = QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" Kb");
    if (bytes > 1048576u)
        text = QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" Mb");
    if (bytes > 1073741824u)
        text = QString::number(double(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" Gb");
    return text;
}

QString ClockTextMs(quint64 ms)
{
    // Milliseconds are truncated to whole seconds: 3723999 ms shows "01:02:03". A width of 2 is
    // only a minimum, so 360000000 ms shows "100:00:00".
    const quint64 s = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

FileInfoTexts MakeFileInfoTexts(const TEntryInfo &info)
{
    FileInfoTexts t;
    t.FileName = FileNamePart(info.FileName);
    t.Title = info.Title;
    t.Album = info.Album;
    t.Author = info.Artist;
    t.Genre = info.Genre;
    t.Duration = ClockTextMs(info.Duration);
    // A negative FileSize is clamped to zero and shows as "0 b".
    t.Size = FormatFileSize64(quint64(qMax<qint64>(0, info.FileSize)));
    t.BitRate = QString::number(info.BitRate) + QStringLiteral(" kbps");
    // Whole kilohertz first, then one decimal: 44100 Hz is "44.0 KHz".
    t.SampleRate = QStringLiteral("%1 KHz").arg(double(info.SampleRate / 1000), 4, 'f', 1, QLatin1Char('0'));
    t.AudDrv = info.AudioCodec;
    t.VidDrv = info.VideoCodec;
    return t;
}

QString FileInfoBalloonText(const FileInfoTexts &t)
{
    // Each value follows its caption after four spaces; the lines are separated by a lone CR, and
    // the last line has none.
    const QString gap = QStringLiteral("    ");
    const QString cr = QStringLiteral("\r");
    return t.FileName + cr + Msg(77, QStringLiteral("Заголовок:")) + gap + t.Title + cr +
           Msg(78, QStringLiteral("Альбом:")) + gap + t.Album + cr + Msg(79, QStringLiteral("Автор:")) + gap +
           t.Author + cr + Msg(80, QStringLiteral("Жанр:")) + gap + t.Genre + cr +
           Msg(81, QStringLiteral("Длина:")) + gap + t.Duration + cr + Msg(82, QStringLiteral("Размер:")) +
           gap + t.Size + cr + Msg(83, QStringLiteral("Битрейт:")) + gap + t.BitRate + cr +
           Msg(84, QStringLiteral("Частота:")) + gap + t.SampleRate + cr +
           Msg(85, QStringLiteral("Аудио кодек:")) + gap + t.AudDrv + cr +
           Msg(86, QStringLiteral("Видео кодек:")) + gap + t.VidDrv;
}

PlayTimeSplit SplitPlayTime(quint32 seconds)
{
    PlayTimeSplit s;
    quint32 left = seconds;
    // A year is 365 days here, with no leap days: 90061 s splits into 0 years, 1 day, 1 hour, 1
    // minute and 1 second.
    s.years = left / 31536000u;
    left -= s.years * 31536000u;
    s.days = left / 86400u;
    left -= s.days * 86400u;
    s.hours = left / 3600u;
    left -= s.hours * 3600u;
    s.minutes = left / 60u;
    s.seconds = left - s.minutes * 60u;
    return s;
}

QString CompressionText(quint64 decodedBytes, quint64 diskBytes)
{
    if (decodedBytes == 0)
        return {};
    // Below the overflow limit the product is exact integer math: a disk size of 300 over a
    // decoded size of 1000 gives 30, shown as "70%". Larger sizes go through long double and
    // floor.
    const quint64 ratio = diskBytes <= std::numeric_limits<quint64>::max() / 100
                              ? diskBytes * 100 / decodedBytes
                              : quint64(std::floor((long double)diskBytes * 100 / decodedBytes));
    // The ratio is capped at 2^62 so that the signed subtraction stays in range; a file larger on
    // disk than decoded gives a negative percent.
    const qint64 percent = 100 - qint64(qMin<quint64>(ratio, quint64(1) << 62));
    return QString::number(percent) + QStringLiteral("%");
}

} // namespace orva3::medialib
