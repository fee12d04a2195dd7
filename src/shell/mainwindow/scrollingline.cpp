/*
 * The reveal grows the label from the text's right end, one character per tick. Once the whole
 * text is in, it is padded once and rotated from then on. restart begins a new reveal, and clear
 * stops all movement.
 */
#include "scrollingline.h"

#include <cmath>

namespace orva3::shell {

void ScrollingLine::restart(const QString &fullText)
{
    m_full = fullText;
    m_label.clear();
    m_reveal = true;
}

void ScrollingLine::clear()
{
    m_full.clear();
    m_label.clear();
    m_reveal = false;
}

QString ScrollingLine::tick(int labelWidth, const Measure &measure)
{
    if (m_reveal) {
        if (m_label.size() < m_full.size()) {
            // For the text "abc", the ticks give "c", then "bc", then "abc"; the fourth tick pads.
            m_label = m_full.right(m_label.size() + 1);
            return m_label;
        }
        // Fully in: pad with as many spaces as fill the rest of the label.
        const int spaceWidth = std::max(1, measure(QStringLiteral(" ")));
        // With a label 100 px wide, text 70 px wide and 5 px spaces, 6 spaces are added. A text
        // wider than the label still gets 5 spaces, so its end stays apart from its start.
        int spaces = int(std::lround(double(labelWidth - measure(m_full)) / double(spaceWidth)));
        if (spaces < 0)
            spaces = 5;
        m_full += QString(spaces, QLatin1Char(' '));
        m_label = m_full;
        m_reveal = false;
        return m_label;
    }
    if (m_label.size() > 1)
        m_label = m_label.mid(1) + m_label.at(0);
    return m_label;
}

} // namespace orva3::shell
