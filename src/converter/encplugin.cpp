/*
 * Reads an encoder record's texts through the function slots of its header; each slot is called
 * again on every access. From those texts it derives the format list, the preferred format and the
 * output extensions. preferredFormat scores each format entry by the numbers and units found in
 * its text.
 */
#include "encplugin.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace orva3::converter {

namespace {

// A missing slot, or a slot that returns null, gives an empty string. Text is decoded as UTF-8.
QString slotText(const char *(*slot)(void))
{
    if (!slot)
        return {};
    const char *text = slot();
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

QString TEncPlugin::author() const
{
    return slotText(Header.GetAuthor);
}

QString TEncPlugin::name() const
{
    return slotText(Header.GetName);
}

QString TEncPlugin::description() const
{
    return slotText(Header.GetDescription);
}

QString TEncPlugin::filter() const
{
    return slotText(Header.GetFilter);
}

QString TEncPlugin::readTypes() const
{
    return slotText(Header.GetReadTypes);
}

QString TEncPlugin::formatText() const
{
    return slotText(Header.GetFormats);
}

QStringList TEncPlugin::formats() const
{
    // SkipEmptyParts drops the empty piece after the trailing "|".
    return formatText().split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

int TEncPlugin::preferredFormat() const
{
    return converter::preferredFormat(formats());
}

int preferredFormat(const QStringList &formats)
{
    // A number and the unit after it: "44 KHz", "44100 Hz", "192 KBPS", "192 Kb/s", "16 bit",
    // "2 Chan".
    static const QRegularExpression unitPattern(QStringLiteral("(\\d+)\\s*(khz|hz|kbps|kb/s|bit|chan)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // best starts at 0, so an empty list, or one with no rate in any entry, gives index 0.
    int best = 0;
    long bestScore = -1;
    for (int i = 0; i < formats.size(); ++i) {
        int rate = 0, kbps = 0, bits = 0, channels = 0;
        auto it = unitPattern.globalMatch(formats[i]);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int n = m.captured(1).toInt();
            const QString unit = m.captured(2).toLower();
            if (unit == QLatin1String("khz"))
                rate = n * 1000;
            else if (unit == QLatin1String("hz"))
                rate = n;
            else if (unit == QLatin1String("bit"))
                bits = n;
            else if (unit == QLatin1String("chan"))
                channels = n;
            else
                kbps = n;
        }
        if (rate == 0)
            continue;
        long score = 0;
        // The weights rank a 44 kHz rate above everything else, then 16 bit (or none stated), then
        // two channels (or none stated), then bit rate. The bit-rate part is at most 2000, so it
        // never outweighs a channel match. For example, 192 kbps scores 2000, 193 scores 1999 and
        // 191 scores 1998.
        if (rate / 1000 == 44)
            score += 1000000;
        if (bits == 0 || bits == 16)
            score += 100000;
        if (channels == 0 || channels == 2)
            score += 10000;
        if (kbps > 0) // the nearer to 192 the better; of two as near, the higher
            score += 2 * (1000 - std::min(999, std::abs(kbps - 192))) + (kbps > 192 ? 1 : 0);
        else if (formats[i].contains(QLatin1String("(default)"))) // the encoder's own choice of setting
            score += 1;
        // The strict > keeps the earliest of equal scores.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

QStringList TEncPlugin::outputExtensions() const
{
    // Takes the extension after each "*", up to ";", "|", ")", "*" or whitespace. "MP3
    // (*.mp3)|*.mp3" gives ".mp3" once, since it is lowercased and repeats are skipped.
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[^;|)*\\s]+)"));
    QStringList out;
    auto it = pattern.globalMatch(filter());
    while (it.hasNext()) {
        const QString ext = it.next().captured(1).toLower();
        if (!out.contains(ext))
            out << ext;
    }
    return out;
}

} // namespace orva3::converter
