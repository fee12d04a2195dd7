#include "playlist/wildcard.h"

namespace orva3 {

namespace {
// Upper-cased comparison of single characters; the patterns and names are short, so folding each
// character as it is met is cheaper than copying both texts.
inline bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toUpper() == b.toUpper();
}
} // namespace

bool WildcardMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0, p = 0;
    qsizetype starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || sameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // Let the latest star swallow one more character and retry after it.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QStringList SplitPatternList(const QString &list)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i] == u'$') {
            out.append(list.mid(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

QString JoinPatternList(const QStringList &patterns)
{
    QString out;
    for (const QString &p : patterns)
        out += p + u'$';
    return out;
}

bool MatchesAnyPattern(QStringView name, const QStringList &patterns)
{
    for (const QString &p : patterns)
        if (WildcardMatch(name, p))
            return true;
    return false;
}

} // namespace orva3
