/*
 * Maps a classic property name onto a Qt property of a given object, then reads or writes through
 * it. resolve tries, in order: an edge name over geometry, a declared Q_PROPERTY matched without
 * case, a table of classic aliases for standard Qt classes, a dynamic property matched without
 * case, and finally the literal Tag. get and set resolve first, then treat an edge over geometry
 * as one coordinate of the rectangle. Anything else goes to the resolved property, and written
 * values are converted to its declared type.
 */
#include "componentprops.h"

#include <QMetaProperty>
#include <QRect>

namespace orva3::props {
namespace {

bool is(QStringView a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

int metaIndex(const QObject *o, QStringView name)
{
    // A linear scan over every property, inherited ones included, because indexOfProperty compares
    // with case.
    const QMetaObject *mo = o->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i)
        if (name.compare(QLatin1String(mo->property(i).name()), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool hasMeta(const QObject *o, const char *name)
{
    return o->metaObject()->indexOfProperty(name) >= 0;
}

enum class Edge { Left, Top, Width, Height };

std::optional<Edge> edgeOf(QStringView name)
{
    if (is(name, "Left"))
        return Edge::Left;
    if (is(name, "Top"))
        return Edge::Top;
    if (is(name, "Width"))
        return Edge::Width;
    if (is(name, "Height"))
        return Edge::Height;
    return std::nullopt;
}

// The Qt property behind a classic name on a standard Qt class.
QByteArray standardName(const QObject *o, QStringView name)
{
    if (is(name, "Caption")) {
        // Without this, an edit would fall through to the windowTitle every widget has.
        if (o->inherits("QLineEdit") || o->inherits("QAbstractSpinBox") || o->inherits("QTextEdit"))
            return {}; // edits have a Text, not a Caption
        if ((o->inherits("QAbstractButton") || o->inherits("QLabel") || o->inherits("QAction")) &&
            hasMeta(o, "text"))
            return "text";
        if (hasMeta(o, "title"))
            return "title";
        if (hasMeta(o, "windowTitle"))
            return "windowTitle";
        return {};
    }
    struct Alias {
        const char *classic;
        const char *qt;
    };
    static constexpr Alias kAliases[] = {
        {"Hint", "toolTip"},    {"Visible", "visible"}, {"Enabled", "enabled"}, {"Name", "objectName"},
        {"Checked", "checked"}, {"Position", "value"},  {"Min", "minimum"},     {"Max", "maximum"},
        {"Text", "text"},       {"Color", "color"},     {"Font", "font"},       {"Cursor", "cursor"},
    };
    // An alias applies only where the object really declares that Qt property; otherwise the
    // lookup goes on to dynamic properties.
    for (const Alias &a : kAliases)
        if (is(name, a.classic) && hasMeta(o, a.qt))
            return a.qt;
    return {};
}

std::optional<QByteArray> dynamicName(const QObject *o, QStringView name)
{
    for (const QByteArray &n : o->dynamicPropertyNames())
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return n;
    return std::nullopt;
}

} // namespace

QByteArray resolve(const QObject *object, QStringView name)
{
    if (!object || name.isEmpty())
        return {};
    // Bounds go through geometry: QWidget's own x/y/width/height properties are read-only.
    if (edgeOf(name) && hasMeta(object, "geometry"))
        return "geometry";
    const int idx = metaIndex(object, name);
    if (idx >= 0)
        return object->metaObject()->property(idx).name();
    const QByteArray standard = standardName(object, name);
    if (!standard.isEmpty())
        return standard;
    if (auto dyn = dynamicName(object, name))
        return *dyn;
    // Tag resolves even when the object carries no such property, which is why has reports it on
    // every object; set then creates it as a dynamic property.
    if (is(name, "Tag"))
        return "Tag";
    return {};
}

bool has(const QObject *object, QStringView name)
{
    return !resolve(object, name).isEmpty();
}

std::optional<QVariant> get(const QObject *object, QStringView name)
{
    const QByteArray qtName = resolve(object, name);
    if (qtName.isEmpty())
        return std::nullopt;
    {
        // Checking that the name resolved to geometry keeps edge handling off objects that have a
        // declared edge property and no geometry.
        if (auto edge = edgeOf(name); edge && qtName == "geometry") {
            const QRect r = object->property("geometry").toRect();
            switch (*edge) {
            case Edge::Left:
                return QVariant(r.x());
            case Edge::Top:
                return QVariant(r.y());
            case Edge::Width:
                return QVariant(r.width());
            case Edge::Height:
                return QVariant(r.height());
            }
        }
    }
    const QVariant v = object->property(qtName.constData());
    // An unset Tag reads as 0 rather than as an invalid value.
    if (!v.isValid() && is(name, "Tag"))
        return QVariant(0);
    return v;
}

bool set(QObject *object, QStringView name, const QVariant &value)
{
    const QByteArray qtName = resolve(object, name);
    if (qtName.isEmpty())
        return false;
    {
        if (auto edge = edgeOf(name); edge && qtName == "geometry") {
            bool ok = false;
            // A value that does not convert to int is refused without any change. Example: Width
            // 120 on (10,20) 100×50 gives (10,20) 120×50, and Left 30 gives (30,20) with the size
            // kept.
            const int n = value.toInt(&ok);
            if (!ok)
                return false;
            QRect r = object->property("geometry").toRect();
            switch (*edge) {
            case Edge::Left:
                r.moveLeft(n);
                break;
            case Edge::Top:
                r.moveTop(n);
                break;
            case Edge::Width:
                r.setWidth(n);
                break;
            case Edge::Height:
                r.setHeight(n);
                break;
            }
            return object->setProperty("geometry", r);
        }
    }
    // resolve returned the exact-case name, so a declared property or a standard alias is found
    // here.
    const int idx = object->metaObject()->indexOfProperty(qtName.constData());
    if (idx >= 0) {
        const QMetaProperty prop = object->metaObject()->property(idx);
        QVariant converted = value;
        // A read-only property, or a value that cannot be converted to the property's type, is
        // refused without writing.
        if (!prop.isWritable() || !converted.convert(prop.metaType()))
            return false;
        return prop.write(object, converted);
    }
    // Dynamic property (Tag and any classic name a plain object carries).
    object->setProperty(qtName.constData(), value);
    return true;
}

} // namespace orva3::props
