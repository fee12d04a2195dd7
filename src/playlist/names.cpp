/*
 * Builds and reshapes names: it drops the characters a file name cannot hold, formats a clock time
 * and a total duration as text, and swaps, drops or upper-cases a file extension. An extension
 * counts only after the last slash or backslash.
 */
#include "playlist/names.h"

#include <QDateTime>

namespace orva3 {

QString SanitizeName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        switch (c.unicode()) {
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            continue;
        default:
            out.append(c);
        }
    }
    return out;
}

QString TimeName(qint64 msSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch).time().toString(QStringLiteral("hh-mm-ss"));
}

QString FormatTotalDuration(quint32 ms)
{
    // Example: 90061000 ms is 90061 s, which gives "01:01:01:01". The day field has no upper
    // bound, so 100 days or more prints three digits.
    const quint32 s = ms / 1000;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(s / 86400, 2, 10, QLatin1Char('0'))
        .arg(s / 3600 % 24, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

namespace {
qsizetype extDot(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype sep = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    // A dot inside a folder name, as in "a.b/c", lies before the last separator and yields -1. A
    // name with neither dot nor separator also yields -1, since both searches return -1.
    return dot > sep ? dot : -1;
}
} // namespace

QString ChangeFileExt(const QString &name, const QString &ext)
{
    const qsizetype dot = extDot(name);
    return (dot < 0 ? name : name.left(dot)) + ext;
}

QString StripFileExt(const QString &name)
{
    return ChangeFileExt(name, QString());
}

QString UpperFileExt(const QString &name)
{
    const qsizetype dot = extDot(name);
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

} // namespace orva3
