#pragma once
// The skin INI text of a skin-data entry, in our own small vocabulary (docs/skin-format.md):
//   [VERSION]      format=1
//   [PICTURES]     picture=, inactivepicture=, mask=, rolluppicture=, rollupmask=, 0=, 1=, ...
//   [FORMINFO]     window-wide settings (scale, sizeable, stretch, fonts, colours)
//   [SKINOBJECTS]  name=kind field:value ...   parts of the frame (caption, close, roll-up ...)
//   [SKINCONTROLS] name=kind field:value ...   looks that controls pick by their SkinDataName
// Every element is one line: a kind, then blank-separated "field:value" pairs. Coordinates are
// window pixels; a picture holds scale times as many pixels.

#include <QColor>
#include <QHash>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

namespace orva3::skins {

struct SkinElement {
    QString name;                   // as written; lookups ignore case
    QString kind;                   // lower case
    QHash<QString, QString> fields; // lower-case field names

    QString text(const QString &field, const QString &def = {}) const;
    std::optional<int> integer(const QString &field) const;
    int integer(const QString &field, int def) const { return integer(field).value_or(def); }
    // "x,y,w,h"
    std::optional<QRect> rect(const QString &field) const;
    // "x,y" (the size comes from another rect of the element)
    std::optional<QPoint> point(const QString &field) const;
    // "l,t,r,b"
    QMargins margins(const QString &field) const;
    // "#rrggbb" or "#aarrggbb"
    std::optional<QColor> colour(const QString &field) const;
    bool has(const QString &field) const { return fields.contains(field); }
};

// Parses one element line value ("button pic:0 normal:0,0,20,20").
SkinElement parseSkinElement(const QString &name, const QString &value);

class SkinIni {
public:
    // Parses the whole text; unknown sections and fields are kept but never read.
    void load(const QString &text);

    // [PICTURES]
    QString pictureName(const QString &key, const QString &def = QStringLiteral("0")) const;
    // [FORMINFO]
    const SkinElement &formInfo() const { return m_formInfo; }
    int scale() const; // 1..4
    int formatVersion() const { return m_formatVersion; }

    const QList<SkinElement> &objects() const { return m_objects; }
    const SkinElement *control(const QString &name) const;
    const SkinElement *object(const QString &name) const;

private:
    QHash<QString, QString> m_pictures; // lower-case keys
    SkinElement m_formInfo;
    QList<SkinElement> m_objects;
    QList<SkinElement> m_controls;
    QHash<QString, int> m_controlIndex; // lower-case name → index
    int m_formatVersion = 0;
};

} // namespace orva3::skins
