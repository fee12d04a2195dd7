// The micro window: its buttons, the position bar (following the player and setting its
// position), saved bounds within the limits and on a screen, the magnet, and its place in the
// main window's trip to the tray.
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/inidocument.h"
#include "base/inifile.h"
#include "base/options.h"
#include "player/player.h"
#include "shell/desktop/microform.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/startup/commandtarget.h"
#include "skins/engine/skinmanager.h"

#include "../../audio/audiofixtures.h"
#include "testenv.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <utility>

using namespace orva3;
using namespace orva3::shell;
using orva3::forms::TORVA3MicroForm;

namespace {

// The main window's side: its commands record what they were asked, the port reads a player.
struct Recorder {
    QStringList calls;
    uint32_t length = 200000, position = 50000;
    bool playEnabled = true;
    CommandTable commands;
    Recorder()
    {
        for (const auto &[command, name] : {std::pair{"PrevClick", "prev"},
                                            {"NextClick", "next"},
                                            {"StopClick", "stop"},
                                            {"PauseClick", "pause"},
                                            {"NextVis", "nextVis"},
                                            {"BackVis", "prevVis"},
                                            {"N28Click", "fullScreen"}})
            commands.add(QLatin1String(command), [this, name = name] { calls << QString::fromLatin1(name); });
        commands.add(
            QStringLiteral("PlayClick"), [this] { calls << QStringLiteral("play"); },
            [this] { return playEnabled; });
        commands.add(QStringLiteral("SetPosition"),
                     [this](const QStringList &a) { position = a.value(0).toUInt(); });
    }
    MicroPort port()
    {
        MicroPort p;
        p.length = [this] { return length; };
        p.position = [this] { return position; };
        return p;
    }
};

IniDocument micro(int left, int top, int width, int height)
{
    return IniDocument::parse(QStringLiteral("[MICRO]\r\nLeft=%1\r\nTOP=%2\r\nWidth=%3\r\nHeight=%4\r\n")
                                  .arg(left)
                                  .arg(top)
                                  .arg(width)
                                  .arg(height));
}

TEST(MicroForm, ButtonsAndPositionBar)
{
    Recorder r;
    auto *form = new TORVA3MicroForm(r.port(), r.commands, IniDocument());
    form->show();
    for (QToolButton *b : {form->PrevBtn, form->NextBtn, form->StopBtn, form->PauseBtn, form->PlayBtn,
                           form->NextVisBtn, form->PrevVisBtn})
        QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(r.calls, (QStringList{"prev", "next", "stop", "pause", "play", "nextVis", "prevVis"}));
    // A button runs its command through the table: a disabled command does not run.
    r.playEnabled = false;
    QTest::mouseClick(form->PlayBtn, Qt::LeftButton);
    EXPECT_EQ(r.calls.last(), QStringLiteral("prevVis"));
    EXPECT_EQ(form->PlayBtn->toolTip(), QStringLiteral("Начать воспроизведение"));
    // Drawn pictures, not ASCII art; each its own.
    QList<QImage> pictures;
    for (QToolButton *b : {form->PrevBtn, form->NextBtn, form->StopBtn, form->PauseBtn, form->PlayBtn,
                           form->NextVisBtn, form->PrevVisBtn}) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        const QImage picture = b->icon().pixmap(QSize(16, 16), 1.0).toImage();
        EXPECT_FALSE(pictures.contains(picture)) << b->objectName().toStdString();
        pictures << picture;
    }

    // The tick follows the player; a zero length leaves the bar alone.
    form->TimerTick();
    EXPECT_EQ(form->TrackBar1->value(), 25);
    r.length = 0;
    r.position = 0;
    form->TimerTick();
    EXPECT_EQ(form->TrackBar1->value(), 25);
    r.length = 200000;

    // A release sets Length × X ÷ width; past either end counts as that end.
    const int w = form->TrackBar1->width();
    QTest::mouseRelease(form->TrackBar1, Qt::LeftButton, {}, QPoint(w / 4, 3));
    EXPECT_NEAR(double(r.position), 50000.0, 200000.0 / w);
    form->PositionRelease(w + 40);
    EXPECT_EQ(r.position, 200000u);
    form->PositionRelease(-30);
    EXPECT_EQ(r.position, 0u);
    EXPECT_EQ(form->TrackBar1->value(), 0);

    // A release on the picture hides and shows the panel; a double click is full screen.
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton);
    EXPECT_FALSE(form->Panel1->isVisible());
    QTest::mouseClick(form->PaintBox1, Qt::LeftButton);
    EXPECT_TRUE(form->Panel1->isVisible());
    QTest::mouseDClick(form->PaintBox1, Qt::LeftButton);
    EXPECT_EQ(r.calls.last(), QStringLiteral("fullScreen"));
    form->close(); // frees itself
}

TEST(MicroForm, SavedBoundsWithinLimitsAndOnAScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        IniDocument ini;
        QSize size;
        bool keepsPlace;
    } cases[] = {
        {"none saved", IniDocument(), {200, 170}, true},
        {"too small", micro(10, 20, 100, 100), {170, 150}, true},
        {"too large", micro(10, 20, 900, 700), {320, 240}, true},
        {"off every screen", micro(screen.right() + 5000, -4000, 200, 170), {200, 170}, false},
    };
    for (const auto &c : cases) {
        Recorder r;
        TORVA3MicroForm form(r.port(), r.commands, c.ini);
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(form.size(), c.size) << c.name;
        EXPECT_TRUE(screen.intersects(form.geometry())) << c.name;
        if (c.keepsPlace && !c.ini.sections().isEmpty()) {
            EXPECT_EQ(form.pos(), QPoint(10, 20)) << c.name;
        }
        IniDocument out;
        form.SaveBounds(out);
        EXPECT_EQ(out.value(QStringLiteral("MICRO"), QStringLiteral("Width")),
                  QString::number(c.size.width()));
    }
    // Two screens: bounds beyond the right one come back onto it.
    const QList<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(boundsOnScreen({5000, 300, 200, 170}, screens), QRect(3000, 300, 200, 170));
    EXPECT_EQ(boundsOnScreen({-900, -900, 200, 170}, screens), QRect(0, 0, 200, 170));
    EXPECT_EQ(boundsOnScreen({1900, 100, 200, 170}, screens), QRect(1900, 100, 200, 170));
}

TEST(MicroForm, MagnetSnapsWithinFifteenPixels)
{
    const QRect work(0, 0, 1000, 800);
    const QList<QRect> others{{400, 300, 275, 116}};
    const struct {
        QPoint at;
        QPoint snapped;
    } cases[] = {
        {{14, 100}, {0, 100}},    // the work area's left edge
        {{16, 100}, {16, 100}},   // too far
        {{790, 620}, {800, 630}}, // right and bottom edges (200 × 170)
        {{688, 320}, {675, 320}}, // beside the other window's right edge
        {{300, 430}, {300, 416}}, // below it
        {{300, 600}, {300, 600}}, // far from it
    };
    for (const auto &c : cases)
        EXPECT_EQ(magnetPosition(QRect(c.at, QSize(200, 170)), work, others), c.snapped)
            << c.at.x() << "," << c.at.y();
}

TEST(MicroForm, StandsInWhileThePlayerIsInTheTray)
{
    if (!test::haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    QDir(paths::configFolder()).removeRecursively();
    skins::TSkinManager::instance().resetForTests();
    test::writeFile(paths::settingsPath(), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\nMICROWIN=1\r\n"
                                           "[MICRO]\r\nLeft=30\r\nTOP=40\r\nWidth=100\r\nHeight=100\r\n");
    audio::OutputSpec spec;
    spec.kind = audio::OutputSpec::Null;
    spec.realTime = true;
    ASSERT_TRUE(audio::Engine::instance().init(1, 44100, spec));
    MainWindow::trayAvailable = [] { return true; }; // the micro window stands in for the tray
    {
        MainWindow w;
        QCoreApplication::processEvents();
        ASSERT_TRUE(options().microWin);
        const QString dir = test::makeTempDir(QStringLiteral("micro"));
        ASSERT_TRUE(w.commandTarget().ensurePlaylist());
        w.commandTarget().addFiles({test::makeTone(dir + QStringLiteral("/a.wav"), 20, 440)}, true);
        ASSERT_TRUE(test::waitFor([&] { return w.player().Mode() == plmPlaying; }));

        w.ToggleTray();
        // Until the window system's answer to the minimising has brought the micro window up.
        test::waitFor([&] { return w.microWindow() && w.microWindow()->isVisible(); }, 5000);
        auto *micro = qobject_cast<TORVA3MicroForm *>(w.microWindow());
        ASSERT_TRUE(micro);
        EXPECT_TRUE(micro->isVisible());
        EXPECT_EQ(micro->geometry(), QRect(30, 40, 170, 150));
        // Its buttons and bar drive the real player.
        QTest::mouseClick(micro->PauseBtn, Qt::LeftButton);
        EXPECT_EQ(w.player().Mode(), plmPaused);
        micro->PositionRelease(micro->TrackBar1->width() / 2);
        EXPECT_NEAR(w.player().Position(), 10000, 200);
        QTest::mouseClick(micro->PlayBtn, Qt::LeftButton);
        EXPECT_EQ(w.player().Mode(), plmPlaying);
        ASSERT_TRUE(test::waitFor([&] { return micro->TrackBar1->value() >= 50; }, 3000));
        micro->move(60, 70);

        // The player comes back: the micro window goes and its bounds are kept.
        ASSERT_FALSE(w.form()->isVisible());
        w.ToggleTray();
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.microWindow());
        const IniFile settings(paths::settingsPath());
        EXPECT_EQ(settings.readInteger(QStringLiteral("MICRO"), QStringLiteral("Left"), 0), 60);
        EXPECT_EQ(settings.readInteger(QStringLiteral("MICRO"), QStringLiteral("Height"), 0), 150);
    }
    audio::Engine::instance().free();
}

} // namespace
