#pragma once
// The key/value lists of network streams: header lines and metadata texts split into pairs.

#include <QList>
#include <QPair>
#include <QString>

namespace orva3 {

using TagPairs = QList<QPair<QString, QString>>;

// Splits `text` (which ends with ";") into pairs separated by `separator`, appending to pairs.
// Leading segments without a separator (a status line) are dropped; a quoted value loses its
// apostrophes; pairs with a blank key or value are skipped.
void SplitPairs(QString text, QChar separator, TagPairs &pairs);

// Joins a run of zero-terminated strings (ended by an empty one) with ";".
QString JoinTagList(const QByteArray &list);

// The value of the first pair whose key matches (letter case ignored); "" when none.
QString PairValue(const TagPairs &pairs, const QString &key);

} // namespace orva3
