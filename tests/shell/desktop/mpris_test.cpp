// The remote control as the desktop uses it: playerctl (a real MPRIS2 client) on a private
// session bus, first against a scripted player, then against the main window playing files.
#include "audio/engine.h"
#include "base/apppaths.h"
#include "platform/registrystore.h"
#include "player/player.h"
#include "playlist/playlistmodel.h"
#include "shell/desktop/mprisservice.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/startup/commandtarget.h"
#include "shell/startup/handover.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skinmanager.h"

#include "../../audio/audiofixtures.h"
#include "desktoptestsupport.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <utility>

using namespace orva3;
using namespace orva3::shell;

namespace {

// A player that records the commands the remote control runs, with the arguments it gives.
struct ScriptedPlayer : MprisSource {
    // The state the service reads through state(); the command handlers write into it, so a
    // client's later reads show what its earlier commands did.
    MprisState s;
    // Position in microseconds, kept outside s because the service asks for it separately through
    // positionUs().
    qint64 pos = 0;
    // Names of the commands run, in the order the service dispatched them; the tests compare the
    // whole list.
    QStringList calls;
    CommandTable commands;
    ScriptedPlayer()
    {
        // Builds a handler that logs the name and also moves the status, so "playerctl status"
        // after play or pause reports the new state.
        const auto record = [this](const char *name, MprisState::Status status) {
            return [this, name, status] {
                calls << QString::fromLatin1(name);
                s.status = status;
            };
        };
        using Status = MprisState::Status;
        commands.add(QLatin1String(MprisService::kPlay), record("play", Status::Playing));
        commands.add(QLatin1String(MprisService::kPause), record("pause", Status::Paused));
        commands.add(QLatin1String(MprisService::kStop), record("stop", Status::Stopped));
        // These commands only log their name; unlike play, pause and stop they leave the status
        // alone, so later status reads are unaffected.
        for (const auto &[command, name] : {std::pair{MprisService::kPlayPause, "playPause"},
                                            {MprisService::kNext, "next"},
                                            {MprisService::kPrevious, "previous"},
                                            {MprisService::kRaise, "raise"},
                                            {MprisService::kQuit, "quit"}})
            commands.add(QLatin1String(command), [this, name = name] { calls << QString::fromLatin1(name); });
        // First argument, or an empty string when the command got none, since QStringList::value
        // returns a default past the end.
        const auto arg = [](const QStringList &a) { return a.value(0); };
        // "position 30" leaves pos at 30'000'000, so the service hands this handler milliseconds
        // and the multiplication turns them into microseconds.
        commands.add(QLatin1String(MprisService::kSetPosition),
                     [this, arg](const QStringList &a) { pos = arg(a).toLongLong() * 1000; });
        // The volume arrives as a whole percentage: 0.35 reaches here as 35 and is stored as 0.35.
        commands.add(QLatin1String(MprisService::kSetVolume),
                     [this, arg](const QStringList &a) { s.volume = arg(a).toInt() / 100.0; });
        // Only the exact argument "1" turns shuffle on; any other text, an empty one included,
        // turns it off.
        commands.add(QLatin1String(MprisService::kSetShuffle),
                     [this, arg](const QStringList &a) { s.shuffle = arg(a) == QLatin1String("1"); });
        // The same rule applies to repeat: only "1" sets repeatTrack.
        commands.add(QLatin1String(MprisService::kSetRepeat),
                     [this, arg](const QStringList &a) { s.repeatTrack = arg(a) == QLatin1String("1"); });
        // Records the path with an "open " prefix, so one comparison checks both that the command
        // ran and what it was given.
        commands.add(QLatin1String(MprisService::kOpenFile),
                     [this, arg](const QStringList &a) { calls << QStringLiteral("open ") + arg(a); });
    }
    MprisState state() override { return s; }
    qint64 positionUs() override { return pos; }
};

class MprisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both the client and a private bus are needed, so the test skips instead of failing on
        // machines without them.
        if (!test::haveTool(QStringLiteral("playerctl")))
            GTEST_SKIP() << "playerctl missing";
        if (!test::usePrivateSessionBus())
            GTEST_SKIP() << "no dbus-daemon";
    }
    // Runs playerctl restricted to the player named orva3 through test::runWhileServing. It
    // returns the client's standard output and, when rc is given, its exit code.
    QByteArray ctl(const QStringList &args, int *rc = nullptr)
    {
        QByteArray out;
        const int code = test::runWhileServing(QStringLiteral("playerctl"),
                                               QStringList{QStringLiteral("--player=orva3")} + args, &out);
        if (rc)
            *rc = code;
        return out;
    }
};

TEST_F(MprisTest, ClientDrivesThePortAndReadsItsState)
{
    ScriptedPlayer port;
    port.s.hasTrack = true;
    port.s.fileName = QStringLiteral("/music/Моя песня.mp3");
    port.s.title = QStringLiteral("Моя песня");
    port.s.artist = QStringLiteral("Artist");
    port.s.album = QStringLiteral("Album");
    // 215 seconds in microseconds; the metadata check expects this exact number back as
    // mpris:length.
    port.s.lengthUs = 215'000'000;
    port.s.trackNumber = 1;
    port.s.volume = 0.8;
    // 12.5 s. The position read later must begin with "12.50", with playerctl adding only the time
    // that passes while it asks.
    port.pos = 12'500'000;
    MprisService service(port, port.commands);
    ASSERT_TRUE(service.registerOnSessionBus());
    // One name per bus: a second service (a second player) is refused.
    ScriptedPlayer other;
    MprisService second(other, other.commands);
    // The first service already holds the bus name, so registering the second one has to fail.
    EXPECT_FALSE(second.registerOnSessionBus());

    // No command has run yet, so the status is the state's initial Stopped.
    EXPECT_EQ(ctl({QStringLiteral("status")}), "Stopped");
    ctl({QStringLiteral("play")});
    EXPECT_EQ(ctl({QStringLiteral("status")}), "Playing");
    ctl({QStringLiteral("pause")});
    EXPECT_EQ(ctl({QStringLiteral("status")}), "Paused");
    for (const char *verb : {"play-pause", "next", "previous", "stop"})
        ctl({QString::fromLatin1(verb)});
    // Play and pause come first from the calls above, then the loop's four verbs in their order.
    EXPECT_EQ(port.calls, (QStringList{"play", "pause", "playPause", "next", "previous", "stop"}));

    // The URL is built from the path with its UTF-8 bytes and the space percent-encoded, while
    // title and artist come through as plain text.
    EXPECT_EQ(ctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                   QStringLiteral("{{title}}|{{artist}}|{{album}}|{{mpris:length}}|{{xesam:url}}")}),
              QStringLiteral("Моя "
                             "песня|Artist|Album|215000000|file:///music/"
                             "%D0%9C%D0%BE%D1%8F%20%D0%BF%D0%B5%D1%81%D0%BD%D1%8F.mp3")
                  .toUtf8());
    // Clients read no position from a stopped player.
    port.s.status = MprisState::Status::Playing;
    // (playerctl adds the time since it asked.)
    EXPECT_TRUE(ctl({QStringLiteral("position")}).startsWith("12.50"));
    // Thirty seconds becomes 30000 ms in the handler, and then 30'000'000 µs.
    ctl({QStringLiteral("position"), QStringLiteral("30")});
    EXPECT_EQ(port.pos, 30'000'000);
    // Relative seeks; past the end is the next track.
    ctl({QStringLiteral("position"), QStringLiteral("5-")});
    EXPECT_EQ(port.pos, 25'000'000);
    // A 500 s forward step goes past the 215 s length. The service runs next instead of seeking,
    // so pos keeps 25 s.
    ctl({QStringLiteral("position"), QStringLiteral("500+")});
    EXPECT_EQ(port.calls.last(), QStringLiteral("next"));
    EXPECT_EQ(port.pos, 25'000'000);

    // playerctl prints the volume with six decimals.
    EXPECT_EQ(ctl({QStringLiteral("volume")}), "0.800000");
    ctl({QStringLiteral("volume"), QStringLiteral("0.35")});
    EXPECT_DOUBLE_EQ(port.s.volume, 0.35);
    // An out-of-range 3 ends up as 1.0, so the handler was given 100.
    ctl({QStringLiteral("volume"), QStringLiteral("3")});
    EXPECT_DOUBLE_EQ(port.s.volume, 1.0);
    ctl({QStringLiteral("shuffle"), QStringLiteral("On")});
    EXPECT_TRUE(port.s.shuffle);
    EXPECT_EQ(ctl({QStringLiteral("shuffle")}), "On");
    ctl({QStringLiteral("loop"), QStringLiteral("Track")});
    EXPECT_TRUE(port.s.repeatTrack);
    EXPECT_EQ(ctl({QStringLiteral("loop")}), "Track");
    ctl({QStringLiteral("loop"), QStringLiteral("None")});
    EXPECT_FALSE(port.s.repeatTrack);
}

TEST_F(MprisTest, ChangesReachAFollowingClient)
{
    ScriptedPlayer port;
    port.s.hasTrack = true;
    port.s.fileName = QStringLiteral("/music/a.ogg");
    port.s.title = QStringLiteral("first");
    port.s.trackNumber = 1;
    MprisService service(port, port.commands);
    ASSERT_TRUE(service.registerOnSessionBus());

    // With --follow, playerctl keeps running and prints one formatted line each time the player's
    // metadata or status changes.
    QProcess follow;
    follow.start(QStringLiteral("playerctl"),
                 {QStringLiteral("--player=orva3"), QStringLiteral("--follow"), QStringLiteral("metadata"),
                  QStringLiteral("--format"), QStringLiteral("{{status}} {{title}} {{volume}}")});
    ASSERT_TRUE(follow.waitForStarted());
    QByteArray seen;
    // readAllStandardOutput consumes the data it returns, so output builds up in seen across
    // polls. Matching the trailing newline keeps a half-printed line from counting.
    const auto waitLine = [&](const QByteArray &line) {
        return test::waitFor(
            [&] {
                seen += follow.readAllStandardOutput();
                return seen.contains(line + '\n');
            },
            8000);
    };
    // The volume was never set here, so this line shows the state's initial 1.0.
    EXPECT_TRUE(waitLine("Stopped first 1.0"));

    // Changes made behind the service's back arrive once it is refreshed.
    port.s.title = QStringLiteral("second");
    port.s.fileName = QStringLiteral("/music/b.ogg");
    port.s.trackNumber = 2;
    // The service does not watch the port; without refresh() the following client would never see
    // the new title.
    service.refresh();
    EXPECT_TRUE(waitLine("Stopped second 1.0"));
    port.s.status = MprisState::Status::Playing;
    port.s.volume = 0.5;
    service.refresh();
    EXPECT_TRUE(waitLine("Playing second 0.5")) << seen.constData();
    // --follow never exits by itself, so the process is killed and then reaped.
    follow.kill();
    follow.waitForFinished();
}

TEST_F(MprisTest, RootInterfaceRaisesAndQuits)
{
    ScriptedPlayer port;
    MprisService service(port, port.commands);
    ASSERT_TRUE(service.registerOnSessionBus());
    // Raise and Quit are called directly with dbus-send, because the root interface methods are
    // sent without playerctl. Each call must exit with 0.
    for (const char *method : {"Raise", "Quit"})
        EXPECT_EQ(
            test::runWhileServing(QStringLiteral("dbus-send"),
                                  {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                   QStringLiteral("--dest=org.mpris.MediaPlayer2.orva3"),
                                   QStringLiteral("/org/mpris/MediaPlayer2"),
                                   QStringLiteral("org.mpris.MediaPlayer2.") + QString::fromLatin1(method)}),
            0);
    // The root methods reach the port's command table like the player verbs do.
    EXPECT_EQ(port.calls, (QStringList{"raise", "quit"}));
}

// The root interface names the types OpenUri plays: the format table's media and playlists.
TEST_F(MprisTest, RootInterfaceNamesTheTypesItOpens)
{
    ScriptedPlayer port;
    MprisService service(port, port.commands);
    ASSERT_TRUE(service.registerOnSessionBus());
    QByteArray out;
    ASSERT_EQ(test::runWhileServing(QStringLiteral("dbus-send"),
                                    {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                     QStringLiteral("--dest=org.mpris.MediaPlayer2.orva3"),
                                     QStringLiteral("/org/mpris/MediaPlayer2"),
                                     QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                                     QStringLiteral("string:org.mpris.MediaPlayer2"),
                                     QStringLiteral("string:SupportedMimeTypes")},
                                    &out),
              0);
    // The printed reply quotes every string, so each type is matched together with its quotes.
    for (const char *type : {"audio/mpeg", "audio/x-wav", "video/x-msvideo", "audio/x-mpegurl"})
        EXPECT_TRUE(out.contains(QByteArray("\"") + type + '"')) << type << "\n" << out.toStdString();
    // Counting one entry checks that the list has no duplicates.
    EXPECT_EQ(out.count("\"audio/mpeg\""), 1) << "each type once";
}

// "playerctl open": a local file reaches the port by its path; another scheme does nothing.
TEST_F(MprisTest, OpenUriHandsOverLocalFiles)
{
    ScriptedPlayer port;
    MprisService service(port, port.commands);
    ASSERT_TRUE(service.registerOnSessionBus());
    int rc = -1;
    // The percent-escapes decode to Cyrillic, a space and an apostrophe; the handler must receive
    // the decoded local path.
    ctl({QStringLiteral("open"), QStringLiteral("file:///music/%D0%9C%D0%BE%D1%8F%20song%27s.mp3")}, &rc);
    EXPECT_EQ(rc, 0);
    // A non-file scheme must not reach the port; the single-entry comparison below proves that.
    ctl({QStringLiteral("open"), QStringLiteral("http://example.org/a.mp3")});
    EXPECT_EQ(port.calls, QStringList{QStringLiteral("open /music/Моя song's.mp3")});
}

// The main window's own port: a real player with files.
class MainWindowMprisTest : public MprisTest {
protected:
    void SetUp() override
    {
        // The base SetUp may already have skipped. Going on would start a window without a bus.
        MprisTest::SetUp();
        if (IsSkipped())
            return;
        if (!test::haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = test::makeTempDir(QStringLiteral("mpris"));
        // Deleting the config folder and resetting the skin manager lets every test start the
        // window from the same state.
        QDir(paths::configFolder()).removeRecursively();
        skins::TSkinManager::instance().resetForTests();
        // The settings file is written before the window is built, so the window reads it at
        // construction.
        test::writeFile(paths::settingsPath(), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        spec.realTime = true;
        // The engine has to be running before MainWindow is created, and TearDown frees it only
        // after the window is gone.
        ASSERT_TRUE(audio::Engine::instance().init(1, 44100, spec));
        window = std::make_unique<MainWindow>();
        // Runs events queued during construction before the test starts.
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The window is destroyed first because it holds the player that uses the engine freed
        // next.
        window.reset();
        audio::Engine::instance().free();
    }
    QString dir;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowMprisTest, PlayerctlControlsTheMainWindow)
{
    MainWindow &w = *window;
    // Registration can complete after construction, so this polls for it.
    ASSERT_TRUE(test::waitFor([&] { return w.mpris() && w.mpris()->registered(); }, 5000));
    // Both tones last 20 s, which the metadata check expects as 20000000 µs.
    const QString a = test::makeTone(dir + QStringLiteral("/a.wav"), 20, 440, 44100, 2);
    const QString b = test::makeTone(dir + QStringLiteral("/b.wav"), 20, 440, 44100, 2);
    ASSERT_TRUE(w.commandTarget().ensurePlaylist());
    w.commandTarget().addFiles({a, b}, true);

    ctl({QStringLiteral("play")});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }, 5000));
    EXPECT_EQ(ctl({QStringLiteral("status")}), "Playing");
    EXPECT_EQ(ctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                   QStringLiteral("{{xesam:url}} {{mpris:length}}")}),
              (QUrl::fromLocalFile(a).toString() + QStringLiteral(" 20000000")).toUtf8());

    ctl({QStringLiteral("pause")});
    EXPECT_EQ(w.player().Mode(), plmPaused);
    ctl({QStringLiteral("position"), QStringLiteral("7")});
    // The player reports milliseconds; a 50 ms margin allows for where the seek lands.
    EXPECT_NEAR(w.player().Position(), 7000, 50);
    EXPECT_EQ(ctl({QStringLiteral("position")}).left(3), "7.0");

    ctl({QStringLiteral("next")});
    ASSERT_TRUE(test::waitFor([&] { return w.player().StreamInfo().FileName == b; }, 5000));
    EXPECT_TRUE(ctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}).endsWith("/b.wav"));

    ctl({QStringLiteral("volume"), QStringLiteral("0.3")});
    // The remote's 0.3 shows on the skin's volume bar as 30. Setting the bar to 55 must read back
    // as 0.550000.
    EXPECT_EQ(w.form()->Volumebar->value(), 30);
    w.form()->Volumebar->setValue(55);
    EXPECT_EQ(ctl({QStringLiteral("volume")}), "0.550000");
    ctl({QStringLiteral("shuffle"), QStringLiteral("On")});
    EXPECT_TRUE(w.form()->randomtrack->isChecked());
    // Shuffle has to reach both the form's toggle and the playlist's order.
    EXPECT_TRUE(w.playlist().randomOrder());

    // A file opened by the remote joins the hand-over queue as a start with it would.
    const platform::RegistryStore store = platform::RegistryStore::currentUser();
    // Empties entries left from earlier runs, so the later drain sees only what open added.
    DrainCommandQueue(store, [](const QString &) {});
    ctl({QStringLiteral("open"), QUrl::fromLocalFile(a).toString()});
    QStringList queued;
    DrainCommandQueue(store, [&](const QString &line) { queued << line; });
    // The queue holds exactly one line: "F " followed by the local path.
    EXPECT_EQ(queued, QStringList{QStringLiteral("F ") + a});
}

// The cover of the playing file reaches the remote as a file in the cache whose bytes are the
// picture; a file without one has no artUrl. (The cover is found on a worker, so it arrives
// with a later change.)
TEST_F(MainWindowMprisTest, ArtUrlIsTheCoverCopiedIntoTheCache)
{
    MainWindow &w = *window;
    ASSERT_TRUE(test::waitFor([&] { return w.mpris() && w.mpris()->registered(); }, 5000));
    QDir().mkpath(dir + QStringLiteral("/album"));
    QDir().mkpath(dir + QStringLiteral("/single"));
    const QString a = test::makeTone(dir + QStringLiteral("/album/a.wav"), 20, 440, 44100, 2);
    const QString b = test::makeTone(dir + QStringLiteral("/single/b.wav"), 20, 440, 44100, 2);
    // The cover goes only into the album folder, under an upper-case name, so b in the other
    // folder has none.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(dir + QStringLiteral("/album/Cover.PNG"), "PNG"));
    const QByteArray picture = test::readFile(dir + QStringLiteral("/album/Cover.PNG"));
    ASSERT_TRUE(w.commandTarget().ensurePlaylist());
    w.commandTarget().addFiles({a, b}, false);

    ctl({QStringLiteral("play")});
    ASSERT_TRUE(test::waitFor([&] { return w.player().StreamInfo().FileName == a; }, 5000));
    QByteArray art;
    // The cover is found on a worker and shows up with a later change, so this polls until the
    // client reports a non-empty artUrl.
    ASSERT_TRUE(test::waitFor(
        [&] {
            art = ctl({QStringLiteral("metadata"), QStringLiteral("mpris:artUrl")});
            return !art.isEmpty();
        },
        8000));
    const QUrl url(QString::fromUtf8(art));
    ASSERT_TRUE(url.isLocalFile()) << art.toStdString();
    // The cover copy has to sit in the covers folder under XDG_CACHE_HOME and hold the saved PNG's
    // bytes unchanged.
    EXPECT_EQ(QFileInfo(url.toLocalFile()).path(),
              qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/orva3/covers"));
    EXPECT_EQ(test::readFile(url.toLocalFile()), picture);

    ctl({QStringLiteral("next")});
    ASSERT_TRUE(test::waitFor([&] { return w.player().StreamInfo().FileName == b; }, 5000));
    // Give the lookup for b time to answer; its answer is "none".
    test::waitFor([] { return false; }, 500);
    // The brackets keep an empty artUrl visible as "[]" and do not depend on how empty output
    // prints.
    EXPECT_EQ(
        ctl({QStringLiteral("metadata"), QStringLiteral("--format"), QStringLiteral("[{{mpris:artUrl}}]")}),
        "[]");
}

} // namespace
