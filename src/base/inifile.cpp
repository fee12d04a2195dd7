/*
 * Implements a profile-style settings file in which nothing is cached. Every reader loads and
 * parses the whole file, looks up one key and converts the text with the `ini` helpers. When the
 * key is missing or its text does not parse, the reader returns the caller's default. Every writer
 * loads the document, changes one entry and saves the whole text again. Callers that need many
 * keys can call `load` once and `save` once themselves instead.
 */
#include "inifile.h"

#include "base/logging.h"
#include "base/savefile.h"
#include "base/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace orva3 {

namespace ini {
std::optional<int> parseInteger(QStringView text)
{
    // Only the outer spaces are trimmed. A space after the sign (as in "- 5") reaches the digit
    // loop and fails there.
    QStringView t = text.trimmed();
    bool negative = false;
    // A lone sign leaves the text empty, so "+" or "-" fails the empty check below.
    if (!t.isEmpty() && (t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : t) {
        // Letters count as digits only in base 16. In base 10, "1a" gives -1 and fails.
        const int digit = c.isDigit() ? c.digitValue()
                          : (base == 16 && c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
                              ? c.toLower().unicode() - 'a' + 10
                              : -1;
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        // The value is checked after every digit, so it never exceeds 0xFFFFFFFF before the next
        // multiply, and `value * 16 + 15` always fits in qint64.
        if (value > qint64(std::numeric_limits<quint32>::max()))
            return std::nullopt;
    }
    // Hexadecimal texts may spell the full 32-bit pattern ($FFFFFFFF is -1).
    if (base == 16 && !negative)
        return int(quint32(value));
    // A signed value must fit in int. For example, "-2147483649" parses to 2147483649, becomes
    // -2147483649 after negation and fails the range check. "-$10" gives -16.
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

std::optional<double> parseFloat(QStringView text)
{
    QString t = text.trimmed().toString();
    // Only the first comma-to-dot swap gives a valid number. "1,5" reads as 1.5, but "1,000.5"
    // becomes "1.000.5" and fails.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Texts such as "inf" or "nan" may convert without error, but a non-finite result is rejected
    // here, so the caller's default is used.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString formatFloat(double value)
{
    // Uses the shortest 'g' form that reads back exactly, so 0.1 is written as "0.1" and not as a
    // long string of digits.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString unquote(const QString &value)
{
    // A single character such as `"` is returned as it is. Only one matching outer pair is
    // removed, so `""x""` becomes `"x"`, while `"abc'` stays unchanged.
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}
} // namespace ini

IniDocument IniFile::load() const
{
    QFile f(m_path);
    // A missing or unreadable file gives an empty document. A write to a missing file therefore
    // creates it holding only the new key.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return IniDocument::parse(decodeLegacyText(f.readAll()));
}

bool IniFile::save(const IniDocument &doc) const
{
    const QFileInfo info(m_path);
    // Creates any missing parent folders before the save. `mkpath` also succeeds when the folder
    // already exists.
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    return saveFileWhole(m_path, doc.toText().toUtf8()); // says why when it fails
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const std::optional<QString> v = load().value(section, key);
    // The default is cut to the same length as a stored value, so both branches obey the same
    // limit.
    return v ? ini::unquote(*v).left(kMaxValueLength) : def.left(kMaxValueLength);
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const std::optional<QString> v = load().value(section, key);
    if (!v)
        return def;
    // A quoted number such as `"12"` reads as 12. Text that does not parse, such as "abc", gives
    // the default.
    return ini::parseInteger(ini::unquote(*v)).value_or(def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    // Any nonzero integer counts as true; "$0" is false. Text such as "yes" does not parse, so the
    // default is used.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const std::optional<QString> v = load().value(section, key);
    if (!v)
        return def;
    return ini::parseFloat(ini::unquote(*v)).value_or(def);
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return load().value(section, key).has_value();
}

bool IniFile::sectionExists(const QString &section) const
{
    return load().hasSection(section);
}

QStringList IniFile::readSection(const QString &section) const
{
    return load().keys(section);
}

QStringList IniFile::readSections() const
{
    return load().sections();
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) const
{
    // Each write is a full load-and-save cycle, so two calls read and write the file twice.
    IniDocument doc = load();
    doc.setValue(section, key, value);
    return save(doc);
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value) const
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value) const
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeFloat(const QString &section, const QString &key, double value) const
{
    return writeString(section, key, ini::formatFloat(value));
}

bool IniFile::deleteKey(const QString &section, const QString &key) const
{
    IniDocument doc = load();
    // When the key did not exist, nothing is written and the result is true. Otherwise the result
    // is whether the save succeeded.
    return !doc.removeKey(section, key) || save(doc);
}

bool IniFile::eraseSection(const QString &section) const
{
    IniDocument doc = load();
    return !doc.removeSection(section) || save(doc);
}

} // namespace orva3
