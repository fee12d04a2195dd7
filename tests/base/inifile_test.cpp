/*
 * Checks IniFile against profile rules. Section and key names ignore case, the first section of a
 * name wins, and values are trimmed and unquoted. Integers accept $ and 0x hex and fall back to
 * the caller's default when damaged or out of range. Writes change a key in place, keep comments,
 * blank lines and the written case of existing names, add new keys at the end of their section and
 * new sections at the end of the file. The remaining tests cover the length cap, float round
 * trips, a missing file, a read-only folder and a Windows-1251 file.
 */
#include "base/inifile.h"

#include "testenv.h"

#include <QFile>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace orva3;

namespace {
// Writes the text to s.ini in a fresh temporary folder, so each test reads and writes its own
// file.
IniFile fileWith(const QByteArray &text)
{
    const QString dir = test::makeTempDir(QStringLiteral("ini"));
    return IniFile(test::writeFile(dir + QStringLiteral("/s.ini"), text));
}
} // namespace

TEST(IniFile, ReadsWithProfileRules)
{
    const IniFile ini = fileWith("; comment\r\n[system]\r\ntray = 0 \r\nName= \"quoted\" \r\nHex=$1F\r\n"
                                 "Hex2=0x10\r\nNeg=-5\r\nBad=12abc\r\nBig=99999999999\r\nF=1,5\r\n"
                                 "[System]\r\ntray=1\r\n[MAIN]\r\nEq=a=b\r\n");
    // def is passed as the default, and expected is what readInteger must return.
    struct Case {
        const char *section, *key;
        int def, expected;
    } ints[] = {
        {"SYSTEM", "TRAY", 7, 0}, // first section of the name wins, names ignore case
        {"system", "Hex", 0, 31},  {"system", "hex2", 0, 16},   {"system", "neg", 0, -5},
        {"system", "bad", 42, 42}, // damaged value: the caller's default
        {"system", "big", 3, 3},   {"system", "missing", 9, 9}, {"nosuch", "tray", 4, 4},
    };
    // Big does not fit in an int, so it returns its default 3, just as a missing key or a missing
    // section returns its own default.
    for (const Case &c : ints)
        EXPECT_EQ(ini.readInteger(QString::fromLatin1(c.section), QString::fromLatin1(c.key), c.def),
                  c.expected)
            << c.section << "/" << c.key;
    // The spaces around the value and then the quotes are removed, leaving quoted.
    EXPECT_EQ(ini.readString(QStringLiteral("SYSTEM"), QStringLiteral("name")), QStringLiteral("quoted"));
    // Only the first '=' separates key from value, so the value keeps the second one.
    EXPECT_EQ(ini.readString(QStringLiteral("main"), QStringLiteral("eq")), QStringLiteral("a=b"));
    // TRAY is 0 in the first System section, so the default true is not used.
    EXPECT_FALSE(ini.readBool(QStringLiteral("SYSTEM"), QStringLiteral("TRAY"), true));
    // The comma is read as a decimal separator: 1,5 gives 1.5.
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("system"), QStringLiteral("F"), 0), 1.5);
    // "quoted" is not a number, so the default 2.5 comes back.
    EXPECT_DOUBLE_EQ(ini.readFloat(QStringLiteral("system"), QStringLiteral("Name"), 2.5), 2.5);
}

TEST(IniFile, WritesKeepOtherLinesAndTheWrittenCase)
{
    const IniFile ini = fileWith("[MAIN]\r\n; keep me\r\nRoll=1\r\n\r\n[Other]\r\nx=1\r\n");
    // ROLL finds Roll, and the line keeps its written case as Roll=0.
    ASSERT_TRUE(ini.writeBool(QStringLiteral("main"), QStringLiteral("ROLL"), false));
    // A new key goes after the last key of its section, before the blank line.
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("MAIN"), QStringLiteral("New"), 5));
    // The newline in the value is written as a space, and the new section Fresh goes to the end of
    // the file.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Fresh"), QStringLiteral("K"), QStringLiteral("two\nlines")));
    EXPECT_EQ(
        test::readFile(ini.path()),
        QByteArray(
            "[MAIN]\r\n; keep me\r\nRoll=0\r\nNew=5\r\n\r\n[Other]\r\nx=1\r\n[Fresh]\r\nK=two lines\r\n"));
    ASSERT_TRUE(ini.deleteKey(QStringLiteral("main"), QStringLiteral("new")));
    ASSERT_TRUE(ini.eraseSection(QStringLiteral("OTHER")));
    // Sections come back in file order and with their written case.
    EXPECT_EQ(ini.readSections(), (QStringList{QStringLiteral("MAIN"), QStringLiteral("Fresh")}));
    EXPECT_EQ(ini.readSection(QStringLiteral("main")), QStringList{QStringLiteral("Roll")});
}

TEST(IniFile, LongValuesAreCutAndFloatsRoundTrip)
{
    const IniFile ini = fileWith("");
    ini.writeString(QStringLiteral("S"), QStringLiteral("long"), QString(5000, QLatin1Char('x')));
    // 5000 characters come back cut to kMaxValueLength.
    EXPECT_EQ(ini.readString(QStringLiteral("S"), QStringLiteral("long")).size(), IniFile::kMaxValueLength);
    // Each value must read back exactly equal, so writeFloat has to keep enough digits for an
    // exact round trip.
    for (double v : {0.0, 0.1, -3.25, 1e-7, 12345.678})
        EXPECT_TRUE(ini.writeFloat(QStringLiteral("S"), QStringLiteral("f"), v) &&
                    ini.readFloat(QStringLiteral("S"), QStringLiteral("f"), 99) == v)
            << v;
}

TEST(IniFile, MissingFileAndUnwritableFolder)
{
    const QString dir = test::makeTempDir(QStringLiteral("gone"));
    const IniFile gone(dir + QStringLiteral("/none.ini"));
    EXPECT_EQ(gone.readInteger(QStringLiteral("A"), QStringLiteral("B"), 3), 3);
    EXPECT_TRUE(gone.writeInteger(QStringLiteral("A"), QStringLiteral("B"), 4)); // created again
    EXPECT_EQ(test::readFile(gone.path()), QByteArray("[A]\r\nB=4\r\n"));

    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const QString ro = test::makeTempDir(QStringLiteral("ro"));
    // Without write permission on the folder, x.ini cannot be created, so the write fails.
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(
        IniFile(ro + QStringLiteral("/x.ini")).writeInteger(QStringLiteral("A"), QStringLiteral("B"), 1));
}

TEST(IniFile, LegacyWindows1251FileReads)
{
    // These bytes are not valid UTF-8, so the reader takes them as Windows-1251 and yields the
    // Cyrillic text expected below.
    const IniFile ini = fileWith("[FILE]\r\nNAme=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\r\n");
    EXPECT_EQ(ini.readString(QStringLiteral("FILE"), QStringLiteral("name")), QStringLiteral("Русский"));
}
