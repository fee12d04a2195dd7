// orva3-tool info and play, run as a user would.
#include "audiofixtures.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

using namespace orva3::test;

namespace {

// Every test starts this built binary as a separate process and judges it only by exit code,
// printed text and the files it writes.
QString tool()
{
    return binaryDir() + QStringLiteral("/src/tool/orva3-tool");
}

// Skips the whole suite when the binary or ffmpeg is absent; each test gets a fresh temporary
// folder in dir.
class ToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(tool()) || !haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "orva3-tool or ffmpeg missing";
        dir = makeTempDir(QStringLiteral("tool"));
    }
    QString dir;
};

TEST_F(ToolTest, InfoPrintsTheRecord)
{
    // A 1.5 s mono tone at 22050 Hz: Duration is in milliseconds (1500), and BitRate=353 fits
    // 22050 frames/s × 16 bits = 352.8 kbit/s, rounded.
    const QString wav = makeTone(dir + QStringLiteral("/t.wav"), 1.5, 440, 22050, 1);
    QByteArray out;
    ASSERT_EQ(runProgram(tool(), {QStringLiteral("info"), wav}, &out), 0);
    const QString text = QString::fromUtf8(out);
    // Each expected line is matched with its newline, so a longer value such as "Channels=12"
    // could not pass for "Channels=1".
    for (const char *line : {"Result=true", "Channels=1", "SampleRate=22050", "BitRate=353", "Duration=1500",
                             "AudioCodec=MicroSoft Wave", "VideoCodec=None"})
        EXPECT_TRUE(text.contains(QLatin1String(line) + QLatin1Char('\n'))) << line << "\n"
                                                                            << out.toStdString();
    // A file that does not exist makes info exit with 1.
    EXPECT_EQ(runProgram(tool(), {QStringLiteral("info"), dir + QStringLiteral("/none.mp3")}, &out), 1);
}

TEST_F(ToolTest, PlaylistShowListsCueTracksWithStartsAndSaysWhatIsWrong)
{
    const QString wav = makeTone(dir + QStringLiteral("/album.wav"), 3, 440);
    // Cue times are minutes:seconds:frames at 75 frames a second, so 00:01:30 is 1.4 s; the tool
    // prints number, title, length and start in ms and the audio file, giving track 1 1400 ms from
    // 0 and track 2 the remaining 1600 ms of the 3 s file.
    const QString sheet = writeFile(dir + QStringLiteral("/album.cue"),
                                    "FILE album.wav WAVE\nTRACK 01 AUDIO\nTITLE One\nINDEX 01 00:00:00\n"
                                    "TRACK 02 AUDIO\nTITLE Two\nINDEX 01 00:01:30\n");
    QByteArray out, err;
    ASSERT_EQ(runProgram(tool(), {QStringLiteral("playlist"), QStringLiteral("show"), sheet}, &out, &err), 0)
        << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(out),
              QStringLiteral("1\tOne\t1400\t%1\t0\n2\tTwo\t1600\t%1\t1400\n").arg(wav));

    // Any playlist file, and the sheet's errors: a track past the file's end, a missing file.
    const QString m3u = writeFile(dir + QStringLiteral("/l.m3u"), "#EXTM3U\nalbum.wav\n");
    ASSERT_EQ(runProgram(tool(), {QStringLiteral("playlist"), QStringLiteral("show"), m3u}, &out), 0);
    // A plain playlist line prints no start column, and its length is the whole file's 3000 ms.
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("1\talbum.wav\t3000\t%1\n").arg(wav));
    // Track 2 now starts at 4 s, past the 3 s file; the tool must exit with 1 and name both the
    // sheet and the track.
    writeFile(sheet,
              "FILE album.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:04:00\n");
    EXPECT_EQ(runProgram(tool(), {QStringLiteral("playlist"), QStringLiteral("show"), sheet}, &out, &err), 1);
    EXPECT_TRUE(err.contains("album.cue") && err.contains("дорожка 2")) << err.toStdString();
    // The sheet refers to an audio file that is not there; the error has to name it.
    writeFile(sheet, "FILE gone.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    EXPECT_EQ(runProgram(tool(), {QStringLiteral("playlist"), QStringLiteral("show"), sheet}, &out, &err), 1);
    EXPECT_TRUE(err.contains("gone.flac")) << err.toStdString();
    // A playlist that is not there is an error, not an empty list.
    EXPECT_EQ(
        runProgram(tool(),
                   {QStringLiteral("playlist"), QStringLiteral("show"), dir + QStringLiteral("/no.m3u")},
                   &out, &err),
        1);
    EXPECT_TRUE(err.contains("no.m3u")) << err.toStdString();
}

// The tool's folder scan lists an album's tracks instead of its big file, as the playlist does,
// and play takes the sheet as its tracks, the second following the first on its range.
TEST_F(ToolTest, ScanAndPlayTakeAnAlbumSheetAsItsTracks)
{
    QDir().mkpath(dir + QStringLiteral("/album"));
    makeTone(dir + QStringLiteral("/album/album.wav"), 3, 440);
    const QString sheet = writeFile(dir + QStringLiteral("/album/album.cue"),
                                    "FILE album.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                    "TRACK 02 AUDIO\nINDEX 01 00:01:30\n");
    QByteArray out;
    // The folder holds album.wav and album.cue, yet scan prints only the sheet's two track entries
    // in the form sheet#N.
    ASSERT_EQ(runProgram(tool(), {QStringLiteral("scan"), dir + QStringLiteral("/album")}, &out), 0);
    EXPECT_EQ(QString::fromUtf8(out), QStringLiteral("%1#1\n%1#2\n").arg(sheet));
    const QString wav = dir + QStringLiteral("/heard.wav");
    ASSERT_EQ(runProgram(tool(), {QStringLiteral("play"), sheet, QStringLiteral("--out"), wav}, &out), 0);
    // The play output must report that track 2 joined track 1.
    EXPECT_TRUE(out.contains((sheet + QStringLiteral("#2 joined=1")).toUtf8())) << out.toStdString();
    // A 44-byte WAV header plus 3 s × 44100 frames × 4 bytes per stereo 16-bit frame: both tracks
    // played to the end, with nothing lost or repeated where they meet.
    EXPECT_EQ(QFileInfo(wav).size(), 44 + 3 * 44100 * 4) << "both tracks, whole";
}

TEST_F(ToolTest, PlayWritesWhatWasHeard)
{
    const QString mod = writeFile(dir + QStringLiteral("/m.mod"), makeModModule(2));
    const QString wav = dir + QStringLiteral("/out.wav");
    QByteArray out;
    ASSERT_EQ(runProgram(tool(), {QStringLiteral("play"), mod, QStringLiteral("--out"), wav}, &out), 0);
    EXPECT_TRUE(out.contains("OnStart")) << out.toStdString();
    EXPECT_TRUE(out.contains("OnPlayEnd"));
    Pcm pcm = readWav(wav);
    EXPECT_NEAR(double(pcm.frames()) / 44100, 9.0, 0.12); // libopenmpt renders the last row out
    EXPECT_GT(rms(pcm.channel(0, 0, 44100)), 0.01);

    // --seconds 1 caps the output at exactly 44100 frames; --speed 150 raises the 500 Hz tone to
    // 750 Hz; --balance 100 silences the left channel, so the pitch is measured on channel 1.
    const QString tone = makeTone(dir + QStringLiteral("/t.ogg"), 5, 500);
    ASSERT_EQ(runProgram(tool(),
                         {QStringLiteral("play"), tone, QStringLiteral("--seconds"), QStringLiteral("1"),
                          QStringLiteral("--speed"), QStringLiteral("150"), QStringLiteral("--balance"),
                          QStringLiteral("100"), QStringLiteral("--out"), wav},
                         &out),
              0);
    pcm = readWav(wav);
    EXPECT_EQ(pcm.frames(), 44100u);
    EXPECT_NEAR(measureFrequency(pcm.channel(1, 1000, 20000), 44100), 750, 2);
    EXPECT_LT(peak(pcm.channel(0)), 0.001);
    // A missing input makes play exit with 1, as info does.
    EXPECT_EQ(
        runProgram(tool(),
                   {QStringLiteral("play"), dir + QStringLiteral("/none.mp3"), QStringLiteral("--out"), wav},
                   &out),
        1);
}

// The sound chain from the command line: --eq and --preset set the ten bands, --effect switches on
// one of the built-in effects; bad values are refused before anything plays.
TEST_F(ToolTest, PlayAppliesTheEqualizerAndEffects)
{
    // A 1 kHz tone at amplitude 0.25, stereo, so the 1 kHz band of the equaliser is the one that
    // acts on it.
    const QString tone = makeTone(dir + QStringLiteral("/k.wav"), 1.5, 1000, 44100, 2, 0.25);
    const QString wav = dir + QStringLiteral("/out.wav");
    QByteArray out;
    // Each call rewrites the same out.wav and returns half a second of the left channel starting
    // at frame 22050.
    const auto heard = [&](QStringList extra) {
        QStringList args{QStringLiteral("play"), tone, QStringLiteral("--out"), wav};
        args += extra;
        EXPECT_EQ(runProgram(tool(), args, &out), 0) << out.toStdString();
        // Skip the first half second: the band filters settle.
        return readWav(wav).channel(0, 22050, 22050);
    };
    const double plain = rms(heard({}));
    ASSERT_GT(plain, 0.1);

    // The 1 kHz band down by 6 dB, the others flat.
    const QString cut = QStringLiteral("0,0,0,0,-6,0,0,0,0,0");
    // Level change in dB as 20·log10 of the RMS ratio against the unprocessed run; band 4 is the
    // one cut.
    EXPECT_NEAR(20 * std::log10(rms(heard({QStringLiteral("--eq"), cut})) / plain), -6, 0.5);

    // The same gains from a 40-byte .eq3 file.
    QByteArray eq3;
    // Ten 4-byte floats in host byte order, one per band, with -6 only for band 4.
    for (int band = 0; band < 10; ++band) {
        const float gain = band == 4 ? -6.0f : 0.0f;
        eq3.append(reinterpret_cast<const char *>(&gain), 4);
    }
    const QString preset = writeFile(dir + QStringLiteral("/cut.eq3"), eq3);
    EXPECT_NEAR(20 * std::log10(rms(heard({QStringLiteral("--preset"), preset})) / plain), -6, 0.5);

    // An echo at ~200 ms mixed half wet changes the steady tone's level.
    const std::vector<float> echoed =
        heard({QStringLiteral("--effect"), QStringLiteral("echo=50,50,10,10,0")});
    // Only a change in level is checked, in either direction, since the echo's delayed copy can
    // add to or cancel the steady tone.
    EXPECT_GT(std::fabs(rms(echoed) - plain), 0.01);

    // A wrong band count, a non-number, an unknown effect, an out-of-range value and a missing
    // preset file.
    for (const QStringList &bad :
         {QStringList{QStringLiteral("--eq"), QStringLiteral("1,2,3")},
          QStringList{QStringLiteral("--eq"), QStringLiteral("0,0,0,0,x,0,0,0,0,0")},
          QStringList{QStringLiteral("--effect"), QStringLiteral("Nope")},
          QStringList{QStringLiteral("--effect"), QStringLiteral("Echo=101")},
          QStringList{QStringLiteral("--preset"), dir + QStringLiteral("/missing.eqf")}}) {
        QStringList args{QStringLiteral("play"), tone, QStringLiteral("--out"), wav};
        args += bad;
        // Bad arguments end with exit code 2, apart from the 1 that play gives for a file it
        // cannot open.
        EXPECT_EQ(runProgram(tool(), args, &out), 2) << bad.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
