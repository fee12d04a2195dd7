// File information per kind, checked against files made by real tools, and the lists the
// player hands to its dialogs and to the shell.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/apppaths.h"
#include "base/inifile.h"
#include "formats/mediakinds.h"
#include "player/fileinfo.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLoggingCategory>

using namespace orva3;
using namespace orva3::test;

namespace {

// Each test gets its own temp dir; the default context lists wma and cda, while one with both
// flags false drops them.
class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP();
        dir = makeTempDir(QStringLiteral("info"));
    }
    QString dir;
    FileInfoContext ctx;
};

TEST_F(FileInfoTest, EachKindFillsItsFields)
{
    // The extra argument makes a mono tone: 22050 × 1 × 16 bits = 352.8 kbit/s, rounded to 353.
    const QString wav = makeTone(dir + QStringLiteral("/a.wav"), 2, 440, 22050, 1);
    TStreamInfo info;
    ASSERT_TRUE(GetFileInfo(wav, info, false, ctx));
    EXPECT_EQ(info.BitRate, 353); // kbit/s: 22050 x 1 x 16 / 1000, rounded
    EXPECT_EQ(info.Channels, 1);
    EXPECT_EQ(info.SampleRate, 22050);
    EXPECT_EQ(info.Duration, 2000u); // from the data chunk, whatever else the file holds
    EXPECT_EQ(info.AudioCodec, QStringLiteral("MicroSoft Wave"));
    EXPECT_EQ(info.VideoCodec, QStringLiteral("None"));

    // The Vorbis part runs only when oggenc is installed, so without it the rest of the test still
    // runs; the non-ASCII title checks that comment text survives.
    if (haveTool(QStringLiteral("oggenc"))) {
        const QString src = makeTone(dir + QStringLiteral("/o.wav"), 3, 440);
        const QString ogg = dir + QStringLiteral("/o.ogg");
        ASSERT_EQ(runProgram(QStringLiteral("oggenc"),
                             {QStringLiteral("-Q"), QStringLiteral("-b"), QStringLiteral("128"),
                              QStringLiteral("-t"), QStringLiteral("Песня"), QStringLiteral("-a"),
                              QStringLiteral("Artist"), QStringLiteral("-l"), QStringLiteral("Album"),
                              QStringLiteral("-d"), QStringLiteral("2001"), QStringLiteral("-G"),
                              QStringLiteral("Jazz"), src, QStringLiteral("-o"), ogg}),
                  0);
        ASSERT_TRUE(GetFileInfo(ogg, info, false, ctx));
        EXPECT_EQ(info.Title, QStringLiteral("Песня"));
        EXPECT_EQ(info.Artist, QStringLiteral("Artist"));
        EXPECT_EQ(info.Year, QStringLiteral("2001"));
        EXPECT_EQ(info.Genre, QStringLiteral("Jazz"));
        EXPECT_EQ(info.BitRate, 128);
        EXPECT_EQ(info.AudioCodec, QStringLiteral("VORBIS"));
        // The encoded length may differ from the source by up to 5 ms.
        EXPECT_NEAR(double(info.Duration), 3000, 5);
    }

    // ffmpeg re-encodes the wav as wmav2 with title and artist tags, which the reader must find;
    // the sample rate stays 22050.
    const QString wma =
        ffmpegMake(dir + QStringLiteral("/w.wma"),
                   {QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                    QStringLiteral("-metadata"), QStringLiteral("title=WMA Title"),
                    QStringLiteral("-metadata"), QStringLiteral("artist=WMA Artist")});
    ASSERT_TRUE(GetFileInfo(wma, info, false, ctx));
    EXPECT_EQ(info.Title, QStringLiteral("WMA Title"));
    EXPECT_EQ(info.Artist, QStringLiteral("WMA Artist"));
    EXPECT_EQ(info.AudioCodec, QStringLiteral("Windows Media"));
    EXPECT_EQ(info.SampleRate, 22050);

    // The module's name becomes the title; its bit rate is worked out from the file size over 18
    // s, e.g. 18432 bytes give 18432 / 18 × 8 / 1024 = 8.
    const QString mod = writeFile(dir + QStringLiteral("/m.mod"), makeModModule(4, "tiny"));
    ASSERT_TRUE(GetFileInfo(mod, info, false, ctx));
    EXPECT_EQ(info.Title, QStringLiteral("tiny"));
    EXPECT_EQ(info.Duration, 18000u);
    EXPECT_EQ(info.SampleRate, 44100);
    EXPECT_EQ(info.AudioCodec, QStringLiteral("Unknown"));
    EXPECT_EQ(info.BitRate, qRound64(double(info.FileSize) / 18.0 * 8 / 1024));

    // A module that does not load still gives a (blank) record.
    const QString badMod = writeFile(dir + QStringLiteral("/bad.xm"), "not a module");
    // An unreadable .xm still returns true, with duration and bit rate at 0.
    ASSERT_TRUE(GetFileInfo(badMod, info, false, ctx));
    EXPECT_EQ(info.Duration, 0u);
    EXPECT_EQ(info.BitRate, 0);
}

TEST_F(FileInfoTest, Id3v2TextsWinOverId3v1)
{
    // Needs lame for the mp3 and python3 with mutagen to write the tags.
    if (!haveTool(QStringLiteral("lame")) || !QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP();
    const QString mp3 = makeTone(dir + QStringLiteral("/t.mp3"), 2, 440);
    // Both tags: the ID3v2 title is empty, the ID3v1 one is not.
    const QString script =
        QStringLiteral("import sys\n"
                       "from mutagen.id3 import ID3, TIT2, TPE1, TALB\n"
                       "t = ID3()\n"
                       "t.add(TIT2(encoding=3, text=['']))\n"
                       "t.add(TPE1(encoding=3, text=['V2 Artist']))\n"
                       "t.add(TALB(encoding=3, text=['V2 Album']))\n"
                       "t.save(sys.argv[1], v1=0, v2_version=3)\n"
                       "tag = b'TAG' + b'V1 Title'.ljust(30, b'\\0') + b'V1 Artist'.ljust(30, b'\\0') + b'V1 "
                       "Album'.ljust(30, b'\\0') + b'1999' + b''.ljust(30, b'\\0') + bytes([17])\n"
                       "open(sys.argv[1], 'ab').write(tag)\n");
    const QString py = writeFile(dir + QStringLiteral("/tag.py"), script.toUtf8());
    QByteArray err;
    // stderr is captured so a failing script shows its message.
    ASSERT_EQ(runProgram(QStringLiteral("/usr/bin/python3"), {py, mp3}, nullptr, &err), 0)
        << err.toStdString();
    TStreamInfo info;
    ASSERT_TRUE(GetFileInfo(mp3, info, false, ctx));
    EXPECT_EQ(info.Title, QString());
    EXPECT_EQ(info.Artist, QStringLiteral("V2 Artist"));
    EXPECT_EQ(info.Album, QStringLiteral("V2 Album"));
    EXPECT_EQ(info.AudioCodec, QStringLiteral("Layer III"));
    EXPECT_EQ(info.Channels, 2);
    EXPECT_EQ(info.SampleRate, 44100);
    EXPECT_EQ(info.BitRate, 128);
}

TEST_F(FileInfoTest, CdTrackOfAnImage)
{
    // 150 sectors of 2352 bytes; track 2 starts at frame 30, so it has 150 − 30 = 120 sectors, and
    // 120 / 75 s = 1600 ms.
    QByteArray bin(2 * 75 * 2352, '\0');
    writeFile(dir + QStringLiteral("/d.bin"), bin);
    writeFile(dir + QStringLiteral("/d.cue"),
              "FILE \"d.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    INDEX 01 00:00:30\n");
    TStreamInfo info;
    // A track of an image is addressed as a file inside the .cue; 1411 is 44100 × 2 × 16 / 1000
    // rounded, and Track05 does not exist, so that call returns false.
    ASSERT_TRUE(GetFileInfo(dir + QStringLiteral("/d.cue/Track02.cda"), info, false, ctx));
    EXPECT_EQ(info.AudioCodec, QStringLiteral("CD Audio"));
    EXPECT_EQ(info.BitRate, 1411);
    EXPECT_EQ(info.Channels, 2);
    EXPECT_EQ(info.Duration, 1600u); // 120 sectors of 1/75 s
    EXPECT_FALSE(GetFileInfo(dir + QStringLiteral("/d.cue/Track05.cda"), info, false, ctx));
}

TEST_F(FileInfoTest, BrokenFilesNeverCrash)
{
    // Each extension is tried with empty content, a RIFF header claiming 0xffffffff bytes and cut
    // short, and 5000 bytes of 0xff.
    const char *names[] = {"z.mp3", "z.ogg",  "z.wav",  "z.wma", "z.cda", "z.avi", "z.mod",
                           "z.mpg", "z.flac", "z.opus", "z.m4a", "z.wv",  "z.ape", "z.aiff"};
    for (const char *name : names) {
        for (const QByteArray &bytes :
             {QByteArray(), QByteArray("RIFF\xff\xff\xff\xffWAVEfmt "), QByteArray(5000, '\xff')}) {
            const QString path = writeFile(dir + QStringLiteral("/") + QLatin1String(name), bytes);
            TStreamInfo info;
            // The result is ignored: a broken file may fail but must not crash, and FileName is
            // always set to the path.
            GetFileInfo(path, info, false, ctx);
            EXPECT_EQ(info.FileName, path);
        }
    }
    TStreamInfo info;
    // An unknown extension returns false and still leaves the codec as "None".
    EXPECT_FALSE(GetFileInfo(dir + QStringLiteral("/unknown.xyz"), info, false, ctx));
    EXPECT_EQ(info.AudioCodec, QStringLiteral("None"));
}

TEST_F(FileInfoTest, ListsAndShellInformation)
{
    // The lists are compared as whole strings, so both order and trailing separators matter.
    EXPECT_EQ(GetVideoExts(), QStringLiteral("*.wmv;*.avi;*.cmk;*.asf;*.mpeg;*.mpg;*.divx;*.vob;*.m2v;"));
    EXPECT_EQ(
        GetAudioExts(ctx),
        QStringLiteral("*.wav;*.mp3;*.mp2;*.mp1;*.ogg;*.umx;*.mod;*.mo3;*.it;*.s3m;*.mtm;*.cda;*.wma;*.xm;"
                       "*.flac;*.oga;*.opus;*.m4a;*.m4b;*.wv;*.ape;*.aif;*.aiff;"));
    FileInfoContext bare;
    bare.wmaReady = bare.cdReady = false;
    EXPECT_EQ(GetAudioExts(bare),
              QStringLiteral("*.wav;*.mp3;*.mp2;*.mp1;*.ogg;*.umx;*.mod;*.mo3;*.it;*.s3m;*.mtm;*.xm;"
                             "*.flac;*.oga;*.opus;*.m4a;*.m4b;*.wv;*.ape;*.aif;*.aiff;"));
    EXPECT_FALSE(PlayAbleFileExts(bare).contains(QStringLiteral("wma")));
    // The filter is label|patterns pairs, each ended by '|', with an All Supports group first.
    EXPECT_EQ(
        PlayAbleFileExts(ctx),
        QStringLiteral(
            "All Supports|*.wmv;*.avi;*.cmk;*.asf;*.mpeg;*.mpg;*.wav;*.mp3;*.mp2;*.mp1;*.ogg;"
            "*.flac;*.oga;*.opus;*.m4a;*.m4b;*.wv;*.ape;*.aif;*.aiff;*.umx;*.mod;*.mo3;*.it;*.s3m;*.mtm;*.xm;"
            "*.wma;*.cda;|"
            "All Video (*.wmv;*.avi;*.cmk;*.asf;*.mpeg;*.mpg;)|*.wmv;*.avi;*.cmk;*.asf;*.mpeg;*.mpg;|"
            "All Audio "
            "(*.wav;*.mp3;*.mp2;*.mp1;*.ogg;*.flac;*.oga;*.opus;*.m4a;*.m4b;*.wv;*.ape;*.aif;*.aiff;)|*.wav;*"
            ".mp3;*.mp2;*.mp1;*.ogg;*.flac;*.oga;*.opus;*.m4a;*.m4b;*.wv;*.ape;*.aif;*.aiff;|"
            "Mod Music (*.umx;*.mod;*.mo3;*.it;*.s3m;*.mtm;*.xm;)|*.xm;*.umx;*.mod;*.mo3;*.it;*.s3m;*.mtm;|"
            "Compact Disk(*.cda)|*.cda;|Windows Media Audio (*.wma)|*.wma;|"));
    const struct {
        const char *name, *key;
    } keys[] = {{"http://x/y.mp3", "http://"}, {"MMS://radio", "http://"}, {"ftp://a", "http://"},
                {"/music/http.mp3", ".MP3"},   {"/a.b/noext", ""},         {"/x/Song.Ogg", ".OGG"}};
    for (const auto &k : keys)
        EXPECT_EQ(RoadKey(QString::fromUtf8(k.name)), QString::fromUtf8(k.key)) << k.name;

    ShellInfoExtras extras{QStringLiteral("*.m3u;*.pls;"), QStringLiteral("*.flac;")};
    // While the paths are read-only, WriteShellInfo writes nothing; once writable, it stores the
    // audio and video lists and the two extras.
    paths::reset();
    paths::setReadOnly(true);
    WriteShellInfo(ctx, extras);
    EXPECT_FALSE(QFile::exists(ShellInfoPath()));
    paths::setReadOnly(false);
    WriteShellInfo(ctx, extras);
    const IniFile ini(ShellInfoPath());
    EXPECT_EQ(ini.readString(QStringLiteral("PLAYABLE"), QStringLiteral("Audio")), GetAudioExts(ctx));
    EXPECT_EQ(ini.readString(QStringLiteral("PLAYABLE"), QStringLiteral("Video")), GetVideoExts());
    EXPECT_EQ(ini.readString(QStringLiteral("PLAYABLE"), QStringLiteral("playlist")),
              QStringLiteral("*.m3u;*.pls;"));
    EXPECT_EQ(ini.readString(QStringLiteral("ENCODER"), QStringLiteral("Readed")), QStringLiteral("*.flac;"));
}

// The table's look-up: which row serves a key, depending on what is ready, and why (the debug
// log of the player's category).
TEST(MediaKindsTest, ProbeFindsTheRowThatServesAKey)
{
    // From the cases: with the first flag on and the second off, .cda has no row, so the second
    // flag gates the cd road.
    const MediaReady all{true, true}, none{false, false};
    const struct {
        const char16_t *key;
        MediaReady ready;
        const char *row; // nullptr: the input plugins decide
        OpenRoad road;
        InfoReader reader;
    } cases[] = {
        {u".MP3", none, ".mp3", OpenRoad::File, InfoReader::Mpeg},
        {u".mp3", none, ".mp3", OpenRoad::File, InfoReader::Mpeg},
        {u".Xm", none, ".xm", OpenRoad::Music, InfoReader::Module},
        {u".FLAC", none, ".flac", OpenRoad::File, InfoReader::Rich},
        {u".opus", none, ".opus", OpenRoad::File, InfoReader::Rich},
        {u"http://", none, "http://", OpenRoad::Internet, InfoReader::None},
        {u".WMA", all, ".wma", OpenRoad::WindowsMedia, InfoReader::Wma},
        {u".WMA", none, nullptr, {}, {}},
        {u".cda", all, ".cda", OpenRoad::CDAudio, InfoReader::Cda},
        {u".cda", MediaReady{true, false}, nullptr, {}, {}},
        {u".MPE", all, ".mpe", OpenRoad::Video, InfoReader::None}, // opened as video, read by plugins
        {u".XYZ", all, nullptr, {}, {}},
        {u"", all, nullptr, {}, {}},
        {u".mp", all, nullptr, {}, {}},
        // Letters beyond ASCII never match, whatever case mapping would make of them.
        {u".\u0130T", all, nullptr, {}, {}},
        {u".\u017f3m", all, nullptr, {}, {}},
    };
    // Matching is exact and ignores ASCII case only: ".MP3" and ".mp3" find ".mp3", while "" and
    // the prefix ".mp" find nothing.
    for (const auto &c : cases) {
        const QString key = QString::fromUtf16(c.key);
        const FormatRow *row = ProbeMedia(QStringLiteral("f"), key, c.ready, "test");
        if (!c.row) {
            EXPECT_EQ(row, nullptr) << key.toStdString();
            continue;
        }
        ASSERT_NE(row, nullptr) << key.toStdString();
        EXPECT_STREQ(row->ext, c.row);
        EXPECT_EQ(KindInfo(row->kind).road, c.road) << key.toStdString();
        EXPECT_EQ(row->reader, c.reader) << key.toStdString();
    }

    // Static so the capture-less lambda, which must convert to a plain function pointer, can
    // append to it.
    static QStringList logged;
    // Debug output of the player's category is on only for these two probes; the old handler and
    // an empty rule set are restored before the checks, so a failed check leaves no logging state
    // behind.
    QLoggingCategory::setFilterRules(QStringLiteral("orva3.player.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { logged << text; });
    ProbeMedia(QStringLiteral("a.wma"), u".wma", none, "info");
    ProbeMedia(QStringLiteral("b.ogg"), u".ogg", none, "open");
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(logged.size(), 2);
    EXPECT_EQ(logged[0], QStringLiteral("info a.wma: row .wma, but its windows media road is not ready, the "
                                        "input plugins decide"));
    EXPECT_EQ(logged[1], QStringLiteral("open b.ogg: row .ogg, file road, reader ogg"));
}

} // namespace
