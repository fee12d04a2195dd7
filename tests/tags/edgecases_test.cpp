// The readers' own rules on hand-made input: the cases real tools rarely produce.
#include "builders.h"
#include "fixtures.h"

#include "player/tags/cdafile.h"
#include "player/tags/id3v1.h"
#include "player/tags/id3v1genres.h"
#include "player/tags/id3v2.h"
#include "player/tags/mpegaudio.h"
#include "player/tags/oggvorbis.h"
#include "player/tags/wavfile.h"
#include "player/tags/wmafile.h"

#include "testenv.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

using namespace orva3::tags;
using namespace orva3::test::tags;

namespace {

// Passes the bytes as pointer and length, so embedded zero bytes count toward the size.
MemorySource mem(const std::string &bytes)
{
    return MemorySource(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
}

// Each call gets a fresh folder from makeTempDir, so two calls with the same name never share a
// file.
std::string tempFile(const std::string &bytes, const char *name = "file.mp3")
{
    const QString dir = orva3::test::makeTempDir(QStringLiteral("edge"));
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    orva3::test::writeFile(path, QByteArray::fromStdString(bytes));
    return local(path);
}

// A file that cannot be read comes back as an empty string rather than as a failure.
std::string fileBytes(const std::string &path)
{
    return orva3::test::readFile(QString::fromStdString(path)).toStdString();
}

// --- ID3v1 -------------------------------------------------------------------------------------

struct V11Case {
    // The last two bytes of the 30-byte comment field, as written into the tag.
    char byte28, byte29;
    // Expected VersionID and Track; in these cases, 2 goes with a track number being read and 1
    // with none.
    int version, track;
    // Expected comment length after the reader trims it.
    size_t commentLength;
};

TEST(ID3v1, CommentBytes28And29DecideVersion11)
{
    // {0,7} marks a track: track 7 and the 5-byte comment Hello. A blank followed by 'x' also
    // reads as a track, 'x' being 120, and keeps 28 bytes of comment. Two zeros, two blanks, or
    // two letters give version 1 and track 0; the letters stay in a 30-byte comment and the blanks
    // are trimmed to 28.
    const V11Case cases[] = {{0, 7, 2, 7, 5},
                             {' ', 'x', 2, 'x', 28},
                             {0, 0, 1, 0, 5},
                             {' ', ' ', 1, 0, 28 /* trailing blanks trimmed */},
                             {'a', 'b', 1, 0, 30}};
    for (const V11Case &c : cases) {
        std::string comment = "Hello";
        // Zero-filled after Hello when byte 28 is zero, so the comment ends at Hello; otherwise
        // z-filled, so no zero comes before the last two bytes.
        comment.resize(28, c.byte28 == 0 ? '\0' : 'z');
        if (c.byte28 != 0)
            comment.replace(5, 23, std::string(23, 'z'));
        comment += c.byte28;
        comment += c.byte29;
        // 50 filler bytes come before the tag, so the tag sits in the last 128 bytes of a 178-byte
        // source.
        const std::string bytes = std::string(50, 'x') + id3v1Tag("T", "A", "B", "1999", comment, 3);
        TID3v1 tag;
        ASSERT_TRUE(tag.ReadFromSource(mem(bytes)));
        ASSERT_TRUE(tag.Exists);
        EXPECT_EQ(tag.VersionID, c.version) << int(c.byte28) << "/" << int(c.byte29);
        EXPECT_EQ(tag.Track, c.track);
        EXPECT_EQ(tag.Comment().size(), c.commentLength) << tag.Comment();
        EXPECT_EQ(tag.GenreID, 3);
        EXPECT_EQ(tag.Genre(), "Dance");
        EXPECT_EQ(tag.Year(), "1999");
    }
}

TEST(ID3v1, GenreNamesFollowTheWinampList)
{
    // IDs 148 and above, and -1, have no name; 147 is the last entry.
    const std::pair<int, const char *> cases[] = {{0, "Blues"},       {67, "Psychadelic"}, {79, "Hard Rock"},
                                                  {123, "A capella"}, {147, "Synthpop"},   {148, ""},
                                                  {200, ""},          {255, ""},           {-1, ""}};
    for (const auto &[id, name] : cases)
        EXPECT_EQ(ID3v1GenreName(id), name) << id;
    // The name lookup ignores case: synthpop finds Synthpop.
    EXPECT_EQ(ID3v1GenreID("synthpop"), 147);
    EXPECT_EQ(ID3v1GenreID("No Such Genre"), -1);
}

TEST(ID3v1, LegacyBytesAreReadAsWindows1251)
{
    // The title bytes are not valid UTF-8, so they are decoded as Windows-1251; the artist bytes
    // are valid UTF-8 and are kept as they are.
    const std::string bytes = id3v1Tag("\xCF\xF0\xE8\xE2\xE5\xF2", "Caf\xC3\xA9", "", "", "", 255);
    TID3v1 tag;
    ASSERT_TRUE(tag.ReadFromSource(mem(bytes)));
    EXPECT_EQ(tag.Title(), "Привет");
    EXPECT_EQ(tag.Artist(), "Café"); // already UTF-8: kept
}

TEST(ID3v1, LongTitleSurvivesOnlyWithALyrics3Block)
{
    const std::string audio(1000, '\x11');
    const std::string title40 = "A title that is exactly forty chars long";
    ASSERT_EQ(title40.size(), 40u);

    const std::string path = tempFile(audio);
    TID3v1 tag;
    // The trailing blanks and tab are trimmed before the title is stored; all 40 characters are
    // also kept in LongTitle.
    tag.SetTitle(title40 + "  \t");
    EXPECT_EQ(tag.Title(), title40);
    EXPECT_EQ(tag.LongTitle, title40);
    ASSERT_TRUE(tag.SaveToFile(path));
    std::string bytes = fileBytes(path);
    ASSERT_EQ(bytes.size(), audio.size() + 128); // no Lyrics3 without lyrics, author or image
    // The title field starts after the 3 bytes of TAG and holds only the first 30 characters.
    EXPECT_EQ(bytes.substr(audio.size() + 3, 30), title40.substr(0, 30));
    TID3v1 back;
    ASSERT_TRUE(back.ReadFromFile(path));
    EXPECT_EQ(back.Title(), "A title that is exactly forty"); // 30 bytes, trailing blank trimmed

    tag.Author = "Somebody";
    tag.Lyrics = "line one\rline two";
    ASSERT_TRUE(tag.SaveToFile(path));
    bytes = fileBytes(path);
    // The audio is unchanged; the Lyrics3 block goes between it and the ID3v1 tag.
    EXPECT_EQ(bytes.substr(0, audio.size()), audio);
    EXPECT_EQ(bytes.substr(audio.size(), 11), "LYRICSBEGIN");
    ASSERT_TRUE(back.ReadFromFile(path));
    EXPECT_EQ(back.Title(), title40);
    EXPECT_EQ(back.Author, "Somebody");
    // A lone CR in the lyrics comes back as CR LF.
    EXPECT_EQ(back.Lyrics, "line one\r\nline two");
    EXPECT_TRUE(back.Lyrics3Exists);
    // TotalSize covers the Lyrics3 block plus the 128-byte tag, which is everything after the
    // audio.
    EXPECT_EQ(back.TotalSize(), int64_t(bytes.size() - audio.size()));

    // Removing takes the tag and the block away; rewriting keeps the bare 128-byte tag.
    ASSERT_TRUE(back.RemoveFromFile(path, true));
    EXPECT_EQ(fileBytes(path).size(), audio.size() + 128);
    // With false, the bare tag goes too, and the file is back to the audio byte for byte.
    ASSERT_TRUE(back.RemoveFromFile(path, false));
    EXPECT_EQ(fileBytes(path), audio);
}

struct LyricsCase {
    const char *name;
    std::string block; // everything before the ID3v1 tag after the audio
    // Expected Lyrics3Size, or 0 when the block is rejected.
    int64_t lyrics3Size;
    // Expected title: from the ETT field when the block is accepted, otherwise the 30-byte ID3v1
    // field.
    const char *title;
};

TEST(ID3v1, Lyrics3BlocksAreCheckedBeforeUse)
{
    // Each field is a three-letter ID, a five-digit length and that many bytes; ETT00035 carries
    // 35 characters. XYZ is an unknown ID, so reading stops there and EAR is never reached. The
    // whole string is 86 bytes.
    const std::string fields = "LYRICSBEGIN" + std::string("IND00002") + "10" + "ETT00035" +
                               "An extended title beyond thirty 123" + "XYZ00003abc" + "EAR00003zzz";
    // Six-digit, zero-padded block size followed by LYRICS200; footer(86) gives 000086LYRICS200.
    auto footer = [](size_t n) {
        std::string s = std::to_string(n);
        return std::string(6 - s.size(), '0') + s + "LYRICS200";
    };
    // 999999 reaches past the 20 filler bytes. 00x123 does not parse. The junk case puts 12 bytes
    // where LYRICSBEGIN should be and points at them, one byte further back. In the last case a
    // field claims 99999 bytes inside a 22-byte block: the block is kept with size 22, but the
    // title stays Short.
    const LyricsCase cases[] = {
        {"good block, unknown field ends the loop", fields + footer(fields.size()), int64_t(fields.size()),
         "An extended title beyond thirty 123"},
        {"size points before the file start", fields + footer(999999), 0, "Short"},
        {"size is not a number", fields + "00x123LYRICS200", 0, "Short"},
        {"no LYRICSBEGIN where the size points",
         "JUNKJUNKJUNK" + fields.substr(11) + footer(fields.size() + 1), 0, "Short"},
        {"field length beyond the block", "LYRICSBEGINETT99999abc" + footer(22), 22, "Short"},
    };
    for (const LyricsCase &c : cases) {
        // 20 zero bytes stand in for audio before the block, so a size that points too far lands
        // before offset 0.
        const std::string bytes = std::string(20, '\0') + c.block + id3v1Tag("Short", "", "", "", "", 0);
        TID3v1 tag;
        ASSERT_TRUE(tag.ReadFromSource(mem(bytes))) << c.name;
        EXPECT_EQ(tag.Lyrics3Size, c.lyrics3Size) << c.name;
        EXPECT_EQ(tag.Title(), c.title) << c.name;
    }
}

// --- ID3v2 -------------------------------------------------------------------------------------

TEST(ID3v2, Version24FrameSizes)
{
    // A 200-byte title: syncsafe 00 00 01 48, which read plain would be 328.
    const std::string title(199, 'T');
    const std::string artist = frame34("TPE1", std::string("\0Art", 4));
    TID3v2 tag;
    // The body is the encoding byte plus 199 letters, exactly the 200 bytes that the syncsafe size
    // declares.
    ASSERT_TRUE(tag.ReadFromSource(
        mem(id3v2Tag(4, frame34("TIT2", '\0' + title, syncsafe(200)) + artist, 1024) + mpegFrames(10))));
    EXPECT_EQ(tag.VersionID, 4);
    EXPECT_EQ(tag.Title, title);
    EXPECT_EQ(tag.Artist, "Art");

    // Some writers stored plain sizes in version 2.4 tags: still read when only the plain size
    // lands on the next frame (300 = 00 00 01 2C, syncsafe 172: inside the text).
    const std::string plain300(299, 'p');
    ASSERT_TRUE(tag.ReadFromSource(mem(id3v2Tag(4, frame34("TIT2", '\0' + plain300) + artist, 1024))));
    EXPECT_EQ(tag.Title, plain300);
    EXPECT_EQ(tag.Artist, "Art");
    // 200 = 00 00 00 C8: a byte with its top bit set cannot be syncsafe at all.
    const std::string plain200(199, 'q');
    ASSERT_TRUE(tag.ReadFromSource(mem(id3v2Tag(4, frame34("TIT2", '\0' + plain200) + artist, 1024))));
    EXPECT_EQ(tag.Title, plain200);
    EXPECT_EQ(tag.Artist, "Art");
    // The last frame before the padding, and the last one filling the tag to its end.
    ASSERT_TRUE(tag.ReadFromSource(mem(id3v2Tag(4, artist + frame34("TIT2", '\0' + title, syncsafe(200))))));
    EXPECT_EQ(tag.Title, title);
}

struct EncodingCase {
    const char *name;
    std::string body;
    const char *title;
};

TEST(ID3v2, TextEncodings)
{
    // The first body byte picks the encoding: 0 legacy, 1 UTF-16 with a BOM, 2 UTF-16BE, 3 UTF-8.
    // Byte 4 is not an encoding, so no title is read.
    const EncodingCase cases[] = {
        {"latin-1 / legacy", std::string("\0Plain", 6), "Plain"},
        {"legacy cyrillic", std::string("\0\xCF\xF0\xE8\xE2\xE5\xF2", 7), "Привет"},
        {"utf-16 little-endian BOM", std::string("\1\xFF\xFEH\0i\0\x3F\x04", 9), "Hiп"},
        {"utf-16 big-endian BOM", std::string("\1\xFE\xFF\0H\0i", 7), "Hi"},
        {"utf-16 surrogate pair", std::string("\1\xFF\xFE\x3C\xD8\xB5\xDF", 7), "🎵"},
        {"utf-16BE", std::string("\2\0H\0i\x04\x3F", 7), "Hiп"},
        {"utf-16BE with a stray little-endian BOM", std::string("\2\xFF\xFEH\0i\0", 7), "Hi"},
        {"utf-8", std::string("\3Hi \xD0\xBF \xE2\x99\xAB", 10), "Hi п ♫"},
        {"utf-8 with BOM, second value dropped", std::string("\3\xEF\xBB\xBFOne\0Two", 11), "One"},
        {"invalid utf-8 read as legacy text", std::string("\3\xCF\xF0\xE8", 4), "При"},
        {"unknown encoding", std::string("\4Hi", 3), ""},
        {"trimmed", std::string("\0  \tPadded \x01", 12), "Padded"},
    };
    for (const EncodingCase &c : cases) {
        TID3v2 tag;
        // Version 3 uses plain frame sizes; the 256-byte tag leaves padding after the frame.
        ASSERT_TRUE(tag.ReadFromSource(mem(id3v2Tag(3, frame34("TIT2", c.body), 256)))) << c.name;
        EXPECT_EQ(tag.Title, c.title) << c.name;
    }
    // A comment's description ends with two zero bytes in UTF-16BE too.
    TID3v2 tag;
    // COMM body: encoding 2, language eng, the description d in UTF-16BE ended by 00 00, then the
    // text Tx.
    ASSERT_TRUE(
        tag.ReadFromSource(mem(id3v2Tag(4, frame34("COMM", std::string("\2eng\0d\0\0\0T\0x", 12)), 256))));
    EXPECT_EQ(tag.Comment, "Tx");
}

TEST(ID3v2, FieldRules)
{
    // A leading (n) reference is dropped when text follows it. (17) alone, or text that ends in a
    // parenthesised part like Jazz (live), shows nothing.
    const std::pair<const char *, const char *> genres[] = {{"(17)Rock", "Rock"},
                                                            {"(17)", ""},
                                                            {"Rock", "Rock"},
                                                            {"(17)(18)Techno", "Techno"},
                                                            {"Jazz (live)", ""}};
    for (const auto &[stored, shown] : genres) {
        TID3v2 tag;
        ASSERT_TRUE(tag.ReadFromSource(mem(id3v2Tag(3, frame34("TCON", '\0' + std::string(stored)), 256))));
        EXPECT_EQ(tag.Genre, shown) << stored;
    }

    // There is no TIT2 or TPE1 here, so TIT1 fills Title and TOPE fills Artist. TRCK 12/20 gives
    // track 12 and keeps the full text, and only the year part of the TDRC date is kept.
    const std::string frames = frame34("TIT1", std::string("\0Group", 6)) +
                               frame34("TOPE", std::string("\0Orig", 5)) +
                               frame34("TRCK", std::string("\0"
                                                           "12/20",
                                                           6)) +
                               frame34("TDRC", std::string("\0"
                                                           "1987-02-03",
                                                           11)) +
                               frame34("COMM", std::string("\0engdesc\0Text", 13)) +
                               frame34("WXXX", std::string("\0label\0http://x.y/", 18)) +
                               frame34("TSIZ", std::string("\0"
                                                           "12345",
                                                           6)) +
                               frame34("TENC", std::string("\x01\xFF\xFE\x45\x00", 5));
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromSource(mem(id3v2Tag(3, frames, 512))));
    EXPECT_EQ(tag.Title, "Group");
    EXPECT_EQ(tag.Artist, "Orig");
    EXPECT_EQ(tag.Track, 12);
    EXPECT_EQ(tag.TrackString, "12/20");
    EXPECT_EQ(tag.Year, "1987");
    EXPECT_EQ(tag.Comment, "Text");
    EXPECT_EQ(tag.Link, "http://x.y/");
    EXPECT_EQ(tag.SizeText, "12345");
    // TENC is UTF-16 with a little-endian BOM, holding the single letter E.
    EXPECT_EQ(tag.Encoder, "E");

    // Version 2.2 frames have three-letter IDs and 24-bit sizes; UTF-16 comments skip their description.
    const std::string v22 = frame2("TT2", std::string("\0Old", 4)) + frame2("TP1", std::string("\0Band", 5)) +
                            frame2("COM", std::string("\1eng\xFF\xFE"
                                                      "d\0\0\0\xFF\xFEO\0K\0",
                                                      17));
    ASSERT_TRUE(tag.ReadFromSource(mem(id3v2Tag(2, v22, 300))));
    EXPECT_EQ(tag.VersionID, 2);
    EXPECT_EQ(tag.Title, "Old");
    EXPECT_EQ(tag.Artist, "Band");
    // The UTF-16 COM body has one BOM before the description d and another before the text; only
    // the text OK is kept.
    EXPECT_EQ(tag.Comment, "OK");
}

TEST(ID3v2, FooterAndShortFiles)
{
    std::string tag = id3v2Tag(4, frame34("TIT2", std::string("\0X", 2)), 100);
    tag[5] = 0x10; // a footer follows the tag
    TID3v2 reader;
    ASSERT_TRUE(reader.ReadFromSource(mem(tag + std::string(10, 0) + "rest")));
    // A 100-byte tag plus a 10-byte footer gives 110.
    EXPECT_EQ(reader.Size, 110);
    // A tag larger than the file has size 0 and no fields.
    ASSERT_TRUE(reader.ReadFromSource(mem(tag.substr(0, 50))));
    EXPECT_TRUE(reader.Exists);
    EXPECT_EQ(reader.Size, 0);
    EXPECT_EQ(reader.Title, "");
    // Three bytes are shorter than a 10-byte header, so this read fails, unlike the truncated tag
    // above, which reads with size 0.
    EXPECT_FALSE(reader.ReadFromSource(mem("ID3")));
}

TEST(ID3v2, WritesInPlaceWhenTheFramesFitAndRebuildsOtherwise)
{
    const std::string audio = mpegFrames(20);
    // A 2048-byte tag leaves room in its padding for the new frames.
    const std::string path = tempFile(id3v2Tag(3, frame34("TIT2", std::string("\0Old", 4)), 2048) + audio);
    TID3v2 tag;
    ASSERT_TRUE(tag.ReadFromFile(path));
    ASSERT_EQ(tag.Size, 2048);
    tag.SetTitle("New title");
    tag.SetArtist("Someone");
    ASSERT_TRUE(tag.SaveToFile(path));
    std::string bytes = fileBytes(path);
    // The file size is unchanged, because the new frames went into the old padding.
    EXPECT_EQ(bytes.size(), 2048 + audio.size());
    EXPECT_EQ(bytes.substr(2048), audio);
    EXPECT_FALSE(tag.TagInfo.NeedRewrite);
    TID3v2 back;
    ASSERT_TRUE(back.ReadFromFile(path));
    EXPECT_EQ(back.VersionID, 3);
    EXPECT_EQ(back.Title, "New title");
    EXPECT_EQ(back.Artist, "Someone");

    // Frames larger than the old tag: rebuilt with 4096 - total bytes of padding.
    back.SetComment(std::string(2500, 'c'));
    ASSERT_TRUE(back.SaveToFile(path));
    bytes = fileBytes(path);
    EXPECT_TRUE(back.TagInfo.NeedRewrite);
    // A 2500-byte comment plus the other frames no longer fits in 2048, so the tag is rebuilt at
    // 4096 bytes.
    EXPECT_EQ(bytes.size(), 4096 + audio.size());
    EXPECT_EQ(bytes.substr(4096), audio);
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromFile(path));
    EXPECT_EQ(mpeg.AudioStart, 4096);
    EXPECT_EQ(mpeg.ID3v2.Comment, std::string(495, 'c')); // frame bodies are kept up to 500 bytes

    // Frames larger than 4096 bytes: the tag is as large as its frames, without padding.
    back.SetComment(std::string(5000, 'd'));
    ASSERT_TRUE(back.SaveToFile(path));
    TID3v2 big;
    ASSERT_TRUE(big.ReadFromFile(path));
    // The new tag is larger than 5000 bytes, and the audio follows directly after it.
    EXPECT_GT(big.Size, 5000);
    EXPECT_EQ(fileBytes(path).substr(static_cast<size_t>(big.Size)), audio);

    ASSERT_TRUE(big.RemoveFromFile(path));
    EXPECT_EQ(fileBytes(path), audio);
    EXPECT_FALSE(big.RemoveFromFile(path)); // nothing to remove any more
}

// --- MPEG audio ---------------------------------------------------------------------------------

TEST(MPEGaudio, FramesAreFoundBlockByBlock)
{
    // Each offset puts that many zero bytes between the 100-byte tag and the frames; the first
    // frame must be found wherever it lands.
    const int offsets[] = {0, 1, 1729, 1730, 2000, 3457, 3458, 5000, 20000};
    for (int offset : offsets) {
        const std::string bytes = id3v2Tag(3, "", 100) + std::string(size_t(offset), '\0') + mpegFrames(30);
        TMPEGaudio mpeg;
        ASSERT_TRUE(mpeg.ReadFromSource(mem(bytes)));
        EXPECT_TRUE(mpeg.Frame.Found) << offset;
        EXPECT_EQ(mpeg.AudioStart, 100 + offset) << offset;
        EXPECT_EQ(mpeg.Frame.Size, 384);
        EXPECT_EQ(mpeg.SampleRate(), 48000);
        EXPECT_EQ(mpeg.BitRate(), 128);
        // 384 bytes at 128 kbit/s last 24 ms, so 30 frames last 0.72 s.
        EXPECT_NEAR(mpeg.Duration(), 30 * 0.024, 1e-9);
        EXPECT_TRUE(mpeg.Valid());
    }
}

TEST(MPEGaudio, LayerIFramesAt44100Hz)
{
    // No encoder at hand writes Layer I: 384 kbit/s frames are 416 bytes, 420 with padding.
    std::string frames;
    for (int i = 0; i < 60; ++i) {
        const bool padded = i % 2 == 1;
        std::string frame(padded ? 420 : 416, '\x33');
        frame[0] = '\xFF', frame[1] = '\xFF', frame[2] = char(0xC0 | (padded ? 2 : 0)), frame[3] = '\x00';
        frames += frame;
    }
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromSource(mem(frames)));
    ASSERT_TRUE(mpeg.Frame.Found);
    EXPECT_EQ(mpeg.Frame.Position, 0);
    EXPECT_EQ(mpeg.Frame.Size, 416);
    EXPECT_EQ(mpeg.Layer(), "Layer I");
    EXPECT_EQ(mpeg.ChannelMode(), "Stereo");
    EXPECT_EQ(mpeg.BitRate(), 384);
    // Duration comes from the byte count at the constant 384 kbit/s, not from a frame count.
    EXPECT_NEAR(mpeg.Duration(), double(frames.size()) * 8 / 384000, 1e-9);
    EXPECT_TRUE(mpeg.Valid());
}

TEST(MPEGaudio, ValidityLimits)
{
    TMPEGaudio mpeg;
    // Two 320 kbit/s frames last 48 ms: found, but too short to be valid.
    ASSERT_TRUE(mpeg.ReadFromSource(mem(mpegFrames(2, true))));
    EXPECT_TRUE(mpeg.Frame.Found);
    EXPECT_FALSE(mpeg.Valid());

    // A Xing header claiming more bytes per frame than 448 kbit/s allows.
    std::string frames = mpegFrames(20);
    const size_t xing = 36;
    // Bytes 4 to 35 are zeroed, so the Xing header sits at byte 36, after the 32 bytes of side
    // information of a two-channel MPEG-1 frame.
    frames.replace(4, 32, std::string(32, '\0'));
    // Ten frames claiming 20000 bytes make 2000 bytes a frame, more than the 1344 that 448 kbit/s
    // gives at 48 kHz.
    frames.replace(xing, 16, "Xing" + be32(15) + be32(10) + be32(10 * 2000));
    ASSERT_TRUE(mpeg.ReadFromSource(mem(frames)));
    EXPECT_TRUE(mpeg.VBR.Found);
    EXPECT_EQ(mpeg.EncoderID(), 1);
    EXPECT_GT(mpeg.BitRate(), 448);
    EXPECT_FALSE(mpeg.Valid());

    // No frame at all: reset, not valid, still a successful read.
    ASSERT_TRUE(mpeg.ReadFromSource(mem(std::string(10000, '\xFF'))));
    EXPECT_FALSE(mpeg.Frame.Found);
    EXPECT_FALSE(mpeg.Valid());
    // After the reset, the sample rate ID and mode ID hold values past the valid ones, so the name
    // lookups give placeholders.
    EXPECT_EQ(mpeg.Frame.SampleRateID, 3);
    EXPECT_EQ(mpeg.Frame.ModeID, 4);
    EXPECT_EQ(mpeg.Layer(), "Layer ?");
    EXPECT_EQ(mpeg.ChannelMode(), "Unknown");
}

TEST(MPEGaudio, TagsAroundTheAudio)
{
    const std::string bytes = id3v2Tag(3, frame34("TIT2", std::string("\0V2", 3)), 500) + mpegFrames(30) +
                              id3v1Tag("V1", "", "", "", "", 1);
    TMPEGaudio mpeg;
    ASSERT_TRUE(mpeg.ReadFromSource(mem(bytes)));
    EXPECT_EQ(mpeg.ID3v2.Title, "V2");
    EXPECT_EQ(mpeg.ID3v1.Title(), "V1");
    EXPECT_EQ(mpeg.AudioStart, 500);
    // AudioEnd stops before the 128-byte ID3v1 tag, so neither tag adds to the duration.
    EXPECT_EQ(mpeg.AudioEnd, int64_t(bytes.size()) - 128);
    EXPECT_NEAR(mpeg.Duration(), 30 * 0.024, 1e-9);
}

// --- WAV, CD stubs ------------------------------------------------------------------------------

std::string riffChunk(const std::string &id, const std::string &body, bool pad = true)
{
    // The size field holds the unpadded body length. An odd body gets a zero pad byte unless pad
    // is false, which builds a chunk whose pad byte is missing.
    return id + le32(uint32_t(body.size())) + body + (pad && body.size() % 2 ? std::string(1, '\0') : "");
}

// A "fmt " body: the 16 basic bytes, or the 40 of WAVE_FORMAT_EXTENSIBLE around `tag`.
std::string fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, bool extensible = false,
                    uint32_t byteRate = 0, uint16_t align = 0)
{
    // The default block align is bytes per sample, rounded up, times channels: 6 channels of 24
    // bits give 18, and the byte rate becomes 48000 × 18 = 864000.
    if (!align)
        align = uint16_t(channels * ((bits + 7) / 8));
    if (!byteRate)
        byteRate = rate * align;
    const std::string basic = le16(extensible ? 0xFFFE : tag) + le16(channels) + le32(rate) + le32(byteRate) +
                              le16(align) + le16(bits);
    if (!extensible)
        return basic;
    // The extension holds cbSize 22, valid bits and channel mask 3, then the real format tag
    // followed by 14 fixed bytes.
    return basic + le16(22) + le16(bits) + le32(3) + le16(tag) +
           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}

std::string wave(const std::string &chunks)
{
    // The RIFF size counts WAVE plus the chunks, not the 8-byte RIFF header.
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(WAVfile, ChunkWalk)
{
    const std::string second(176400, '\0'); // one second of CD-quality sound
    const std::string cd = riffChunk("fmt ", fmtBody(1, 2, 44100, 16));
    struct Case {
        const char *name;
        std::string bytes;
        bool valid;
        uint32_t rate;
        // Kilobits per second as byte rate × 8 / 1000, truncated: 176400 gives 1411 and 11100
        // gives 89.
        int bitRate;
        // Data bytes over byte rate, unless a fact chunk gives a sample count. With fact, 44100
        // samples at 22050 Hz make 2.0 s, although only 22200 data bytes are present.
        double seconds;
    } cases[] = {
        {"canonical", wavHeader(2, 44100, 16, 176400) + second, true, 44100, 1411, 1.0},
        {"full 32-bit rate", wave(riffChunk("fmt ", fmtBody(1, 2, 96000, 16)) + riffChunk("data", second)),
         true, 96000, 3072, 176400.0 / 384000},
        {"LIST before the data",
         wave(cd + riffChunk("LIST", "INFOISFT" + le32(13) + std::string("Lavf60.3.100\0", 13)) +
              riffChunk("data", second)),
         true, 44100, 1411, 1.0},
        {"odd chunk without its pad byte",
         wave(cd + riffChunk("junk", "abc", false) + riffChunk("data", second)), true, 44100, 1411, 1.0},
        {"data before fmt", wave(riffChunk("data", second) + cd), true, 44100, 1411, 1.0},
        {"extensible PCM",
         wave(riffChunk("fmt ", fmtBody(1, 6, 48000, 24, true)) + riffChunk("data", second)), true, 48000,
         6912, 176400.0 / 864000},
        {"extensible float",
         wave(riffChunk("fmt ", fmtBody(3, 2, 44100, 32, true)) + riffChunk("data", second)), true, 44100,
         2822, 0.5},
        {"data size beyond the file: only what is there",
         wave(cd) + "data" + le32(0x7FFFFFF0) + second.substr(0, 88200), true, 44100, 1411, 0.5},
        {"streamed: data size ~0", wave(cd) + "data" + le32(0xFFFFFFFF) + second, true, 44100, 1411, 1.0},
        {"RIFF size lies", "RIFF" + le32(8) + wave(cd + riffChunk("data", second)).substr(8), true, 44100,
         1411, 1.0},
        // IMA ADPCM: 4 bits a sample, length from the fact chunk's sample count.
        {"compressed with fact",
         wave(riffChunk("fmt ", fmtBody(0x11, 1, 22050, 4, false, 11100, 512)) +
              riffChunk("fact", le32(44100)) + riffChunk("data", second.substr(0, 22200))),
         true, 22050, 89, 2.0},
        {"compressed without fact",
         wave(riffChunk("fmt ", fmtBody(0x55, 2, 44100, 0, false, 16000, 1)) + riffChunk("data", second)),
         true, 44100, 128, 176400.0 / 16000},
        {"no data chunk", wave(cd + riffChunk("LIST", "INFO")), true, 44100, 1411, 0},
        {"zero channels", wave(riffChunk("fmt ", fmtBody(1, 0, 44100, 16)) + riffChunk("data", second)),
         false, 0, 0, 0},
        {"fmt too short",
         wave(riffChunk("fmt ", fmtBody(1, 2, 44100, 16).substr(0, 12)) + riffChunk("data", second)), false,
         0, 0, 0},
        {"garbage chunk id", wave("\x01\x02\x03\x04" + le32(8) + std::string(8, 'x') + cd), false, 0, 0, 0},
        {"RIFX", "RIFX" + wavHeader(2, 44100, 16, 10).substr(4) + std::string(10, '\0'), false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TWAVfile wav;
        ASSERT_TRUE(wav.ReadFromSource(mem(c.bytes)));
        EXPECT_EQ(wav.Valid, c.valid);
        EXPECT_EQ(wav.SampleRate, c.rate);
        EXPECT_EQ(wav.BitRate(), c.bitRate);
        EXPECT_NEAR(wav.Duration(), c.seconds, 1e-9);
        // The data range never runs past the bytes that are there, even when a size field claims
        // more.
        EXPECT_LE(wav.DataOffset + wav.DataSize, int64_t(c.bytes.size()));
        // For invalid cases FileSize is not checked.
        EXPECT_EQ(wav.FileSize, c.valid ? int64_t(c.bytes.size()) : wav.FileSize);
    }
    // Six channels are read as six (the player shows them as stereo).
    TWAVfile six;
    ASSERT_TRUE(six.ReadFromSource(mem(wave(riffChunk("fmt ", fmtBody(1, 6, 48000, 24, true))))));
    EXPECT_EQ(six.ChannelModeID, 6);
    EXPECT_TRUE(six.Extensible);
    // FormatTag holds the subformat from the extension, 1, not the 0xFFFE in the basic field.
    EXPECT_EQ(six.FormatTag, 1);
    // Shorter than any header: not read at all.
    EXPECT_FALSE(TWAVfile().ReadFromSource(mem("RIFF")));
    // 43 bytes is one short of the 44-byte canonical header.
    EXPECT_FALSE(TWAVfile().ReadFromSource(mem(wavHeader(2, 44100, 16, 0).substr(0, 43))));
}

TEST(WAVfile, Rf64SizesComeFromDs64)
{
    const std::string data(48000, '\0');
    // ds64 body: RIFF size and data size, each as low and high 32-bit halves, then the sample
    // count and the table length; only the low half of the data size is nonzero.
    const std::string ds64 = riffChunk("ds64", le32(0) + le32(0) + le32(uint32_t(data.size())) + le32(0) +
                                                   le32(0) + le32(0) + le32(0));
    // Both the RF64 size and the data chunk size are 0xFFFFFFFF, so the real sizes can only come
    // from ds64.
    const std::string bytes = "RF64" + le32(0xFFFFFFFF) + "WAVE" + ds64 +
                              riffChunk("fmt ", fmtBody(1, 1, 48000, 16)) + "data" + le32(0xFFFFFFFF) + data +
                              riffChunk("LIST", "INFOtail");
    TWAVfile wav;
    ASSERT_TRUE(wav.ReadFromSource(mem(bytes)));
    EXPECT_TRUE(wav.Valid);
    EXPECT_EQ(wav.DataSize, int64_t(data.size())); // not the LIST chunk after it
    // 48000 bytes of 16-bit mono at 48 kHz is half a second.
    EXPECT_NEAR(wav.Duration(), 0.5, 1e-9);
}

TEST(CDAFile, StubFields)
{
    TCDAFile cda;
    ASSERT_TRUE(cda.ReadFromSource(mem(cdaStub(3, 750, 1500))));
    EXPECT_TRUE(cda.Valid);
    EXPECT_EQ(cda.TrackNumber, 3);
    // A CD has 75 sectors a second: start sector 750 is 10 s and 1500 sectors last 20 s.
    EXPECT_DOUBLE_EQ(cda.Position, 10.0);
    EXPECT_DOUBLE_EQ(cda.Duration, 20.0);
    EXPECT_EQ(cda.FileSize, 36);
    EXPECT_EQ(cda.Title, "");
    // A RIFF header followed by junk still reads, but is not valid.
    ASSERT_TRUE(cda.ReadFromSource(mem("RIFF" + std::string(40, 'x'))));
    EXPECT_FALSE(cda.Valid);
    // One byte short of the 44-byte stub, so the read itself fails.
    EXPECT_FALSE(cda.ReadFromSource(mem(cdaStub(1, 0, 0).substr(0, 43))));
}

// --- Ogg ----------------------------------------------------------------------------------------

TEST(OggVorbis, CommentsAreCutTo250Bytes)
{
    REQUIRE_FIXTURE(source, QStringLiteral("plain.ogg"));
    if (!orva3::test::haveTool(QStringLiteral("vorbiscomment")))
        GTEST_SKIP() << "vorbiscomment missing";
    const QString path = copyOf(QStringLiteral("plain.ogg"));
    std::string cyrillic;
    for (int i = 0; i < 130; ++i)
        cyrillic += "ж";
    const std::string title = "a" + cyrillic; // 261 bytes: the cut falls inside a character
    QByteArray out, err;
    // vorbiscomment -w replaces all comments with the -t tags given; a 0 exit is required before
    // anything is read.
    ASSERT_EQ(orva3::test::runProgram(QStringLiteral("vorbiscomment"),
                                      {QStringLiteral("-w"), QStringLiteral("-t"),
                                       QStringLiteral("TITLE=") + QString::fromStdString(title),
                                       QStringLiteral("-t"),
                                       QStringLiteral("ARTIST=") + QString(300, QLatin1Char('x')),
                                       QStringLiteral("-t"), QStringLiteral("PERFORMER=Perf"),
                                       QStringLiteral("-t"), QStringLiteral("DESCRIPTION=Desc"), path},
                                      &out, &err),
              0);
    TOggVorbis ogg;
    ASSERT_TRUE(ogg.ReadFromFile(local(path)));
    // Cutting at 250 bytes would split a two-byte ж, so that whole character goes: a plus 124 of
    // them, 249 bytes.
    EXPECT_EQ(ogg.Title, "a" + cyrillic.substr(0, 248));
    EXPECT_EQ(ogg.Artist, std::string(250, 'x'));
    EXPECT_EQ(ogg.Comment, "Desc"); // no COMMENT: DESCRIPTION stands in

    // Unchanged long texts are written back whole.
    ogg.Album = "New album";
    // Only Album changed; the texts held cut to 250 bytes in memory must not overwrite the full
    // texts in the file.
    ASSERT_TRUE(ogg.SaveTag(local(path)));
    // The file is checked through mutagenProbe rather than TOggVorbis, whose own read would cut
    // the long texts again.
    const QJsonObject ref = mutagenProbe(path);
    const QJsonObject tags = ref.value(QStringLiteral("tags")).toObject();
    EXPECT_EQ(tags.value(QStringLiteral("artist")).toArray().first().toString().size(), 300);
    EXPECT_EQ(tags.value(QStringLiteral("title")).toArray().first().toString().toStdString(), title);
    EXPECT_EQ(tags.value(QStringLiteral("album")).toArray().first().toString(), QStringLiteral("New album"));
    EXPECT_EQ(tags.value(QStringLiteral("performer")).toArray().first().toString(), QStringLiteral("Perf"));
}

} // namespace
