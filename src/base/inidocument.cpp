/*
 * Holds an INI text as a vector of lines, each keeping its raw text plus, for section headers and
 * entries, a trimmed name and value parsed once. findSection finds the first header of a name,
 * sectionEnd the next header after it, and findKey the first matching entry between them. Later
 * duplicate sections or keys are kept but never read or changed. Edits update both the parsed
 * fields and the raw text of the lines they touch, and toText writes only raw text, so untouched
 * lines come back unchanged.
 */
#include "inidocument.h"

namespace orva3 {
namespace {
bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

IniDocument IniDocument::parse(const QString &text)
{
    IniDocument doc;
    // Splitting on LF and then chopping a trailing CR accepts both LF and CR LF files.
    const QStringList lines = text.split(QLatin1Char('\n'));
    doc.m_lines.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString raw = lines[i];
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // Only an empty final piece is dropped: "a\n" gives one line, while "a\n\n" keeps one
        // blank line after it.
        if (i == lines.size() - 1 && raw.isEmpty())
            break; // the newline that ends the last line
        Line line;
        line.raw = raw;
        const QString trimmed = raw.trimmed();
        // A header is any trimmed line that starts with '[' and contains ']'; text after the first
        // ']' is ignored, so "[Main] ; x" names section Main.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.contains(QLatin1Char(']'))) {
            line.kind = Line::Section;
            line.name = trimmed.mid(1, trimmed.indexOf(QLatin1Char(']')) - 1).trimmed();
        } else if (!trimmed.startsWith(QLatin1Char(';')) && trimmed.contains(QLatin1Char('='))) {
            const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
            line.kind = Line::Entry;
            line.name = trimmed.left(eq).trimmed();
            line.value = trimmed.mid(eq + 1).trimmed();
        }
        doc.m_lines.push_back(std::move(line));
    }
    return doc;
}

QString IniDocument::toText() const
{
    QString out;
    for (const Line &line : m_lines) {
        out += line.raw;
        out += QLatin1String("\r\n");
    }
    return out;
}

int IniDocument::findSection(QStringView section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && sameName(m_lines[i].name, section))
            return int(i);
    return -1;
}

int IniDocument::sectionEnd(int header) const
{
    size_t i = size_t(header) + 1;
    // header must be a valid index; the result is the line count when the section is the last one.
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return int(i);
}

int IniDocument::findKey(int header, QStringView key) const
{
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == Line::Entry && sameName(m_lines[size_t(i)].name, key))
            return i;
    return -1;
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const int header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const int at = findKey(header, key);
    if (at < 0)
        return std::nullopt;
    return m_lines[size_t(at)].value;
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    // Values are single lines: a line break would start a new entry on the next read.
    QString clean = value;
    // Example: "one\r\ntwo" becomes "one  two".
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));

    int header = findSection(section);
    if (header < 0) {
        Line head;
        head.kind = Line::Section;
        head.name = section;
        head.raw = QLatin1Char('[') + section + QLatin1Char(']');
        m_lines.push_back(head);
        header = int(m_lines.size()) - 1;
    }
    const int at = findKey(header, key);
    if (at >= 0) {
        Line &line = m_lines[size_t(at)];
        line.value = clean.trimmed();
        // The raw line is rebuilt from the name as first written, so spacing around '=' in the
        // original is lost; the stored value is trimmed, while the raw line keeps clean's own
        // spacing.
        line.raw = line.name + QLatin1Char('=') + clean;
        return;
    }
    // Append after the last entry of the section, before any blank lines that separate it from
    // the next section.
    int insert = sectionEnd(header);
    // Example: with lines [A], x=1, a blank line, [B], sectionEnd is 3 and the blank line moves
    // insert back to 2. The new key lands after x=1, and the blank line stays before [B].
    while (insert > header + 1 && m_lines[size_t(insert - 1)].raw.trimmed().isEmpty())
        --insert;
    Line entry;
    entry.kind = Line::Entry;
    entry.name = key;
    entry.value = clean.trimmed();
    entry.raw = key + QLatin1Char('=') + clean;
    m_lines.insert(m_lines.begin() + insert, entry);
}

bool IniDocument::removeKey(QStringView section, QStringView key)
{
    const int header = findSection(section);
    if (header < 0)
        return false;
    const int at = findKey(header, key);
    if (at < 0)
        return false;
    m_lines.erase(m_lines.begin() + at);
    return true;
}

bool IniDocument::removeSection(QStringView section)
{
    const int header = findSection(section);
    if (header < 0)
        return false;
    // Removes the header and every line up to the next header, comments and blank lines included;
    // only the first section of that name goes.
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
    return true;
}

bool IniDocument::hasSection(QStringView section) const
{
    return findSection(section) >= 0;
}

QStringList IniDocument::sections() const
{
    QStringList out;
    for (const Line &line : m_lines) {
        if (line.kind != Line::Section)
            continue;
        // A later header that differs only in case is skipped, so the first spelling is the one
        // listed.
        bool seen = false;
        for (const QString &s : out)
            seen = seen || sameName(s, line.name);
        if (!seen)
            out << line.name;
    }
    return out;
}

QStringList IniDocument::keys(QStringView section) const
{
    QStringList out;
    const int header = findSection(section);
    if (header < 0)
        return out;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (m_lines[size_t(i)].kind == Line::Entry)
            out << m_lines[size_t(i)].name;
    return out;
}

} // namespace orva3
