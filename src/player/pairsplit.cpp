/*
 * Reads tag text made of ';'-ended items: SplitPairs cuts it into key and value pairs, JoinTagList
 * builds such text from NUL-separated bytes, and PairValue looks keys up.
 */
#include "player/pairsplit.h"

#include "base/textcodec.h"

namespace orva3 {

void SplitPairs(QString text, QChar separator, TagPairs &pairs)
{
    const QChar semicolon = QLatin1Char(';');
    // Items ending before the first separator are dropped: with '=', "junk;title=Song;" loses
    // "junk;".
    while (true) {
        const qsizetype end = text.indexOf(semicolon);
        const qsizetype sep = text.indexOf(separator);
        if (end < 0 || sep < 0 || end >= sep)
            break;
        text.remove(0, end + 1);
    }
    while (text.contains(semicolon)) {
        const qsizetype sep = text.indexOf(separator);
        // With no separator left the key is empty, so each remaining item is consumed and dropped.
        QString key = sep >= 0 ? text.left(sep) : QString();
        if (sep >= 0)
            text.remove(0, sep + 1);
        const qsizetype end = text.indexOf(semicolon);
        if (end < 0)
            break;
        QString value = text.left(end);
        text.remove(0, end + 1);
        // Single quotes around a value are removed: 'Band' becomes Band.
        if (value.size() > 1 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        if (!key.trimmed().isEmpty() && !value.trimmed().isEmpty())
            pairs.append({key, value});
    }
}

QString JoinTagList(const QByteArray &list)
{
    QString text;
    qsizetype at = 0;
    while (at < list.size()) {
        // Stops at an empty item or the end: "A\0B\0\0" gives "A;B;".
        const qsizetype end = list.indexOf('\0', at);
        const QByteArray item = list.mid(at, end < 0 ? -1 : end - at);
        if (item.isEmpty())
            break;
        text += decodeLegacyText(item) + QLatin1Char(';');
        if (end < 0)
            break;
        at = end + 1;
    }
    return text;
}

QString PairValue(const TagPairs &pairs, const QString &key)
{
    // The first pair whose key matches regardless of case wins; no match gives an empty string.
    for (const auto &[k, v] : pairs)
        if (k.compare(key, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

} // namespace orva3
