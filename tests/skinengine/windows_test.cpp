// What skins give the program's windows beyond their looks: the playlist window's menu in the
// default skin, the tray object by its naming rule in every window, and the scripts that run
// when a window goes.
#include "skinfixtures.h"

#include "base/commandtable.h"
#include "player/effects/window/equaform.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/window/playlistform.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/statusimages.h"
#include "skins/script/componentowner.h"

#include <QBuffer>
#include <QTest>

#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::skins;
using namespace orva3::skins::testing;

namespace {

class SkinWindows : public ::testing::Test {
protected:
    void SetUp() override { TSkinManager::instance().resetForTests(); }
    void TearDown() override { TSkinManager::instance().resetForTests(); }
    TSkinManager &skins() { return TSkinManager::instance(); }

    bool apply(const QList<QPair<QByteArray, QByteArray>> &entries)
    {
        QBuffer buffer;
        buffer.setData(storedPackage(entries));
        buffer.open(QIODevice::ReadOnly);
        return skins().ApplySkinPackage(buffer);
    }
};

TEST_F(SkinWindows, TheDefaultSkinOpensThePlaylistWindowMenu)
{
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    forms::TPLSForm playlist;
    playlist.show();
    const QRect menuButton = playlist.skinForm()->objectRect(QStringLiteral("sysmenu"));
    ASSERT_FALSE(menuButton.isEmpty());
    EXPECT_EQ(playlist.skinForm()->objectAt(menuButton.center()), QStringLiteral("sysmenu"));
    QTest::mouseClick(&playlist, Qt::LeftButton, {}, menuButton.center());
    EXPECT_TRUE(playlist.WindowMenu->isVisible());
    playlist.WindowMenu->hide();

    // The equalizer shares the pictures but has no window menu: no button that does nothing.
    forms::TEQUAForm equalizer;
    equalizer.show();
    const QRect there = equalizer.skinForm()->objectRect(QStringLiteral("sysmenu"));
    EXPECT_NE(equalizer.skinForm()->objectAt(there.center()), QStringLiteral("sysmenu"));
}

// An object whose name holds "MINTOTRAY" sends the player to the tray from any window: on the
// press by default, on the release where the window asks for it (the main window).
TEST_F(SkinWindows, ATrayObjectWorksInEveryWindowByItsName)
{
    const QByteArray ini = "[SKINOBJECTS]\r\nMyMinToTrayButton=minimize rect:0,0,20,20\r\n";
    ASSERT_TRUE(
        apply({{"PLAYLIST", skinDataEntry(200, 100, ini)}, {"EQUAFORM", skinDataEntry(200, 100, ini)}}));
    CommandTable mainCommands;
    int toTray = 0;
    mainCommands.add(QStringLiteral("N4Click"), [&toTray] { ++toTray; });
    QObject mainWindow;
    skins().interpreter().windowCommands().registerWindow(QStringLiteral("QELMFORM"), &mainWindow,
                                                          mainCommands);

    forms::TPLSForm playlist;
    playlist.show();
    QTest::mousePress(&playlist, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(toTray, 1) << "on the press";
    QTest::mouseRelease(&playlist, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(toTray, 1);

    forms::TEQUAForm equalizer;
    equalizer.setTrayObjectCommand(QStringLiteral("QELMFORM.N4CLICK"), true);
    equalizer.show();
    QTest::mousePress(&equalizer, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(toTray, 1);
    QTest::mouseRelease(&equalizer, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(toTray, 2) << "on the release";

    EXPECT_TRUE(TSkinnedForm::isTrayObject(QStringLiteral("mintotray")));
    EXPECT_FALSE(TSkinnedForm::isTrayObject(QStringLiteral("MinTray")));
}

TEST_F(SkinWindows, ThePlaylistAndLibraryWindowsRaiseTheirEventsWhenTheyGo)
{
    ASSERT_TRUE(apply({{"PLSGONE", "ChangeProperty(\"Probe\",\"Hint\",\"playlist gone\");"},
                       {"LIBGONE", "ChangeProperty(\"Probe\",\"Hint\",\"library gone\");"}}));
    QWidget probe;
    probe.setObjectName(QStringLiteral("Probe"));
    ownership::addApplicationComponent(&probe);
    skins().interpreter().RunScript(QStringLiteral(
        "ADDSCRIPT(\"PLSGONE\",\"PLSGONE\");REGISTER_EVENT(\"PLSGONE\",\"PLSFORM.DEINIT\");"
        "ADDSCRIPT(\"LIBGONE\",\"LIBGONE\");REGISTER_EVENT(\"LIBGONE\",\"MEDIALIB.DEINIT\");"));

    auto playlist = std::make_unique<forms::TPLSForm>();
    auto library = std::make_unique<forms::TMediaLibForm>();
    EXPECT_EQ(probe.toolTip(), QString());
    playlist.reset();
    EXPECT_EQ(probe.toolTip(), QStringLiteral("playlist gone"));
    library.reset();
    EXPECT_EQ(probe.toolTip(), QStringLiteral("library gone"));
}

// The visualisation's corner shows the player's state: the default skin draws the six pictures
// (playing, paused, stopped, then dimmer ones), on black so that OR-ing them leaves the rest.
TEST_F(SkinWindows, TheDefaultSkinHasTheStatusPictures)
{
    ASSERT_TRUE(apply({{"NAME", "empty"}}));
    EXPECT_TRUE(statusImages().isEmpty()) << "a skin without them: nothing is drawn";
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    const QList<QImage> images = statusImages();
    ASSERT_EQ(images.size(), kStatusImageCount);
    const auto lit = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) > 40;
        return n;
    };
    for (const QImage &image : images) {
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(image.pixel(0, 0) & 0xffffff, 0u) << "black around the mark";
        EXPECT_GT(lit(image), 10);
    }
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
    EXPECT_NE(images[0], images[3]);
}

} // namespace
