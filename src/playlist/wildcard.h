#pragma once
// Wildcard names and "$"-terminated pattern lists, as the ignore lists, the find command and
// the folder scan use them.

#include <QString>
#include <QStringList>

namespace orva3 {

// True when pattern covers the whole of name: "?" is exactly one character, "*" any run
// (also none); letters compare without regard to case. Linear in practice: a "*" only ever
// backtracks to the latest star.
bool WildcardMatch(QStringView name, QStringView pattern);

// Splits a pattern list in which every pattern is followed by one "$" ("*.txt$~*$"). Text after
// the last "$" is not a pattern.
QStringList SplitPatternList(const QString &list);
// The inverse: every pattern followed by "$".
QString JoinPatternList(const QStringList &patterns);

// True when name matches any pattern of the list.
bool MatchesAnyPattern(QStringView name, const QStringList &patterns);

} // namespace orva3
