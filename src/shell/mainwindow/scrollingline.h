#pragma once
// The scrolling information line: the text slides in from the right one character per tick
// (reveal), is then padded with spaces to the label's width and rotates one character per tick.

#include <QString>

#include <functional>

namespace orva3::shell {

class ScrollingLine {
public:
    // Width in pixels of a text in the label's font.
    using Measure = std::function<int(const QString &)>;

    // Starts over with a new full text; the label is emptied.
    void restart(const QString &fullText);
    void clear();
    // One tick: returns the label's new text.
    QString tick(int labelWidth, const Measure &measure);

    QString label() const { return m_label; }
    bool revealing() const { return m_reveal; }
    // Revealed and rotated round to its start: the whole text shows from its first character.
    bool atRest() const { return !m_reveal && m_label == m_full; }

private:
    QString m_full;
    QString m_label;
    bool m_reveal = false;
};

} // namespace orva3::shell
