// TPlayer's video road through the real video module (libmpv): files made by ffmpeg in several
// containers play to their end, positions and seeks, the frame on screen against ffmpeg's
// frame of the same moment, volume and balance measured on mpv's PCM output, files that cannot
// be rendered.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "player/player.h"
#include "support/testenv.h"
#include "videofixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QOpenGLContext>
#include <QScreen>
#include <QWidget>

#include <cmath>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

class PlayerVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = makeTempDir(QStringLiteral("video"));
        options() = Options();
        qputenv("ORVA3_VIDEO_AO", "null");
        OutputSpec spec;
        spec.kind = OutputSpec::Null;
        Engine::instance().free();
        ASSERT_TRUE(Engine::instance().init(1, 44100, spec));
    }
    void TearDown() override
    {
        qunsetenv("ORVA3_VIDEO_AO");
        Engine::instance().free();
    }

    std::unique_ptr<TPlayer> makePlayer()
    {
        auto p = std::make_unique<TPlayer>();
        p->OnPlayEnd = [this](TPlayer *) { ++ends; };
        p->OnStop = [this](TPlayer *) { ++stops; };
        p->OnFileInfoChange = [this](TPlayer *, TStreamInfo &) { ++infos; };
        return p;
    }

    QString dir;
    int ends = 0, stops = 0, infos = 0;
    ScriptedDialogs dialogs;
};

TEST_F(PlayerVideoTest, EveryContainerPlaysToItsEndOnce)
{
    QWidget view;
    view.resize(320, 240);
    view.show();
    for (const VideoKind kind : kAllVideoKinds) {
        SCOPED_TRACE(videoKindName(kind));
        const QString file = makeVideo(dir, kind, 2.0);
        ASSERT_FALSE(file.isEmpty());
        auto p = makePlayer();
        p->VideoRender = &view;
        ends = 0;
        ASSERT_TRUE(p->Open(file)) << dialogs.asked.value(0).text.toStdString();
        EXPECT_EQ(p->GetStreamKind(), skVideo);
        EXPECT_EQ(p->ChannelHandle(), kVideoChannelMarker);
        EXPECT_EQ(p->Mode(), plmReady);
        EXPECT_NEAR(double(p->GetLength()), 2000.0, 80.0);
        p->SetSpeedAndBalance(400, -1); // the end comes four times sooner
        p->Play();
        EXPECT_EQ(p->Mode(), plmPlaying);
        EXPECT_TRUE(waitFor([&] { return ends > 0; }, 10000));
        EXPECT_EQ(p->Mode(), plmStopped);
        waitFor([] { return false; }, 300); // a window for a second end that must not come
        EXPECT_EQ(ends, 1);
        if (kind != VideoKind::NoVideo) {
            EXPECT_GT(p->Graph()->framesShown(), 1u); // at four times the speed a loaded machine drops some
        }

        // Play after the end rewinds and plays again, and its end is reported again.
        p->Play();
        EXPECT_TRUE(waitFor([&] { return ends == 2; }, 10000));
        p->Close();
        EXPECT_EQ(p->GetStreamKind(), skNone);
        EXPECT_EQ(p->GetLength(), 0u);
    }
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(PlayerVideoTest, PositionSeekStopAndVolumeReadBack)
{
    const QString file = makeVideo(dir, VideoKind::Mp4, 4.0);
    auto p = makePlayer();
    ASSERT_TRUE(p->Open(file));
    EXPECT_EQ(infos, 1);
    // Seeks land on the millisecond's frame (25 fps: within 40 ms).
    for (const uint32_t target : {1234u, 3000u, 40u, 2500u}) {
        p->SetPosition(target);
        waitFor([&] { return std::abs(int(p->Position()) - int(target)) <= 40; }, 3000);
        waitFor([] { return false; }, 100); // and it stays there
        EXPECT_NEAR(double(p->Position()), double(target), 40.0) << target;
    }
    // Beyond the end: clamped to the length.
    p->SetPosition(999999);
    waitFor([] { return false; }, 300); // no sign tells where it lands: a window for it to settle
    EXPECT_LE(p->Position(), p->GetLength());

    p->SetPosition(1000);
    p->Play();
    EXPECT_TRUE(waitFor([&] { return p->Position() > 1100; }, 3000));
    p->SetPaused(true);
    EXPECT_EQ(p->Mode(), plmPaused);
    waitFor([] { return false; }, 300); // the pause is asynchronous: let it land
    const uint32_t held = p->Position();
    waitFor([] { return false; }, 300); // a window in which the position must hold
    EXPECT_NEAR(double(p->Position()), double(held), 1.0);
    p->SetPaused(false);
    EXPECT_EQ(p->Mode(), plmPlaying);
    stops = 0;
    p->Stop();
    EXPECT_EQ(p->Mode(), plmStopped);
    EXPECT_EQ(stops, 1); // so the window's transparency comes back
    EXPECT_EQ(p->Position(), 0u);

    p->SetVolume(50);
    EXPECT_EQ(p->Volume(), 87);
    EXPECT_EQ(p->Graph()->volume(), 8700);
    p->SetVolume(0);
    EXPECT_EQ(p->Volume(), 75);
    EXPECT_EQ(p->Graph()->volume(), 0); // silence, not the −25 dB floor
    p->SetVolume(150);
    EXPECT_EQ(p->Graph()->volume(), 10000);
    p->SetSpeedAndBalance(150, 40);
    EXPECT_EQ(p->Graph()->balance(), 1000);
    EXPECT_DOUBLE_EQ(p->Graph()->rate(), 1.5);
    p->SetSpeedAndBalance(-1, -1); // both left alone
    EXPECT_EQ(p->Graph()->balance(), 1000);
    EXPECT_DOUBLE_EQ(p->Graph()->rate(), 1.5);
}

TEST_F(PlayerVideoTest, ScreenshotMatchesFfmpegFrame)
{
    for (const VideoKind kind : {VideoKind::Mp4, VideoKind::Mkv, VideoKind::Avi, VideoKind::Mpg}) {
        SCOPED_TRACE(videoKindName(kind));
        const QString file = makeVideo(dir, kind, 3.0);
        auto p = makePlayer();
        ASSERT_TRUE(p->Open(file));
        p->SetPosition(1480);
        waitFor([&] { return std::abs(int(p->Position()) - 1480) <= 40; }, 3000);
        waitFor([] { return false; }, 200); // the frame follows the position: a window for it
        const QImage shot = p->VideoFrame();
        ASSERT_FALSE(shot.isNull());
        const QString ref = dir + QStringLiteral("/ref.png");
        QFile::remove(ref);
        ASSERT_FALSE(ffmpegMake(ref, {QStringLiteral("-ss"), QStringLiteral("1.48"), QStringLiteral("-i"),
                                      file, QStringLiteral("-frames:v"), QStringLiteral("1")})
                         .isEmpty());
        const QImage expected(ref);
        ASSERT_EQ(shot.size(), expected.size());
        EXPECT_GT(psnr(shot, expected), 30.0);
    }
    // Nothing open, or an audio file: no frame.
    auto p = makePlayer();
    EXPECT_TRUE(p->VideoFrame().isNull());
}

// What the view shows on screen (the window's pixels, through either the software renderer or
// OpenGL) is the file's frame at the view's size. ORVA3_VIDEO_RENDER=gl, where a context can be
// made, must put the picture on its OpenGL surface.
TEST_F(PlayerVideoTest, TheViewShowsTheFrameOnScreen)
{
    const QString file = makeVideo(dir, VideoKind::Mp4, 3.0);
    QWidget view;
    view.resize(640, 480); // twice the video's size: the renderer scales it
    view.show();
    auto p = makePlayer();
    p->VideoRender = &view;
    ASSERT_TRUE(p->Open(file));
    QWidget *shown = view.findChild<QWidget *>(QStringLiteral("VideoView"));
    ASSERT_NE(shown, nullptr);
    if (qgetenv("ORVA3_VIDEO_RENDER") == "gl") {
        QOpenGLContext probe;
        if (probe.create()) {
            EXPECT_NE(shown->findChild<QWidget *>(QStringLiteral("VideoSurface")), nullptr);
        }
    }
    p->SetPosition(1480);
    waitFor([&] { return std::abs(int(p->Position()) - 1480) <= 40; }, 3000);
    waitFor([] { return false; }, 300); // the picture follows the position: a window for it
    const QImage screen =
        view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), QSize(640, 480));
    const QString ref = dir + QStringLiteral("/ref.png");
    ASSERT_FALSE(ffmpegMake(ref, {QStringLiteral("-ss"), QStringLiteral("1.48"), QStringLiteral("-i"), file,
                                  QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                                  QStringLiteral("scale=640:480")})
                     .isEmpty());
    EXPECT_GT(psnr(screen, QImage(ref).convertToFormat(QImage::Format_RGB32)), 22.0);
    EXPECT_GT(p->Graph()->framesShown(), 0u);
}

// mpv's sound written to a WAV file: the level at volume v against full level, and the two
// channels under a balance.
TEST_F(PlayerVideoTest, VolumeAndBalanceOnTheSoundOutput)
{
    const QString file = makeVideo(dir, VideoKind::Mkv, 4.0);
    struct Case {
        int volume, balance;
        double leftDb, rightDb; // against full level; NAN: silence
    };
    const Case cases[] = {
        {100, 0, 0.0, 0.0},     {50, 0, -13.0, -13.0},  // graph volume 8700
        {0, 0, NAN, NAN},       {100, 100, -25.0, 0.0}, // balance 2500: the left channel 25 dB lower
        {100, -40, 0.0, -10.0},                         // balance −1000: the right one 10 dB lower
    };
    double reference = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " balance " << c.balance);
        const QString out = dir + QStringLiteral("/out%1_%2.wav").arg(c.volume).arg(c.balance);
        qputenv("ORVA3_VIDEO_AO", QFile::encodeName(out));
        {
            auto p = makePlayer();
            ASSERT_TRUE(p->Open(file));
            p->SetVolume(c.volume);
            p->SetSpeedAndBalance(100, c.balance);
            p->Play();
            ASSERT_TRUE(waitFor([&] { return p->Mode() == plmStopped; }, 10000));
            ends = 0;
        } // the player and its graph go: the file is complete
        const Pcm pcm = readWav(out);
        ASSERT_EQ(pcm.channels, 2);
        ASSERT_GT(pcm.frames(), size_t(pcm.rate) * 7 / 2);
        // The last part of the tone: a new balance is heard once the sound already queued for
        // the output has played (a file output queues more than a second).
        const size_t from = size_t(pcm.rate) * 5 / 2, count = size_t(pcm.rate);
        const double l = rms(pcm.channel(0, from, count)), r = rms(pcm.channel(1, from, count));
        if (reference == 0)
            reference = l;
        ASSERT_GT(reference, 0.01);
        const auto db = [&](double v) { return 20 * std::log10(v / reference); };
        if (std::isnan(c.leftDb)) {
            EXPECT_LT(l, 1e-4);
            EXPECT_LT(r, 1e-4);
            continue;
        }
        EXPECT_NEAR(db(l), c.leftDb, 0.5);
        EXPECT_NEAR(db(r), c.rightDb, 0.5);
    }
}

TEST_F(PlayerVideoTest, FilesThatCannotBeRenderedFailCleanly)
{
    const QString avi = makeVideo(dir, VideoKind::Avi, 2.0);
    QFile in(avi);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    writeFile(dir + QStringLiteral("/cut.avi"), in.read(20 * 1024));
    writeFile(dir + QStringLiteral("/text.avi"), "this is not a video file\n");
    writeFile(dir + QStringLiteral("/empty.avi"), QByteArray());
    const QString bad[] = {dir + QStringLiteral("/text.avi"), dir + QStringLiteral("/empty.avi"),
                           dir + QStringLiteral("/missing.avi")};
    auto p = makePlayer();
    // A video that plays, then a file that fails: the failure reports and leaves no channel.
    ASSERT_TRUE(p->Open(avi));
    p->Play();
    for (const QString &file : bad) {
        SCOPED_TRACE(file.toStdString());
        dialogs.asked.clear();
        EXPECT_FALSE(p->Open(file));
        EXPECT_EQ(p->ChannelHandle(), 0u);
        EXPECT_EQ(p->GetLength(), 0u);
        ASSERT_EQ(dialogs.asked.size(), 1);
        EXPECT_TRUE(dialogs.asked[0].text.startsWith(QStringLiteral("Не могу прочесть файл!")));
        EXPECT_FALSE(p->Graph()->isOpen());
        p->SetPosition(500); // a clip of length 0 is not sought
        EXPECT_EQ(p->Position(), 0u);
    }
    // The first 20 KB of a file: whatever of it can be shown plays to its end, with no view on
    // screen too (mpv, done with the file, may never report eof-reached on its own).
    dialogs.asked.clear();
    ends = 0;
    if (p->Open(dir + QStringLiteral("/cut.avi"))) {
        p->Play();
        EXPECT_TRUE(waitFor([&] { return ends > 0; }, 5000));
        EXPECT_EQ(p->Mode(), plmStopped);
        EXPECT_TRUE(dialogs.asked.isEmpty());
    } else {
        EXPECT_EQ(dialogs.asked.size(), 1);
    }
    // A Cyrillic name with spaces plays.
    const QString named = dir + QStringLiteral("/Моё видео с пробелами.avi");
    ASSERT_TRUE(QFile::copy(avi, named));
    dialogs.asked.clear();
    ASSERT_TRUE(p->Open(named));
    EXPECT_NEAR(double(p->GetLength()), 2000.0, 80.0);
    EXPECT_EQ(p->StreamInfo().FileName, named);
}

} // namespace
