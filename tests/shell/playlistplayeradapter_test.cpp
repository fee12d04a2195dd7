// The playlist's view of the real player: information read on another thread, titles and sizes
// formatted by the player's own rules, transport passed through.
#include "audio/engine.h"
#include "player/player.h"
#include "player/streaminfo.h"
#include "shell/mainwindow/playlistplayeradapter.h"

#include "testenv.h"

#include <gtest/gtest.h>
#include <thread>

using namespace orva3;

TEST(PlayerPort, InformationTitlesAndTransport)
{
    // The tone file below is generated by ffmpeg, so without it there is nothing to read.
    if (!test::haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    const QString dir = test::makeTempDir(QStringLiteral("port"));
    const QString tone = dir + QStringLiteral("/tone.ogg");
    ASSERT_EQ(test::runProgram(QStringLiteral("ffmpeg"),
                               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                QStringLiteral("lavfi"), QStringLiteral("-i"),
                                QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-c:a"),
                                QStringLiteral("libvorbis"), QStringLiteral("-metadata"),
                                QStringLiteral("title=Port Song"), tone}),
              0);

    audio::Engine::instance().free();
    // A null output that is not paced in real time, so the engine needs no sound device.
    audio::OutputSpec spec;
    spec.kind = audio::OutputSpec::Null;
    spec.realTime = false;
    ASSERT_TRUE(audio::Engine::instance().init(1, 44100, spec));
    TPlayer player;
    shell::TPlayerPort port(player);

    // Read on a worker thread, as the playlist's scan does.
    TEntryInfo info;
    bool ok = false;
    // ok and info are captured by reference; join() ends the thread before either is read.
    std::thread scan([&] { ok = port.GetFileInfo(tone, info); });
    scan.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(info.Title, QStringLiteral("Port Song"));
    // Two seconds of tone give 2000 ms, with 30 ms allowed either way.
    EXPECT_NEAR(double(info.Duration), 2000.0, 30.0);
    EXPECT_EQ(info.SampleRate, 44100);

    TStreamInfo direct;
    ASSERT_TRUE(player.GetFileInfo(tone, direct, false));
    // The port's record, converted back, must equal what the player reads directly.
    EXPECT_EQ(shell::toStreamInfo(info), direct); // the two records carry the same fields
    EXPECT_EQ(port.FormatTitle(QStringLiteral("%N"), info), FormatTitle(QStringLiteral("%N"), direct));
    // 5 × 1048576 = 5242880 bytes; both formatters must render it the same.
    EXPECT_EQ(port.FormatFileSize(5u * 1048576u), FormatFileSize(5u * 1048576u));
    // The match includes the trailing ';' of the "*.ogg;" entry.
    EXPECT_TRUE(port.GetAudioExts().contains(QStringLiteral("*.ogg;")));

    ASSERT_TRUE(port.Open(tone));
    port.Play();
    EXPECT_EQ(player.Mode(), plmPlaying);
    // Close takes the player from playing back to standby.
    port.Close();
    EXPECT_EQ(player.Mode(), plmStandby);
}
