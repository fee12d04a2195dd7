/*
 * Converts between the text skin scripts use and the typed values of component properties.
 * setPropertyText resolves a classic name to a Qt property through props::resolve and then takes
 * one of three paths. Edge names mapped to geometry go to props::set as integers. Declared
 * meta-object properties go through convertForType by their meta type, and dynamic properties keep
 * the kind of value they already hold. propertyText runs the reverse through props::get and
 * valueText, setPictureProperty writes an image into the declared property's picture type, and
 * parseInteger is the integer reader for every path.
 */
#include "skins/script/scriptvalues.h"

#include "base/componentprops.h"

#include <QBitmap>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPixmap>
#include <QWidget>

namespace orva3::skins::script {
namespace {

// The classic names whose resolved Qt property is geometry, compared ignoring case.
bool isEdge(QStringView name)
{
    for (const char *e : {"Left", "Top", "Width", "Height"})
        if (name.compare(QLatin1String(e), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Stores the message only when the caller asked for one and always yields false, so callers can
// write return fail(...) or x || fail(...).
bool fail(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// Only the words True and False, in any case; "1", "yes" or blanks around the word give nothing.
std::optional<bool> parseBoolean(QStringView text)
{
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QString booleanText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Matches key names ignoring case and returns the first match's value, so aliases that share a
// value give the same result.
std::optional<int> enumValue(const QMetaEnum &e, QStringView text)
{
    for (int i = 0; i < e.keyCount(); ++i)
        if (text.compare(QLatin1String(e.key(i)), Qt::CaseInsensitive) == 0)
            return e.value(i);
    return std::nullopt;
}

// Accepts "[AlignLeft, AlignTop]", "AlignLeft,AlignTop" or "[]". Blanks around names are trimmed
// and empty pieces are skipped, so "[]" yields 0. One unknown name fails the whole set, and values
// are ORed, so repeats make no difference.
std::optional<int> flagsValue(const QMetaEnum &e, QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(u'['))
        text = text.mid(1);
    if (text.endsWith(u']'))
        text = text.chopped(1);
    int value = 0;
    for (QStringView part : text.split(u',')) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        const auto v = enumValue(e, part);
        if (!v)
            return std::nullopt;
        value |= *v;
    }
    return value;
}

// For AlignLeft|AlignTop this yields "AlignLeft,AlignTop", in the enumerator's key order. Set bits
// with no single-bit key are left out, and 0 gives an empty text.
QString flagsText(const QMetaEnum &e, int value)
{
    QStringList names;
    int listed = 0;
    for (int i = 0; i < e.keyCount(); ++i) {
        const int v = e.value(i);
        // Single-bit keys only, so composite masks (AlignHorizontal_Mask …) are not listed, and
        // the first name of a bit only (AlignLeft, not its alias AlignLeading).
        if (v != 0 && (v & (v - 1)) == 0 && (value & v) == v && !(listed & v)) {
            names.append(QLatin1String(e.key(i)));
            listed |= v;
        }
    }
    return names.join(u',');
}

// The sixteen classic colour names and a $00BBGGRR number.
std::optional<QColor> parseColour(QStringView text)
{
    struct Named {
        const char *name;
        QRgb rgb;
    };
    static constexpr Named kNames[] = {
        {"clBlack", 0x000000},  {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
        {"clNavy", 0x000080},   {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
        {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
        {"clBlue", 0x0000FF},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF},
    };
    for (const Named &n : kNames)
        if (text.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return QColor::fromRgb(n.rgb);
    // Read as $00BBGGRR: $0000FF gives red 255, and $FF0000 gives blue 255; bits above the low 24
    // are ignored.
    if (const auto v = parseInteger(text)) {
        const quint32 bgr = quint32(*v);
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }
    // Last resort is Qt's own colour syntax, such as "#RRGGBB" or SVG colour names.
    const QColor named = QColor::fromString(text);
    if (named.isValid())
        return named;
    return std::nullopt;
}

std::optional<QVariant> convertForType(const QMetaProperty &prop, const QString &text, QString *why)
{
    // Flag properties are checked before plain enumerations, so they take the set syntax of
    // flagsValue.
    if (prop.isFlagType()) {
        if (auto v = flagsValue(prop.enumerator(), text))
            return QVariant(*v);
        fail(why,
             QStringLiteral("'%1' is not a set of %2").arg(text, QLatin1String(prop.enumerator().name())));
        return std::nullopt;
    }
    if (prop.isEnumType()) {
        if (auto v = enumValue(prop.enumerator(), text))
            return QVariant(*v);
        fail(why,
             QStringLiteral("'%1' is not a value of %2").arg(text, QLatin1String(prop.enumerator().name())));
        return std::nullopt;
    }
    switch (prop.metaType().id()) {
    case QMetaType::Bool:
        if (auto b = parseBoolean(text))
            return QVariant(*b);
        fail(why, QStringLiteral("'%1' is not a Boolean").arg(text));
        return std::nullopt;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Read as a 32-bit integer first and then converted to the property's own integer type; a
        // failed conversion reports the text as not an integer.
        if (auto v = parseInteger(text)) {
            QVariant out(*v);
            if (out.convert(prop.metaType()))
                return out;
        }
        fail(why, QStringLiteral("'%1' is not an integer").arg(text));
        return std::nullopt;
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double d = QStringView(text).trimmed().toDouble(&ok);
        if (ok) {
            QVariant out(d);
            if (out.convert(prop.metaType()))
                return out;
        }
        fail(why, QStringLiteral("'%1' is not a number").arg(text));
        return std::nullopt;
    }
    case QMetaType::QString:
        // Strings are stored exactly as given, blanks included.
        return QVariant(text);
    case QMetaType::QColor:
        if (auto c = parseColour(text))
            return QVariant(*c);
        fail(why, QStringLiteral("'%1' is not a colour").arg(text));
        return std::nullopt;
    default:
        break;
    }
    // Any other type relies on QVariant's conversion from a string, which fails for types without
    // one.
    QVariant out(text);
    if (out.convert(prop.metaType()))
        return out;
    fail(why, QStringLiteral("a text does not convert to %1").arg(QLatin1String(prop.metaType().name())));
    return std::nullopt;
}

QString valueText(const QVariant &v, const QMetaProperty *prop)
{
    // Flags are written without brackets, a form flagsValue also accepts.
    if (prop && prop->isFlagType())
        return flagsText(prop->enumerator(), v.toInt());
    if (prop && prop->isEnumType()) {
        const char *key = prop->enumerator().valueToKey(v.toInt());
        // A value with no key of its own, such as an OR of enum values, falls back to its decimal
        // number.
        return key ? QString::fromLatin1(key) : QString::number(v.toInt());
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return booleanText(v.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        // With 15 significant digits, 0.1 prints as "0.1" rather than as a longer binary
        // expansion.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QColor: {
        const QColor c = v.value<QColor>();
        // Uses the same $00BBGGRR layout parseColour reads, written in decimal: pure red gives 255
        // and pure blue gives 16711680.
        return QString::number(c.red() | (c.green() << 8) | (c.blue() << 16));
    }
    default:
        return v.toString();
    }
}

} // namespace

// Only space characters are skipped, not tabs, and nothing may follow the digits, so "12 " fails.
// "0" alone is decimal because "0x" needs two characters, and a bare "$", "0x" or "-" fails at the
// empty-digit check.
std::optional<qint32> parseInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Caps the running value at 32 unsigned bits, so the 64-bit accumulator cannot overflow on
        // a long digit string.
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    // Negation also wraps in 32 bits: $FFFFFFFF gives -1, -$1 gives -1, and -$FFFFFFFF gives 1.
    if (base == 16) {
        // Hexadecimal covers the whole 32 bits ($FFFFFFFF is -1).
        qint32 v = qint32(quint32(value));
        return negative ? qint32(0u - quint32(v)) : v;
    }
    // A decimal value must fit the signed range after the sign is applied: -2147483648 passes,
    // while 2147483648 and 4294967295 fail.
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

bool setPropertyText(QObject *object, QStringView name, const QString &text, QString *why)
{
    if (!object)
        return fail(why, QStringLiteral("no component"));
    const QByteArray qtName = props::resolve(object, name);
    // An empty result means the object has nothing under this classic name.
    if (qtName.isEmpty())
        return fail(why, QStringLiteral("no property %1").arg(name));
    // Left, Top, Width and Height share the Qt geometry property, so each is set alone through
    // props::set instead of converting the text into a whole QRect.
    if (isEdge(name) && qtName == "geometry") {
        const auto v = parseInteger(text);
        if (!v)
            return fail(why, QStringLiteral("'%1' is not an integer").arg(text));
        return props::set(object, name, *v) || fail(why, QStringLiteral("bounds refused"));
    }
    const QMetaObject *mo = object->metaObject();
    const int idx = mo->indexOfProperty(qtName.constData());
    // For a declared property, the meta-type conversion and the write's own success decide the
    // result.
    if (idx >= 0) {
        const QMetaProperty prop = mo->property(idx);
        if (!prop.isWritable())
            return fail(why, QStringLiteral("property %1 is read-only").arg(name));
        const auto value = convertForType(prop, text, why);
        if (!value)
            return false;
        return prop.write(object, *value) ||
               fail(why, QStringLiteral("property %1 refused the value").arg(name));
    }
    // A dynamic property keeps the type it has; Tag is an integer.
    const QVariant current = object->property(qtName.constData());
    // Tag takes integers even before it holds any value, when current is an invalid variant.
    if (qtName == "Tag" || current.metaType().id() == QMetaType::Int) {
        const auto v = parseInteger(text);
        if (!v)
            return fail(why, QStringLiteral("'%1' is not an integer").arg(text));
        object->setProperty(qtName.constData(), *v);
        return true;
    }
    if (current.metaType().id() == QMetaType::Bool) {
        const auto b = parseBoolean(text);
        if (!b)
            return fail(why, QStringLiteral("'%1' is not a Boolean").arg(text));
        object->setProperty(qtName.constData(), *b);
        return true;
    }
    // Any other dynamic property, including one that holds no value yet, is stored as a string.
    object->setProperty(qtName.constData(), text);
    return true;
}

std::optional<QString> propertyText(const QObject *object, QStringView name)
{
    if (!object)
        return std::nullopt;
    const QByteArray qtName = props::resolve(object, name);
    if (qtName.isEmpty())
        return std::nullopt;
    // Visible is the control's own flag, not whether it is on screen right now.
    if (qtName == "visible") {
        // isHidden reads the widget's own flag, whereas isVisible would also be false under a
        // hidden parent.
        if (const auto *w = qobject_cast<const QWidget *>(object))
            return booleanText(!w->isHidden());
    }
    const auto value = props::get(object, name);
    if (!value)
        return std::nullopt;
    const QMetaObject *mo = object->metaObject();
    // Edge values skip the QRect property's metadata and are formatted from the variant alone.
    const int idx = (isEdge(name) && qtName == "geometry") ? -1 : mo->indexOfProperty(qtName.constData());
    if (idx >= 0) {
        const QMetaProperty prop = mo->property(idx);
        return valueText(*value, &prop);
    }
    return valueText(*value, nullptr);
}

bool setPictureProperty(QObject *object, QStringView name, const QImage &picture, QString *why)
{
    if (!object)
        return fail(why, QStringLiteral("no component"));
    const QByteArray qtName = props::resolve(object, name);
    // Only declared properties can take a picture; dynamic ones are refused.
    const int idx = qtName.isEmpty() ? -1 : object->metaObject()->indexOfProperty(qtName.constData());
    if (idx < 0)
        return fail(why, QStringLiteral("no object property %1").arg(name));
    const QMetaProperty prop = object->metaObject()->property(idx);
    QVariant value;
    switch (prop.metaType().id()) {
    case QMetaType::QPixmap:
        value = QVariant::fromValue(QPixmap::fromImage(picture));
        break;
    case QMetaType::QImage:
        value = QVariant::fromValue(picture);
        break;
    case QMetaType::QBitmap:
        value = QVariant::fromValue(QBitmap::fromImage(picture));
        break;
    case QMetaType::QIcon:
        // A null image gives an empty icon, just as it gives a null pixmap, image or bitmap above,
        // so passing a null picture clears the property.
        value = QVariant::fromValue(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
        break;
    default:
        return fail(why, QStringLiteral("property %1 holds no picture").arg(name));
    }
    // Read-only properties are refused without any write attempt.
    if (!prop.isWritable() || !prop.write(object, value))
        return fail(why, QStringLiteral("property %1 refused the picture").arg(name));
    return true;
}

} // namespace orva3::skins::script
