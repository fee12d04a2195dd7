/*
 * Reads and writes equalizer presets and the stored effect state as bytes and INI text. Gains come
 * in through the .eq3 and .eqf parsers, the PARAM text of EQLib.ini or the user preset, and every
 * path passes each value through clampGain, so callers only ever see −15 … +15 dB. The library
 * functions load the whole INI document, change only their own keys and save it back, so other
 * sections survive. seedLibrary() is meant to run before readLibrary() so that a first run reads
 * the shipped presets.
 */
#include "presets.h"

#include "base/apppaths.h"
#include "base/inidocument.h"
#include "base/inifile.h"
#include "base/savefile.h"
#include "base/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace orva3::presets {

namespace {

// The three-digit number at `pos`, or -1 when one of its characters is not a decimal digit.
int threeDigits(const QString &text, qsizetype pos)
{
    // The caller must guarantee three characters from pos; decodeParam and decodeEffectValues
    // check the total length to 30 first.
    int value = 0;
    for (qsizetype i = pos; i < pos + 3; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

QString threeDigitText(int value)
{
    // Zero-padded to width 3, for example 5 → "005"; values above 999 would give more digits, but
    // callers only pass 0 … 300 or a quint8.
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    return saveFileWhole(path, bytes);
}

QString sectionName(int number)
{
    return QStringLiteral("EQ") + QString::number(number);
}

const QString kMain = QStringLiteral("MAIN");
const QString kCount = QStringLiteral("Count");
const QString kParam = QStringLiteral("PARAM");
const QString kName = QStringLiteral("NAME");

bool userPresetUsable()
{
    // The user preset needs a writable base folder that already has its Config directory; it is
    // never created here.
    return !paths::isReadOnly() && QFileInfo(paths::configFolder()).isDir();
}

// "MAIN"/"Count", 0 when missing or not a number.
int libraryCount(const IniDocument &doc)
{
    const std::optional<QString> v = doc.value(kMain, kCount);
    // The value is unquoted before parsing, so Count="12" reads as 12; a missing key or text that
    // is not a number both count as an empty library.
    return v ? ini::parseInteger(ini::unquote(*v)).value_or(0) : 0;
}

} // namespace

float clampGain(float gain)
{
    // NaN maps to 0 dB here, unlike TPlayer::ClampGain, which maps it to −15.
    if (std::isnan(gain))
        return 0.0f;
    return std::clamp(gain, kMinGain, kMaxGain);
}

Gains clampGains(const Gains &gains)
{
    Gains out;
    for (int i = 0; i < kBandCount; ++i)
        out[i] = clampGain(gains[i]);
    return out;
}

std::optional<Gains> parseEq3(const QByteArray &bytes)
{
    if (bytes.size() < kEq3Size)
        return std::nullopt;
    Gains gains;
    for (int i = 0; i < kBandCount; ++i)
        gains[i] = qFromLittleEndian<float>(bytes.constData() + 4 * i);
    return clampGains(gains);
}

QByteArray formatEq3(const Gains &gains)
{
    QByteArray out(kEq3Size, '\0');
    for (int i = 0; i < kBandCount; ++i)
        qToLittleEndian<float>(gains[i], out.data() + 4 * i);
    return out;
}

float eqfByteToGain(quint8 value)
{
    // b × 4.6875 is exact in binary, so nearbyint sees the true ties (24 → 112.5 → 112).
    const double tenths = std::nearbyint(double(value) * 4.6875);
    // Worked values: byte 0 gives +15.0 dB, byte 32 gives 150 tenths, that is 0 dB, and byte 63
    // gives 295.3125, rounded to 295, that is −14.5 dB.
    return clampGain(float((150.0 - tenths) / 10.0));
}

quint8 gainToEqfByte(float gain)
{
    // Inverse of eqfByteToGain: 0 dB gives 150 / 4.6875 = 32; −15 dB gives 64, which the clamp
    // below turns into 63, the largest band byte.
    const double b = std::nearbyint((150.0 - double(clampGain(gain)) * 10.0) / 4.6875);
    return quint8(std::clamp(b, 0.0, 63.0));
}

std::optional<Gains> parseEqf(const QByteArray &bytes)
{
    if (bytes.size() < kEqfTailSize)
        return std::nullopt;
    const qsizetype start = bytes.size() - kEqfTailSize;
    Gains gains;
    for (int i = 0; i < kBandCount; ++i)
        gains[i] = eqfByteToGain(quint8(bytes.at(start + i)));
    return gains;
}

QByteArray formatEqf(const Gains &gains, const QString &name)
{
    // sizeof − 1 leaves out the string literal's terminating NUL, so only the header text itself
    // is written.
    QByteArray out(kEqfHeader, qsizetype(sizeof kEqfHeader - 1));
    QByteArray nameBytes = name.toLatin1().left(kEqfNameSize - 1);
    // Cutting to 256 bytes before padding to 257 leaves at least one NUL after the name.
    nameBytes.append(QByteArray(kEqfNameSize - nameBytes.size(), '\0'));
    out += nameBytes;
    for (float g : gains)
        out += char(gainToEqfByte(g));
    // Writing the preamp last keeps the file's final 11 bytes as ten bands plus preamp, the layout
    // parseEqf expects.
    out += char(32); // preamp: neutral
    return out;
}

std::optional<Gains> readPresetFile(const QString &path, PresetFormat format)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (format == PresetFormat::Eq3)
        return parseEq3(f.read(kEq3Size));
    // Only the tail matters; a large file is not read whole.
    const qint64 size = f.size();
    // A file shorter than the tail, or one where the seek fails, gives nothing rather than a
    // partial read.
    if (size < kEqfTailSize || !f.seek(size - kEqfTailSize))
        return std::nullopt;
    return parseEqf(f.read(kEqfTailSize));
}

bool writePresetFile(const QString &path, PresetFormat format, const Gains &gains, const QString &name)
{
    const QByteArray bytes = format == PresetFormat::Eq3 ? formatEq3(gains) : formatEqf(gains, name);
    return writeFileAtomically(path, bytes);
}

QString eq3FileName(const QString &chosen)
{
    // The extension is what follows the last dot of the last path component.
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last '/' counts: "a.b/c" becomes "a.b/c.eq3", and "x.eqf" becomes
    // "x.eq3".
    const QString stem = dot > slash ? chosen.left(dot) : chosen;
    return stem + QStringLiteral(".eq3");
}

QList<FileFilter> openFilters()
{
    return {FileFilter{QStringLiteral("O.R.V.A. Equalazer Settings (*.eq3)"), QStringLiteral("*.eq3")},
            FileFilter{QStringLiteral("WinAmp Equalazer Settings (*.eqf)"), QStringLiteral("*.eqf")}};
}

QList<FileFilter> saveFilters()
{
    return {FileFilter{QStringLiteral("O.R.V.A. Equalazer Settings (*.eq3)"), QStringLiteral("*.eq3")}};
}

PresetFormat formatForOpenFilter(int index)
{
    // Any index other than 1, including −1 for no choice, falls back to .eq3.
    return index == 1 ? PresetFormat::Eqf : PresetFormat::Eq3;
}

PresetFormat presetFormatOf(const QString &path, PresetFormat chosen)
{
    QFile f(path);
    const QByteArray header(kEqfHeader, qsizetype(sizeof kEqfHeader - 1));
    // A file that cannot be opened, or is shorter than the header, fails the comparison and keeps
    // the chosen format.
    if (f.open(QIODevice::ReadOnly) && f.read(header.size()) == header)
        return PresetFormat::Eqf;
    return chosen;
}

QString encodeParam(const Gains &gains)
{
    QString out;
    out.reserve(kParamLength);
    for (float g : gains)
        out += threeDigitText(int(std::nearbyint(double(clampGain(g)) * 10.0 + 150.0)));
    return out;
}

std::optional<Gains> decodeParam(const QString &value)
{
    if (value.size() != kParamLength)
        return std::nullopt;
    Gains gains;
    for (int i = 0; i < kBandCount; ++i) {
        const int n = threeDigits(value, 3 * i);
        if (n < 0)
            return std::nullopt;
        // Three digits can reach 999, that is +84.9 dB, so the clamp caps it at +15.
        gains[i] = clampGain(float((n - 150) / 10.0));
    }
    return gains;
}

QString libraryPath()
{
    return paths::configFolder() + QStringLiteral("/EQLib.ini");
}

QString shippedLibraryPath()
{
    return paths::findShippedResource(QStringLiteral("Config/EQLib.ini"));
}

QString seedLibrary()
{
    const QString path = libraryPath();
    if (QFileInfo::exists(path))
        return path;
    const QString shipped = shippedLibraryPath();
    // When the shipped file is the same file as the user's library, as in an installation that
    // runs from its Config folder, nothing is copied.
    if (shipped.isEmpty() || QFileInfo(shipped) == QFileInfo(path))
        return path;
    if (paths::isReadOnly() || !QFileInfo(paths::configFolder()).isDir())
        return shipped;
    // A failed copy leaves the shipped library to read, so presets still show even though edits
    // cannot be stored.
    if (!QFile::copy(shipped, path))
        return shipped;
    // The installation's file may be read-only; the user's copy is theirs to change.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return path;
}

QList<LibraryEntry> readLibrary(const QString &path)
{
    const IniDocument doc = IniFile(path).load();
    const int count = libraryCount(doc);
    // Walk the sections the file has rather than 1 … Count: a Count far above the real number
    // of presets costs nothing, and the missing ones are skipped anyway.
    std::map<int, QString> numbered;
    for (const QString &section : doc.sections()) {
        if (!section.startsWith(QLatin1String("EQ"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        // The round-trip check below rejects names such as "EQ01" or "EQ+1", whose number text is
        // not the canonical form; "eq1" passes because the prefix test ignores case.
        const int n = section.mid(2).toInt(&ok);
        if (ok && n >= 1 && n <= count && section.mid(2) == QString::number(n))
            numbered.emplace(n, section);
    }
    QList<LibraryEntry> entries;
    for (const auto &[n, section] : numbered) {
        const std::optional<QString> param = doc.value(section, kParam);
        const std::optional<Gains> gains = param ? decodeParam(ini::unquote(*param)) : std::nullopt;
        if (!gains)
            continue;
        const std::optional<QString> name = doc.value(section, kName);
        entries.append({name ? ini::unquote(*name) : QString::fromUtf16(kDefaultPresetName), *gains});
    }
    return entries;
}

bool writeLibrary(const QString &path, const QList<LibraryEntry> &entries)
{
    if (paths::isReadOnly())
        return false;
    const IniFile file(path);
    IniDocument doc = file.load();
    // The existing document is loaded first, so other keys and sections, as well as stale EQ
    // sections above the new count, are kept.
    doc.setValue(kMain, kCount, QString::number(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString section = sectionName(int(i + 1));
        doc.setValue(section, kParam, encodeParam(entries[i].gains));
        doc.setValue(section, kName, entries[i].name);
    }
    return file.save(doc);
}

int addToLibrary(const QString &path, const Gains &gains)
{
    if (paths::isReadOnly())
        return 0;
    const IniFile file(path);
    IniDocument doc = file.load();
    const int count = libraryCount(doc);
    // A negative Count, or one at INT_MAX where count + 1 would overflow, writes nothing.
    if (count < 0 || count == std::numeric_limits<int>::max())
        return 0;
    const int n = count + 1;
    doc.setValue(kMain, kCount, QString::number(n));
    // Only PARAM is written; the entry's NAME is left for setLibraryName, and until then
    // readLibrary reports it as NONAME.
    doc.setValue(sectionName(n), kParam, encodeParam(gains));
    return file.save(doc) ? n : 0;
}

bool setLibraryName(const QString &path, int number, const QString &name)
{
    if (paths::isReadOnly() || number < 1)
        return false;
    return IniFile(path).writeString(sectionName(number), kName, name);
}

QString userPresetPath()
{
    return paths::configFolder() + QStringLiteral("/EQ_USer.eq3");
}

std::optional<Gains> loadUserPreset()
{
    if (!userPresetUsable())
        return std::nullopt;
    return readPresetFile(userPresetPath(), PresetFormat::Eq3);
}

bool saveUserPreset(const Gains &gains)
{
    if (!userPresetUsable())
        return false;
    return writePresetFile(userPresetPath(), PresetFormat::Eq3, gains);
}

EffectValues decodeEffectValues(const QString &value)
{
    EffectValues values{};
    if (value.size() != 3 * kEffectValueCount)
        return values;
    EffectValues read{};
    for (int i = 0; i < kEffectValueCount; ++i) {
        const int n = threeDigits(value, 3 * i);
        if (n < 0)
            return values;
        read[i] = quint8(std::min(n, kMaxEffectValue));
    }
    return read;
}

QString encodeEffectValues(const EffectValues &values)
{
    QString out;
    out.reserve(3 * kEffectValueCount);
    for (quint8 v : values)
        out += threeDigitText(v);
    return out;
}

StoredEffects readDspState(const IniFile &settings)
{
    const IniDocument doc = settings.load();
    const QString section = QString::fromUtf16(kDspSection);
    StoredEffects effects{};
    for (int i = 0; i < kBuiltinEffectCount; ++i) {
        const QString number = QString::number(i);
        // A missing key leaves that effect's defaults, all values 0 and off; an A value that is
        // not a number also reads as off.
        if (const std::optional<QString> v = doc.value(section, QStringLiteral("N") + number))
            effects[i].values = decodeEffectValues(ini::unquote(*v));
        if (const std::optional<QString> v = doc.value(section, QStringLiteral("A") + number))
            effects[i].enabled = ini::parseInteger(ini::unquote(*v)).value_or(0) != 0;
    }
    return effects;
}

bool writeDspState(Settings &settings, const StoredEffects &effects)
{
    // The whole settings document is rewritten, with only the DSP keys changed, so the rest of the
    // settings are kept.
    IniDocument doc = settings.load();
    const QString section = QString::fromUtf16(kDspSection);
    for (int i = 0; i < kBuiltinEffectCount; ++i) {
        const QString number = QString::number(i);
        doc.setValue(section, QStringLiteral("N") + number, encodeEffectValues(effects[i].values));
        doc.setValue(section, QStringLiteral("A") + number,
                     effects[i].enabled ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return settings.save(doc);
}

} // namespace orva3::presets
