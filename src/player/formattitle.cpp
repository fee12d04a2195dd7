/*
 * Turns a stream's information record into display text. FormatTitle expands placeholders of a
 * template from a TStreamInfo, and FormatFileSize writes a byte count in b, Kb, Mb or Gb, with one
 * decimal in the system locale's separator.
 */
#include "player/streaminfo.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace orva3 {

namespace {

QChar decimalSeparator()
{
    // An empty decimal point from the locale falls back to '.', so at(0) is never taken on an
    // empty string.
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

// value with one decimal, rounded half away from zero, at least minInt integer digits.
QString fixed1(double value, int minInt)
{
    // Rounding to whole tenths first keeps both parts consistent: 1.96 gives 20 tenths, so "2.0"
    // rather than "1.10".
    const long long tenths = std::llround(value * 10.0);
    const long long whole = tenths / 10;
    return QStringLiteral("%1").arg(whole, minInt, 10, QLatin1Char('0')) + decimalSeparator() +
           QString::number(tenths % 10);
}

// Milliseconds as a time of day, "hh:mm:ss" (hours wrap after a day).
QString timeOfDay(uint32_t ms)
{
    // Hours wrap modulo 24: 3723000 ms is 3723 s, giving "01:02:03".
    const uint32_t seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg((seconds / 3600) % 24, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString extensionOf(const QString &fileName)
{
    // Only '/' separates folders, and a dot before the last slash, as in "dir.x/file", yields no
    // extension.
    const int slash = int(fileName.lastIndexOf(QLatin1Char('/')));
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    return dot > slash ? fileName.mid(dot + 1) : QString();
}

QString nameOf(const QString &fileName)
{
    return fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString FormatFileSize(uint32_t Bytes)
{
    // The unit comes from the last threshold exceeded, each strictly: 1024 stays "1024 b", 1536
    // becomes "1.5 Kb".
    QString text = QString::number(Bytes) + QStringLiteral(" b");
    if (Bytes > 1024u)
        text = fixed1(Bytes / 1024.0, 1) + QStringLiteral(" Kb");
    if (Bytes > 1048576u)
        text = fixed1(Bytes / 1048576.0, 1) + QStringLiteral(" Mb");
    if (Bytes > 1073741824u)
        text = fixed1(Bytes / 1073741824.0, 1) + QStringLiteral(" Gb");
    return text;
}

QString FormatTitle(const QString &Template, const TStreamInfo &Info)
{
    QString text = Template;
    // Only the first occurrence of each placeholder is replaced, make runs only when it is found,
    // and later placeholders are searched in the text already expanded.
    const auto expand = [&text](const char *placeholder, auto make) {
        const QString key = QLatin1String(placeholder);
        const int at = int(text.indexOf(key));
        if (at >= 0)
            text.replace(at, key.size(), make());
    };
    // %T drops the hour field: 3723000 ms shows as "[02:03] ".
    expand("%T", [&] { return QLatin1Char('[') + timeOfDay(Info.Duration).mid(3) + QStringLiteral("] "); });
    expand("%t", [&] { return QLatin1Char('[') + timeOfDay(Info.Duration) + QStringLiteral("] "); });
    expand("%A", [&] { return Info.Album + QLatin1Char(' '); });
    expand("%a", [&] { return Info.Artist + QLatin1Char(' '); });
    expand("%N",
           [&] { return (Info.Title.isEmpty() ? nameOf(Info.FileName) : Info.Title) + QLatin1Char(' '); });
    expand("%E",
           [&] { return QLatin1Char('[') + extensionOf(Info.FileName).toUpper() + QStringLiteral("] "); });
    expand("%G", [&] { return Info.Genre + QLatin1Char(' '); });
    // 44100 Hz gives "44.1kHz "; 8000 Hz gives "08.0kHz " because of the two integer digits.
    expand("%H", [&] { return fixed1(Info.SampleRate / 1000.0, 2) + QStringLiteral("kHz "); });
    expand("%B", [&] { return QString::number(Info.BitRate) + QStringLiteral("KBps "); });
    expand("%C",
           [&] { return QStringLiteral("Chan: ") + QString::number(Info.Channels) + QLatin1Char(' '); });
    // Only the low 32 bits of FileSize reach FormatFileSize.
    expand("%S", [&] { return FormatFileSize(uint32_t(uint64_t(Info.FileSize) & 0xffffffffu)); });
    return text;
}

} // namespace orva3
