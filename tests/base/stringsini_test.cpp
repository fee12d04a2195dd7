/*
 * Tests TscStringsIniFile, which holds an INI as a list of named sections of raw lines. Loading
 * from text or from a package stream (a 4-byte little-endian length followed by text) replaces
 * what was held. Lookups ignore letter case in section and key names but do not trim them, and
 * when names repeat, the first section and the first line win. Writes and deletes change only the
 * first matching section.
 */
#include "base/stringsinifile.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace orva3;

namespace {

// Encodes v as the 4 little-endian bytes that a package stream starts with.
QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// Wraps the bytes in a read-only QBuffer and loads them through LoadFromPackageStream, so each
// case sees only what the stream reader accepts.
TscStringsIniFile fromStream(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TscStringsIniFile ini;
    ini.LoadFromPackageStream(buffer);
    return ini;
}

} // namespace

TEST(StringsIniFile, ParsingAndLookupRules)
{
    TscStringsIniFile ini;
    // The text mixes \r\n, \n and bare \r line ends. A line before any section header belongs to
    // no section and is dropped.
    ini.LoadFromText(QStringLiteral("orphan=dropped\r\n"
                                    "[Playlist]\r\n"
                                    "=equaform\r\n"
                                    "[ORVA3]\n"
                                    "  =orva3  \n"
                                    "Display=pal=ette\n"
                                    "MixedCase=yes\n"
                                    "spaced = value\n"
                                    "lead= kept\n"
                                    "; a comment\n"
                                    "\t\x01noval\x02\n"
                                    "[orva3]\r"
                                    "Display=second section\r"
                                    "Other=unreachable\r"
                                    "[colors]\r\n"
                                    "a=1\r\n"
                                    "A=2\r\n"));
    struct Case {
        const char *section;
        const char *key;
        const char *expected;
    } cases[] = {
        {"PLAYLIST", "", "equaform"},
        {"playlist", "", "equaform"},
        {"medialib", "", "<default>"},    // no section: the caller's default (the key itself)
        {"orva3", "", "orva3"},           // the line was trimmed
        {"ORVA3", "display", "pal=ette"}, // everything after the first "="
        {"orva3", "MIXEDCASE", "yes"},
        {"orva3", "spaced", "<default>"}, // "spaced " is not "spaced"
        {"orva3", "spaced ", " value"},
        {"orva3", "lead", " kept"}, // values are not trimmed
        {"orva3", "; a comment", "<default>"},
        {"orva3", "noval", "<default>"}, // a line without "=" names nothing
        {"orva3", "Other", "<default>"}, // the repeated section is never reached
        {"orphan", "orphan", "<default>"},
        {"colors", "a", "1"}, // the first line of a name wins
        {"[colors]", "a", "<default>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                 QStringLiteral("<default>")),
                  QString::fromLatin1(c.expected))
            << c.section << " / " << c.key;

    QStringList list;
    // Section names come back lower-cased, and repeated names are listed each time.
    ini.ReadSections(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("playlist"), QStringLiteral("orva3"), QStringLiteral("orva3"),
                                 QStringLiteral("colors")}));
    // Only the first "orva3" section is listed. Its key names are lower-cased, the trailing space
    // of "spaced " is kept, and the comment line and the line without "=" are left out. The
    // earlier contents of list are replaced.
    ini.ReadSection(QStringLiteral("ORVA3"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral(""), QStringLiteral("display"), QStringLiteral("mixedcase"),
                                 QStringLiteral("spaced "), QStringLiteral("lead")}));
    // Raw lines are returned with their letter case, so both "a=1" and "A=2" appear even though
    // lookup only reaches the first.
    ini.ReadSectionValues(QStringLiteral("colors"), list);
    EXPECT_EQ(list, QStringList({QStringLiteral("a=1"), QStringLiteral("A=2")}));
    ini.ReadSectionValues(QStringLiteral("none"), list);
    EXPECT_TRUE(list.isEmpty());
}

TEST(StringsIniFile, WritingEditsTheFirstSection)
{
    TscStringsIniFile ini;
    ini.LoadFromText(QStringLiteral("[a]\nKey=old\n[a]\nKey=hidden\n"));
    // "A" and "KEY" find the first "[a]" section and its "Key" line despite the different letter
    // case.
    ini.WriteString(QStringLiteral("A"), QStringLiteral("KEY"), QStringLiteral("new"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("key"), {}), QStringLiteral("new"));
    ini.WriteString(QStringLiteral("a"), QStringLiteral("key"), QString()); // empty: nothing
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("key"), {}), QStringLiteral("new"));
    // A section that does not exist is appended, with its name lower-cased and holding the single
    // line "k=v".
    ini.WriteString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(ini.sections().last().name, QStringLiteral("new"));
    EXPECT_EQ(ini.sections().last().lines, QStringList{QStringLiteral("k=v")});

    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("key"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("key"), QStringLiteral("gone")),
              QStringLiteral("gone"));
    // Erasing the first section uncovers the second of the same name.
    ini.EraseSection(QStringLiteral("A"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("a"), QStringLiteral("key"), {}), QStringLiteral("hidden"));
    // After the erase, two sections remain: the former second "a" and "new".
    ini.UpdateFile();
    EXPECT_EQ(ini.sections().size(), 2);
}

TEST(StringsIniFile, PackageStreamLengths)
{
    // With a length of 20, only "[orva3]\r\n" (9 bytes), "=orva3\r\n" (8) and the first 3 bytes of
    // "[playlist]" are read, so the playlist section never forms. A length beyond the stream reads
    // what is there. Lengths that are negative as signed values, and streams shorter than the
    // 4-byte prefix, load nothing.
    const QByteArray text = "[orva3]\r\n=orva3\r\n[playlist]\r\n=equaform\r\n";
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *playlist;
    } cases[] = {
        {"whole", le32(quint32(text.size())) + text, "equaform"},
        {"length shorter than the text", le32(20) + text, "<none>"},
        {"length beyond the stream", le32(1u << 30) + text, "equaform"},
        {"negative length", le32(quint32(-5)) + text, "<none>"},
        {"three bytes", QByteArray("\x10\0\0", 3), "<none>"},
        {"nothing", QByteArray(), "<none>"},
    };
    for (const Case &c : cases) {
        const TscStringsIniFile ini = fromStream(c.bytes);
        EXPECT_EQ(ini.ReadString(QStringLiteral("PLAYLIST"), QString(), QStringLiteral("<none>")),
                  QString::fromLatin1(c.playlist))
            << c.what;
    }
    // Loading replaces what was held.
    TscStringsIniFile ini = fromStream(le32(quint32(text.size())) + text);
    // LoadFromText discards the sections loaded from the stream, so "orva3" is gone.
    ini.LoadFromText(QStringLiteral("[x]\ny=1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("orva3"), QString(), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("x"), QStringLiteral("y"), {}), QStringLiteral("1"));
}

TEST(StringsIniFile, HugeLinesParseInLinearTime)
{
    QString text = QStringLiteral("[big]\nkey=");
    text += QString(10 * 1024 * 1024, u'v');
    // The line of 10 MiB of '[' has no closing ']', so it opens no section and "after" still
    // belongs to "big".
    text += QStringLiteral("\n") + QString(10 * 1024 * 1024, u'[') + QStringLiteral("\nafter=1\n");
    TscStringsIniFile ini;
    ini.LoadFromText(text);
    EXPECT_EQ(ini.ReadString(QStringLiteral("big"), QStringLiteral("key"), {}).size(), 10 * 1024 * 1024);
    EXPECT_EQ(ini.ReadString(QStringLiteral("big"), QStringLiteral("after"), {}), QStringLiteral("1"));
}
