// The real program playing an internet radio station (a local ICY server that sends at the
// stream's own pace and changes its title while it plays) through SDL's disk output, under a
// private X server and session bus: Pause, Space and Stop silence it, Play brings it back on a
// new connection, and every new title reaches the remote control.
#include "desktoptestsupport.h"

#include "../../audio/audiofixtures.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace orva3;

namespace {

// The station's tone is ffmpeg's sine at 1/8 of full scale; the player's default volume leaves
// about 0.08 of it. Silence is zeros.
constexpr float kHeard = 0.03f;
// A peak below this counts as silence; it sits far below kHeard, so a faint leftover cannot pass
// either check.
constexpr float kSilent = 0.001f;

// The loudest sample of SDL's disk output (float32 stereo) from byte offset from on.
float peakFrom(const QString &path, qint64 from)
{
    QFile f(path);
    // The start offset is rounded down to a multiple of 8, one stereo frame of two 4-byte floats,
    // so each read lands on a sample boundary (1234 becomes 1232); -1 reports a file that could
    // not be opened or sought.
    if (!f.open(QIODevice::ReadOnly) || !f.seek(from & ~qint64(7)))
        return -1;
    const QByteArray bytes = f.readAll();
    float peak = 0;
    // Only whole 4-byte floats are read; a partial sample at the end of the file is ignored.
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
        float v;
        std::memcpy(&v, bytes.constData() + i, 4);
        // Samples are signed, so the peak is taken over their absolute values.
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

class RealPlayerRadio : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A missing tool skips the whole fixture, and so does a missing python3, which runs the
        // station.
        for (const char *tool : {"playerctl", "ffmpeg", "xdotool"})
            if (!test::haveTool(QLatin1String(tool)))
                GTEST_SKIP() << tool << " missing";
        if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3")))
            GTEST_SKIP() << "python3 missing";
        if (!test::usePrivateSessionBus() || test::privateDisplay().isEmpty())
            GTEST_SKIP() << "no dbus-daemon or Xvfb";
        root = test::makeTempDir(QStringLiteral("realradio"));
        heard = root + QStringLiteral("/heard.raw");
    }
    void TearDown() override
    {
        // Stops the player first, then the station; each gets 5 s to exit on terminate before it
        // is killed.
        for (QProcess *p : {&player, &station}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    // Starts the station; its address, "" when it did not come up.
    QString startStation(const QStringList &titles, double everySeconds)
    {
        // Encodes a 6-second 1 kHz stereo MP3 at 128 kbit/s with no ID3v2 tag and no Xing frame,
        // so the file holds only plain MP3 frames.
        const QString mp3 = test::ffmpegMake(
            root + QStringLiteral("/tone.mp3"),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=1000:duration=6:sample_rate=44100"), QStringLiteral("-ac"),
             QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
             QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-id3v2_version"),
             QStringLiteral("0"), QStringLiteral("-write_xing"), QStringLiteral("0")});
        if (mp3.isEmpty())
            return {};
        // The station script takes the MP3, the number 128 matching the encode bitrate, the
        // seconds between title changes, and then the titles.
        station.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{test::sourceDir() + QStringLiteral("/tests/shell/desktop/icystation.py"),
                                  mp3, QStringLiteral("128"), QString::number(everySeconds)} +
                          titles);
        // Waits up to 10 s for a full first line of station output. That output accumulates in
        // stationOut, so connections() can count later lines from the same buffer.
        if (!station.waitForStarted(5000) ||
            !test::waitFor([&] { return stationOut.append(station.readAllStandardOutput()).contains('\n'); },
                           10000))
            return {};
        // The station's first output line is the port it listens on.
        return QStringLiteral("http://127.0.0.1:%1/stream")
            .arg(QString::fromLatin1(stationOut.split('\n').first()));
    }
    // Counts every "connection" the station has printed so far; the total only grows, so callers
    // compare it with an earlier count.
    int connections()
    {
        stationOut += station.readAllStandardOutput();
        return int(stationOut.count("connection"));
    }

    void startPlayer(const QString &address)
    {
        QProcessEnvironment env = test::playerEnvironment(root);
        env.insert(QStringLiteral("DISPLAY"), test::privateDisplay());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // SDL's disk driver writes the mixed float samples to the heard file, which is how the
        // test listens. ORVA3_AUDIO_OUT is removed so the player sends its sound to SDL.
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
        env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), heard);
        env.remove(QStringLiteral("ORVA3_AUDIO_OUT"));
        player.setProcessEnvironment(env);
        // The player starts with the arguments "F" and the station address, so it begins playing
        // the stream at once.
        player.start(test::binaryDir() + QStringLiteral("/src/app/orva3"), {QStringLiteral("F"), address});
        ASSERT_TRUE(player.waitForStarted(5000));
    }

    QString ctl(const QStringList &args)
    {
        QByteArray out;
        test::runWhileServing(QStringLiteral("playerctl"),
                              QStringList{QStringLiteral("--player=orva3")} + args, &out);
        return QString::fromUtf8(out);
    }
    QString status() { return ctl({QStringLiteral("status")}); }
    QString title() { return ctl({QStringLiteral("metadata"), QStringLiteral("title")}); }

    // What SDL wrote over the next window after a settling time (the output's own buffers).
    float peakOfWhatFollows(int settleMs = 1200, int windowMs = 1500)
    {
        // The settling sleep lets audio already buffered before a state change drain out. Only
        // bytes written after the recorded size are measured, so with the defaults 1.5 s of output
        // is judged 1.2 s after the call.
        QThread::msleep(settleMs);
        const qint64 from = QFileInfo(heard).size();
        QThread::msleep(windowMs);
        return peakFrom(heard, from);
    }
    // True when the output file grew within half a second, which shows that SDL keeps writing,
    // silence included.
    bool growing()
    {
        const qint64 before = QFileInfo(heard).size();
        QThread::msleep(500);
        return QFileInfo(heard).size() > before;
    }

    QString root, heard;
    QProcess station, player;
    QByteArray stationOut;
};

TEST_F(RealPlayerRadio, PauseSpaceAndStopSilenceTheStationAndEveryTitleReachesTheRemote)
{
    // The station changes its title every 4 s, cycling through these three.
    const QString address = startStation(
        {QStringLiteral("Первая песня"), QStringLiteral("Second song"), QStringLiteral("Third song")}, 4);
    ASSERT_FALSE(address.isEmpty()) << "the station did not start";
    startPlayer(address);
    ASSERT_TRUE(test::waitFor([&] { return status() == QLatin1String("Playing"); }, 15000))
        << status().toStdString() << player.readAllStandardError().constData();
    EXPECT_GT(peakOfWhatFollows(), kHeard) << "the station is heard";

    // Each new StreamTitle shows, in the order the station sent them.
    QStringList seen;
    // Records each title that differs from the last one seen until the third appears, so the order
    // of arrival can be checked afterwards.
    EXPECT_TRUE(test::waitFor(
        [&] {
            const QString t = title();
            if (!t.isEmpty() && (seen.isEmpty() || seen.last() != t))
                seen << t;
            return t == QLatin1String("Third song");
        },
        20000))
        << seen.join(QLatin1Char('|')).toStdString();
    // The Cyrillic title must arrive first and intact, so the stream title's encoding is checked
    // too.
    EXPECT_EQ(seen.first(), QStringLiteral("Первая песня")) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("Second song"))) << seen.join(QLatin1Char('|')).toStdString();

    // Pause from the remote.
    ctl({QStringLiteral("pause")});
    EXPECT_TRUE(test::waitFor([&] { return status() == QLatin1String("Paused"); }, 5000))
        << status().toStdString();
    // The file must still grow while paused, otherwise a low peak could only mean that nothing was
    // written.
    EXPECT_TRUE(growing()) << "the output runs on, silent";
    EXPECT_LT(peakOfWhatFollows(), kSilent) << "paused, yet heard";
    ctl({QStringLiteral("play")});
    EXPECT_TRUE(test::waitFor([&] { return status() == QLatin1String("Playing"); }, 5000))
        << status().toStdString();
    EXPECT_GT(peakOfWhatFollows(), kHeard) << "goes on after the pause";

    // Space in the main window pauses and plays.
    const QString win = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), test::privateDisplay());
        p.setProcessEnvironment(env);
        // Searches for visible windows whose name is exactly "O.R.V.A. 3", with the dots escaped
        // in the regular expression, and takes the first window id that xdotool prints.
        p.start(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                 QStringLiteral("^O\\.R\\.V\\.A\\. 3$")});
        p.waitForFinished(10000);
        return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n')).first().trimmed();
    }();
    ASSERT_FALSE(win.isEmpty()) << "the main window";
    // --sync waits until the window has the focus, so the Space key reaches the player rather than
    // another window.
    test::xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), win});
    test::xdotool({QStringLiteral("key"), QStringLiteral("space")});
    EXPECT_TRUE(test::waitFor([&] { return status() == QLatin1String("Paused"); }, 5000))
        << status().toStdString();
    EXPECT_LT(peakOfWhatFollows(), kSilent) << "paused by Space, yet heard";
    test::xdotool({QStringLiteral("key"), QStringLiteral("space")});
    EXPECT_TRUE(test::waitFor([&] { return status() == QLatin1String("Playing"); }, 5000))
        << status().toStdString();
    EXPECT_GT(peakOfWhatFollows(), kHeard) << "goes on after Space";

    // Stop hangs up; Play calls the station again.
    const int before = connections();
    ctl({QStringLiteral("stop")});
    EXPECT_TRUE(test::waitFor([&] { return status() == QLatin1String("Stopped"); }, 5000))
        << status().toStdString();
    EXPECT_LT(peakOfWhatFollows(), kSilent) << "stopped, yet heard";
    ctl({QStringLiteral("play")});
    EXPECT_TRUE(test::waitFor([&] { return status() == QLatin1String("Playing"); }, 10000))
        << status().toStdString();
    // A connection count above the earlier value shows that Play opened a new connection to the
    // station rather than resuming an old one.
    EXPECT_TRUE(test::waitFor([&] { return connections() > before; }, 5000));
    EXPECT_GT(peakOfWhatFollows(), kHeard) << "plays again after Stop";
    // The player must still be running after every pause, stop and restart.
    EXPECT_EQ(player.state(), QProcess::Running);
}

} // namespace
