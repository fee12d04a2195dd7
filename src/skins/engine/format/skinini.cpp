/*
 * Turns skin INI text into SkinElement lines and lookups. load resets the object, reads the
 * sections through TscStringsIniFile, and rejoins the [FORMINFO] name=value lines into one element
 * line, so the same parseSkinElement builds the window settings, the frame objects and the
 * controls. The SkinElement accessors parse a field's value on each call and return nothing, or
 * zero margins, when it is malformed.
 */
#include "skins/engine/format/skinini.h"

#include "base/stringsinifile.h"

namespace orva3::skins {

namespace {

// Needs exactly wanted comma-separated integers within ±100000, or it returns empty: "1, 2,3" with
// 3 wanted gives [1,2,3], while "1,2" with 4 wanted, or "1,x,3", gives nothing.
QList<int> numbers(const QString &text, int wanted)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != wanted)
        return {};
    QList<int> out;
    for (const QString &p : parts) {
        bool ok = false;
        const int v = p.trimmed().toInt(&ok);
        if (!ok || v < -100000 || v > 100000)
            return {};
        out.append(v);
    }
    return out;
}

// Lines of a section as (name, value) pairs in order; the first "=" splits.
QList<QPair<QString, QString>> sectionPairs(const TscStringsIniFile &ini, const QString &section)
{
    QStringList lines;
    ini.ReadSectionValues(section, lines);
    QList<QPair<QString, QString>> out;
    for (const QString &line : std::as_const(lines)) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=", or with nothing before it, are skipped.
        if (eq <= 0)
            continue;
        out.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

} // namespace

QString SkinElement::text(const QString &field, const QString &def) const
{
    return fields.value(field, def);
}

std::optional<int> SkinElement::integer(const QString &field) const
{
    const auto n = numbers(fields.value(field), 1);
    if (n.isEmpty())
        return std::nullopt;
    return n[0];
}

std::optional<QRect> SkinElement::rect(const QString &field) const
{
    const auto n = numbers(fields.value(field), 4);
    if (n.isEmpty())
        return std::nullopt;
    return QRect(n[0], n[1], n[2], n[3]);
}

std::optional<QPoint> SkinElement::point(const QString &field) const
{
    const auto n = numbers(fields.value(field), 2);
    if (n.isEmpty())
        return std::nullopt;
    return QPoint(n[0], n[1]);
}

QMargins SkinElement::margins(const QString &field) const
{
    const auto n = numbers(fields.value(field), 4);
    if (n.isEmpty())
        return {};
    // Negative margins are raised to 0.
    return QMargins(std::max(0, n[0]), std::max(0, n[1]), std::max(0, n[2]), std::max(0, n[3]));
}

std::optional<QColor> SkinElement::colour(const QString &field) const
{
    const QString v = fields.value(field);
    // Requiring "#" refuses colour names, so only hexadecimal forms get through.
    if (!v.startsWith(u'#'))
        return std::nullopt;
    const QColor c = QColor::fromString(v);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

SkinElement parseSkinElement(const QString &name, const QString &value)
{
    SkinElement e;
    e.name = name;
    const QStringList tokens = value.split(u' ', Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        const qsizetype colon = token.indexOf(u':');
        if (colon < 0) {
            // The first token without a colon is the kind, and any later one is dropped.
            if (e.kind.isEmpty())
                e.kind = token.toLower();
            continue;
        }
        // Field names are lowered but values keep their case, and a repeated field keeps its last
        // value.
        QString field = token.left(colon).toLower();
        QString v = token.mid(colon + 1);
        // Font names may hold blanks; they are written with "_" instead.
        if (field == u"font")
            v.replace(u'_', u' ');
        e.fields.insert(field, v);
    }
    return e;
}

void SkinIni::load(const QString &text)
{
    *this = SkinIni{};
    TscStringsIniFile ini;
    ini.LoadFromText(text);
    m_formatVersion = ini.ReadString(QStringLiteral("version"), QStringLiteral("format"), QStringLiteral("0"))
                          .trimmed()
                          .toInt();
    for (const auto &[k, v] : sectionPairs(ini, QStringLiteral("pictures")))
        if (!m_pictures.contains(k.toLower()))
            m_pictures.insert(k.toLower(), v);
    QString formLine;
    for (const auto &[k, v] : sectionPairs(ini, QStringLiteral("forminfo")))
        formLine += u' ' + k.toLower() + u':' + QString(v).replace(u' ', u'_');
    m_formInfo = parseSkinElement(QStringLiteral("forminfo"), QStringLiteral("form") + formLine);
    for (const auto &[k, v] : sectionPairs(ini, QStringLiteral("skinobjects")))
        m_objects.append(parseSkinElement(k, v));
    for (const auto &[k, v] : sectionPairs(ini, QStringLiteral("skincontrols"))) {
        const QString key = k.toLower();
        if (m_controlIndex.contains(key))
            continue; // the first definition wins, as with every INI lookup
        m_controlIndex.insert(key, int(m_controls.size()));
        m_controls.append(parseSkinElement(k, v));
    }
}

QString SkinIni::pictureName(const QString &key, const QString &def) const
{
    return m_pictures.value(key.toLower(), def);
}

int SkinIni::scale() const
{
    // A missing or malformed scale counts as 1.
    return std::clamp(m_formInfo.integer(QStringLiteral("scale"), 1), 1, 4);
}

const SkinElement *SkinIni::control(const QString &name) const
{
    const auto it = m_controlIndex.constFind(name.toLower());
    return it == m_controlIndex.cend() ? nullptr : &m_controls[*it];
}

const SkinElement *SkinIni::object(const QString &name) const
{
    // Objects are searched in order, so the first name that matches wins.
    for (const SkinElement &o : m_objects)
        if (o.name.compare(name, Qt::CaseInsensitive) == 0)
            return &o;
    return nullptr;
}

} // namespace orva3::skins
