// TPlayer through the real engine: the state table, the edge cases of transport, volume and
// speed, the end of medium, modules, network streams and failures.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/language.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "player/player.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

// Each test gets a fresh temporary directory, default options, both engine volumes at 100 and a
// player whose callbacks append event names to `events`, so a test can compare the exact order of
// events. `dialogs` records every message box instead of showing it, and tests count or read its
// entries.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp returns from SetUp, and the test body is skipped as well; TearDown
        // still runs and frees an engine that was never started.
        if (!haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = makeTempDir(QStringLiteral("player"));
        outPath = dir + QStringLiteral("/out.wav");
        // Resetting the options keeps a setting from an earlier test, such as the time-out that
        // InternetFailuresEndInTheErrorBox writes, out of this one.
        options() = Options();
        // Both volumes start at 100. The volume test reads these engine values back, and the
        // module test checks that the stream volume stays at 100 when a module's volume changes.
        Engine::instance().setConfig(kConfigStreamVolume, 100);
        Engine::instance().setConfig(kConfigMusicVolume, 100);
    }
    // Freeing the engine here means the next test's makePlayer starts from an engine with no
    // channels and no output.
    void TearDown() override { Engine::instance().free(); }

    // fileOutput: the WAV file output without pacing; otherwise a real-time null output.
    std::unique_ptr<TPlayer> makePlayer(bool fileOutput)
    {
        // The engine is a single instance for the whole process. Freeing it first lets a test call
        // makePlayer twice, as CueTrackPlaysItsRangeAndCountsFromItsStart does, and get the newly
        // chosen output.
        Engine::instance().free();
        OutputSpec spec;
        spec.kind = fileOutput ? OutputSpec::File : OutputSpec::Null;
        spec.path = outPath;
        // The file output runs unpaced, so end-of-medium tests finish quickly. The null output is
        // paced, so positions advance with the wall clock, which PositionMovesAndSeeks relies on.
        spec.realTime = !fileOutput;
        // This is EXPECT and not ASSERT because gtest's ASSERT macros can only be used in
        // functions that return void.
        EXPECT_TRUE(Engine::instance().init(1, 44100, spec));
        auto player = std::make_unique<TPlayer>();
        player->ONpreparetoOpen = [this](TPlayer *) { events << QStringLiteral("prepare"); };
        player->OncompliteOPen = [this](TPlayer *) { events << QStringLiteral("complete"); };
        player->OnFileInfoChange = [this](TPlayer *, TStreamInfo &) { events << QStringLiteral("info"); };
        // The speed event carries its value, so the "speed-1" that Open fires can be told apart
        // from a real change of speed.
        player->OnSpeedChange = [this](TPlayer *, int v) { events << QStringLiteral("speed%1").arg(v); };
        player->OnStart = [this](TPlayer *) { events << QStringLiteral("start"); };
        player->OnPause = [this](TPlayer *) { events << QStringLiteral("pause"); };
        player->OnStop = [this](TPlayer *) { events << QStringLiteral("stop"); };
        player->OnPlayEnd = [this](TPlayer *) { events << QStringLiteral("end"); };
        return player;
    }

    QString dir, outPath;
    QStringList events;
    ScriptedDialogs dialogs;
};

// The tone is 20 s long at 22050 Hz. GetLength gives 20000 ms, and SpeedBase gives 220, the rate
// divided by 100.
TEST_F(PlayerTest, StateTableAndTransportEdgeCases)
{
    const QString tone = makeTone(dir + QStringLiteral("/long.wav"), 20, 440, 22050);
    auto p = makePlayer(false);
    // The player is ready but in standby before anything has been opened.
    EXPECT_TRUE(p->PlayerReady());
    EXPECT_EQ(p->Mode(), plmStandby);
    EXPECT_EQ(p->BASSDLLVer(), QStringLiteral("3.1"));

    // Play with nothing open still fires OnStart, but the mode stays plmStandby.
    p->Play(); // nothing open: only the event
    EXPECT_EQ(events, QStringList{QStringLiteral("start")});
    EXPECT_EQ(p->Mode(), plmStandby);

    events.clear();
    // Open fires, in this order, prepare, speed with -1, complete and info, and it leaves the
    // player in plmReady.
    ASSERT_TRUE(p->Open(tone));
    EXPECT_EQ(events, (QStringList{QStringLiteral("prepare"), QStringLiteral("speed-1"),
                                   QStringLiteral("complete"), QStringLiteral("info")}));
    EXPECT_EQ(p->Mode(), plmReady);
    EXPECT_EQ(p->GetStreamKind(), skFile);
    EXPECT_EQ(p->SpeedBase(), 220);
    EXPECT_EQ(p->GetLength(), 20000u);

    // Each row holds an operation, the mode it must leave and the one event it may fire. The rows
    // run in order, each from the state the previous row left. A second Play fires start again, a
    // second Pause fires nothing, Stop while paused changes nothing, Pause and Resume while
    // stopped change nothing, and Close fires stop and returns to standby.
    struct Step {
        const char *op;
        TPlayerMode mode;
        const char *event; // "" none
    } steps[] = {
        {"Play", plmPlaying, "start"},
        {"Play", plmPlaying, "start"},
        {"Pause", plmPaused, "pause"},
        {"Pause", plmPaused, ""},
        {"Stop", plmPaused, ""},
        {"Resume", plmPlaying, ""},
        {"Stop", plmStopped, "stop"},
        {"Pause", plmStopped, ""},
        {"Resume", plmStopped, ""},
        {"Play", plmPlaying, "start"},
        {"SetPaused1", plmPaused, "pause"},
        {"Play", plmPlaying, "start"},
        {"Close", plmStandby, "stop"},
    };
    // The events are cleared before each step, so each row checks only what its own operation
    // fired.
    for (const Step &s : steps) {
        events.clear();
        const QString op = QLatin1String(s.op);
        if (op == QLatin1String("Play"))
            p->Play();
        else if (op == QLatin1String("Pause"))
            p->Pause();
        else if (op == QLatin1String("Resume"))
            p->Resume();
        else if (op == QLatin1String("Stop"))
            p->Stop();
        else if (op == QLatin1String("SetPaused1"))
            p->SetPaused(true);
        else if (op == QLatin1String("Close"))
            p->Close();
        EXPECT_EQ(p->Mode(), s.mode) << s.op;
        // Joining with ',' turns no events into "", which matches a row's empty string, and turns
        // two events into "a,b", which then fails against the single name the row expects.
        EXPECT_EQ(events.join(QLatin1Char(',')), QLatin1String(s.event)) << s.op;
        // Only a Stop that reached plmStopped is checked to have rewound to 0. The Stop issued
        // while paused is skipped because it leaves the player as it was.
        if (op == QLatin1String("Stop") && s.mode == plmStopped) {
            EXPECT_EQ(p->Position(), 0u);
        }
    }
    // After Close there is no stream kind, and the whole table ran without any message box.
    EXPECT_EQ(p->GetStreamKind(), skNone);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The seek to 4000 ms is made before Play, and Play has to start from that point rather than from
// the beginning.
TEST_F(PlayerTest, PositionMovesAndSeeks)
{
    const QString tone = makeTone(dir + QStringLiteral("/pos.ogg"), 10, 440);
    auto p = makePlayer(false);
    ASSERT_TRUE(p->Open(tone));
    p->SetPosition(4000);
    EXPECT_EQ(p->Position(), 4000u);
    p->Play();
    // Moving on from the seek point, in real time: read as soon as it has moved 100 ms on.
    EXPECT_TRUE(waitFor([&] { return p->Position() > 4100u; }, 10000));
    // The window 4100 to 5000 ms shows that playback moved on from the seek point and did not jump
    // back to 0 when Play began.
    EXPECT_GT(p->Position(), 4100u);
    EXPECT_LT(p->Position(), 5000u);
}

// A failed Open while playing keeps plmPlaying and the previous stream kind, but the channel
// handle becomes 0.
TEST_F(PlayerTest, FailedOpenWhilePlayingKeepsModeAndReports)
{
    const QString tone = makeTone(dir + QStringLiteral("/a.wav"), 5, 440);
    auto p = makePlayer(false);
    ASSERT_TRUE(p->Open(tone));
    p->Play();
    ASSERT_EQ(p->Mode(), plmPlaying);
    EXPECT_FALSE(p->Open(dir + QStringLiteral("/missing.mp3")));
    EXPECT_EQ(p->Mode(), plmPlaying);
    EXPECT_EQ(p->ChannelHandle(), 0u);
    EXPECT_EQ(p->GetStreamKind(), skFile);
    ASSERT_EQ(dialogs.asked.size(), 1);
    // The built-in language is Russian. The box text has the heading, then the bare file name
    // without its directory, then the error code and its message.
    EXPECT_EQ(dialogs.asked[0].caption, QStringLiteral("Ошибка:"));
    EXPECT_EQ(dialogs.asked[0].icon, DialogIcon::Error);
    EXPECT_EQ(
        dialogs.asked[0].text,
        QStringLiteral("Не могу прочесть файл!\nmissing.mp3\n(Код ошибки: 2) Ошибка: Не могу открыть файл"));
    // In English every part of the box is English.
    Language::current().openFile(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"));
    // The language file is loaded only for this one Open and is closed right after it, so the
    // later checks see the Russian texts again.
    EXPECT_FALSE(p->Open(dir + QStringLiteral("/missing.mp3")));
    Language::current().close();
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[1].caption, QStringLiteral("Error:"));
    EXPECT_EQ(
        dialogs.asked[1].text,
        QStringLiteral("Cannot read the file!\nmissing.mp3\n(Error code: 2) Error: Cannot open the file"));
    // Dropping the English entry leaves one box, so the check that follows expects the .xyz
    // failure to bring the count back to 2.
    dialogs.asked.removeLast();

    // Unknown extensions go to the input plugins, which recognise nothing yet.
    const QString odd = writeFile(dir + QStringLiteral("/x.xyz"), "data");
    EXPECT_FALSE(p->Open(odd));
    EXPECT_EQ(dialogs.asked.size(), 2);

    // Empty and damaged files take the same road.
    const QString empty = writeFile(dir + QStringLiteral("/empty.mp3"), QByteArray());
    // Module extensions take the same path as MP3: a junk .xm and an empty .mp3 both report code
    // 41.
    const QString junkMod = writeFile(dir + QStringLiteral("/junk.xm"), QByteArray(3000, 'x'));
    for (const QString &bad : {empty, junkMod}) {
        const qsizetype before = dialogs.asked.size();
        EXPECT_FALSE(p->Open(bad));
        ASSERT_EQ(dialogs.asked.size(), before + 1);
        EXPECT_EQ(dialogs.asked.last().text,
                  QStringLiteral("Не могу прочесть файл!\n") + QFileInfo(bad).fileName() +
                      QStringLiteral("\n(Код ошибки: 41) Ошибка: Формат Файла неизвестен"));
    }
    // The list is cut back to two entries, so the next check can tell whether ReportBassError
    // added a box.
    dialogs.asked.resize(2);

    // Code 5 (invalid handle) is never shown.
    setLastError(kErrHandle);
    // ReportBassError reads the code set just before by setLastError.
    p->ReportBassError(QStringLiteral("silent"));
    EXPECT_EQ(dialogs.asked.size(), 2);
}

// Each row gives the value set, what Volume() returns and the engine's stream volume. 150 is
// clamped to 100 and -5 to 0. -1 is stored as given but leaves the engine at 50 from the row
// before, so the rows must stay in this order.
TEST_F(PlayerTest, VolumeClampsAndSpeedUsesTheFileRate)
{
    const QString tone = makeTone(dir + QStringLiteral("/r22.wav"), 3, 440, 22050);
    auto p = makePlayer(false);
    ASSERT_TRUE(p->Open(tone));
    const struct {
        int set, expect, engine;
    } volumes[] = {{150, 100, 100}, {-5, 0, 0}, {50, 50, 50}, {-1, -1, 50}};
    for (const auto &v : volumes) {
        p->SetVolume(v.set);
        EXPECT_EQ(p->Volume(), v.expect) << v.set;
        EXPECT_EQ(Engine::instance().getConfig(kConfigStreamVolume), v.engine) << v.set;
    }
    // Speed is applied as SpeedBase times the percentage: 220 × 150 gives 33000 Hz, not 22050 ×
    // 1.5, which would be 33075.
    p->SetSpeedAndBalance(150, -30);
    int freq = 0, pan = 0;
    // Passing nullptr skips the attribute in the middle, which this test does not check.
    ASSERT_TRUE(Engine::instance().channelGetAttributes(p->ChannelHandle(), &freq, nullptr, &pan));
    EXPECT_EQ(freq, 33000);
    EXPECT_EQ(pan, -30);
    // These are the values for 50, for -1 and -7 (any negative value gives the same result), and
    // for 150, which gives the same value as the top of the range.
    EXPECT_EQ(TPlayer::VideoGraphVolume(50), 8700);
    EXPECT_EQ(TPlayer::VideoGraphVolume(-1), 7500);
    EXPECT_EQ(TPlayer::VideoGraphVolume(150), 10000);
    EXPECT_EQ(TPlayer::VideoGraphVolume(-7), 7500);
}

// One second of 1000 Hz at speed 150 plays in about 0.667 s at 1500 Hz. Two full plays give about
// 1.333 s of output, the 2.0 / 1.5 checked below.
TEST_F(PlayerTest, EndOfMediumStopsAndFiresAgainAfterRestart)
{
    const QString tone = makeTone(dir + QStringLiteral("/end.mp3"), 1, 1000);
    auto p = makePlayer(true);
    ASSERT_TRUE(p->Open(tone));
    p->SetSpeedAndBalance(150, 0);
    p->Play();
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("end")); }));
    // At the end of the medium the player stops by itself, and end fires exactly once.
    EXPECT_EQ(p->Mode(), plmStopped);
    EXPECT_EQ(events.count(QStringLiteral("end")), 1);
    events.clear();
    p->Play(); // rewinds and restarts; the first end procedure still holds
    EXPECT_EQ(p->Mode(), plmPlaying);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("end")); }));
    // Any event still waiting in the queue is delivered here, so a second end would show up in the
    // list that is compared next.
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (QStringList{QStringLiteral("start"), QStringLiteral("end")}));
    // The player is destroyed before the WAV output is read.
    p.reset();
    const Pcm pcm = readWav(outPath);
    // Two plays of one second at 1.5 × speed, a 1500 Hz tone.
    EXPECT_NEAR(double(pcm.frames()) / 44100, 2.0 / 1.5, 0.06);
    // The measurement starts 2000 frames in, which skips the start of the tone.
    EXPECT_NEAR(measureFrequency(pcm.channel(0, 2000, 20000), 44100), 1500, 3);
}

// INDEX times are minutes, seconds and frames, so 00:01:00 is 1 s. Track 2 runs from 1 s to track
// 3's start at 2 s, which gives 1000 ms.
TEST_F(PlayerTest, CueTrackPlaysItsRangeAndCountsFromItsStart)
{
    // 3 s of 440 Hz stepping to 880 Hz at 1 s: track 2 (1 s … 2 s) is all 880 Hz.
    ASSERT_FALSE(makeSteppedTone(dir + QStringLiteral("/album.wav"), 3, 1.0, 440, 880).isEmpty());
    const QString sheet =
        writeFile(dir + QStringLiteral("/album.cue"), "PERFORMER \"Band\"\nFILE \"album.wav\" WAVE\n"
                                                      "TRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                                      "TRACK 02 AUDIO\nTITLE \"Second\"\nINDEX 01 00:01:00\n"
                                                      "TRACK 03 AUDIO\nINDEX 01 00:02:00\n"
                                                      "TRACK 04 AUDIO\nINDEX 01 00:05:00\n");
    auto p = makePlayer(true);
    ASSERT_TRUE(p->Open(sheet + QStringLiteral("#2")));
    EXPECT_EQ(p->GetLength(), 1000u);
    // Positions count from the track's start and not from the file's, so 500 means 1.5 s into
    // album.wav.
    EXPECT_EQ(p->Position(), 0u);
    p->SetPosition(500);
    EXPECT_EQ(p->Position(), 500u);
    p->SetPosition(0);
    const TStreamInfo info = p->StreamInfo();
    EXPECT_EQ(info.Title, QStringLiteral("Second"));
    // The artist comes from the sheet-level PERFORMER and the title from the track's TITLE. The
    // file name keeps the "#2" suffix.
    EXPECT_EQ(info.Artist, QStringLiteral("Band"));
    EXPECT_EQ(info.Duration, 1000u);
    EXPECT_EQ(info.FileName, sheet + QStringLiteral("#2"));
    p->Play();
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("end")); }));
    p.reset();
    const Pcm pcm = readWav(outPath);
    EXPECT_NEAR(double(pcm.frames()) / 44100, 1.0, 0.05);
    // Every one of the 40000 frames measured lies within the 1 s track, so any of the 440 Hz part
    // would pull the measured frequency off 880.
    EXPECT_NEAR(measureFrequency(pcm.channel(0, 1000, 40000), 44100), 880, 3);

    // The last track runs to the file's end; a track past the end says so.
    p = makePlayer(false);
    // Track 3 has no following INDEX, so it ends at the file's end at 3 s, which again gives 1000
    // ms.
    ASSERT_TRUE(p->Open(sheet + QStringLiteral("#3")));
    EXPECT_EQ(p->GetLength(), 1000u);
    // Track 4 starts at 5 s, past the 3 s file, so opening it fails, and the message names the
    // sheet rather than album.wav.
    EXPECT_FALSE(p->Open(sheet + QStringLiteral("#4")));
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("album.cue")))
        << dialogs.messages().last().toStdString();
}

// The module opens as skMusic, with a length of 180000 ms taken from the module.
TEST_F(PlayerTest, ModuleSeeksByOrder)
{
    const QString mod = writeFile(dir + QStringLiteral("/forty.mod"), makeModModule(40));
    auto p = makePlayer(false);
    ASSERT_TRUE(p->Open(mod));
    EXPECT_EQ(p->GetStreamKind(), skMusic);
    EXPECT_EQ(p->StreamInfo().Title, QStringLiteral("orva test module"));
    EXPECT_EQ(p->StreamInfo().Duration, 180000u);
    EXPECT_EQ(p->GetLength(), 180000u);
    p->SetPosition(90000);
    // After the seek to 90000 ms, half the length, the low 16 bits of the channel position read
    // 20, half of the 40 passed to makeModModule.
    EXPECT_EQ(Engine::instance().channelGetPosition(p->ChannelHandle()) & 0xffff, 20);
    EXPECT_EQ(p->Position(), 90000u);
    p->SetVolume(40);
    // For a module, SetVolume sets the music volume and leaves the stream volume alone.
    EXPECT_EQ(Engine::instance().getConfig(kConfigMusicVolume), 40);
    EXPECT_EQ(Engine::instance().getConfig(kConfigStreamVolume), 100);
}

TEST_F(PlayerTest, InternetStreamRoad)
{
    if (!haveTool(QStringLiteral("lame")))
        GTEST_SKIP();
    const QByteArray mp3 = readFile(makeTone(dir + QStringLiteral("/radio.mp3"), 30, 1000));
    IcyServer server(IcyServer::Icy, mp3, "icy-name:Test Radio\r\nicy-genre:Rock\r\nicy-br:128\r\n",
                     "StreamTitle='Artist - Song';StreamUrl='';", 4096);
    auto p = makePlayer(false);
    // The mixed-case scheme checks that the URL is recognised without regard to case.
    const QString url = server.url().replace(QStringLiteral("http"), QStringLiteral("HtTp"));
    ASSERT_TRUE(p->Open(url)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(p->GetStreamKind(), skInternet);
    const TStreamInfo info = p->StreamInfo();
    // icy-name becomes the artist, icy-genre the genre, StreamTitle the title and icy-br the bit
    // rate. Comment lists each header and metadata field as "key = value", each ended by \r.
    EXPECT_EQ(info.Artist, QStringLiteral("Test Radio"));
    EXPECT_EQ(info.Genre, QStringLiteral("Rock"));
    EXPECT_EQ(info.Title, QStringLiteral("Artist - Song"));
    EXPECT_EQ(info.BitRate, 128);
    EXPECT_EQ(info.SampleRate, 44100);
    EXPECT_EQ(info.Comment, QStringLiteral("icy-name = Test Radio\ricy-genre = Rock\ricy-br = 128\r"
                                           "StreamTitle = Artist - Song\r"));
    // A stream has no length, and its position is reported in whole seconds, both when playing and
    // after a seek.
    EXPECT_EQ(p->GetLength(), 0u);
    p->Play();
    EXPECT_EQ(p->Mode(), plmPlaying);
    const uint32_t pos = p->Position();
    EXPECT_EQ(pos % 1000, 0u);
    p->SetPosition(0);
    EXPECT_EQ(p->Position() % 1000, 0u);
    p->Close();
    EXPECT_EQ(p->Mode(), plmStandby);
}

TEST_F(PlayerTest, InternetStreamPausesStopsAndPlaysAgain)
{
    if (!haveTool(QStringLiteral("lame")))
        GTEST_SKIP();
    const QByteArray mp3 = readFile(makeTone(dir + QStringLiteral("/radio.mp3"), 5, 1000));
    IcyServer server(mp3, "icy-name:Test Radio\r\n", {"StreamTitle='On air';"}, 1, 2048);
    auto p = makePlayer(false);
    Engine &e = Engine::instance();
    ASSERT_TRUE(p->Open(server.url()));
    p->Play();
    ASSERT_EQ(p->Mode(), plmPlaying);
    const Handle h = p->ChannelHandle();
    auto played = [&] { return e.channelGetPosition(h); };
    // Waiting for the position to move shows that sound is flowing before the pause is tested.
    ASSERT_TRUE(waitFor([&] { return played() > 44100 * 4 / 4; }, 5000));

    events.clear();
    p->Pause(); // silent: the channel holds still
    EXPECT_EQ(p->Mode(), plmPaused);
    EXPECT_EQ(events, QStringList{QStringLiteral("pause")});
    EXPECT_EQ(e.channelIsActive(h), kPaused);
    const int64_t pausedAt = played();
    // 400 ms with no movement shows that the channel is held, not that it dropped data.
    QThread::msleep(400);
    EXPECT_EQ(played(), pausedAt);

    p->Resume();
    EXPECT_EQ(p->Mode(), plmPlaying);
    EXPECT_TRUE(waitFor([&] { return played() > pausedAt + 44100 * 4 / 10; }, 3000));

    events.clear();
    // Stop hangs up the stream: the channel stops, the handle becomes 0 and the position goes to
    // 0, but the kind stays skInternet so that Play can reconnect.
    p->Stop(); // hangs up
    EXPECT_EQ(p->Mode(), plmStopped);
    EXPECT_EQ(events, QStringList{QStringLiteral("stop")});
    EXPECT_EQ(p->ChannelHandle(), 0u);
    EXPECT_EQ(e.channelIsActive(h), kStopped);
    EXPECT_EQ(p->Position(), 0u);
    EXPECT_EQ(p->GetStreamKind(), skInternet);

    p->Play(); // the address again, from a new connection
    EXPECT_EQ(p->Mode(), plmPlaying);
    EXPECT_EQ(p->GetStreamKind(), skInternet);
    EXPECT_NE(p->ChannelHandle(), 0u);
    // The second connection shows that Play opened the address again rather than resuming the old
    // channel.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(p->StreamInfo().Title, QStringLiteral("On air"));
    const Handle again = p->ChannelHandle();
    EXPECT_TRUE(waitFor([&] { return e.channelGetPosition(again) > 0; }, 5000));
    p->Close();
}

TEST_F(PlayerTest, InternetStreamTitleFollowsEveryMetadataChange)
{
    if (!haveTool(QStringLiteral("lame")))
        GTEST_SKIP();
    const QByteArray mp3 =
        readFile(ffmpegMake(dir + QStringLiteral("/radio.mp3"),
                            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("sine=frequency=1000:duration=5"), QStringLiteral("-ac"),
                             QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                             QStringLiteral("-b:a"), QStringLiteral("320k")}));
    ASSERT_FALSE(mp3.isEmpty());
    // 40 blocks of 2048 bytes of a 320 kbps stream: a new title every 2 s of sound, each beyond
    // the 64 KiB that opening the stream reads ahead.
    IcyServer server(mp3, "icy-name:Test Radio\r\n",
                     {"StreamTitle='First';StreamUrl='';", "StreamTitle='Second';StreamUrl='';",
                      "StreamTitle='Third';StreamUrl='';"},
                     40, 2048);
    auto p = makePlayer(false);
    QStringList titles;
    // This callback replaces the one set in makePlayer, so only the titles are recorded.
    p->OnFileInfoChange = [&](TPlayer *, TStreamInfo &info) { titles << info.Title; };
    ASSERT_TRUE(p->Open(server.url()));
    p->Play();
    EXPECT_TRUE(waitFor([&] { return titles.size() >= 3; }, 10000));
    // Exactly three titles in order means each metadata change fired the callback once.
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
    EXPECT_EQ(p->StreamInfo().Title, QStringLiteral("Third"));
    EXPECT_TRUE(p->StreamInfo().Comment.contains(QStringLiteral("StreamTitle = Third\r")));
    // A title is shown once: nothing more while it stays.
    QElapsedTimer quiet;
    quiet.start();
    // This wait is meant to run out. Its result is ignored, because it only holds the test for 1.2
    // s so that any further callbacks can arrive.
    waitFor([&] { return quiet.elapsed() > 1200; }, 2000);
    EXPECT_EQ(titles.size(), 3);
    p->Close();
}

TEST_F(PlayerTest, InternetFailuresEndInTheErrorBox)
{
    // The answering server gets a generous time-out so a loaded machine cannot turn its answer
    // into a connection failure; the stalling one a short one to keep the test quick.
    const struct {
        IcyServer::Mode mode;
        int timeoutMs;
        const char *error;
    } cases[] = {{IcyServer::Html, 3000, "(Код ошибки: 41) Ошибка: Формат Файла неизвестен"},
                 {IcyServer::Stall, 700, "(Код ошибки: 40) Ошибка: Время ожидания привышено!"}};
    // A new server and a new player are made for each case, and the list of boxes is cleared, so
    // each case expects exactly one box.
    for (const auto &[mode, timeoutMs, error] : cases) {
        options().timeout = timeoutMs;
        IcyServer server(mode, {}, {}, {});
        auto p = makePlayer(false);
        dialogs.asked.clear();
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(p->Open(server.url()));
        // Both failures must come back within 4 s, including the stall with its 700 ms time-out.
        EXPECT_LT(timer.elapsed(), 4000);
        ASSERT_EQ(dialogs.asked.size(), 1);
        // The box names the full URL, not a file name, followed by code 41 for the answer that is
        // not audio or code 40 for the time-out.
        EXPECT_EQ(dialogs.asked[0].text.toStdString(),
                  "Не могу прочесть файл!\n" + server.url().toStdString() + "\n" + std::string(error));
    }
}

TEST_F(PlayerTest, VideoOpensWithItsInformationAndAFileThatCannotBeRenderedFails)
{
    const QString avi =
        ffmpegMake(dir + QStringLiteral("/clip.avi"),
                   {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc=size=160x120:rate=10:duration=2"), QStringLiteral("-f"),
                    QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:sample_rate=22050:duration=2"), QStringLiteral("-c:v"),
                    QStringLiteral("mpeg4"), QStringLiteral("-vtag"), QStringLiteral("XVID"),
                    QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
    ASSERT_FALSE(avi.isEmpty());
    auto p = makePlayer(false);
    ASSERT_TRUE(p->Open(avi));
    // A video gets the marker value as its handle instead of an engine channel.
    EXPECT_EQ(p->ChannelHandle(), kVideoChannelMarker);
    EXPECT_EQ(p->GetStreamKind(), skVideo);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    TStreamInfo info = p->StreamInfo();
    EXPECT_EQ(info.VideoCodec, QStringLiteral("XviD MPEG-4"));
    EXPECT_EQ(info.AudioCodec, QStringLiteral("PCM"));
    // The details come from the clip: the mono 22050 Hz sine that ffmpeg stored as PCM, with the
    // duration allowed 120 ms of slack.
    EXPECT_EQ(info.Channels, 1);
    EXPECT_EQ(info.SampleRate, 22050);
    EXPECT_NEAR(double(info.Duration), 2000, 120);

    // Text with a video's name: no picture, the error box, no channel.
    const QString fake = writeFile(dir + QStringLiteral("/fake.avi"), "not a video at all\n");
    // Text saved with a video extension fails at open time: the handle is 0 and the error box is
    // shown.
    EXPECT_FALSE(p->Open(fake));
    EXPECT_EQ(p->ChannelHandle(), 0u);
    // This is the first box in the test, because the real clip opened without any.
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_TRUE(dialogs.asked[0].text.startsWith(QStringLiteral("Не могу прочесть файл!")));
}

TEST_F(PlayerTest, NotReadyAndPluginFirstRoads)
{
    // A plugin host that recognises ".xyz" files and decodes them with the engine.
    class FakeHost final : public InputPluginHost {
    public:
        QString tone;
        uint32_t flags = 0;
        // Only names ending in .xyz are claimed. The length reported is 0, which later leaves the
        // bit rate at 0.
        bool GetFileInfo(const QString &name, QString *title, int *length) override
        {
            if (!name.endsWith(QStringLiteral(".xyz")))
                return false;
            *title = QStringLiteral("plugged");
            *length = 0;
            return true;
        }
        // The name and flags are ignored: every stream made here decodes the WAV tone through the
        // engine.
        Handle StreamCreate(const QString &, uint32_t) override
        {
            return Engine::instance().streamCreateFile(tone, 0);
        }
        // The one filter listed here is what the extension lists below end with.
        QList<Plugin> Plugins() const override
        {
            return {{QStringLiteral("/p/in_xyz.so"), QStringLiteral("XYZ files (*.xyz;)")}};
        }
    } host;
    host.tone = makeTone(dir + QStringLiteral("/p.wav"), 1, 440);
    auto p = makePlayer(false);
    p->setInputPluginHost(&host);
    const QString xyz = writeFile(dir + QStringLiteral("/song.xyz"), "whatever");
    events.clear();
    // The plugin path still gives skFile, and StreamName keeps the .xyz name, not the WAV that
    // actually plays.
    ASSERT_TRUE(p->Open(xyz));
    EXPECT_EQ(p->GetStreamKind(), skFile);
    EXPECT_EQ(p->StreamName(), xyz);
    // No "speed-1" event on this path, unlike the Open in the state table test.
    EXPECT_FALSE(events.contains(QStringLiteral("speed-1")));
    EXPECT_EQ(p->StreamInfo().AudioCodec, QStringLiteral("PlugIn"));
    EXPECT_EQ(p->StreamInfo().BitRate, 0) << "a zero length gives no rate, not a failure";
    // The plugin's filter follows the built-in list, which ends with .aiff. PlayAbleFileExts adds
    // a Plugins group and then the filter on its own.
    EXPECT_TRUE(p->GetAudioExts().endsWith(QStringLiteral("*.aiff;XYZ files (*.xyz;)")));
    EXPECT_TRUE(
        p->PlayAbleFileExts().endsWith(QStringLiteral("|Plugins (XYZ files (*.xyz;))|XYZ files (*.xyz;)|")));
}

} // namespace
