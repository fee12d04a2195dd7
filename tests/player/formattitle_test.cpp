// Title templates, size texts, network tag pairs and codec names as tables.
#include "base/language.h"
#include "player/codecnames.h"
#include "player/errortext.h"
#include "player/pairsplit.h"
#include "player/streaminfo.h"

#include "testenv.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace orva3;

TEST(FormatFileSize, ThresholdsAreStrictlyGreater)
{
    const struct {
        uint32_t bytes;
        const char *text;
    } cases[] = {
        {0, "0 b"},
        {1024, "1024 b"},
        {1025, "1.0 Kb"},
        {1536, "1.5 Kb"},
        {1048576, "1024.0 Kb"},
        {5242880, "5.0 Mb"},
        {1073741824, "1024.0 Mb"},
        {1073741825, "1.0 Gb"},
        {4294967295u, "4.0 Gb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

// Only the first copy of each placeholder is replaced ("%N - %N" keeps the second), and most
// expansions add a trailing space while %S does not.
TEST(FormatTitle, ExpandsFirstOccurrenceOfEachPlaceholder)
{
    TStreamInfo info;
    info.FileName = QStringLiteral("/music/Some Song.mp3");
    // 3723000 ms is 1 h 2 min 3 s: %T shows 02:03 without the hours, %t shows 01:02:03, and 25 h
    // wraps to 01:00:00.
    info.Duration = 3723000;
    info.Title = QStringLiteral("Title");
    info.Artist = QStringLiteral("Artist");
    info.Album = QStringLiteral("Album");
    info.Genre = QStringLiteral("Rock");
    info.SampleRate = 44100;
    info.BitRate = 128;
    info.Channels = 2;
    info.FileSize = 5242880;
    TStreamInfo untitled = info;
    untitled.Title.clear();
    TStreamInfo longOne = info;
    longOne.Duration = 90000000; // 25 h: the hours wrap like a time of day
    TStreamInfo lowRate = info;
    lowRate.SampleRate = 8000;

    const struct {
        const char *templ;
        const TStreamInfo &info;
        const char *expected;
    } cases[] = {
        {"%T", info, "[02:03] "},
        {"%t", info, "[01:02:03] "},
        {"%T%N", info, "[02:03] Title "},
        {"%N - %N", info, "Title  - %N"},
        {"%N", untitled, "Some Song.mp3 "},
        {"%a%A%G", info, "Artist Album Rock "},
        {"%E", info, "[MP3] "},
        {"%H", info, "44.1kHz "},
        {"%H", lowRate, "08.0kHz "},
        {"%B%C", info, "128KBps Chan: 2 "},
        {"%S", info, "5.0 Mb"},
        {"%t", longOne, "[01:00:00] "},
        {"no placeholders", info, "no placeholders"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatTitle(QString::fromUtf8(c.templ), c.info), QString::fromUtf8(c.expected)) << c.templ;
}

TEST(SplitPairs, HeaderListAndMetadataOfAStream)
{
    // The explicit length of 42 keeps the embedded NULs: 11 + 19 + 11 bytes of NUL-ended lines
    // plus a final NUL; the status line has no ':' and gives no pair.
    const QByteArray headers("ICY 200 OK\0icy-name:Radio One\0icy-br:128\0\0", 42);
    TagPairs pairs;
    SplitPairs(JoinTagList(headers), QLatin1Char(':'), pairs);
    // SplitPairs appends to the existing list; the quotes are stripped, and StreamUrl, whose value
    // is empty, is dropped.
    SplitPairs(QStringLiteral("StreamTitle='Band - Song';StreamUrl='';") + QLatin1Char(';'), QLatin1Char('='),
               pairs);
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs[0], qMakePair(QStringLiteral("icy-name"), QStringLiteral("Radio One")));
    EXPECT_EQ(pairs[1], qMakePair(QStringLiteral("icy-br"), QStringLiteral("128")));
    EXPECT_EQ(pairs[2], qMakePair(QStringLiteral("StreamTitle"), QStringLiteral("Band - Song")));
    // PairValue ignores the case of the key and gives an empty string when no pair matches.
    EXPECT_EQ(PairValue(pairs, QStringLiteral("ICY-NAME")), QStringLiteral("Radio One"));
    EXPECT_EQ(PairValue(pairs, QStringLiteral("icy-genre")), QString());
}

TEST(SplitPairs, MalformedTextsEnd)
{
    // Only one property is checked: whatever pairs come out, none has a blank key or a blank
    // value.
    const char *texts[] = {";", ";;;;", "no separator;", ":;", "a:;b:c;", "'':'';", "k:'v;", "x=y", ""};
    for (const char *t : texts) {
        TagPairs pairs;
        SplitPairs(QString::fromUtf8(t), QLatin1Char(':'), pairs);
        for (const auto &[k, v] : pairs)
            EXPECT_FALSE(k.trimmed().isEmpty() || v.trimmed().isEmpty()) << t;
    }
}

TEST(CodecNames, TableLookups)
{
    // Unknown codes come back unchanged; CompressionCodeText names 0 to 3 and reads other values
    // as four characters, lowest byte first (0x58 is X).
    EXPECT_EQ(CodecName(QStringLiteral("DIVX")), QStringLiteral("DivX"));
    EXPECT_EQ(CodecName(QStringLiteral("CVID")), QStringLiteral("Radius Cinepak"));
    EXPECT_EQ(CodecName(QStringLiteral("MJPG")), QStringLiteral("Motion JPEG"));
    EXPECT_EQ(CodecName(QStringLiteral("ZZZZ")), QStringLiteral("ZZZZ"));
    EXPECT_EQ(CompressionCodeText(0), QStringLiteral("RGB"));
    EXPECT_EQ(CodecName(CompressionCodeText(0)), QStringLiteral("RGB")) << "the table writes \"RGB =\"";
    EXPECT_EQ(CodecName(QStringLiteral("DIB ")), QStringLiteral("MS Bitmap"));
    EXPECT_EQ(CompressionCodeText(1), QStringLiteral("RLE8"));
    EXPECT_EQ(CompressionCodeText(2), QStringLiteral("RLE4"));
    EXPECT_EQ(CompressionCodeText(3), QStringLiteral("BITFIELDS"));
    EXPECT_EQ(CompressionCodeText(0x44495658), QStringLiteral("XVID"));
    EXPECT_EQ(WaveFormatName(85), QStringLiteral("MPEGLAYER3"));
    // Two codes share VOXWARE, and a code missing from the table reads "Unknown".
    EXPECT_EQ(WaveFormatName(98), QStringLiteral("VOXWARE"));
    EXPECT_EQ(WaveFormatName(117), QStringLiteral("VOXWARE"));
    EXPECT_EQ(WaveFormatName(4), QStringLiteral("Unknown"));
    EXPECT_EQ(WaveFormatName(26481), QStringLiteral("Ogg Vorbis (mode3+)"));
}

TEST(BassErrorText, Table)
{
    // With no language file open the texts stay in Russian; codes 10, 43 and -2 have none.
    EXPECT_EQ(BassErrorText(-1), QStringLiteral("Не известная"));
    EXPECT_EQ(BassErrorText(5), QStringLiteral("Внутренняя"));
    EXPECT_EQ(BassErrorText(10), QString());
    EXPECT_EQ(BassErrorText(40), QStringLiteral("Время ожидания привышено!"));
    EXPECT_EQ(BassErrorText(43), QString());
    EXPECT_EQ(BassErrorText(-2), QString());
}

// The shipped English file translates every error text the player shows.
TEST(BassErrorText, EnglishForEveryCode)
{
    Language::current().open(test::sourceDir() + QStringLiteral("/resources/Config"),
                             QStringLiteral("English.lng"));
    EXPECT_EQ(BassErrorText(40), QStringLiteral("Timed out!"));
    EXPECT_EQ(BassErrorText(19), QStringLiteral("an illegal type was specified"));
    // Every code from -1 to 42 must come out with no Cyrillic letter, and the language is closed
    // afterwards so later tests see the built-in texts.
    for (int code = -1; code <= 42; ++code)
        EXPECT_FALSE(BassErrorText(code).contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]"))))
            << code << ": " << BassErrorText(code).toStdString();
    Language::current().close();
}
