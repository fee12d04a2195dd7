// ReplayGain as heard: files tagged by oggenc, metaflac and opusenc played by `orva3-tool play`
// into a WAV file, their level against the same file without tags.
#include "audiofixtures.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace orva3::test;

namespace {

QString tool()
{
    return binaryDir() + QStringLiteral("/src/tool/orva3-tool");
}

// A file's tags as an outside tool writes them: name=value lines.
using Tagger = std::function<bool(const QString &wav, const QString &out, const QStringList &tags)>;

bool oggenc(const QString &wav, const QString &out, const QStringList &tags)
{
    QStringList args{QStringLiteral("-Q"), QStringLiteral("-o"), out};
    for (const QString &tag : tags)
        args << QStringLiteral("-c") << tag;
    return runProgram(QStringLiteral("oggenc"), args << wav) == 0;
}

bool flacAndMetaflac(const QString &wav, const QString &out, const QStringList &tags)
{
    if (runProgram(QStringLiteral("flac"),
                   {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), out, wav}) != 0)
        return false;
    QStringList args;
    for (const QString &tag : tags)
        args << QStringLiteral("--set-tag=") + tag;
    return tags.isEmpty() || runProgram(QStringLiteral("metaflac"), args << out) == 0;
}

bool opusenc(const QString &wav, const QString &out, const QStringList &tags)
{
    QStringList args{QStringLiteral("--quiet")};
    for (const QString &tag : tags)
        args << QStringLiteral("--comment") << tag;
    return runProgram(QStringLiteral("opusenc"), args << wav << out) == 0;
}

struct Case {
    const char *name;
    QStringList tags;
    QStringList options;
    double db; // against the same file untagged
};

class ReplayGainToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(tool()) || !haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "orva3-tool or ffmpeg missing";
        dir = makeTempDir(QStringLiteral("rgain"));
    }

    // The level in dB (RMS of the left channel away from the edges) of the file as played;
    // nothing when the tool does not know the format.
    std::optional<double> playedDb(const QString &file, const QStringList &options)
    {
        const QString out = dir + QStringLiteral("/out.wav");
        QFile::remove(out);
        QByteArray text, err;
        const int code = runProgram(
            tool(), QStringList{QStringLiteral("play"), file, QStringLiteral("--out"), out} + options, &text,
            &err);
        if (code == 1 && err.contains(" 41)"))
            return {};
        EXPECT_EQ(code, 0) << text.toStdString() << err.toStdString();
        const Pcm pcm = readWav(out);
        if (pcm.frames() < 30000) {
            ADD_FAILURE() << "too short: " << pcm.frames() << "\n" << text.toStdString();
            return 0.0;
        }
        return 20 * std::log10(rms(pcm.channel(0, 5000, pcm.frames() - 10000)));
    }

    // Each case's file played as the options say, against the file without tags. False when the
    // tool does not play the format.
    bool check(const Tagger &tagger, const char *ext, int rate, const std::vector<Case> &cases)
    {
        const QString wav = makeTone(dir + QStringLiteral("/tone.wav"), 1.0, 1000, rate, 2, 0.25);
        const QString plain = dir + QStringLiteral("/plain.") + QLatin1String(ext);
        if (wav.isEmpty() || !tagger(wav, plain, {})) {
            ADD_FAILURE() << "cannot make the file";
            return true;
        }
        // No tags: the level as encoded, whatever the mode.
        const auto reference = playedDb(plain, {QStringLiteral("--replaygain"), QStringLiteral("track")});
        if (!reference)
            return false;
        EXPECT_NEAR(*reference, 20 * std::log10(0.25 / std::sqrt(2.0)), 0.3);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const QString tagged = dir + QStringLiteral("/tagged.") + QLatin1String(ext);
            QFile::remove(tagged);
            EXPECT_TRUE(tagger(wav, tagged, c.tags));
            EXPECT_NEAR(playedDb(tagged, c.options).value_or(999) - *reference, c.db, 0.2);
        }
        return true;
    }

    QString dir;
};

const std::vector<Case> kReplayGainCases = {
    {"track", {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"}, {"--replaygain", "track"}, -6},
    {"off ignores the tags", {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"}, {"--replaygain", "off"}, 0},
    {"album",
     {"REPLAYGAIN_TRACK_GAIN=-6.00 dB", "REPLAYGAIN_ALBUM_GAIN=-3.00 dB"},
     {"--replaygain", "album"},
     -3},
    {"album falls back to track", {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"}, {"--replaygain", "album"}, -6},
    {"pre-amplifier", {"REPLAYGAIN_TRACK_GAIN=-6.00 dB"}, {"--replaygain", "track", "--preamp", "2.5"}, -3.5},
    // +10 dB would lift the 0.9 peak the tags claim above full scale: held at 1 / 0.9.
    {"peak limit",
     {"REPLAYGAIN_TRACK_GAIN=+10.00 dB", "REPLAYGAIN_TRACK_PEAK=0.900000"},
     {"--replaygain", "track"},
     -20 * std::log10(0.9)},
};

TEST_F(ReplayGainToolTest, VorbisCommentsSetTheLevelByModePreampAndPeak)
{
    if (!haveTool(QStringLiteral("oggenc")))
        GTEST_SKIP() << "oggenc missing";
    EXPECT_TRUE(check(oggenc, "ogg", 44100, kReplayGainCases));
}

TEST_F(ReplayGainToolTest, FlacTagsSetTheLevelByModePreampAndPeak)
{
    if (!haveTool(QStringLiteral("flac")) || !haveTool(QStringLiteral("metaflac")))
        GTEST_SKIP() << "flac or metaflac missing";
    if (!check(flacAndMetaflac, "flac", 44100, kReplayGainCases))
        GTEST_SKIP() << "orva3-tool does not play FLAC";
}

// Opus: R128_*_GAIN is a Q7.8 number of dB relative to -23 LUFS; -2816 is -11 dB there, -6 dB at
// the ReplayGain reference.
TEST_F(ReplayGainToolTest, OpusR128GainIsHeard)
{
    if (!haveTool(QStringLiteral("opusenc")))
        GTEST_SKIP() << "opusenc missing";
    const std::vector<Case> cases = {
        {"track", {"R128_TRACK_GAIN=-2816"}, {"--replaygain", "track"}, -6},
        {"album", {"R128_TRACK_GAIN=-2816", "R128_ALBUM_GAIN=-768"}, {"--replaygain", "album"}, 2},
    };
    if (!check(opusenc, "opus", 48000, cases))
        GTEST_SKIP() << "orva3-tool does not play Opus";
}

} // namespace
