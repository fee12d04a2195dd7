// The main window driven as a user would: clicks, key presses and mouse drags on its named
// components, offscreen, with the engine's real-time null output and files made at test time.
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/commandtable.h"
#include "base/inifile.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "converter/encoderregistry.h"
#include "player/effects/builtinset.h"
#include "player/effects/window/eqlibform.h"
#include "player/effects/window/equaform.h"
#include "player/fileinfo.h"
#include "player/player.h"
#include "player/presets/presets.h"
#include "player/vis/visualhost.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/startup/commandtarget.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinlists.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skinmanager.h"
#include "skins/script/skinscript.h"
#include "ui/windowplace.h"
#include "ui/windowregistry.h"

#include "../audio/audiofixtures.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;
using orva3::audio::Engine;

namespace {

// The file the player has open.
QString playing(MainWindow &w)
{
    return w.player().StreamInfo().FileName;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = test::makeTempDir(QStringLiteral("mainwindow"));
        QFile::remove(paths::settingsPath());
        QDir(paths::configFolder()).removeRecursively();
        skins::TSkinManager::instance().resetForTests();
        MainWindow::trayAvailable = [] { return true; }; // a desktop with a notification area
    }
    void TearDown() override
    {
        window.reset();
        Engine::instance().free();
    }
    void writeSettings(const QByteArray &extra)
    {
        test::writeFile(paths::settingsPath(), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n" + extra);
    }
    // A new main window over a freshly started engine (the player frees it when it goes).
    MainWindow &start()
    {
        window.reset();
        Engine::instance().free();
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        spec.realTime = true;
        EXPECT_TRUE(Engine::instance().init(1, 44100, spec));
        window = std::make_unique<MainWindow>();
        QCoreApplication::processEvents();
        return *window;
    }
    QString tone(const QString &name, double seconds, int rate = 44100, int channels = 2)
    {
        return test::makeTone(dir + QLatin1Char('/') + name, seconds, 440, rate, channels);
    }
    // The example input plugin as an install ships it, listed as the settings template lists it
    // and asked first, as a first start leaves the options.
    void installShippedInputPlugin()
    {
        const QString plugins = paths::pluginsFolder();
        QDir().mkpath(plugins + QStringLiteral("/in_ffmpeg"));
        for (const char *file : {"in_ffmpeg.so", "in_ffmpeg/in_ffmpeg_codec.so"}) {
            const QString name = QString::fromLatin1(file);
            QFile::remove(plugins + QLatin1Char('/') + name);
            ASSERT_TRUE(QFile::copy(QStringLiteral(ORVA3_EXAMPLE_PLUGIN_DIR "/") + name,
                                    plugins + QLatin1Char('/') + name))
                << file;
        }
        writeSettings("[INPUT PLG]\r\nCount=1\r\nFile1=in_ffmpeg.so\r\n");
    }
    void addToDefault(const QStringList &files)
    {
        CommandTarget &t = window->commandTarget();
        ASSERT_TRUE(t.ensurePlaylist());
        t.addFiles(files, true);
    }

    QString dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowTest, TransportButtonsDriveThePlayerAndThePlaylist)
{
    writeSettings({});
    MainWindow &w = start();
    // Counting down with nothing open shows zero.
    options().timerForward = false;
    w.RefreshTimeDisplay();
    EXPECT_EQ(w.form()->TimeLabel->text(), QStringLiteral("00:00:00"));
    options().timerForward = true;

    addToDefault({tone("a.wav", 20), tone("b.wav", 20), tone("c.wav", 20)});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    EXPECT_EQ(w.playlist().CurrentEntry(), 0); // AutoPlay starts the first added entry

    QTest::mouseClick(w.form()->Pause, Qt::LeftButton);
    EXPECT_EQ(w.player().Mode(), plmPaused);
    QTest::mouseClick(w.form()->Pause, Qt::LeftButton); // pausing again does not resume
    EXPECT_EQ(w.player().Mode(), plmPaused);
    QTest::mouseClick(w.form()->Play, Qt::LeftButton);
    EXPECT_EQ(w.player().Mode(), plmPlaying);
    QTest::mouseClick(w.form()->Next, Qt::LeftButton);
    EXPECT_EQ(w.playlist().CurrentEntry(), 1);
    EXPECT_TRUE(playing(w).endsWith(QStringLiteral("b.wav")));
    QTest::keyClick(w.form(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(w.playlist().CurrentEntry(), 2);
    QTest::mouseClick(w.form()->Prev, Qt::LeftButton);
    EXPECT_EQ(w.playlist().CurrentEntry(), 1);
    QTest::mouseClick(w.form()->Stop, Qt::LeftButton);
    EXPECT_EQ(w.player().Mode(), plmStopped);
    EXPECT_EQ(w.form()->TimeLabel->text(), QStringLiteral("00:00:00"));
    // With nothing open, Play starts the current entry.
    w.player().Close();
    QTest::mouseClick(w.form()->Play, Qt::LeftButton);
    EXPECT_EQ(w.player().Mode(), plmPlaying);
    EXPECT_TRUE(playing(w).endsWith(QStringLiteral("b.wav")));
    w.StopClick();
    // Space plays when not playing and pauses when playing.
    QTest::keyClick(w.form(), Qt::Key_Space);
    EXPECT_EQ(w.player().Mode(), plmPlaying);
    QTest::keyClick(w.form(), Qt::Key_Space);
    EXPECT_EQ(w.player().Mode(), plmPaused);
}

// One table per window: every named menu item of the main and playlist windows runs a command of
// its window's table, and a skin script, the menu and the table reach the same command.
TEST_F(MainWindowTest, MenusScriptsAndKeysRunTheWindowsCommandTables)
{
    writeSettings({});
    MainWindow &w = start();
    const struct {
        QWidget *form;
        const CommandTable &table;
    } windows[] = {{w.form(), w.commands()}, {w.playlistForm(), w.playlistForm()->commands()}};
    for (const auto &win : windows)
        for (QAction *a : win.form->findChildren<QAction *>()) {
            if (a->objectName().isEmpty() || a->menu() || a->isCheckable())
                continue;
            EXPECT_TRUE(win.table.contains(a->objectName() + QStringLiteral("Click")))
                << qPrintable(win.form->objectName()) << "." << qPrintable(a->objectName())
                << " has no command";
        }

    addToDefault({tone("a.wav", 20), tone("b.wav", 20)});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    auto &scripts = skins::TSkinManager::instance().interpreter();
    scripts.RunWindowCommand(QStringLiteral("QELMFORM.N42CLICK"));
    EXPECT_EQ(w.playlist().CurrentEntry(), 1) << "the tray menu's next track, from a script";
    w.form()->findChild<QAction *>(QStringLiteral("N41"))->trigger();
    EXPECT_EQ(w.playlist().CurrentEntry(), 0) << "the tray menu's previous track";
    ASSERT_TRUE(w.commands().run(QStringLiteral("pauseclick")));
    EXPECT_EQ(w.player().Mode(), plmPaused);
}

TEST_F(MainWindowTest, PositionBarAndArrowKeysOnATenMinuteTrack)
{
    writeSettings({});
    MainWindow &w = start();
    addToDefault({tone("long.wav", 600, 8000, 1)});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    ASSERT_NEAR(double(w.player().GetLength()), 600'000.0, 50.0);

    // Paused: the bar moves, the position does not.
    w.PauseClick();
    const quint32 before = w.player().Position();
    skins::TspSkinTrackBar *bar = w.form()->TrackPosition;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    EXPECT_NEAR(bar->value(), 50, 1);
    EXPECT_EQ(w.player().Position(), before);

    // Playing: the release seeks.
    w.PlayClick();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    EXPECT_NEAR(double(w.player().Position()), 600'000.0 * bar->value() / 100.0, 1500.0);

    // Right without Ctrl: 5 % of ten minutes is 30 seconds.
    const quint32 at = w.player().Position();
    QTest::keyClick(w.form(), Qt::Key_Right);
    EXPECT_NEAR(double(w.player().Position()) - double(at), 30'000.0, 1000.0);
    QTest::keyClick(w.form(), Qt::Key_Left);
    EXPECT_NEAR(double(w.player().Position()), double(at), 1000.0);
}

// The window's keys act whichever control of the window has the focus: activating the window
// puts it on no button, and a button or a slider that has it anyway (a click, a skin script)
// still leaves Space, the arrows and Ctrl+arrows to the window.
TEST_F(MainWindowTest, WindowKeysWinOverAFocusedControl)
{
    writeSettings({});
    MainWindow &w = start();
    forms::TQELMForm *f = w.form();
    addToDefault({tone("k1.wav", 200, 8000, 1), tone("k2.wav", 200, 8000, 1), tone("k3.wav", 200, 8000, 1)});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    EXPECT_EQ(qobject_cast<QAbstractButton *>(QApplication::focusWidget()), nullptr);
    EXPECT_EQ(qobject_cast<QAbstractSlider *>(QApplication::focusWidget()), nullptr);

    const struct {
        const char *name;
        QWidget *control;
    } controls[] = {{"Play", f->Play}, {"Next", f->Next}, {"Volumebar", f->Volumebar}};
    int entry = w.playlist().CurrentEntry();
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        c.control->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), c.control);
        const int volume = f->Volumebar->value();

        ASSERT_EQ(w.player().Mode(), plmPlaying);
        QTest::keyClick(c.control, Qt::Key_Space);
        EXPECT_EQ(w.player().Mode(), plmPaused);
        // Right: 5 % of 200 seconds, paused so that the clock does not blur it.
        const quint32 at = w.player().Position();
        QTest::keyClick(c.control, Qt::Key_Right);
        EXPECT_NEAR(double(w.player().Position()) - double(at), 10'000.0, 500.0);
        QTest::keyClick(c.control, Qt::Key_Space);
        EXPECT_EQ(w.player().Mode(), plmPlaying);

        QTest::keyClick(c.control, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(w.playlist().CurrentEntry(), entry + 1);
        QTest::keyClick(c.control, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(w.playlist().CurrentEntry(), entry);
        EXPECT_EQ(f->Volumebar->value(), volume);
        EXPECT_EQ(QApplication::focusWidget(), c.control); // the arrows did not move the focus
    }
}

TEST_F(MainWindowTest, AutoTrackOffStopsOnTheTrackThatEnded)
{
    writeSettings("[MAIN]\r\nAutoTrack=0\r\n");
    MainWindow &w = start();
    addToDefault({tone("one.wav", 0.4), tone("two.wav", 0.4)});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmStopped; }));
    QTest::qWait(300); // a window for a next track that must not start
    EXPECT_EQ(w.player().Mode(), plmStopped);
    EXPECT_EQ(w.playlist().CurrentEntry(), 0);
    EXPECT_TRUE(playing(w).endsWith(QStringLiteral("one.wav")));
}

TEST_F(MainWindowTest, ACorruptFileIsSkippedWithOneMessage)
{
    // No background scan, so the damaged file is really opened (a scan would disable it first).
    writeSettings("[MAIN]\r\naUTOsCAN=0\r\n");
    MainWindow &w = start();
    const QString bad = test::writeFile(dir + QStringLiteral("/broken.mp3"), QByteArray(4096, '\x5a'));
    addToDefault({tone("first.wav", 20), bad, tone("third.wav", 20)});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    w.NextClick();
    EXPECT_EQ(w.playlist().CurrentEntry(), 2);
    EXPECT_EQ(w.player().Mode(), plmPlaying);
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("broken.mp3")))
        << "the box names the file";

    // A failed open leaves none of the previous file's facts on screen.
    EXPECT_NE(w.form()->SampleRate->text(), QStringLiteral("00.0 KHz"));
    EXPECT_FALSE(w.playlist().PlayEntry(1));
    EXPECT_EQ(w.form()->SampleRate->text(), QStringLiteral("00.0 KHz"));
    EXPECT_EQ(w.form()->BitRate->text(), QStringLiteral("000 Kbps"));
}

TEST_F(MainWindowTest, EdgesResizeWithinTheSkinPicture)
{
    writeSettings({});
    MainWindow &w = start();
    forms::TQELMForm *f = w.form();
    const QSize picture = f->skinData()->windowSize();
    ASSERT_FALSE(picture.isEmpty());
    f->resize(picture.width() + 100, f->height());
    QCoreApplication::processEvents();
    // Right edge dragged far to the left: the width stops at the picture's.
    QTest::mousePress(f->Label1, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(f->Label1, Qt::LeftButton, {}, QPoint(1 - 400, 1));
    EXPECT_EQ(f->width(), picture.width());
    // Left edge dragged out by 40 pixels: wider, the right edge stays.
    const int right = f->geometry().right();
    QTest::mousePress(f->Label3, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(f->Label3, Qt::LeftButton, {}, QPoint(1 - 40, 1));
    EXPECT_EQ(f->width(), picture.width() + 40);
    EXPECT_EQ(f->geometry().right(), right);
}

// The equalizer: saved far off the screen it shows on it; its three edge strips resize it, never
// below its skin picture; a playlist grown by its bottom edge pushes the glued equalizer down.
TEST_F(MainWindowTest, EqualizerComesBackOnScreenResizesByItsStripsAndFollowsThePlaylist)
{
    writeSettings("[MAIN]\r\nEQUALeft=5000\r\nEQUATOP=3000\r\nEQUASHOW=1\r\nPLSSHOW=1\r\n");
    MainWindow &w = start();
    forms::TEQUAForm *eq = w.equalizerForm();
    ASSERT_TRUE(eq->isVisible());
    const QRect area = ui::desktopArea();
    EXPECT_TRUE(area.contains(eq->frameGeometry())) << eq->x() << "," << eq->y();
    // The Part's rule: the bottom and the right edge meet the screen's.
    EXPECT_EQ(eq->frameGeometry().bottom(), area.bottom());
    EXPECT_EQ(eq->frameGeometry().right(), area.right());

    eq->move(100, 100);
    eq->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); // the default skin's fixes it
    const QSize picture = eq->skinData()->windowSize();
    ASSERT_FALSE(picture.isEmpty());
    for (QWidget *strip : {static_cast<QWidget *>(eq->LabelLeft), static_cast<QWidget *>(eq->LabelRight),
                           static_cast<QWidget *>(eq->LabelBottm)})
        strip->show(); // the default skin keeps them out of sight
    const QRect start = eq->geometry();
    QTest::mousePress(eq->LabelRight, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(eq->LabelRight, Qt::LeftButton, {}, QPoint(31, 1));
    EXPECT_EQ(eq->width(), start.width() + 30);
    QTest::mousePress(eq->LabelBottm, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(eq->LabelBottm, Qt::LeftButton, {}, QPoint(1, 21));
    EXPECT_EQ(eq->height(), start.height() + 20);
    const int right = eq->geometry().right();
    QTest::mousePress(eq->LabelLeft, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(eq->LabelLeft, Qt::LeftButton, {}, QPoint(1 - 40, 1));
    EXPECT_EQ(eq->width(), start.width() + 70);
    EXPECT_EQ(eq->geometry().right(), right);
    QTest::mousePress(eq->LabelLeft, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(eq->LabelLeft, Qt::LeftButton, {}, QPoint(1 + 1000, 1));
    EXPECT_EQ(eq->width(), picture.width());
    EXPECT_EQ(eq->geometry().right(), right);

    // Glued under the playlist; the playlist's bottom edge dragged 60 pixels down.
    forms::TPLSForm *pls = w.playlistForm();
    pls->move(100, 100);
    eq->move(100, pls->y() + pls->height());
    QCoreApplication::processEvents();
    const int plsHeight = pls->height();
    const QPoint edge(20, pls->height() - 2);
    QTest::mousePress(pls, Qt::LeftButton, {}, edge);
    QTest::mouseMove(pls, edge + QPoint(0, 60));
    QTest::mouseRelease(pls, Qt::LeftButton, {}, edge + QPoint(0, 60));
    ASSERT_EQ(pls->height(), plsHeight + 60) << "the playlist did not grow";
    EXPECT_EQ(eq->y(), pls->y() + pls->height());
}

TEST_F(MainWindowTest, GluedWindowsFollowTheMainWindow)
{
    writeSettings("[MAIN]\r\nEQUASHOW=1\r\nPLSSHOW=1\r\nMLSHOW=1\r\n");
    MainWindow &w = start();
    forms::TQELMForm *f = w.form();
    f->move(100, 60);
    QCoreApplication::processEvents();
    QWidget *pls = w.playlistForm();
    QWidget *eq = w.equalizerForm();
    QWidget *ml = w.mediaLibraryForm();
    pls->move(f->x(), f->frameGeometry().bottom() + 2); // one pixel below
    eq->move(pls->x(), pls->frameGeometry().bottom() + 1);
    ml->move(f->x() + 500, 400); // far away
    // The video utilities glue as well: against the equalizer's right edge.
    ASSERT_TRUE(w.commands().run(QStringLiteral("N7Click")));
    QWidget *video = ui::WindowRegistry::instance().find(QStringLiteral("VideoZip"));
    ASSERT_NE(video, nullptr);
    video->move(eq->frameGeometry().right() + 2, eq->y());
    QCoreApplication::processEvents();

    w.beginGlue(); // a press on a caption object
    const QPoint plsAt = pls->pos(), eqAt = eq->pos(), mlAt = ml->pos(), videoAt = video->pos();
    f->move(f->pos() + QPoint(30, 20));
    ASSERT_TRUE(test::waitFor([&] { return pls->pos() != plsAt; }, 2000));
    EXPECT_EQ(pls->pos(), plsAt + QPoint(30, 20));
    EXPECT_EQ(eq->pos(), eqAt + QPoint(30, 20));
    EXPECT_EQ(video->pos(), videoAt + QPoint(30, 20));
    EXPECT_EQ(ml->pos(), mlAt);
    video->close();
}

// A first start places the playlist and the equalizer under the main window; a drag on the
// main window's caption, as the mouse does it, takes both along.
TEST_F(MainWindowTest, CaptionDragOnAFirstStartTakesTheWindowsBelowAlong)
{
    writeSettings("[MAIN]\r\nEQUASHOW=1\r\nPLSSHOW=1\r\n");
    MainWindow &w = start();
    forms::TQELMForm *f = w.form();
    QWidget *pls = w.playlistForm();
    QWidget *eq = w.equalizerForm();
    ASSERT_TRUE(pls->isVisible() && eq->isVisible());
    EXPECT_EQ(pls->y(), f->frameGeometry().bottom() + 1);
    EXPECT_EQ(eq->y(), pls->frameGeometry().bottom() + 1);

    const QPoint grip(60, 8);
    ASSERT_TRUE(f->skinForm()->objectAt(grip).contains(QStringLiteral("caption"), Qt::CaseInsensitive));
    const QPoint mainAt = f->pos(), plsAt = pls->pos(), eqAt = eq->pos();
    const QPoint start = f->mapToGlobal(grip);
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(global - f->pos()), QPointF(global), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(f, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, start + QPoint(10, 6) * step, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(40, 24), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(test::waitFor([&] { return eq->pos() == eqAt + QPoint(40, 24); }, 2000));
    EXPECT_EQ(f->pos(), mainAt + QPoint(40, 24));
    EXPECT_EQ(pls->pos(), plsAt + QPoint(40, 24));
}

TEST_F(MainWindowTest, TrayWithAToolWindowOpenHidesWithoutMinimising)
{
    writeSettings("[MAIN]\r\nPLSSHOW=1\r\nEQUASHOW=0\r\n");
    MainWindow &w = start();
    // The names the options and plugins windows are registered under.
    for (const QString &name : {QStringLiteral("OptionForm"), QStringLiteral("PluginsForm")}) {
        QWidget *tool = ui::WindowRegistry::instance().toolWindow(name, [] { return new QWidget; });
        w.ToggleTray();
        EXPECT_FALSE(w.form()->isVisible()) << name.toStdString();
        EXPECT_FALSE(w.form()->isMinimized()) << name.toStdString();
        EXPECT_FALSE(w.playlistForm()->isVisible());
        delete tool;

        w.ToggleTray(); // back: the windows as they were
        EXPECT_TRUE(w.form()->isVisible());
        EXPECT_TRUE(w.playlistForm()->isVisible());
        EXPECT_FALSE(w.equalizerForm()->isVisible());
    }
}

// The tray's "Окна" lists each tool window that exists but is hidden, and reopens it.
TEST_F(MainWindowTest, TrayWindowsMenuListsHiddenToolWindows)
{
    writeSettings({});
    MainWindow &w = start();
    QMenu *tray = w.form()->TrayMenu;
    auto entry = [&](const char *name) { return tray->findChild<QAction *>(QString::fromLatin1(name)); };
    const struct {
        const char *item, *window;
    } rows[] = {{"N5", "EncoderForm"}, {"N49", "VideoZip"}, {"N24", "TagEditor"}};
    for (const auto &row : rows) {
        ASSERT_NE(entry(row.item), nullptr) << row.item;
        QWidget *tool = ui::WindowRegistry::instance().open(QString::fromLatin1(row.window));
        ASSERT_NE(tool, nullptr) << row.window;
        Q_EMIT tray->aboutToShow();
        EXPECT_FALSE(entry(row.item)->isVisible()) << row.window << " shows";
        tool->hide(); // its "Спрятать"
        Q_EMIT tray->aboutToShow();
        EXPECT_TRUE(entry(row.item)->isVisible()) << row.window;
        EXPECT_TRUE(w.form()->WindowsMenu->menuAction()->isEnabled()) << row.window;
        entry(row.item)->trigger();
        EXPECT_TRUE(tool->isVisible()) << row.window;
        tool->close();
        QCoreApplication::processEvents();
    }
}

// Without a notification area "to the tray" goes to the task bar: nothing is lost from sight,
// and restoring the main window there brings its windows back. F4's information, which a tray
// balloon would show, shows in the media library's information page.
TEST_F(MainWindowTest, WithoutATrayTheTaskBarHoldsTheProgram)
{
    writeSettings("[MAIN]\r\nPLSSHOW=1\r\nEQUASHOW=0\r\n");
    MainWindow &w = start();
    MainWindow::trayAvailable = [] { return false; };
    forms::TQELMForm *f = w.form();
    const QRect button = f->skinForm()->objectRect(QStringLiteral("mintotray"));
    ASSERT_TRUE(button.isValid());
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, button.center());
        else
            w.commands().run(QStringLiteral("N4Click")); // the menu's "Свернуть в трей"
        ASSERT_TRUE(test::waitFor([&] { return f->isMinimized(); }, 5000)) << "round " << round;
        EXPECT_TRUE(f->isVisible()) << "round " << round;
        EXPECT_FALSE(w.playlistForm()->isVisible());
        f->showNormal(); // the task bar's restore
        ASSERT_TRUE(test::waitFor([&] { return w.playlistForm()->isVisible(); }, 5000)) << "round " << round;
        EXPECT_FALSE(f->isMinimized());
    }

    // The window system's minimise takes the companions along; the show/hide key brings all back.
    f->showMinimized();
    ASSERT_TRUE(test::waitFor([&] { return !w.playlistForm()->isVisible(); }, 5000));
    ASSERT_TRUE(f->isVisible());
    ASSERT_TRUE(f->isMinimized());
    w.commands().run(QStringLiteral("TrayIconClick"));
    ASSERT_TRUE(test::waitFor([&] { return w.playlistForm()->isVisible(); }, 5000)) << f->isMinimized();
    EXPECT_FALSE(f->isMinimized());
    // The remote control's Raise brings the program back from the task bar as well.
    f->showMinimized();
    ASSERT_TRUE(test::waitFor([&] { return !w.playlistForm()->isVisible(); }, 5000));
    w.commands().run(QStringLiteral("ShowMainWindow"));
    ASSERT_TRUE(test::waitFor([&] { return w.playlistForm()->isVisible(); }, 5000)) << f->isMinimized();
    EXPECT_FALSE(f->isMinimized());

    addToDefault({tone("info.wav", 5)});
    options().showIndex = 1; // through the tray
    QTest::keyClick(f, Qt::Key_F4);
    ASSERT_TRUE(test::waitFor([&] { return w.mediaLibraryForm()->isVisible(); }, 3000));
}

// The skin's "mintotray" button and the window system's minimise both take the player to the
// tray: every window hidden, and the tray brings them back; a second round works the same.
TEST_F(MainWindowTest, MinimisingHidesEveryWindowUntilTheTrayBringsThemBack)
{
    writeSettings("[MAIN]\r\nPLSSHOW=1\r\nEQUASHOW=0\r\n");
    MainWindow &w = start();
    forms::TQELMForm *f = w.form();
    const QRect button = f->skinForm()->objectRect(QStringLiteral("mintotray"));
    ASSERT_TRUE(button.isValid());
    auto backFromTray = [&] {
        ASSERT_FALSE(f->isVisible());
        w.ToggleTray();
        QCoreApplication::processEvents();
        EXPECT_TRUE(f->isVisible());
        EXPECT_FALSE(f->isMinimized());
        EXPECT_TRUE(w.playlistForm()->isVisible());
    };
    for (int round = 0; round < 2; ++round) {
        QTest::mouseClick(f, Qt::LeftButton, Qt::NoModifier, button.center());
        test::waitFor([&] { return !f->isVisible() && !w.playlistForm()->isVisible(); }, 5000);
        EXPECT_FALSE(f->isVisible()) << "round " << round;
        EXPECT_FALSE(w.playlistForm()->isVisible());
        backFromTray();
    }
    // Coming back, the window is never shown while still minimised: it would be mapped iconic and
    // a window manager may leave it hidden.
    struct ShownMinimised : QObject {
        int count = 0;
        bool eventFilter(QObject *watched, QEvent *e) override
        {
            if (e->type() == QEvent::Show && static_cast<QWidget *>(watched)->isMinimized())
                ++count;
            return false;
        }
    } shownMinimised;
    f->installEventFilter(&shownMinimised);
    for (int round = 0; round < 2; ++round) {
        f->showMinimized(); // the window system's minimise
        test::waitFor([&] { return !f->isVisible() && !w.playlistForm()->isVisible(); }, 5000);
        EXPECT_FALSE(f->isVisible()) << "round " << round;
        EXPECT_FALSE(w.playlistForm()->isVisible());
        backFromTray();
    }
    f->removeEventFilter(&shownMinimised);
    EXPECT_EQ(shownMinimised.count, 0);
}

// A hidden companion window costs nothing: the equalizer and the media library are made when first
// shown, in their saved place and roll-up state; a window never made keeps its saved state.
TEST_F(MainWindowTest, CompanionWindowsAreMadeOnFirstUseAndKeepTheirSavedState)
{
    writeSettings("[MAIN]\r\nEQUASHOW=0\r\nMLSHOW=0\r\nEQUALeft=300\r\nEQUATOP=410\r\n"
                  "EQUAFormRoll=1\r\nmLLeft=77\r\nmLTOP=88\r\n");
    MainWindow &w = start();
    ui::WindowRegistry &registry = ui::WindowRegistry::instance();
    EXPECT_EQ(registry.find(QStringLiteral("EQUAForm")), nullptr);
    EXPECT_EQ(registry.find(QStringLiteral("MediaLibForm")), nullptr);

    QTest::mouseClick(w.form()->equa, Qt::LeftButton);
    auto *eq = registry.find<skins::TSkinnedForm>(QStringLiteral("EQUAForm"));
    ASSERT_NE(eq, nullptr);
    EXPECT_TRUE(eq->isVisible());
    EXPECT_TRUE(w.form()->equa->isChecked());
    EXPECT_EQ(eq->pos(), QPoint(300, 410));
    EXPECT_TRUE(eq->skinForm()->isRolledUp());

    w.SaveOnClose();
    const IniFile settings(paths::settingsPath());
    EXPECT_TRUE(settings.readBool(QStringLiteral("MAIN"), QStringLiteral("EQUASHOW"), false));
    EXPECT_FALSE(settings.readBool(QStringLiteral("MAIN"), QStringLiteral("MLSHOW"), true));
    EXPECT_EQ(settings.readInteger(QStringLiteral("MAIN"), QStringLiteral("mLLeft"), 0), 77);
    EXPECT_EQ(settings.readInteger(QStringLiteral("MAIN"), QStringLiteral("mLTOP"), 0), 88);
    EXPECT_EQ(registry.find(QStringLiteral("MediaLibForm")), nullptr) << "saving makes no window";
}

// The visualisation draws the player's state with the applied skin's pictures.
TEST_F(MainWindowTest, TheVisualisationTakesTheStatusPicturesOfEachSkin)
{
    writeSettings({});
    MainWindow &w = start();
    EXPECT_EQ(w.player().Vis().StatusImages().size(), 6) << "the default skin's";
    ASSERT_TRUE(skins::TSkinManager::instance().ApplySkinPackageBytes(QByteArrayLiteral("not a skin")));
    EXPECT_TRUE(w.player().Vis().StatusImages().isEmpty()) << "a skin without them";
    ASSERT_TRUE(skins::TSkinManager::instance().ApplyBuiltinPackage());
    EXPECT_EQ(w.player().Vis().StatusImages().size(), 6);
}

namespace {
// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Runs the event loop for ms milliseconds.
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
} // namespace

// The display costs nothing where nobody sees it: minimised, the visualisation, the time and the
// scrolling line are not drawn, and they are again at the restore. Paused, the picture and the
// line are drawn until they have settled and then held; playing again, they move on.
TEST_F(MainWindowTest, TheDisplayDrawsNothingMinimisedAndSettlesWhenNothingPlays)
{
    writeSettings("[MAIN]\r\nVISIndex=1\r\nVISINT=10\r\nRUNINTERVAL=10\r\n");
    MainWindow &w = start();
    MainWindow::trayAvailable = [] { return false; }; // minimised, the main window stays visible
    forms::TQELMForm *f = w.form();
    addToDefault({tone("display.wav", 60)});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    ASSERT_TRUE(test::waitFor([&] { return !f->Image->isVisible(); }, 3000)) << "the visualisation draws";
    PaintCounter video, line;
    f->Video->installEventFilter(&video);
    f->InfoLabel->installEventFilter(&line);
    pump(300);
    EXPECT_GT(video.count, 5) << "playing, the picture moves";
    EXPECT_GT(line.count, 5) << "and the line scrolls";

    f->showMinimized();
    ASSERT_TRUE(test::waitFor([&] { return f->isMinimized(); }, 5000));
    ASSERT_TRUE(f->isVisible());
    pump(100);
    const QString time = f->TimeLabel->text();
    video.count = line.count = 0;
    pump(1000);
    EXPECT_EQ(video.count, 0) << "minimised";
    EXPECT_EQ(line.count, 0);
    EXPECT_EQ(f->TimeLabel->text(), time) << "the time display waits for the restore";
    f->showNormal();
    ASSERT_TRUE(test::waitFor([&] { return !f->isMinimized(); }, 5000));
    EXPECT_NE(f->TimeLabel->text(), time) << "brought up to date at the restore";
    pump(300);
    EXPECT_GT(video.count, 5) << "restored";

    w.PauseClick();
    ASSERT_EQ(w.player().Mode(), plmPaused);
    // 60 frames of 10 ms, and a line of at most a few hundred characters at 10 ms a step.
    ASSERT_TRUE(test::waitFor(
        [&] {
            video.count = line.count = 0;
            pump(300);
            return video.count == 0 && line.count == 0;
        },
        10000))
        << "paused, the display comes to rest";
    const QString title = f->InfoLabel->toolTip();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_TRUE(f->InfoLabel->text().startsWith(title)) << "the whole line from its start";
    EXPECT_FALSE(f->Image->isVisible()) << "the held picture stays on the display";
    EXPECT_GE(w.timer(1).interval(), 500) << "held, the display's timers only look for a change";
    EXPECT_GE(w.timer(3).interval(), 500);

    w.PlayClick();
    ASSERT_EQ(w.player().Mode(), plmPlaying);
    EXPECT_EQ(w.timer(1).interval(), 10) << "back at once";
    EXPECT_EQ(w.timer(3).interval(), 10);
    video.count = line.count = 0;
    pump(300);
    EXPECT_GT(video.count, 5) << "playing again, the picture moves";
    EXPECT_GT(line.count, 5);
    f->Video->removeEventFilter(&video);
    f->InfoLabel->removeEventFilter(&line);
}

// Skin scripts reach the other subsystems' windows by their names while they exist, and a
// companion window before its first showing; a closed tool window is not made by a path.
TEST_F(MainWindowTest, ScriptPathsReachTheWindowsOfEverySubsystem)
{
    writeSettings("[MAIN]\r\nEQUASHOW=0\r\n");
    MainWindow &w = start();
    ui::WindowRegistry &registry = ui::WindowRegistry::instance();
    skins::script::SkinScriptInterpreter &script = skins::TSkinManager::instance().interpreter();
    const auto hint = [&](const char *path) {
        script.RunScript(
            QStringLiteral("ChangeProperty(\"%1\",\"Hint\",\"from the skin\");").arg(QLatin1String(path)));
    };

    hint("EncoderForm.StartBtn");
    EXPECT_EQ(registry.find(QStringLiteral("EncoderForm")), nullptr) << "a path opens no tool window";
    ASSERT_TRUE(w.commands().run(QStringLiteral("EncoderClick")));
    ASSERT_TRUE(w.commands().run(QStringLiteral("N20Click"))); // the tag editor
    hint("EncoderForm.StartBtn");
    hint("TAgEditor.Button4");
    auto *encoder = registry.find(QStringLiteral("EncoderForm"));
    auto *tags = registry.find(QStringLiteral("TagEditor"));
    ASSERT_TRUE(encoder && tags);
    EXPECT_EQ(encoder->findChild<QWidget *>(QStringLiteral("StartBtn"))->toolTip(),
              QStringLiteral("from the skin"));
    EXPECT_EQ(tags->findChild<QWidget *>(QStringLiteral("Button4"))->toolTip(),
              QStringLiteral("from the skin"));

    ASSERT_EQ(registry.find(QStringLiteral("EQUAForm")), nullptr);
    hint("EQUAForm.EQCheck");
    auto *eq = registry.find<forms::TEQUAForm>(QStringLiteral("EQUAForm"));
    ASSERT_NE(eq, nullptr) << "the equalizer is made for the script";
    EXPECT_FALSE(eq->isVisible());
    EXPECT_EQ(eq->findChild<QWidget *>(QStringLiteral("EQCheck"))->toolTip(),
              QStringLiteral("from the skin"));

    // Window commands reach a companion window not made yet, as paths do; a tool window's
    // commands act only while it exists.
    skins::script::WindowCommandRegistry &commands = script.windowCommands();
    ASSERT_EQ(registry.find(QStringLiteral("MediaLibForm")), nullptr);
    EXPECT_TRUE(commands.run(u"MEDIALIBFORM", u"STOPCLICK"));
    EXPECT_NE(registry.find(QStringLiteral("MediaLibForm")), nullptr) << "made for the command";
    EXPECT_TRUE(commands.run(u"EncoderForm", u"N11CLICK")) << "the open converter's Close";
    EXPECT_TRUE(test::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return registry.find(QStringLiteral("EncoderForm")) == nullptr;
    }));
    EXPECT_FALSE(commands.run(u"ENCODERFORM", u"N11CLICK"));
    EXPECT_EQ(registry.find(QStringLiteral("EncoderForm")), nullptr) << "a command opens no tool window";
    tags->close();
}

TEST_F(MainWindowTest, RolledUpWindowsComeBackToTheirNormalHeight)
{
    writeSettings({});
    {
        MainWindow &w = start();
        skins::TSkinnedForm *library = w.mediaLibraryForm();
        skins::TSkinnedForm *playlist = w.playlistForm();
        for (skins::TSkinnedForm *f : {library, playlist}) {
            f->resize(f->width(), 260);
            f->skinForm()->setRolledUp(true);
            ASSERT_LT(f->height(), 100);
        }
        w.SaveOnClose();
    }
    const IniFile settings(paths::settingsPath());
    EXPECT_EQ(settings.readInteger(QStringLiteral("MAIN"), QStringLiteral("mLHeight"), 0), 260);
    EXPECT_EQ(settings.readInteger(QStringLiteral("MAIN"), QStringLiteral("PLSHeight"), 0), 260);

    MainWindow &again = start();
    for (skins::TSkinnedForm *f : {static_cast<skins::TSkinnedForm *>(again.mediaLibraryForm()),
                                   static_cast<skins::TSkinnedForm *>(again.playlistForm())}) {
        EXPECT_TRUE(f->skinForm()->isRolledUp()) << f->objectName().toStdString();
        f->skinForm()->setRolledUp(false);
        EXPECT_EQ(f->height(), 260) << f->objectName().toStdString();
    }
}

// The file managers' menu decides from the shell information file, so it is there from the
// start of a first run, with the playlist formats every reader takes; the converter's list of
// an earlier run stands until the converter has run in this one.
TEST_F(MainWindowTest, ShellInformationIsWrittenAtStart)
{
    writeSettings({});
    QFile::remove(ShellInfoPath());
    test::writeFile(ShellInfoPath(), "[ENCODER]\r\nReaded=*.earlier;\r\n");
    start();
    const IniFile info(ShellInfoPath());
    const QString playlists = info.readString(QStringLiteral("PLAYABLE"), QStringLiteral("playlist"));
    for (const char *mask : {"*.pls;", "*.m3u;", "*.pla;"})
        EXPECT_TRUE(playlists.contains(QLatin1String(mask), Qt::CaseInsensitive)) << mask;
    EXPECT_TRUE(info.readString(QStringLiteral("PLAYABLE"), QStringLiteral("Audio"))
                    .contains(QStringLiteral("*.mp3;"), Qt::CaseInsensitive));
    const converter::EncoderRegistry &encoders = converter::EncoderRegistry::instance();
    EXPECT_EQ(info.readString(QStringLiteral("ENCODER"), QStringLiteral("Readed")),
              encoders.builtInsLoaded() ? encoders.readablePatterns() : QStringLiteral("*.earlier;"));
}

TEST_F(MainWindowTest, StateIsSavedInOrderAndRestoredAtTheNextStart)
{
    writeSettings(
        "[MAIN]\r\nLeft=100\r\nTOP=120\r\nPLSSHOW=0\r\nEQUASHOW=1\r\nEQUALeft=300\r\nEQUATOP=310\r\n"
        "SKIN=/no/such/skin.o3sp\r\n");
    {
        MainWindow &w = start();
        EXPECT_EQ(w.form()->pos(), QPoint(100, 120));
        EXPECT_FALSE(w.playlistForm()->isVisible());
        EXPECT_TRUE(w.equalizerForm()->isVisible());
        EXPECT_EQ(w.equalizerForm()->pos(), QPoint(300, 310));
        // A missing skin file falls back to the built-in skin: the picture's size.
        EXPECT_GT(w.form()->width(), 100);

        addToDefault({tone("x.wav", 30), tone("y.wav", 30)});
        ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
        w.NextClick();
        w.form()->Volumebar->setValue(40);
        QTest::mouseClick(w.form()->randomtrack, Qt::LeftButton);
        w.equalizerForm()->move(320, 330);
        QSignalSpy closed(&w, &MainWindow::closed);
        w.form()->close();
        ASSERT_TRUE(test::waitFor([&] { return closed.count() == 1; }));
    }
    const IniFile settings(paths::settingsPath());
    // The close-time keys in their order (a fresh section keeps the order of writing).
    const QStringList keys = settings.readSection(QStringLiteral("MAIN"));
    const QStringList expected{
        QStringLiteral("DARK"),       QStringLiteral("BRIG"),    QStringLiteral("PLS_VIdeo"),
        QStringLiteral("PLSREstore"), QStringLiteral("LASTDIR"), QStringLiteral("AUDRestore"),
        QStringLiteral("COLORTHEME"), QStringLiteral("SPEED"),   QStringLiteral("BALANCE")};
    for (int i = 1; i < expected.size(); ++i)
        EXPECT_LT(keys.indexOf(expected[i - 1]), keys.indexOf(expected[i])) << expected[i].toStdString();
    EXPECT_LT(keys.indexOf(QStringLiteral("PLAYER")), keys.indexOf(QStringLiteral("POS")));
    EXPECT_LT(keys.indexOf(QStringLiteral("VisIndex")), keys.indexOf(QStringLiteral("Replay")));
    EXPECT_EQ(settings.readInteger(QStringLiteral("MAIN"), QStringLiteral("PLAYER"), -1), int(plmPlaying));
    EXPECT_EQ(settings.readInteger(QStringLiteral("MAIN"), QStringLiteral("TrackIndex"), -1), 1);

    MainWindow &again = start();
    EXPECT_EQ(again.form()->Volumebar->value(), 40);
    EXPECT_TRUE(again.form()->randomtrack->isChecked());
    EXPECT_TRUE(again.playlist().randomOrder());
    EXPECT_EQ(again.equalizerForm()->pos(), QPoint(320, 330));
    ASSERT_EQ(again.playlist().rowCount(), 2);
    EXPECT_EQ(again.playlist().CurrentEntry(), 1);
    // It was playing when it closed: with PLAYONSTART it plays the same track again.
    EXPECT_EQ(again.player().Mode(), plmPlaying);
    EXPECT_TRUE(playing(again).endsWith(QStringLiteral("y.wav")));
}

// The band gain the engine has on the playing channel (NaN: no band effect).
float engineGain(MainWindow &w, int band)
{
    std::vector<float> params;
    if (!Engine::instance().fxGetParameters(w.player().BandEffect(band), &params) || params.size() < 3)
        return std::nanf("");
    return params[2];
}

TEST_F(MainWindowTest, EqualizerWindowChangesWhatPlaysAndComesBackAfterARestart)
{
    writeSettings("[MAIN]\r\nEQUASHOW=1\r\n");
    QDir().mkpath(paths::configFolder()); // the user preset is kept only where the folder exists
    constexpr int kChorus = 0;
    {
        MainWindow &w = start();
        forms::TEQUAForm *eq = w.equalizerForm();
        ASSERT_NE(eq, nullptr);
        addToDefault({tone("a.wav", 30), tone("b.wav", 30)});
        ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));

        // A slider is a band's gain in tenths of a dB, sent to the playing channel at once.
        eq->Sliders[4]->setValue(-60);
        EXPECT_FLOAT_EQ(w.player().EqualizerGains()[4], -6.0f);
        EXPECT_FLOAT_EQ(engineGain(w, 4), -6.0f);

        // "Вкл" off takes the ten bands off the channel, on brings them back with their gains.
        ASSERT_TRUE(eq->EQCheck->isChecked());
        QTest::mouseClick(eq->EQCheck, Qt::LeftButton);
        for (int band = 0; band < 10; ++band)
            EXPECT_EQ(w.player().BandEffect(band), 0u) << band;
        QTest::mouseClick(eq->EQCheck, Qt::LeftButton);
        EXPECT_FLOAT_EQ(engineGain(w, 4), -6.0f);

        // Chorus chosen and ticked: on the channel now and on the next track's channel.
        eq->EffectList->setCurrentIndex(eq->EffectList->findText(QStringLiteral("CHORUS")));
        ASSERT_GE(eq->EffectList->currentIndex(), 0);
        QTest::mouseClick(eq->EQEffCheck, Qt::LeftButton);
        EXPECT_TRUE(effects::builtinSet().IsEnabled(kChorus));
        EXPECT_NE(effects::builtinSet().EffectHandle(kChorus), 0u);
        eq->Effects[0]->setValue(77); // wet/dry mix
        const uint32_t firstChannel = w.player().ChannelHandle();
        w.NextClick();
        ASSERT_TRUE(test::waitFor([&] { return playing(w).endsWith(QStringLiteral("b.wav")); }));
        EXPECT_NE(w.player().ChannelHandle(), firstChannel);
        EXPECT_EQ(effects::builtinSet().Channel(), w.player().ChannelHandle());
        std::vector<float> chorus;
        ASSERT_TRUE(Engine::instance().fxGetParameters(effects::builtinSet().EffectHandle(kChorus), &chorus));
        EXPECT_FLOAT_EQ(chorus.at(0), 77.0f);
        EXPECT_FLOAT_EQ(engineGain(w, 4), -6.0f);
        EXPECT_EQ(eq->EffectList->currentText(), QStringLiteral("CHORUS")) << "a new open keeps the choice";

        QSignalSpy closed(&w, &MainWindow::closed);
        w.form()->close();
        ASSERT_TRUE(test::waitFor([&] { return closed.count() == 1; }));
    }
    // What a new process would have: a set with nothing on.
    for (int i = 0; i < effects::kBuiltinEffectCount; ++i)
        effects::builtinSet().Restore(i, {}, false);

    MainWindow &again = start();
    EXPECT_FLOAT_EQ(again.player().EqualizerGains()[4], -6.0f);
    EXPECT_EQ(again.equalizerForm()->Sliders[4]->value(), -60);
    EXPECT_TRUE(effects::builtinSet().IsEnabled(kChorus));
    EXPECT_EQ(effects::builtinSet().GetValues(kChorus).Values[0], 77);
}

TEST_F(MainWindowTest, PresetLibraryCancelRestoresTheGainsBeforeThePreviews)
{
    writeSettings({});
    MainWindow &w = start();
    for (int n = 1; n <= 3; ++n) {
        presets::Gains gains{};
        gains.fill(float(n * 3));
        ASSERT_EQ(presets::addToLibrary(presets::libraryPath(), gains), n);
    }
    presets::Gains before{};
    before[0] = -4.5f;
    before[9] = 2.0f;
    w.player().SetEqualizerGains(before);

    int refreshes = 0;
    forms::TEQLib library(w.player(), [&] { ++refreshes; });
    ASSERT_EQ(library.ListBox1->count(), 3);
    for (int row = 0; row < 3; ++row) {
        library.ListBox1->setCurrentRow(row); // choosing a row previews it
        EXPECT_FLOAT_EQ(w.player().EqualizerGains()[5], float((row + 1) * 3)) << "preview " << row;
    }
    library.Button1Click(); // "Отмена"
    EXPECT_EQ(w.player().EqualizerGains(), before);
    EXPECT_EQ(refreshes, 4);
}

TEST_F(MainWindowTest, FullScreenVisualisationAndScreenshots)
{
    const QString shots = dir + QStringLiteral("/shots");
    QDir().mkpath(shots);
    writeSettings("BMP=" + shots.toUtf8() + "\r\n[MAIN]\r\nVISIndex=1\r\n"); // BMP joins [SYSTEM]
    MainWindow &w = start();
    addToDefault({tone("vis.wav", 20)});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    // The display draws the visualisation while the track plays.
    ASSERT_TRUE(test::waitFor([&] { return !w.form()->Image->isVisible(); }, 3000));

    // A double click on the display goes full screen; Esc comes back.
    QTest::mouseDClick(w.form()->Video, Qt::LeftButton);
    EXPECT_TRUE(w.fullScreenVisualisation());
    QTest::keyClick(w.form(), Qt::Key_Escape);
    EXPECT_FALSE(w.fullScreenVisualisation());
    // Alt+Enter goes full screen; Esc pressed in the full-screen window (it has the focus) leaves.
    QTest::keyClick(w.form(), Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(w.fullScreenVisualisation());
    QWidget *full = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("FullScreenVis") && top->isVisible())
            full = top;
    ASSERT_NE(full, nullptr);
    QTest::keyClick(full, Qt::Key_Escape);
    EXPECT_FALSE(w.fullScreenVisualisation());

    // One picture per format, named by the time of day, in SYSTEM BMP.
    for (int format = 0; format < 3; ++format) {
        options().bmpFmt = format;
        const QString path = w.Screenshot();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(path.startsWith(shots));
        const QImage picture(path);
        EXPECT_EQ(picture.size(), w.form()->Video->size()) << path.toStdString();
        EXPECT_TRUE(path.endsWith(QStringList{".bmp", ".jpg", ".png"}[format]));
        EXPECT_EQ(w.form()->InfoLabel->text(), QStringLiteral("Скриншот сохранён: ") + path)
            << "the user learns where the picture went";
    }
    // The picture is what the display showed: the visualisation, not a black frame.
    const QImage last(w.Screenshot());
    bool drawn = false;
    for (int y = 0; y < last.height() && !drawn; ++y)
        for (int x = 0; x < last.width() && !drawn; ++x)
            drawn = (last.pixel(x, y) & 0xffffff) != 0;
    EXPECT_TRUE(drawn);
}

// Ctrl+P opens the plugins window; "M" loads an add-on whose menu item joins the main menu and
// whose Final runs at close; the plugin lists, the visualisations' included, are written back
// unless ALLPLG is on.
TEST_F(MainWindowTest, PluginsWindowAddonsAndOneWriteBackRule)
{
    const QString plugins = paths::pluginsFolder();
    QDir().mkpath(plugins);
    QFile::remove(plugins + QStringLiteral("/addon.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR "/addon.so"),
                            plugins + QStringLiteral("/addon.so")));
    const QString finalLog = dir + QStringLiteral("/final.log");
    qputenv("ORVA3_FIXTURE_ADDON_MENU", "QELMForm.MainPopup");
    qputenv("ORVA3_FIXTURE_ADDON_LOG", finalLog.toUtf8());
    writeSettings("[Visual]\r\nCount=1\r\nPlugin1=gone.svp\r\n");
    {
        MainWindow &w = start();
        QString seen;
        // The window is modal: close it once it is up, however long a loaded machine takes.
        QTimer poll;
        poll.setInterval(50);
        QStringList others; // modal windows that came first, for the failure's message
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (modal->objectName() != QStringLiteral("PluginsForm") && waited.elapsed() < 20000) {
                const QString what = QString::fromLatin1(modal->metaObject()->className()) +
                                     QLatin1Char(' ') + modal->objectName() + QLatin1Char(' ') +
                                     modal->windowTitle();
                if (!others.contains(what))
                    others << what;
                return;
            }
            poll.stop();
            seen = modal->windowTitle();
            modal->close();
        });
        poll.start();
        QTest::keyClick(w.form(), Qt::Key_P, Qt::ControlModifier);
        poll.stop();
        EXPECT_EQ(seen, QStringLiteral("O.R.V.A. Plugin Control"))
            << others.join(QLatin1String(", ")).toStdString();

        w.commandTarget().sendAddonText(QStringLiteral("addon.so"), QStringLiteral("hello"));
        QStringList items;
        for (QAction *a : w.form()->MainPopup->actions())
            items << a->text();
        EXPECT_TRUE(items.contains(QStringLiteral("Fixture add-on")));
        QSignalSpy closed(&w, &MainWindow::closed);
        w.form()->close();
        ASSERT_TRUE(test::waitFor([&] { return closed.count() == 1; }));
    }
    const IniFile settings(paths::settingsPath());
    EXPECT_EQ(settings.readString(QStringLiteral("ADDON"), QStringLiteral("File1")),
              QStringLiteral("addon.so"));
    EXPECT_EQ(settings.readInteger(QStringLiteral("Visual"), QStringLiteral("Count"), -1), 1)
        << "only the built-in";
    EXPECT_EQ(test::readFile(finalLog), QByteArray("Fixture add-on\n"));

    // With ALLPLG on nothing of the lists is written back: not the add-ons, not the visualisations.
    writeSettings("ALLPLG=1\r\n[Visual]\r\nCount=1\r\nPlugin1=gone.svp\r\n[ADDON]\r\nCount=0\r\n");
    {
        MainWindow &w = start();
        QSignalSpy closed(&w, &MainWindow::closed);
        w.form()->close();
        ASSERT_TRUE(test::waitFor([&] { return closed.count() == 1; }));
    }
    EXPECT_EQ(settings.readString(QStringLiteral("Visual"), QStringLiteral("Plugin1")),
              QStringLiteral("gone.svp"));
    EXPECT_EQ(settings.readInteger(QStringLiteral("ADDON"), QStringLiteral("Count"), -1), 0);
    qunsetenv("ORVA3_FIXTURE_ADDON_MENU");
    qunsetenv("ORVA3_FIXTURE_ADDON_LOG");
}

// The input plugin a first start restores, put ahead of the built-in modules, plays a FLAC and
// an M4A dropped on the playlist: they show their lengths and play.
// The example plugin plays what the player has no road of its own for.
TEST_F(MainWindowTest, ShippedInputPluginPlaysTtaAndAc3)
{
    const QString tta =
        test::ffmpegMake(dir + QStringLiteral("/a.tta"),
                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-ac"),
                          QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("tta")});
    const QString ac3 = test::ffmpegMake(dir + QStringLiteral("/b.ac3"),
                                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                          QStringLiteral("sine=frequency=660:duration=2"),
                                          QStringLiteral("-c:a"), QStringLiteral("ac3")});
    ASSERT_FALSE(tta.isEmpty());
    ASSERT_FALSE(ac3.isEmpty());
    installShippedInputPlugin();
    MainWindow &w = start();
    options().pluginFirst = true;
    addToDefault({tta, ac3});
    ASSERT_TRUE(test::waitFor([&] { return w.playlist().TotalDuration() >= 4900; }))
        << w.playlist().TotalDuration();
    EXPECT_LE(w.playlist().TotalDuration(), 5100u);
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    EXPECT_TRUE(playing(w).endsWith(QStringLiteral("a.tta")));
    EXPECT_NEAR(double(w.player().GetLength()), 3000, 30);
    w.NextClick();
    ASSERT_TRUE(test::waitFor([&] { return playing(w).endsWith(QStringLiteral("b.ac3")); }));
    EXPECT_EQ(w.player().Mode(), plmPlaying);
}

// The shipped plugin asked first takes no format of the player's own: a FLAC still plays
// through the engine's road, with its rate and tags.
TEST_F(MainWindowTest, ShippedInputPluginLeavesFlacToTheEngine)
{
    const QString title = QStringLiteral("Флак заголовок");
    const QString flac = test::ffmpegMake(
        dir + QStringLiteral("/a.flac"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=3:sample_rate=48000"), QStringLiteral("-ac"),
         QStringLiteral("2"), QStringLiteral("-metadata"), QStringLiteral("title=") + title,
         QStringLiteral("-metadata"), QStringLiteral("artist=Артист"), QStringLiteral("-metadata"),
         QStringLiteral("album=Альбом")});
    ASSERT_FALSE(flac.isEmpty());
    installShippedInputPlugin();
    MainWindow &w = start();
    options().pluginFirst = true;
    addToDefault({flac});
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    EXPECT_TRUE(playing(w).endsWith(QStringLiteral("a.flac")));
    const TStreamInfo &info = w.player().StreamInfo();
    EXPECT_NE(info.AudioCodec, QStringLiteral("PlugIn"));
    EXPECT_EQ(info.SampleRate, 48000);
    EXPECT_EQ(info.Artist, QStringLiteral("Артист"));
    EXPECT_EQ(info.Album, QStringLiteral("Альбом"));
    EXPECT_EQ(w.form()->SampleRate->text(), QStringLiteral("48.0 KHz"));
    EXPECT_TRUE(w.form()->InfoLabel->toolTip().contains(title))
        << w.form()->InfoLabel->toolTip().toStdString();
    ASSERT_TRUE(test::waitFor([&] { return w.playlist().rows().at(0).text.contains(title); }))
        << w.playlist().rows().at(0).text.toStdString();
}

// With no input plugin, FLAC and Opus play through the engine's own road: the playlist shows
// their tag titles and lengths before they play, the main window their rate and title.
TEST_F(MainWindowTest, FlacAndOpusShowTheirTagsAndRate)
{
    const QString title = QStringLiteral("Флак заголовок");
    const auto make = [&](const char *name, const char *codec, const QString &t) {
        return test::ffmpegMake(
            dir + QLatin1Char('/') + QLatin1String(name),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:duration=3:sample_rate=48000"), QStringLiteral("-ac"),
             QStringLiteral("2"), QStringLiteral("-c:a"), QLatin1String(codec), QStringLiteral("-metadata"),
             QStringLiteral("title=") + t, QStringLiteral("-metadata"), QStringLiteral("artist=Артист")});
    };
    const QString flac = make("a.flac", "flac", title);
    const QString opus = make("b.opus", "libopus", QStringLiteral("Опус"));
    ASSERT_FALSE(flac.isEmpty());
    ASSERT_FALSE(opus.isEmpty());
    writeSettings({});
    MainWindow &w = start();
    // What a settings file without the key means (an earlier test may leave an input plugin).
    options().pluginFirst = false;
    addToDefault({flac, opus});
    ASSERT_TRUE(test::waitFor([&] { return w.playlist().TotalDuration() >= 5900; }))
        << w.playlist().TotalDuration();
    EXPECT_LE(w.playlist().TotalDuration(), 6100u);
    ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));
    EXPECT_TRUE(playing(w).endsWith(QStringLiteral("a.flac")));
    EXPECT_EQ(w.form()->SampleRate->text(), QStringLiteral("48.0 KHz"));
    EXPECT_TRUE(w.form()->InfoLabel->toolTip().contains(title))
        << w.form()->InfoLabel->toolTip().toStdString();
    EXPECT_TRUE(w.playlist().rows().at(0).text.contains(title))
        << w.playlist().rows().at(0).text.toStdString();
    EXPECT_TRUE(w.playlist().rows().at(1).text.contains(QStringLiteral("Опус")));
    w.NextClick();
    ASSERT_TRUE(test::waitFor([&] { return playing(w).endsWith(QStringLiteral("b.opus")); }));
    EXPECT_EQ(w.player().Mode(), plmPlaying);
    EXPECT_EQ(w.form()->SampleRate->text(), QStringLiteral("48.0 KHz"));
    EXPECT_TRUE(w.form()->InfoLabel->toolTip().contains(QStringLiteral("Опус")));
}
