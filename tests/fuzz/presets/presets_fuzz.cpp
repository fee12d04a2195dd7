// Preset files and library texts come from anywhere. The first byte picks the reader; the rest
// is the file. Every reader must hold for any bytes, give only gains the player accepts, and
// what it read must survive being written and read again.
#include "base/inifile.h"
#include "base/settings.h"
#include "player/presets/presets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace orva3;
using namespace orva3::presets;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkGains(const Gains &g)
{
    for (float v : g)
        check(!std::isnan(v) && v >= kMinGain && v <= kMaxGain);
}

const QString &scratch()
{
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

QString writeScratch(const QString &name, const QByteArray &bytes)
{
    const QString path = scratch() + QLatin1Char('/') + name;
    QFile f(path);
    check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

void fuzzEq3(const QByteArray &bytes)
{
    const std::optional<Gains> g = parseEq3(bytes);
    check(g.has_value() == (bytes.size() >= kEq3Size));
    if (!g)
        return;
    checkGains(*g);
    check(parseEq3(formatEq3(*g)) == g);
    check(readPresetFile(writeScratch(QStringLiteral("f.eq3"), bytes), PresetFormat::Eq3) == g);
}

void fuzzEqf(const QByteArray &bytes)
{
    const std::optional<Gains> g = parseEqf(bytes);
    check(g.has_value() == (bytes.size() >= kEqfTailSize));
    if (!g)
        return;
    checkGains(*g);
    check(readPresetFile(writeScratch(QStringLiteral("f.eqf"), bytes), PresetFormat::Eqf) == g);
    // Our own file of the gains read loads them back to the nearest band byte (−15 dB has
    // none: 63 is −14.5), and writing that again gives the same file.
    const QString name = QString::fromLatin1(bytes.left(64));
    const QByteArray own = formatEqf(*g, name);
    check(own.size() == qsizetype(sizeof kEqfHeader - 1) + kEqfNameSize + kEqfTailSize);
    const std::optional<Gains> back = parseEqf(own);
    check(back.has_value());
    for (int i = 0; i < kBandCount; ++i)
        check(std::fabs((*back)[i] - (*g)[i]) <= 0.5f);
    check(formatEqf(*back, name) == own);
}

void fuzzLibrary(const QByteArray &bytes)
{
    const QString path = writeScratch(QStringLiteral("EQLib.ini"), bytes);
    const QList<LibraryEntry> entries = readLibrary(path);
    for (const LibraryEntry &e : entries) {
        checkGains(e.gains);
        check(decodeParam(encodeParam(e.gains)) == e.gains);
    }
    // Applying what was read and reading again gives the same list.
    const QString again = scratch() + QStringLiteral("/EQLib2.ini");
    QFile::remove(again);
    check(writeLibrary(again, entries));
    const QList<LibraryEntry> reread = readLibrary(again);
    check(reread.size() == entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        check(reread[i].gains == entries[i].gains);
        // The settings writer keeps values on one line: line breaks become spaces.
        QString name = entries[i].name;
        name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        check(reread[i].name == ini::unquote(name.trimmed()));
    }
    // Saving one more goes after the count; it is then the last entry.
    const int n = addToLibrary(again, Gains{});
    check(n == int(entries.size()) + 1);
    check(readLibrary(again).size() == entries.size() + 1);
}

void fuzzDsp(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    const EffectValues v = decodeEffectValues(text);
    for (quint8 b : v)
        check(b <= kMaxEffectValue);
    const QString encoded = encodeEffectValues(v);
    check(encoded.size() == 30 && decodeEffectValues(encoded) == v);
    // The same bytes as a settings file: whatever is read is written and read back unchanged.
    const IniFile settings(writeScratch(QStringLiteral("orva3.ini"), bytes));
    const StoredEffects state = readDspState(settings);
    Settings writer(settings.path());
    check(writeDspState(writer, state));
    check(readDspState(settings) == state);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        fuzzEq3(bytes);
        break;
    case 1:
        fuzzEqf(bytes);
        break;
    case 2:
        fuzzLibrary(bytes);
        break;
    default:
        fuzzDsp(bytes);
        break;
    }
    return 0;
}
