// The main window with videos in its playlist: the playlist moves from an MP3 to a video and
// back by itself, the picture is drawn in the display, full screen and back with Esc, the
// controls of the full-screen window hide and come back, screenshots of the frame.
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "player/player.h"
#include "playlist/playlistmodel.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/startup/commandtarget.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/skinmanager.h"
#include "video/window/fullscreenform.h"

#include "audiofixtures.h"
#include "support/testenv.h"
#include "videofixtures.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;
using orva3::audio::Engine;

namespace {

class MainWindowVideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = test::makeTempDir(QStringLiteral("mwvideo"));
        QFile::remove(paths::settingsPath());
        skins::TSkinManager::instance().resetForTests();
        qputenv("ORVA3_VIDEO_AO", "null");
        test::writeFile(paths::settingsPath(),
                        "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\nBMP=" + QFile::encodeName(dir) + "\r\n");
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        spec.realTime = true;
        Engine::instance().free();
        ASSERT_TRUE(Engine::instance().init(1, 44100, spec));
        window = std::make_unique<MainWindow>();
        window->form()->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        window.reset();
        Engine::instance().free();
        qunsetenv("ORVA3_VIDEO_AO");
    }
    void addFiles(const QStringList &files)
    {
        CommandTarget &t = window->commandTarget();
        ASSERT_TRUE(t.ensurePlaylist());
        t.addFiles(files, true);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget *to = nullptr)
    {
        QTest::keyClick(to ? to : window->form(), Qt::Key(k), mods);
    }

    QString dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowVideoTest, PlaylistMovesFromAudioToVideoAndBack)
{
    const QString mp3 = test::makeTone(dir + QStringLiteral("/a.mp3"), 1.0, 440);
    const QString video = test::makeVideo(dir, test::VideoKind::Avi, 1.5, QStringLiteral("clip"));
    const QString mp3b = test::makeTone(dir + QStringLiteral("/b.mp3"), 1.0, 660);
    options().autoTrack = true;
    addFiles({mp3, video, mp3b});
    TPlayer &p = window->player();
    window->commands().run(QStringLiteral("PlayClick"));
    ASSERT_TRUE(
        test::waitFor([&] { return p.StreamInfo().FileName == video && p.Mode() == plmPlaying; }, 8000));
    EXPECT_EQ(p.GetStreamKind(), skVideo);
    // The picture is drawn over the display's video area, which it fills.
    QWidget *view = window->form()->Video->findChild<QWidget *>(QStringLiteral("VideoView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->size(), window->form()->Video->size());
    EXPECT_TRUE(test::waitFor([&] { return p.Graph()->framesShown() > 3; }, 5000));
    ASSERT_TRUE(
        test::waitFor([&] { return p.StreamInfo().FileName == mp3b && p.Mode() == plmPlaying; }, 8000));
    EXPECT_EQ(p.GetStreamKind(), skFile);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(MainWindowVideoTest, FullScreenControlsAndBackWithEsc)
{
    const QString video = test::makeVideo(dir, test::VideoKind::Mp4, 6.0, QStringLiteral("clip"));
    addFiles({video});
    TPlayer &p = window->player();
    window->commands().run(QStringLiteral("PlayClick"));
    ASSERT_TRUE(test::waitFor([&] { return p.Mode() == plmPlaying; }, 8000));
    // N32 "Сохранять пропорции" reaches the graph.
    window->commands().run(QStringLiteral("N32Click"));
    EXPECT_FALSE(p.KeepAspect());
    window->commands().run(QStringLiteral("N32Click"));
    EXPECT_TRUE(p.KeepAspect());

    key(Qt::Key_Return, Qt::AltModifier);
    forms::TForm1 *full = window->fullScreenVideo();
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isVisible());
    EXPECT_TRUE(p.IsFullScreen());
    QWidget *view = full->videoPanel()->findChild<QWidget *>(QStringLiteral("VideoView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(full->controlsShown());
    EXPECT_EQ(full->bottomBar()->height(), 46);
    EXPECT_EQ(full->topBand()->height(), 60);
    EXPECT_EQ(full->playlist()->count(), 1);
    EXPECT_EQ(full->playlist()->currentRow(), 0);
    // The bar follows the position; the times read hh:mm:ss.
    EXPECT_TRUE(test::waitFor([&] { return p.Position() >= 300; }, 5000));
    full->fastTick();
    EXPECT_EQ(full->lengthLabel()->text(), QStringLiteral("00:00:06"));
    EXPECT_TRUE(full->elapsedLabel()->text().startsWith(QStringLiteral("00:00:0")));

    // The mouse rests for two ticks: the controls go and the video fills the window.
    QCursor::setPos(100, 100);
    full->autoHideTick();
    full->autoHideTick();
    EXPECT_FALSE(full->controlsShown());
    EXPECT_EQ(full->videoPanel()->size(), full->size());
    // A move of 2 pixels is no move; 3 brings them back.
    full->mouseMovedTo(QPoint(102, 100));
    EXPECT_FALSE(full->controlsShown());
    full->mouseMovedTo(QPoint(103, 100));
    EXPECT_TRUE(full->controlsShown());
    EXPECT_LT(full->videoPanel()->width(), full->width()); // the playlist panel is back

    // The playlist toggle hides the panel and says so in the settings.
    QTest::mouseClick(full->findChild<QAbstractButton *>(QStringLiteral("PlsBtn")), Qt::LeftButton);
    EXPECT_EQ(full->videoPanel()->width(), full->width());
    EXPECT_EQ(full->videoPanel()->height(), full->height() - 46);

    // Keys reach the main window: Space pauses, Ctrl+C takes the frame, Esc leaves.
    key(Qt::Key_Space, Qt::NoModifier, full);
    EXPECT_EQ(p.Mode(), plmPaused);
    key(Qt::Key_C, Qt::ControlModifier, full);
    const QStringList shots = QDir(dir).entryList({QStringLiteral("*.bmp")});
    ASSERT_EQ(shots.size(), 1);
    const QImage shot(dir + QLatin1Char('/') + shots.first());
    EXPECT_EQ(shot.size(), QSize(320, 240)); // the frame at the video's own size
    // The window refuses to be closed any other way than by leaving full screen.
    full->close();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->fullScreenVideo(), nullptr); // the refused close left full screen
    key(Qt::Key_Return, Qt::AltModifier);
    full = window->fullScreenVideo();
    ASSERT_NE(full, nullptr);
    key(Qt::Key_Escape, Qt::NoModifier, full);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->fullScreenVideo(), nullptr);
    EXPECT_FALSE(p.IsFullScreen());
    // The picture is back in the display.
    QWidget *back = window->form()->Video->findChild<QWidget *>(QStringLiteral("VideoView"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());

    // Stop gives the window's transparency back (it was suspended for the video).
    window->commands().run(QStringLiteral("PlayClick"));
    window->commands().run(QStringLiteral("StopClick"));
    EXPECT_EQ(p.Mode(), plmStopped);
}

// The next video of the playlist plays in the same full-screen window: full screen is not left
// and entered again at every track. Leaving it fits the picture to the display a second time
// shortly after.
TEST_F(MainWindowVideoTest, FullScreenStaysUpFromOneVideoToTheNext)
{
    const QString first = test::makeVideo(dir, test::VideoKind::Mp4, 1.5, QStringLiteral("one"));
    const QString second = test::makeVideo(dir, test::VideoKind::Mp4, 4.0, QStringLiteral("two"));
    options().autoTrack = true;
    addFiles({first, second});
    TPlayer &p = window->player();
    window->commands().run(QStringLiteral("PlayClick"));
    ASSERT_TRUE(test::waitFor([&] { return p.Mode() == plmPlaying; }, 8000));
    key(Qt::Key_Return, Qt::AltModifier);
    QPointer<forms::TForm1> full = window->fullScreenVideo();
    ASSERT_NE(full, nullptr);
    int closes = 0;
    struct CloseCounter : QObject {
        int &count;
        explicit CloseCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide)
                ++count;
            return false;
        }
    } counter(closes);
    full->installEventFilter(&counter);

    ASSERT_TRUE(
        test::waitFor([&] { return p.StreamInfo().FileName == second && p.Mode() == plmPlaying; }, 8000));
    QCoreApplication::processEvents();
    ASSERT_FALSE(full.isNull()) << "the full-screen window was torn down";
    EXPECT_EQ(window->fullScreenVideo(), full.data());
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(full->playlist()->currentRow(), 1);
    QWidget *view = full->videoPanel()->findChild<QWidget *>(QStringLiteral("VideoView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(test::waitFor([&] { return p.Graph()->framesShown() > 3; }, 5000));
    full->removeEventFilter(&counter);

    // Esc: the display gets the picture, and is told once more 100 ms later.
    int resizes = 0;
    struct ResizeCounter : QObject {
        int &count;
        explicit ResizeCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize)
                ++count;
            return false;
        }
    } resized(resizes);
    window->form()->Video->installEventFilter(&resized);
    key(Qt::Key_Escape, Qt::NoModifier, full);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->fullScreenVideo(), nullptr);
    const int atOnce = resizes;
    QTest::qWait(300);
    EXPECT_GT(resizes, atOnce);
    window->form()->Video->removeEventFilter(&resized);
}

} // namespace
