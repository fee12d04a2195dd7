// The player's ReplayGain: taken from the settings file, set on the channel of every file it
// opens, applied again to the open file when the keys change, and no TagLib while it is off.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "base/settings.h"
#include "player/player.h"
#include "player/replaygainsettings.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <cmath>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

float factorOfDb(double db)
{
    return float(std::pow(10.0, db / 20.0));
}

bool taglibLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("liborva3_taglib");
}

class ReplayGainPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = makeTempDir(QStringLiteral("rgplayer"));
        options() = Options();
        Engine::instance().free();
        OutputSpec spec;
        spec.kind = OutputSpec::Null;
        spec.realTime = true;
        ASSERT_TRUE(Engine::instance().init(0, 44100, spec));
    }
    void TearDown() override { Engine::instance().free(); }

    static void setConfig(ReplayGainMode mode, double preamp, double noData)
    {
        ReplayGainConfig config;
        config.mode = mode;
        config.preampDb = preamp;
        config.noDataDb = noData;
        ASSERT_TRUE(writeReplayGainConfig(Settings::instance(), config));
    }
    static float channelFactor(const TPlayer &p)
    {
        return Engine::instance().channelGetReplayGain(p.ChannelHandle());
    }

    QString dir;
    ScriptedDialogs dialogs;
};

TEST_F(ReplayGainPlayerTest, SettingsReachTheOpenChannelAndTheNextOnes)
{
    // Off: an MP3 (read by our own readers) opens without TagLib.
    if (haveTool(QStringLiteral("lame"))) {
        setConfig(ReplayGainMode::Off, 6, -4);
        const QString mp3 = makeTone(dir + QStringLiteral("/a.mp3"), 1, 440);
        TPlayer p;
        ASSERT_TRUE(p.Open(mp3));
        EXPECT_FLOAT_EQ(channelFactor(p), 1.0f);
        EXPECT_FALSE(taglibLoaded());
    }

    // A file without data gets the no-data gain (the pre-amplifier does not apply to it).
    setConfig(ReplayGainMode::Track, 6, -4);
    const QString wav = makeTone(dir + QStringLiteral("/b.wav"), 3, 440);
    TPlayer p;
    EXPECT_EQ(p.ReplayGain().mode, ReplayGainMode::Track);
    ASSERT_TRUE(p.Open(wav));
    EXPECT_FLOAT_EQ(channelFactor(p), factorOfDb(-4));
    p.Play();

    // A change of the keys reaches the playing file once the event loop runs.
    setConfig(ReplayGainMode::Album, 0, -9);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(channelFactor(p), factorOfDb(-9));
    setConfig(ReplayGainMode::Off, 0, -9);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(channelFactor(p), 1.0f);

    // Tagged files: read when the mode is switched on, and the mode's gain for each open.
    if (!haveTool(QStringLiteral("oggenc")))
        return;
    const QString ogg = dir + QStringLiteral("/c.ogg");
    ASSERT_EQ(runProgram(QStringLiteral("oggenc"),
                         {QStringLiteral("-Q"), QStringLiteral("-c"),
                          QStringLiteral("REPLAYGAIN_TRACK_GAIN=-6.00 dB"), QStringLiteral("-c"),
                          QStringLiteral("REPLAYGAIN_ALBUM_GAIN=-2.50 dB"), QStringLiteral("-o"), ogg, wav}),
              0);
    ASSERT_TRUE(p.Open(ogg));
    EXPECT_FLOAT_EQ(channelFactor(p), 1.0f);
    setConfig(ReplayGainMode::Track, 1, 0);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(channelFactor(p), factorOfDb(-5));
    setConfig(ReplayGainMode::Album, 1, 0);
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(channelFactor(p), factorOfDb(-1.5));
    ASSERT_TRUE(p.Open(wav));
    EXPECT_FLOAT_EQ(channelFactor(p), 1.0f); // no data, no-data gain 0 dB
    ASSERT_TRUE(p.Open(ogg));
    EXPECT_FLOAT_EQ(channelFactor(p), factorOfDb(-1.5));
}

} // namespace
