/*
 * Keeps the ignore list as separate patterns and one selected index, -1 for none; the dialog edits
 * only the selected pattern through setCurrentText, and result() joins the list back into the
 * stored form the constructor split.
 */
#include "playlist/ignorelisteditor.h"

#include "playlist/wildcard.h"

namespace orva3 {

IgnoreListEditor::IgnoreListEditor(const QString &patternList) : m_patterns(SplitPatternList(patternList))
{}

QString IgnoreListEditor::currentText() const
{
    return canType() ? m_patterns[m_selected] : QString();
}

void IgnoreListEditor::select(int index)
{
    // Any index outside the list, such as -1 or size(), clears the selection, so canType() turns
    // false.
    m_selected = index >= 0 && index < m_patterns.size() ? index : -1;
}

void IgnoreListEditor::addPattern()
{
    m_patterns.append(QStringLiteral(" "));
    m_selected = int(m_patterns.size()) - 1;
}

bool IgnoreListEditor::deleteSelected()
{
    if (!canType())
        return false;
    m_patterns.removeAt(m_selected);
    // The selection stays at the same index, so it moves to the new last row only when the last
    // pattern was removed; removing the only pattern leaves -1.
    if (m_selected >= m_patterns.size())
        m_selected = int(m_patterns.size()) - 1;
    return true;
}

QString IgnoreListEditor::collapseWildcards(const QString &text)
{
    QString out;
    // Only a run of wildcards collapses, to its first character: "a**?b" becomes "a*b", while
    // "*a*" is kept as it is.
    for (QChar c : text) {
        const bool wild = c == u'?' || c == u'*';
        if (wild && !out.isEmpty() && (out.back() == u'?' || out.back() == u'*'))
            continue;
        out.append(c);
    }
    return out;
}

QString IgnoreListEditor::setCurrentText(const QString &text)
{
    if (!canType())
        return QString();
    // A "$" would split the pattern in two when the list is stored.
    QString stored = collapseWildcards(text);
    stored.remove(u'$');
    m_patterns[m_selected] = stored;
    return stored;
}

QString IgnoreListEditor::result() const
{
    return JoinPatternList(m_patterns);
}

} // namespace orva3
