// orva3-tool tags (the printed fields, the --set writer) and orva3-tool info, run as the real
// program.
#include "fixtures.h"

#include "testenv.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

using namespace orva3::test;
using namespace orva3::test::tags;

namespace {

// The tool binary is looked up under the build tree, so these tests run whatever orva3-tool was
// last built, and each fixture below skips when that file is absent.
QString toolPath()
{
    return binaryDir() + QStringLiteral("/src/tool/orva3-tool");
}

int runTool(const QStringList &args, QByteArray *out, QByteArray *err)
{
    // Every call here goes through the tags subcommand, so the args are the tags options and file
    // paths; the info test further down calls runProgram itself with "info".
    return runProgram(toolPath(), QStringList{QStringLiteral("tags")} + args, out, err);
}

QString refTag(const QJsonObject &probe, const char *key)
{
    // Takes the first value listed under the key in the probe's tags object, since the probe
    // reports each tag as an array of strings.
    return probe.value(QStringLiteral("tags"))
        .toObject()
        .value(QLatin1String(key))
        .toArray()
        .first()
        .toString();
}

class ToolTags : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping rather than failing lets the suite pass in a build that leaves the tool out.
        if (!QFile::exists(toolPath()))
            GTEST_SKIP() << "orva3-tool not built";
    }
};

TEST_F(ToolTags, PrintsEveryReaderGroupedByHeader)
{
    REQUIRE_FIXTURE(mp3, QStringLiteral("id3tool.mp3"));
    REQUIRE_FIXTURE(ogg, QStringLiteral("plain.ogg"));
    QByteArray out, err;
    // The MP3 fixture carries ID3v2, ID3v1 and MPEG audio data, and each reader that finds
    // something prints its own bracketed section.
    ASSERT_EQ(runTool({mp3}, &out, &err), 0) << err.toStdString();
    const QList<QByteArray> lines = out.split('\n');
    EXPECT_TRUE(lines.contains("[TID3v2]"));
    EXPECT_TRUE(lines.contains("[TID3v1]"));
    EXPECT_TRUE(lines.contains("[TMPEGaudio]"));
    EXPECT_TRUE(lines.contains("Title=Tool Title"));
    EXPECT_TRUE(lines.contains("Genre=Rock"));
    EXPECT_TRUE(lines.contains("Layer=Layer III"));
    EXPECT_TRUE(lines.contains("Valid=true"));
    // A field must follow its section header, so "Title=Tool Title" is checked to come after
    // "[TID3v2]" and not just to appear somewhere.
    EXPECT_LT(lines.indexOf("[TID3v2]"), lines.indexOf("Title=Tool Title"));

    ASSERT_EQ(runTool({ogg}, &out, &err), 0);
    // The Ogg file's output must open with its own section header, with no MP3 reader section
    // printed before it; the comment field must come through as UTF-8.
    EXPECT_TRUE(out.startsWith("[TOggVorbis]\n"));
    EXPECT_TRUE(out.contains("\nComment=Комментарий\n"));
}

TEST_F(ToolTags, UnreadableFilesFailWithAMessage)
{
    REQUIRE_FIXTURE(mp3, QStringLiteral("cbr.mp3"));
    QByteArray out, err;
    // One readable and one missing path: the exit status is non-zero if any file fails, and the
    // failing path is named on stderr.
    EXPECT_NE(runTool({mp3, makeTempDir() + QStringLiteral("/nope.mp3")}, &out, &err), 0);
    EXPECT_TRUE(err.contains("nope.mp3"));
    EXPECT_TRUE(out.contains("[TMPEGaudio]")); // the readable file is still shown
    // A hundred 'x' bytes match no format, which is reported differently from a file that cannot
    // be opened.
    const QString junk = writeFile(makeTempDir() + QStringLiteral("/junk.bin"), QByteArray(100, 'x'));
    EXPECT_NE(runTool({junk}, &out, &err), 0);
    EXPECT_TRUE(err.contains("unknown file format"));
}

TEST_F(ToolTags, SetWritesThroughTheFormatsWriter)
{
    // The tests write to copies, never to the fixtures; an empty path means the fixture could not
    // be made here.
    const QString mp3 = copyOf(QStringLiteral("id3tool.mp3"));
    const QString ogg = copyOf(QStringLiteral("plain.ogg"));
    const QString wma = copyOf(QStringLiteral("tagged.wma"));
    if (mp3.isEmpty() || ogg.isEmpty() || wma.isEmpty())
        GTEST_SKIP() << "fixture missing";
    QByteArray out, err;
    // The same two --set options run over all three formats, so each format's own writer gets the
    // same field names.
    for (const QString &path : {mp3, ogg, wma}) {
        ASSERT_EQ(runTool({QStringLiteral("--set"), QStringLiteral("title=Новый"), QStringLiteral("--set"),
                           QStringLiteral("artist=Someone"), path},
                          &out, &err),
                  0)
            << err.toStdString();
        // The audio must still decode after the tag is rewritten.
        EXPECT_TRUE(decodesCleanly(path)) << path.toStdString();
    }
    const QJsonObject mp3Ref = mutagenProbe(mp3);
    EXPECT_EQ(refTag(mp3Ref, "TIT2"), QStringLiteral("Новый"));
    EXPECT_EQ(refTag(mp3Ref, "TPE1"), QStringLiteral("Someone"));
    // The album was not named in --set, so it must keep its old value: --set changes only the
    // fields it is given.
    EXPECT_EQ(refTag(mp3Ref, "TALB"), QStringLiteral("Tool Album"));
    ASSERT_EQ(runTool({mp3}, &out, &err), 0);
    // Both tags were written; the ID3v1 title holds the legacy form of the same text.
    EXPECT_EQ(out.count("Title=Новый\n"), 2);
    EXPECT_EQ(refTag(mutagenProbe(ogg), "title"), QStringLiteral("Новый"));
    // For WMA the artist field lands in the ASF "Author" attribute.
    EXPECT_EQ(refTag(mutagenProbe(wma), "Author"), QStringLiteral("Someone"));

    // A field name the writer does not know fails the whole run with an "unknown field" message.
    EXPECT_NE(runTool({QStringLiteral("--set"), QStringLiteral("bogus=1"), mp3}, &out, &err), 0);
    EXPECT_TRUE(err.contains("unknown field"));
}

// --- orva3-tool info against ffprobe and mutagen ------------------------------------------------

struct InfoCase {
    const char *fixture;
    int channels;
    int sampleRate;
};

// Parameterised over InfoCase, so each fixture below runs as its own test with its expected
// channel count and sample rate.
class ToolInfo : public ::testing::TestWithParam<InfoCase> {
protected:
    void SetUp() override
    {
        if (!QFile::exists(toolPath()))
            GTEST_SKIP() << "orva3-tool not built";
    }
};

double number(const QJsonObject &o, const char *key)
{
    // ffprobe's JSON may give numbers as strings while mutagen gives real numbers, so both forms
    // are accepted; a missing key yields 0, which the ASSERT_GT checks below catch.
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

// The first of the keys that mutagen reports (ID3 frame ids, ASF attribute names).
QString refText(const QJsonObject &probe, std::initializer_list<const char *> keys)
{
    // Keys are tried in order and the first non-empty text wins; with none, an empty string comes
    // back, which matches the empty value info.value returns for a field the tool did not print.
    for (const char *key : keys) {
        const QString text = refTag(probe, key);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

TEST_P(ToolInfo, MatchesFfprobeAndMutagen)
{
    const InfoCase c = GetParam();
    REQUIRE_FIXTURE(path, QString::fromLatin1(c.fixture));
    QByteArray out, err;
    ASSERT_EQ(runProgram(toolPath(), {QStringLiteral("info"), path}, &out, &err), 0) << err.toStdString();
    QHash<QString, QString> info;
    // Each output line is split at its first '=', so values may themselves contain '='; lines with
    // no '=' or with '=' at position 0 are skipped.
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            info.insert(line.left(eq), line.mid(eq + 1));
    }
    const QJsonObject probe = ffprobe(path);
    const QJsonObject ref = mutagenProbe(path);
    // Both references must have read the file, or the comparisons below would compare against
    // zeros.
    ASSERT_GT(number(probe, "duration"), 0) << "ffprobe did not read " << c.fixture;
    ASSERT_GT(number(ref, "length"), 0) << "mutagen did not read " << c.fixture;

    EXPECT_EQ(info.value(QStringLiteral("Result")), QStringLiteral("true"));
    const int channels = info.value(QStringLiteral("Channels")).toInt();
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(channels, int(number(probe, "channels")));
    EXPECT_EQ(channels, int(number(ref, "channels")));
    const int rate = info.value(QStringLiteral("SampleRate")).toInt();
    EXPECT_EQ(rate, c.sampleRate);
    EXPECT_EQ(rate, int(number(probe, "sample_rate")));
    EXPECT_EQ(rate, int(number(ref, "sample_rate")));
    // kbit/s of the audio stream (for WAV: rate x channels x bits).
    const int bitRate = info.value(QStringLiteral("BitRate")).toInt();
    const QJsonObject stream = probe.value(QStringLiteral("stream")).toObject();
    // Bit rate is compared in kbit/s rounded to the nearest whole number: a 16-bit stereo 44100 Hz
    // WAV gives 1411200 bit/s, 1411.2, so 1411.
    EXPECT_EQ(bitRate, std::lround(number(stream, "bit_rate") / 1000));
    EXPECT_EQ(bitRate, std::lround(number(ref, "bitrate") / 1000));
    const double ms = info.value(QStringLiteral("Duration")).toDouble();
    // The tolerance is 1% of the duration: a 3 s file gives 3000 ms plus or minus 30 ms.
    EXPECT_NEAR(ms, number(probe, "duration") * 1000, number(probe, "duration") * 10);
    // mutagen also takes LAME's encoder delay and padding off (about 38 ms); ffprobe, like the
    // player, counts every frame.
    const double gapless = QString::fromLatin1(c.fixture).endsWith(QLatin1String(".mp3")) ? 40 : 0;
    EXPECT_NEAR(ms, number(ref, "length") * 1000, number(ref, "length") * 10 + gapless);

    // Title, artist and album are checked against mutagen under ID3 frame ids for MP3 and ASF
    // names for WMA; WAV files have neither, so both sides must be empty.
    EXPECT_EQ(info.value(QStringLiteral("Title")), refText(ref, {"TIT2", "Title"}));
    EXPECT_EQ(info.value(QStringLiteral("Artist")), refText(ref, {"TPE1", "Author"}));
    EXPECT_EQ(info.value(QStringLiteral("Album")), refText(ref, {"TALB", "WM/AlbumTitle"}));
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, ToolInfo,
    ::testing::Values(
        // WAV without a LIST chunk (ffmpeg -fflags +bitexact, sox) and with one (plain ffmpeg),
        // canonical and WAVE_FORMAT_EXTENSIBLE (96 and 192 kHz, 24 bits, six channels).
        InfoCase{"u8_mono_8k.wav", 1, 8000}, InfoCase{"list_8k.wav", 1, 8000},
        InfoCase{"sox_22k_pcm.wav", 1, 22050}, InfoCase{"sine.wav", 2, 44100},
        InfoCase{"list_44k.wav", 2, 44100}, InfoCase{"s24_stereo_44k.wav", 2, 44100},
        InfoCase{"list_6ch_48k.wav", 6, 48000}, InfoCase{"s16_stereo_96k.wav", 2, 96000},
        InfoCase{"list_96k.wav", 2, 96000}, InfoCase{"sox_192k.wav", 2, 192000},
        InfoCase{"list_192k.wav", 2, 192000},
        // MP3 by lame: stereo and mono, and ID3v2.4 texts in each of the four encodings.
        InfoCase{"cbr.mp3", 2, 44100}, InfoCase{"mono.mp3", 1, 44100}, InfoCase{"v24_latin1.mp3", 2, 44100},
        InfoCase{"v24_utf16.mp3", 2, 44100}, InfoCase{"v24_utf16be.mp3", 2, 44100},
        InfoCase{"v24_utf8.mp3", 2, 44100}, InfoCase{"v24_long.mp3", 2, 44100},
        // WMA by ffmpeg: short and long.
        InfoCase{"wmav2_3s.wma", 2, 44100}, InfoCase{"wmav2_60s.wma", 2, 44100}),
    [](const auto &info) { return fixtureTestName(info); });

} // namespace
