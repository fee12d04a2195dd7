/*
 * Holds an INI text in memory as a list of sections, each with its name in ASCII lower case and
 * its non-empty, non-comment lines in file order. The text is parsed once, either directly or from
 * a package stream that carries a little-endian length before legacy-encoded bytes. After that,
 * reads and writes touch only the in-memory lines; nothing is written back here.
 */
#include "base/stringsinifile.h"

#include "base/textcodec.h"

#include <QtEndian>

#include <algorithm>

namespace orva3 {
namespace {

// Lower case of ASCII letters only, as section names are stored.
QString asciiLower(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        out[i] = QChar((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c);
    }
    return out;
}

// White space and control characters both go: everything up to the space character.
QStringView trimControls(QStringView s)
{
    qsizetype b = 0, e = s.size();
    // Every code unit up to and including U+0020 counts, so tabs, CR and other control characters
    // are stripped from both ends.
    while (b < e && s[b].unicode() <= u' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

// The part of a line before its first "="; a line without "=" has no name and matches no key.
bool nameOf(const QString &line, QStringView &name)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    name = QStringView(line).left(eq);
    return true;
}

qsizetype indexOfKey(const QStringList &lines, const QString &key)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringView name;
        if (nameOf(lines[i], name) && name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

const TscStringsIniFile::Section *TscStringsIniFile::findSection(const QString &section) const
{
    const QString wanted = asciiLower(section);
    for (const Section &s : m_sections)
        if (s.name == wanted)
            return &s;
    return nullptr;
}

TscStringsIniFile::Section *TscStringsIniFile::findSection(const QString &section)
{
    return const_cast<Section *>(std::as_const(*this).findSection(section));
}

void TscStringsIniFile::LoadFromText(const QString &text)
{
    m_sections.clear();
    const QStringView all(text);
    Section *current = nullptr;
    qsizetype pos = 0;
    // When the text ends with a line break, pos reaches the size; that last pass reads an empty
    // line, which is skipped, and pos then passes the end.
    while (pos <= all.size()) {
        qsizetype end = pos;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const QStringView line = trimControls(all.mid(pos, end - pos));
        // A CR LF pair is one break, while a lone CR or LF also ends a line, so "a\r\n\r\nb" gives
        // a, an empty line, and b.
        if (end < all.size() && all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n')
            ++end;
        pos = end + 1;
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
            // A repeated header starts a second section of the same name; findSection returns the
            // first, so the later one's lines cannot be reached by name.
            m_sections.append(Section{asciiLower(line.mid(1, line.size() - 2)), {}});
            current = &m_sections.last();
            continue;
        }
        // Lines before the first section header have no section and are dropped.
        if (current)
            current->lines.append(line.toString());
    }
}

void TscStringsIniFile::LoadFromPackageStream(QIODevice &stream)
{
    m_sections.clear();
    char head[4];
    if (stream.read(head, 4) != 4)
        return;
    // The first four bytes give the text's length in bytes; a short header or a length of zero or
    // less leaves the file empty.
    const qint32 length = qFromLittleEndian<qint32>(head);
    if (length <= 0)
        return;
    // read() stops at the stream's end, so a length beyond it costs only what is there.
    QByteArray bytes;
    constexpr qint64 kChunk = qint64(1) << 20;
    while (bytes.size() < length) {
        qint64 want = std::min<qint64>(kChunk, length - bytes.size());
        // Each read is capped at 1 MiB, and for a random-access device also by bytesAvailable; a
        // sequential stream is read until it returns nothing.
        if (!stream.isSequential())
            want = std::min(want, stream.bytesAvailable());
        if (want <= 0)
            break;
        const QByteArray part = stream.read(want);
        if (part.isEmpty())
            break;
        bytes.append(part);
    }
    LoadFromText(decodeLegacyText(bytes));
}

QString TscStringsIniFile::ReadString(const QString &section, const QString &key,
                                      const QString &defaultValue) const
{
    const Section *s = findSection(section);
    if (!s)
        return defaultValue;
    const qsizetype i = indexOfKey(s->lines, key);
    if (i < 0)
        return defaultValue;
    const QString &line = s->lines[i];
    // The value is everything after the first '=', so "a=b=c" reads as "b=c".
    return line.mid(line.indexOf(u'=') + 1);
}

void TscStringsIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    // An empty value writes nothing: an existing key keeps its old value and a missing one stays
    // missing.
    if (value.isEmpty())
        return;
    Section *s = findSection(section);
    if (!s) {
        m_sections.append(Section{asciiLower(section), {}});
        s = &m_sections.last();
    }
    const QString line = key + u'=' + value;
    const qsizetype i = indexOfKey(s->lines, key);
    if (i >= 0)
        s->lines[i] = line;
    else
        s->lines.append(line);
}

void TscStringsIniFile::ReadSection(const QString &section, QStringList &list) const
{
    list.clear();
    const Section *s = findSection(section);
    if (!s)
        return;
    for (const QString &line : s->lines) {
        QStringView name;
        // Key names come back lower-cased in ASCII, not as written.
        if (nameOf(line, name))
            list.append(asciiLower(name));
    }
}

void TscStringsIniFile::ReadSections(QStringList &list) const
{
    list.clear();
    for (const Section &s : m_sections)
        list.append(s.name);
}

void TscStringsIniFile::ReadSectionValues(const QString &section, QStringList &list) const
{
    list.clear();
    if (const Section *s = findSection(section))
        list = s->lines;
}

void TscStringsIniFile::EraseSection(const QString &section)
{
    const QString wanted = asciiLower(section);
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].name == wanted) {
            m_sections.removeAt(i);
            return;
        }
}

void TscStringsIniFile::DeleteKey(const QString &section, const QString &key)
{
    if (Section *s = findSection(section)) {
        const qsizetype i = indexOfKey(s->lines, key);
        if (i >= 0)
            s->lines.removeAt(i);
    }
}

} // namespace orva3
