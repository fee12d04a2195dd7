#pragma once
// The state behind the ignore-list dialog: the patterns, the selected one and the editing rules.

#include <QString>
#include <QStringList>

namespace orva3 {

class IgnoreListEditor {
public:
    explicit IgnoreListEditor(const QString &patternList);

    const QStringList &patterns() const { return m_patterns; }
    int selected() const { return m_selected; }
    // The text the edit field shows: the selected pattern, or "" with none.
    QString currentText() const;

    void select(int index);
    // "Новый": appends the pattern " " and selects it.
    void addPattern();
    // "Удалить": false (a beep) when nothing valid is selected.
    bool deleteSelected();
    // Typing is refused while no pattern is selected.
    bool canType() const { return m_selected >= 0 && m_selected < m_patterns.size(); }
    // A change of the edit field: stored as the selected pattern, with every "?" or "*" that
    // directly follows another "?" or "*" removed. Returns the stored text.
    QString setCurrentText(const QString &text);

    // Every pattern followed by "$".
    QString result() const;

    static QString collapseWildcards(const QString &text);

private:
    QStringList m_patterns;
    int m_selected = -1;
};

} // namespace orva3
