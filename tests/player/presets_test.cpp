// Equalizer presets and the stored effect state: the value codings, the .eq3 and Winamp .eqf
// files (the latter written and read by an independent script from the public layout), the
// preset library and the user preset, and the gates of a read-only or incomplete base folder.
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/settings.h"
#include "player/presets/presets.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

using namespace orva3;
using namespace orva3::presets;
using namespace orva3::test;

namespace {

// Copies the listed values into a zero-initialised Gains, so any band not listed reads as 0 dB.
Gains gainsOf(std::initializer_list<float> values)
{
    Gains g{};
    std::copy(values.begin(), values.end(), g.begin());
    return g;
}

// Sets every band to the same gain. This is the shape the digit tables below expect, where one
// three-digit code repeats ten times.
Gains filled(float value)
{
    Gains g;
    g.fill(value);
    return g;
}

QString eqfScript()
{
    return sourceDir() + QStringLiteral("/tests/player/eqffile.py");
}

// Runs the script as "write <path> <entries...>". A non-zero exit fails the test and prints the
// script's stderr.
bool writeEqfWithScript(const QString &path, const QStringList &entries)
{
    QByteArray err;
    const int rc =
        runProgram(QStringLiteral("/usr/bin/python3"),
                   QStringList{eqfScript(), QStringLiteral("write"), path} + entries, nullptr, &err);
    EXPECT_EQ(rc, 0) << err.constData();
    return rc == 0;
}

// Runs the script as "read <path>" and parses its stdout as a JSON array of entries. If the output
// is not a JSON array, the result is an empty array, and the size checks in the callers then fail.
QJsonArray readEqfWithScript(const QString &path)
{
    QByteArray out, err;
    const int rc = runProgram(QStringLiteral("/usr/bin/python3"), {eqfScript(), QStringLiteral("read"), path},
                              &out, &err);
    EXPECT_EQ(rc, 0) << err.constData();
    return QJsonDocument::fromJson(out).array();
}

// Each test gets its own base folder with a Config folder, writable.
class PresetFiles : public ::testing::Test {
protected:
    // Points ORVA3_HOME at a fresh temporary folder and calls paths::reset so the paths are worked
    // out again from it. Read-only is cleared because that flag stays set across tests.
    void SetUp() override
    {
        base = makeTempDir(QStringLiteral("presets"));
        qputenv("ORVA3_HOME", base.toUtf8());
        paths::reset();
        paths::setReadOnly(false);
        QDir(base).mkpath(QStringLiteral("Config"));
    }
    // Clears the read-only flag so a test that sets it and then fails cannot leave it set for the
    // next test.
    void TearDown() override { paths::setReadOnly(false); }
    QString base;
};

// ---- Value codings

TEST(PresetGains, ClampToThePlayersRange)
{
    // Gains are held to -15..+15 dB. Infinities clamp to the nearest end, and NaN becomes 0.
    const struct {
        float in, out;
    } cases[] = {
        {-20.0f, -15.0f},
        {20.0f, 15.0f},
        {-15.0f, -15.0f},
        {3.5f, 3.5f},
        {std::numeric_limits<float>::infinity(), 15.0f},
        {-std::numeric_limits<float>::infinity(), -15.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_EQ(clampGain(c.in), c.out) << c.in;
}

// Each band becomes (gain + 15) × 10 written as three digits, with halves rounded to even. For
// example, -3.8 gives 11.2 × 10 = 112 → "112", and 0.25 gives 152.5 → 152.
TEST(PresetParam, EncodesThreeDigitsPerBandTiesToEven)
{
    const struct {
        float gain;
        const char *digits;
    } cases[] = {
        {-15.0f, "000"}, {0.0f, "150"}, {15.0f, "300"}, {-3.8f, "112"}, {0.25f, "152"}, // 152.5 → 152
        {-0.25f, "148"},                                                                // 147.5 → 148
        {40.0f, "300"}, // clamped first: never four digits
    };
    for (const auto &c : cases) {
        const QString param = encodeParam(filled(c.gain));
        EXPECT_EQ(param, QString::fromLatin1(c.digits).repeated(10)) << c.gain;
    }
    // A mixed preset, so band order and the per-band concatenation are checked too. For example,
    // -1.5 → 135 and 0.5 → 155.
    EXPECT_EQ(encodeParam(gainsOf({-15, -12, -6, -1.5f, 0, 0.5f, 1, 6, 12, 15})),
              QStringLiteral("000030090135150155160210270300"));
}

// Decoding is the reverse, code / 10 − 15, and the result is then clamped. "999" gives 84.9, which
// is held to 15. Anything other than exactly thirty plain digits gives nullopt: a sign or a space
// is refused, not parsed.
TEST(PresetParam, DecodesOnlyThirtyDigits)
{
    const struct {
        const char *value;
        std::optional<Gains> gains;
    } cases[] = {
        {"000030090135150155160210270300", gainsOf({-15, -12, -6, -1.5f, 0, 0.5f, 1, 6, 12, 15})},
        {"150150150150150150150150150150", filled(0)},
        {"999150150150150150150150150150", gainsOf({15, 0, 0, 0, 0, 0, 0, 0, 0, 0})}, // clamped
        {"15015015015015015015015015015", std::nullopt},                              // 29
        {"1501501501501501501501501501500", std::nullopt},                            // 31
        {"", std::nullopt},
        {"150150150150abc150150150150150", std::nullopt},
        {"150150150150+10150150150150150", std::nullopt},
        {"150150150150 10150150150150150", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<Gains> got = decodeParam(QString::fromLatin1(c.value));
        ASSERT_EQ(got.has_value(), c.gains.has_value()) << c.value;
        if (got) {
            for (int i = 0; i < kBandCount; ++i)
                EXPECT_FLOAT_EQ((*got)[i], (*c.gains)[i]) << c.value << " band " << i;
        }
    }
}

// All 301 codes survive decode then encode. This shows the float produced by code/10 − 15 always
// rounds back to the same three digits.
TEST(PresetParam, EveryCodeRoundTrips)
{
    for (int n = 0; n <= 300; ++n) {
        // Pads n to three digits and repeats it for all ten bands. For example, n = 7 gives "007"
        // ten times, which is -14.3 dB per band.
        const QString param = QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')).repeated(10);
        const std::optional<Gains> g = decodeParam(param);
        ASSERT_TRUE(g) << n;
        EXPECT_EQ(encodeParam(*g), param) << n;
    }
}

// Effect values are ten three-digit numbers, each clamped to 0..100. Unlike decodeParam, a bad
// value returns an all-zero EffectValues instead of nothing, so a wrong length or a non-digit
// voids every field.
TEST(DspState, DecodesTenBytes)
{
    const struct {
        const char *value;
        EffectValues values;
    } cases[] = {
        {"000025050000100000000000000000", {0, 25, 50, 0, 100, 0, 0, 0, 0, 0}},
        {"100099001017010000000000000007", {100, 99, 1, 17, 10, 0, 0, 0, 0, 7}},
        {"101255999000000000000000000000", {100, 100, 100, 0, 0, 0, 0, 0, 0, 0}}, // clamped, not wrapped
        {"00002505000010000000000000000", {}},                                    // 29 characters
        {"0000250500001000000000000000000", {}},                                  // 31
        {"", {}},
        {"000025050000100000000000000x00", {}}, // a letter: the whole value is void
        {"000-25050000100000000000000000", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeEffectValues(QString::fromLatin1(c.value)), c.values) << c.value;
    // Encoding writes each value as three zero-padded digits in order, so 7 in the last slot ends
    // the string in "007".
    EXPECT_EQ(encodeEffectValues({0, 25, 50, 0, 100, 0, 0, 0, 0, 7}),
              QStringLiteral("000025050000100000000000000007"));
}

// ---- The "DSP" settings section

TEST_F(PresetFiles, DspStateRoundTripsAndMissingKeysReadAsOff)
{
    // The ini file does not exist yet, so readDspState must give every effect as zero values and
    // disabled.
    const IniFile settings(base + QStringLiteral("/orva3.ini"));
    StoredEffects none{};
    EXPECT_EQ(readDspState(settings), none); // no file at all

    StoredEffects state{};
    state[0] = {{0, 25, 50, 0, 100, 0, 0, 0, 0, 0}, true};
    state[3] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false};
    state[6] = {{100, 0, 33, 0, 0, 0, 0, 0, 0, 0}, true};
    Settings writer(settings.path());
    // Effect i is stored as key N<i> (its encoded values) and A<i> (enabled) in the DSP section.
    // Unlisted effects are written as their zero defaults.
    ASSERT_TRUE(writeDspState(writer, state));
    EXPECT_EQ(settings.readString(QStringLiteral("DSP"), QStringLiteral("N0")),
              QStringLiteral("000025050000100000000000000000"));
    // Section and key names are matched without regard to case, so "dsp"/"a6" finds what was
    // written as DSP/A6.
    EXPECT_TRUE(settings.readBool(QStringLiteral("dsp"), QStringLiteral("a6"), false));
    EXPECT_EQ(readDspState(settings), state);

    // Keys removed one by one: that effect reads as zeros and off, the others stay.
    settings.deleteKey(QStringLiteral("DSP"), QStringLiteral("N6"));
    // With N6 gone, effect 6 keeps its A6 flag but reads zero values. With A0 gone, effect 0 keeps
    // its values but reads as off, so the two keys are read independently.
    settings.deleteKey(QStringLiteral("DSP"), QStringLiteral("A0"));
    const StoredEffects read = readDspState(settings);
    EXPECT_EQ(read[6].values, EffectValues{});
    EXPECT_TRUE(read[6].enabled);
    EXPECT_EQ(read[0].values, state[0].values);
    EXPECT_FALSE(read[0].enabled);
    EXPECT_EQ(read[3], state[3]);
}

// Under read-only, writeDspState reports failure and must not even create the settings file.
TEST_F(PresetFiles, DspStateIsNotWrittenWhenReadOnly)
{
    const IniFile settings(base + QStringLiteral("/orva3.ini"));
    paths::setReadOnly(true);
    StoredEffects state{};
    state[1].enabled = true;
    Settings writer(settings.path());
    EXPECT_FALSE(writeDspState(writer, state));
    EXPECT_FALSE(QFile::exists(settings.path()));
}

// ---- .eq3

TEST_F(PresetFiles, Eq3RoundTripsAsLittleEndianFloats)
{
    // An .eq3 file is ten floats, four bytes each, stored little-endian, which makes 40 bytes.
    const QString path = base + QStringLiteral("/a.eq3");
    const Gains gains = gainsOf({1, -2.5f, 3.25f, -15, 15, 0, 0.1f, -0.1f, 7, -7});
    // Values that are already in range, including -15 and 15, must come back bit-for-bit, since
    // the comparison is exact.
    ASSERT_TRUE(writePresetFile(path, PresetFormat::Eq3, gains));
    const QByteArray bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 40);
    EXPECT_EQ(bytes.left(8).toHex(), QByteArray("0000803f000020c0")); // 1.0f, -2.5f
    EXPECT_EQ(readPresetFile(path, PresetFormat::Eq3), gains);
    // After the write, the folder holds only a.eq3, so no extra file is left beside it.
    EXPECT_TRUE(QDir(base).entryList(QDir::Files).size() == 1) << "no temporary file left behind";
}

// presetFormatOf looks at the file's content first. A file carrying the .eqf library header is
// read as Eqf whichever filter was picked. Without that header, or when the file is missing, the
// picked format is used.
TEST_F(PresetFiles, AWinampLibraryIsKnownByItsHeaderWhateverTheFilter)
{
    const Gains gains = gainsOf({3, -3, 6, -6, 9, -9, 12, -12, 0, 0});
    const QString library = base + QStringLiteral("/lib.eqf");
    ASSERT_TRUE(writePresetFile(library, PresetFormat::Eqf, gains, QStringLiteral("x")));
    const QString eq3 = base + QStringLiteral("/a.eq3");
    ASSERT_TRUE(writePresetFile(eq3, PresetFormat::Eq3, gains));
    struct Case {
        QString path;
        PresetFormat chosen, expected;
    };
    // The .eq3 file under the Eqf filter stays Eqf: float bytes have no header to override the
    // filter.
    for (const Case &c : {Case{library, PresetFormat::Eq3, PresetFormat::Eqf},
                          Case{library, PresetFormat::Eqf, PresetFormat::Eqf},
                          Case{eq3, PresetFormat::Eq3, PresetFormat::Eq3},
                          Case{eq3, PresetFormat::Eqf, PresetFormat::Eqf}, // the filter still decides
                          Case{base + QStringLiteral("/missing.eqf"), PresetFormat::Eq3, PresetFormat::Eq3}})
        EXPECT_EQ(presetFormatOf(c.path, c.chosen), c.expected) << c.path.toStdString();
    // The library read through the .eq3 filter gives its own gains (its bytes are not floats).
    const auto read = readPresetFile(library, presetFormatOf(library, PresetFormat::Eq3));
    // The .eqf band bytes hold coarser steps than floats, so the gains that come back are compared
    // within a tolerance rather than exactly.
    ASSERT_TRUE(read);
    for (int i = 0; i < kBandCount; ++i)
        EXPECT_NEAR((*read)[i], gains[i], 0.3) << "band " << i;
}

// readPresetFile needs at least 40 bytes. Fewer bytes, or a missing file, gives nothing. Bytes
// after the first 40 are ignored.
TEST_F(PresetFiles, Eq3ShortFileReadsNothingAndLongFileItsFirstFortyBytes)
{
    const QByteArray good = formatEq3(gainsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(
        readPresetFile(writeFile(base + QStringLiteral("/short.eq3"), good.left(39)), PresetFormat::Eq3));
    EXPECT_FALSE(readPresetFile(base + QStringLiteral("/missing.eq3"), PresetFormat::Eq3));
    EXPECT_EQ(readPresetFile(writeFile(base + QStringLiteral("/long.eq3"), good + "tail"), PresetFormat::Eq3),
              gainsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // Values out of range come in clamped.
    Gains wild = gainsOf({100, -100, 0, 0, 0, 0, 0, 0, 0, 0});
    // A NaN band reads back as 0 and ±100 as ±15, the same rule clampGain applies.
    wild[2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(parseEq3(formatEq3(wild)), gainsOf({15, -15, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// ---- .eqf

TEST_F(PresetFiles, EqfLastEntryLoadsWithBoostAsBoost)
{
    // Each entry is a name followed by eleven numbers. The first ten numbers of "last" are the
    // band bytes whose gains are checked below. Only the file's final entry is loaded, so the
    // all-10 "first" entry must not show up.
    const QString path = base + QStringLiteral("/lib.eqf");
    // The first entry must not be read; the last one spans the byte table's corners.
    ASSERT_TRUE(writeEqfWithScript(path, {QStringLiteral("first=10,10,10,10,10,10,10,10,10,10,10"),
                                          QStringLiteral("last=0,32,63,24,16,48,31,33,1,62,5")}));
    // Byte 32 reads as 0 dB and byte 0 as +15. Lower bytes mean more boost.
    const std::optional<Gains> g = readPresetFile(path, PresetFormat::Eqf);
    ASSERT_TRUE(g);
    const Gains expected = gainsOf({15, 0, -14.5f, 3.8f, 7.5f, -7.5f, 0.5f, -0.5f, 14.5f, -14.1f});
    for (int i = 0; i < kBandCount; ++i)
        EXPECT_FLOAT_EQ((*g)[i], expected[i]) << "band " << i;
}

TEST_F(PresetFiles, EqfTailRulesAndTooShortFiles)
{
    // The ten bytes 11 before the end, whatever precedes them; the last byte is not read.
    QByteArray tail(11, char(32));
    // Only band 0 differs from the neutral byte 32, so only band 0 moves, to +15. The last byte is
    // 0 too but is not a band byte, so it changes nothing.
    tail[0] = char(0);
    tail[10] = char(0);
    // The parser reads ten bytes starting eleven from the end, which is why the 11-byte tail alone
    // is enough to decode.
    EXPECT_EQ(parseEqf(tail), gainsOf({15, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A leading "xyz" does not change the result, because only the end of the data is read.
    EXPECT_EQ(parseEqf(QByteArray("xyz") + tail), parseEqf(tail));
    // Ten bytes, or none, are too short to hold the ten band bytes plus the unread last byte, so
    // nothing is returned.
    EXPECT_FALSE(parseEqf(tail.left(10)));
    EXPECT_FALSE(parseEqf(QByteArray()));
    EXPECT_FALSE(
        readPresetFile(writeFile(base + QStringLiteral("/ten.eqf"), tail.left(10)), PresetFormat::Eqf));
    // Band bytes above 63 (not Winamp's) still land in range.
    EXPECT_EQ(parseEqf(QByteArray(11, char(255)))->at(0), -15.0f);
}

// writePresetFile writes one entry that the script parses back. The 0 dB preamp becomes byte 32.
// Both -14.5 and -15 map to byte 63, and 12 maps to byte 6.
TEST_F(PresetFiles, EqfWriterFollowsThePublicLayout)
{
    const QString path = base + QStringLiteral("/out.eqf");
    const Gains gains = gainsOf({15, 0, -14.5f, 3.8f, 7.5f, -7.5f, 0.5f, -0.5f, -15, 12});
    ASSERT_TRUE(writePresetFile(path, PresetFormat::Eqf, gains, QStringLiteral("Rock")));
    const QJsonArray entries = readEqfWithScript(path);
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject e = entries.first().toObject();
    EXPECT_EQ(e.value(QStringLiteral("name")).toString(), QStringLiteral("Rock"));
    EXPECT_EQ(e.value(QStringLiteral("preamp")).toInt(), 32);
    // Byte order follows the gains: +15 → 0, 0 → 32, -0.5 → 33, and -15 is held at the last byte,
    // 63.
    const int bands[] = {0, 32, 63, 24, 16, 48, 31, 33, 63, 6};
    const QJsonArray got = e.value(QStringLiteral("bands")).toArray();
    ASSERT_EQ(got.size(), 10);
    for (int i = 0; i < kBandCount; ++i)
        EXPECT_EQ(got.at(i).toInt(), bands[i]) << "band " << i;
    // Every byte survives gain and back.
    for (int b = 0; b <= 63; ++b)
        EXPECT_EQ(gainToEqfByte(eqfByteToGain(quint8(b))), b);
}

// ---- The dialogs' side

TEST(PresetDialogs, FiltersAndSaveName)
{
    // Joins each filter's description and patterns with '|', so the whole list can be compared
    // with the expected filter text in one string.
    const auto joined = [](const QList<FileFilter> &filters) {
        QStringList parts;
        for (const FileFilter &f : filters)
            parts << f.description << f.patterns;
        return parts.join(QLatin1Char('|'));
    };
    // Open index 0 is .eq3 and index 1 is .eqf; formatForOpenFilter turns the chosen filter index
    // into the format.
    EXPECT_EQ(joined(openFilters()), QString::fromUtf16(kOpenFilterText));
    EXPECT_EQ(joined(saveFilters()), QString::fromUtf16(kSaveFilterText));
    EXPECT_EQ(formatForOpenFilter(0), PresetFormat::Eq3);
    EXPECT_EQ(formatForOpenFilter(1), PresetFormat::Eqf);

    const struct {
        const char *chosen, *saved;
    } names[] = {
        {"/p/my.eqf", "/p/my.eq3"}, {"/p/my", "/p/my.eq3"},     {"/p/my.eq3", "/p/my.eq3"},
        {"/p.d/my", "/p.d/my.eq3"}, {"/p/a.b.c", "/p/a.b.eq3"},
    };
    // eq3FileName swaps only the file name's last suffix for .eq3, or adds it when there is none.
    // A dot in a folder name is left alone, and "a.b.c" keeps "a.b".
    for (const auto &n : names)
        EXPECT_EQ(eq3FileName(QString::fromLatin1(n.chosen)), QString::fromLatin1(n.saved)) << n.chosen;
}

// ---- The library

TEST_F(PresetFiles, LibrarySkipsWhatCannotBeReadAndKeepsNumberOrder)
{
    // Count in MAIN bounds the numbers read, EQ1..EQ<Count>, in number order. A section that is
    // missing or has a bad or absent PARAM is skipped. EQ7 lies past Count, and "EQ06" is not the
    // section name for 6. An entry without NAME reads as "NONAME".
    const QString path = libraryPath();
    writeFile(path, "[MAIN]\r\nCount=6\r\n"
                    "[eq2]\r\nPARAM=300300300300300300300300300300\r\n"
                    "[EQ1]\r\nPARAM=150150150150150150150150150150\r\nNAME=Flat\r\n"
                    // EQ3 is missing altogether.
                    "[EQ4]\r\nPARAM=15015015015015015015015015015\r\nNAME=Short\r\n"
                    "[EQ5]\r\nPARAM=150150150150150150150150150abc\r\nNAME=Letters\r\n"
                    "[EQ6]\r\nNAME=NoParam\r\n"
                    "[EQ7]\r\nPARAM=000000000000000000000000000000\r\nNAME=BeyondCount\r\n"
                    "[EQ06]\r\nPARAM=000000000000000000000000000000\r\nNAME=NotEQ6\r\n");
    const QList<LibraryEntry> entries = readLibrary(path);
    // "[eq2]" is found as EQ2, because section names are matched without regard to case. Its
    // all-300 code decodes to +15 dB.
    const QList<LibraryEntry> expected{{QStringLiteral("Flat"), filled(0)},
                                       {QStringLiteral("NONAME"), filled(15)}};
    EXPECT_EQ(entries, expected);

    // A missing file gives an empty list, and so does a Count that is not a number, even when EQ1
    // itself is valid.
    EXPECT_TRUE(readLibrary(base + QStringLiteral("/none.ini")).isEmpty());
    writeFile(path, "[MAIN]\r\nCount=many\r\n[EQ1]\r\nPARAM=150150150150150150150150150150\r\n");
    EXPECT_TRUE(readLibrary(path).isEmpty());
}

TEST_F(PresetFiles, LibraryAddNameDeleteApply)
{
    const QString path = libraryPath();
    // addToLibrary stores the gains as EQ<Count+1>, raises Count, and returns the new number. Here
    // the first entry is 1.
    ASSERT_EQ(addToLibrary(path, filled(0)), 1);
    const IniFile ini(path);
    EXPECT_EQ(ini.readInteger(QStringLiteral("MAIN"), QStringLiteral("Count"), 0), 1);
    EXPECT_EQ(ini.readString(QStringLiteral("EQ1"), QStringLiteral("PARAM")),
              QStringLiteral("150").repeated(10));
    // Before a name is given the entry reads as "NONAME".
    EXPECT_EQ(readLibrary(path).value(0).name, QStringLiteral("NONAME"));
    // Names are stored as Unicode text, so a Cyrillic name must read back unchanged.
    ASSERT_TRUE(setLibraryName(path, 1, QStringLiteral("Ровно")));

    // Each add takes the next number, 2 then 3, and each name is set on that number afterwards.
    ASSERT_EQ(addToLibrary(path, filled(-15)), 2);
    ASSERT_TRUE(setLibraryName(path, 2, QStringLiteral("Cut")));
    ASSERT_EQ(addToLibrary(path, gainsOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})), 3);
    ASSERT_TRUE(setLibraryName(path, 3, QStringLiteral("Ramp")));

    QList<LibraryEntry> entries = readLibrary(path);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QStringLiteral("Ровно"));

    // Deleting the first and applying renumbers the rest; the stale EQ3 is ignored.
    entries.removeFirst();
    // writeLibrary rewrites Count and EQ1..EQn from the list. The old EQ3 section stays in the
    // file but lies past the new Count of 2, so readLibrary skips it.
    ASSERT_TRUE(writeLibrary(path, entries));
    EXPECT_EQ(ini.readInteger(QStringLiteral("MAIN"), QStringLiteral("Count"), 0), 2);
    EXPECT_EQ(ini.readString(QStringLiteral("EQ1"), QStringLiteral("NAME")), QStringLiteral("Cut"));
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("EQ3")));
    EXPECT_EQ(readLibrary(path), entries);

    // The next save goes after the new count.
    EXPECT_EQ(addToLibrary(path, filled(0)), 3);
}

// Under read-only, every library write reports failure: addToLibrary returns 0 as "no number", and
// the other two return false. The file's bytes stay unchanged.
TEST_F(PresetFiles, LibraryIsNotWrittenWhenReadOnly)
{
    const QString path = libraryPath();
    ASSERT_EQ(addToLibrary(path, filled(0)), 1);
    const QByteArray before = readFile(path);
    paths::setReadOnly(true);
    EXPECT_EQ(addToLibrary(path, filled(1)), 0);
    EXPECT_FALSE(setLibraryName(path, 1, QStringLiteral("x")));
    EXPECT_FALSE(writeLibrary(path, {}));
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(readLibrary(path).size(), 1); // reading is still allowed
}

// A first start has presets to pick: the library the installation ships becomes the user's at
// its first use (read-only: it is read where it is); a library of the user's is never replaced.
TEST_F(PresetFiles, FirstUseStartsFromTheShippedLibrary)
{
    // The shipped library must exist and hold the seven named presets in this order, with Flat at
    // 0 dB and Bass boost raising band 0.
    const QString shipped = shippedLibraryPath();
    ASSERT_FALSE(shipped.isEmpty());
    const QList<LibraryEntry> presets = readLibrary(shipped);
    QStringList names;
    for (const LibraryEntry &e : presets)
        names << e.name;
    EXPECT_EQ(names,
              (QStringList{"Flat", "Rock", "Pop", "Classical", "Bass boost", "Treble boost", "Vocal"}));
    EXPECT_EQ(presets.value(0).gains, filled(0));
    EXPECT_GT(presets.value(4).gains[0], 0.0f) << "bass boost lifts the lowest band";

    // Under read-only, seedLibrary makes no copy and returns the shipped path, so the presets are
    // read where they are installed.
    paths::setReadOnly(true);
    EXPECT_EQ(seedLibrary(), shipped);
    EXPECT_FALSE(QFileInfo::exists(libraryPath()));
    paths::setReadOnly(false);

    // When writable, the first call copies the shipped library to the user's path and returns that
    // path. The copy reads the same as the original.
    EXPECT_EQ(seedLibrary(), libraryPath());
    EXPECT_EQ(readLibrary(libraryPath()), presets);
    // The seeded copy already holds seven entries, so the next add becomes number 8. The later
    // seed must keep that entry, because an existing user library is not replaced.
    EXPECT_EQ(addToLibrary(libraryPath(), filled(1)), 8);
    EXPECT_EQ(seedLibrary(), libraryPath());
    EXPECT_EQ(readLibrary(libraryPath()).size(), 8);
}

// ---- The user preset

TEST_F(PresetFiles, UserPresetNeedsConfigFolderAndWriteAccess)
{
    // The user preset is an .eq3 file named EQ_USer.eq3 inside the base folder's Config folder.
    const Gains gains = gainsOf({1, 2, 3, 4, 5, -6, -7, -8, -9, -10});
    ASSERT_TRUE(saveUserPreset(gains));
    EXPECT_EQ(userPresetPath(), base + QStringLiteral("/Config/EQ_USer.eq3"));
    EXPECT_EQ(loadUserPreset(), gains);

    // Read-only blocks loading as well as saving. The file is still there, as the load after
    // clearing the flag shows.
    paths::setReadOnly(true);
    EXPECT_FALSE(loadUserPreset());
    EXPECT_FALSE(saveUserPreset(filled(0)));
    paths::setReadOnly(false);
    EXPECT_EQ(loadUserPreset(), gains);

    // Without the Config folder, saving fails rather than creating the folder, and loading finds
    // nothing.
    ASSERT_TRUE(QDir(base + QStringLiteral("/Config")).removeRecursively());
    EXPECT_FALSE(saveUserPreset(gains));
    EXPECT_FALSE(QDir(base + QStringLiteral("/Config")).exists()) << "the folder is not made";
    EXPECT_FALSE(loadUserPreset());
}

} // namespace
