// The real program under a private X server and session bus: a FLAC and an Opus file play
// through the engine's own road and their tags reach the remote control; TagLib is mapped only
// once such a file was read.
#include "desktoptestsupport.h"

#include "../../audio/audiofixtures.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

using namespace orva3;

namespace {

// Reads the process's memory map from /proc and looks for either library name as a substring, so
// any versioned file name such as libtag.so.1 also counts as mapped.
bool mapsTagLib(qint64 pid)
{
    const QByteArray maps = test::readFile(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.contains("libtag.so") || maps.contains("liborva3_taglib");
}

TEST(RealPlayerFormats, FlacAndOpusShowTheirTagsAndLoadTagLibOnlyThen)
{
    // Missing tools or a missing private bus or display skip the test instead of failing it,
    // because it needs real programs outside the build.
    if (!test::haveTool(QStringLiteral("playerctl")) || !test::haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "playerctl or ffmpeg missing";
    if (!test::usePrivateSessionBus() || test::privateDisplay().isEmpty())
        GTEST_SKIP() << "no dbus-daemon or Xvfb";
    const QString root = test::makeTempDir(QStringLiteral("realformats"));
    // Builds a 4-second 440 Hz stereo sine at 48 kHz in the given codec, with a Cyrillic title and
    // artist, and returns its path; the assertions below treat an empty path as a failed encode.
    const auto make = [&](const char *name, const char *codec, const char *title) {
        return test::ffmpegMake(root + QLatin1Char('/') + QLatin1String(name),
                                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("sine=frequency=440:duration=4:sample_rate=48000"),
                                 QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"),
                                 QLatin1String(codec), QStringLiteral("-metadata"),
                                 QStringLiteral("title=") + QString::fromUtf8(title),
                                 QStringLiteral("-metadata"), QStringLiteral("artist=Артист")});
    };
    const QString flac = make("a.flac", "flac", "Флак заголовок");
    const QString opus = make("b.opus", "libopus", "Опус заголовок");
    ASSERT_FALSE(flac.isEmpty());
    ASSERT_FALSE(opus.isEmpty());

    // The player draws on the private X display, and SDL's dummy driver plus the null output let
    // it play without any sound device.
    QProcessEnvironment env = test::playerEnvironment(root);
    env.insert(QStringLiteral("DISPLAY"), test::privateDisplay());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("ORVA3_AUDIO_OUT"), QStringLiteral("null"));
    QProcess player;
    player.setProcessEnvironment(env);
    player.start(test::binaryDir() + QStringLiteral("/src/app/orva3"), {});
    ASSERT_TRUE(player.waitForStarted(5000));
    // Sends one playerctl command to the instance named orva3 and returns its standard output as
    // UTF-8 text, empty when nothing answered.
    const auto ctl = [](const QStringList &args) {
        QByteArray out;
        test::runWhileServing(QStringLiteral("playerctl"),
                              QStringList{QStringLiteral("--player=orva3")} + args, &out);
        return QString::fromUtf8(out);
    };
    // Any non-empty status means the player's remote-control service is on the bus; until then
    // every command would return nothing.
    ASSERT_TRUE(test::waitFor([&] { return !ctl({QStringLiteral("status")}).isEmpty(); }))
        << player.readAllStandardError().constData();
    // Up and idle with nothing of today's formats read: no TagLib in the process.
    EXPECT_FALSE(mapsTagLib(player.processId()));

    ctl({QStringLiteral("open"), QUrl::fromLocalFile(flac).toString()});
    // Four fields joined by '|', so section 2 is the length and the last field is the playback
    // status.
    const QString format = QStringLiteral("{{title}}|{{artist}}|{{mpris:length}}|{{status}}");
    QString seen;
    // Polls until the new title, the artist and "Playing" all show, since the metadata and the
    // status can arrive at different times.
    EXPECT_TRUE(test::waitFor([&] {
        seen = ctl({QStringLiteral("metadata"), QStringLiteral("--format"), format});
        return seen.startsWith(QStringLiteral("Флак заголовок|Артист|")) &&
               seen.endsWith(QLatin1String("Playing"));
    })) << seen.toStdString();
    // mpris:length is in microseconds, so the 4-second file gives 4'000'000; the tolerance of
    // 40'000 allows 1%.
    EXPECT_NEAR(seen.section(QLatin1Char('|'), 2, 2).toDouble(), 4'000'000, 40'000) << seen.toStdString();
    // Only now, after a FLAC file was read, must the tag library be mapped into the process.
    EXPECT_TRUE(mapsTagLib(player.processId()));

    // Opening replaces the current track, so the Opus title at the front shows that this file took
    // over.
    ctl({QStringLiteral("open"), QUrl::fromLocalFile(opus).toString()});
    EXPECT_TRUE(test::waitFor([&] {
        seen = ctl({QStringLiteral("metadata"), QStringLiteral("--format"), format});
        return seen.startsWith(QStringLiteral("Опус заголовок|Артист|")) &&
               seen.endsWith(QLatin1String("Playing"));
    })) << seen.toStdString();

    // Asks the player to quit and allows 10 s for it to exit.
    player.terminate();
    EXPECT_TRUE(player.waitForFinished(10000));
}

} // namespace
