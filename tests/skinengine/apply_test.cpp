// Applying packages to the windows: the built-in skin, layout rules, scripts on skinning, colour
// themes and shading, roll-up, start-up and the shell command, bad packages, the chooser.
#include "skinfixtures.h"

#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/settings.h"
#include "shell/forms/skinview.h"
#include "skins/chooser/skinform.h"
#include "skins/engine/formparts.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinmessages.h"
#include "testenv.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::skins;
using namespace orva3::skins::testing;

namespace {

// Fixture that resets the skin manager singleton before and after each test, so a package, theme
// or shading applied in one test cannot carry into the next.
class SkinApply : public ::testing::Test {
protected:
    void SetUp() override { TSkinManager::instance().resetForTests(); }
    void TearDown() override { TSkinManager::instance().resetForTests(); }
    TSkinManager &skins() { return TSkinManager::instance(); }
};

// Sample package the build places under the binary directory; the tests copy it into their own
// folders before the start-up and chooser code reads it.
QString examplePackage()
{
    return test::binaryDir() + QStringLiteral("/skins/Aurora.o3sp");
}

// Counts the skin-apply messages a window receives, by level.
class ApplyCounter : public QObject {
public:
    // Installs itself as an event filter on the target. levels collects each skin-apply message's
    // wParam in the order it arrives, so a test can compare the exact sequence, such as one
    // colour-theme level followed by one shading level.
    explicit ApplyCounter(QObject *target) { target->installEventFilter(this); }
    QList<int> levels;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == eventTypeOf(kSkinApplyMessage))
            levels.append(int(static_cast<SkinMessageEvent *>(e)->wParam()));
        // Returning false lets the message go on to the window, so counting does not change how
        // the window reacts to it.
        return false;
    }
};

// Minimal INI for the synthetic entries: format version 1 and scale 1, enough for a window to take
// on the entry's picture size.
const QByteArray kIni = "[VERSION]\r\nformat=1\r\n[FORMINFO]\r\nscale=1\r\n";

} // namespace

TEST_F(SkinApply, BuiltinPackageHoldsTheEntriesWindowsLookFor)
{
    TO3SPackage package;
    QByteArray bytes = builtinSkinPackage();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Reads the compiled-in package from an in-memory buffer, so this check never touches the
    // disk.
    ASSERT_TRUE(package.OpenPackage(buffer));
    EXPECT_EQ(package.magic(), QByteArray("O3SN"));
    QStringList names;
    for (int i = 0; i < package.EntryCount(); ++i)
        names.append(QString::fromLatin1(package.EntryHeader(i).name()));
    const QStringList expected{QStringLiteral("orva3"),
                               QStringLiteral("equaform"),
                               QStringLiteral("vismenu"),
                               QStringLiteral("ORVA3Init"),
                               QStringLiteral("EQUAFormInit"),
                               QStringLiteral("MEDIALIBINIT"),
                               QStringLiteral("PLAYLISTINIT"),
                               QStringLiteral("visMenuInit"),
                               QStringLiteral("ORVA3ROLLUP"),
                               QStringLiteral("ORVA3Resize"),
                               QStringLiteral("ORVA3RUResize"),
                               QStringLiteral("EQUAFormResize"),
                               QStringLiteral("MEDIALIBResize"),
                               QStringLiteral("PLAYLISTResize"),
                               QStringLiteral("PLAYLISTRUResize"),
                               QStringLiteral("CloseBtn.bmp"),
                               QStringLiteral("Display.bmp"),
                               QStringLiteral("StatusIcons.bmp"),
                               QStringLiteral("VisBtn.BMP"),
                               QStringLiteral("Preview.bmp"),
                               QStringLiteral("NAME"),
                               QStringLiteral("AUTHOR"),
                               QStringLiteral("PROCESSOR")};
    // The whole list is compared, so an added, dropped or reordered entry fails here; these 23
    // names are the count that later tests read back through EntryCount.
    EXPECT_EQ(names, expected);
    // Each of the three window skin-data entries must parse cleanly and carry version 2 both in
    // its outer header and inside.
    for (const char *key : {"orva3", "equaform", "vismenu"}) {
        SkinDataEntry e;
        ASSERT_EQ(parseSkinDataEntry(package.findEntryBytes(key), e), SkinDataParse::Ok) << key;
        EXPECT_EQ(e.outerVersion, 2);
        EXPECT_EQ(e.version, 2);
    }
}

TEST_F(SkinApply, BuiltinSkinPlacesAndSizesTheFiveWindows)
{
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    forms::SkinViewWindows w = forms::SkinViewWindows::create();
    // 340 x 136 is the main window's size under the built-in skin; later tests use this size as
    // the sign that the built-in skin is in force.
    EXPECT_EQ(w.main->size(), QSize(340, 136));
    EXPECT_EQ(w.main->Play->geometry(), QRect(42, 104, 30, 24));
    EXPECT_EQ(w.main->Play->skinDataName(), QStringLiteral("play"));
    EXPECT_FALSE(w.main->Label1->isVisibleTo(w.main.get()));
    // The playlist, equalizer and media library share the equalizer's skin data.
    EXPECT_EQ(skins().skinDataEntryName(QStringLiteral("PLAYLIST")), QStringLiteral("equaform"));
    EXPECT_EQ(w.playlist->size(), QSize(340, 170));
    EXPECT_EQ(w.equalizer->maximumSize(), QSize(340, 170)); // its script's SETMAXWH
    EXPECT_EQ(w.mediaLibrary->TabBox->count(), 4);
    // Every row of the file-information page fits inside its panel at the skin's own size.
    const QRect info = w.mediaLibrary->InfoPanel->rect();
    for (const QWidget *value :
         {w.mediaLibrary->FileNAmeL, w.mediaLibrary->BitRateL, w.mediaLibrary->SampleRateL,
          w.mediaLibrary->AudDrvL, w.mediaLibrary->VidDrvL})
        EXPECT_TRUE(info.contains(value->geometry())) << value->objectName().toStdString();
    EXPECT_EQ(w.visualMenu->size(), QSize(150, 92));
    // Layout rules follow a resize.
    w.playlist->show();
    // The window is shown before it is resized, as in the other resize checks; the expected child
    // geometry comes from the playlist's resize rules applied to 400 x 300.
    w.playlist->resize(400, 300);
    EXPECT_EQ(w.playlist->PlayList->geometry(), QRect(10, 52, 380, 214));
    EXPECT_EQ(w.playlist->okbtn->x(), 370);
}

TEST_F(SkinApply, SamePackageTwiceLeavesNoScriptObjectBehind)
{
    // The INIT script creates one button named Extra on the main window. Applying the same package
    // again must replace that script object, not add a second one.
    const QByteArray package = storedPackage(
        {{"ORVA3", skinDataEntry(200, 100, kIni)},
         {"ORVA3INIT", "CREATEOBJ(\"QELMForm\",\"Button\",\"Extra\",\"QELMFORM.PLAYCLICK\");"}});
    ASSERT_TRUE(skins().ApplySkinPackageBytes(package));
    forms::TQELMForm main;
    auto extras = [&] {
        int n = 0;
        for (QObject *o : main.findChildren<QObject *>())
            n += o->objectName() == u"Extra";
        return n;
    };
    EXPECT_EQ(extras(), 1);
    ASSERT_TRUE(skins().ApplySkinPackageBytes(package));
    // Processes deferred deletions so that any object the reapply scheduled for removal is gone
    // before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(extras(), 1);
    // The interpreter also holds exactly one script object, so its list does not grow with each
    // apply.
    EXPECT_EQ(skins().interpreter().scriptObjects().size(), 1);
    // The object is one of our skin buttons, drawing with the main window's skin data.
    auto *extra = main.findChild<TspSkinButton *>(QStringLiteral("Extra"));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->skinData(), main.skinData());
    // A package without the INIT entry leaves no Extra button once deferred deletions have run.
    ASSERT_TRUE(skins().ApplySkinPackageBytes(storedPackage({{"ORVA3", skinDataEntry(200, 100, kIni)}})));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(extras(), 0);
}

TEST_F(SkinApply, ProcessorTableFallsBackToTheSkinKey)
{
    // No [playlist] section: the playlist window takes the entry named like its key.
    const QByteArray package = storedPackage({{"PROCESSOR", table("[orva3]\r\n=shared\r\n")},
                                              {"shared", skinDataEntry(300, 120, kIni)},
                                              {"playlist", skinDataEntry(250, 90, kIni)}});
    // The PROCESSOR table sends the orva3 key to the entry named shared, so the main window is 300
    // x 120. The table has no playlist section, so the playlist window falls back to the entry
    // named playlist and is 250 x 90.
    ASSERT_TRUE(skins().ApplySkinPackageBytes(package));
    forms::TQELMForm main;
    forms::TPLSForm playlist;
    EXPECT_EQ(main.size(), QSize(300, 120));
    EXPECT_EQ(playlist.size(), QSize(250, 90));
}

TEST_F(SkinApply, ThemeChosenTwiceRebuildsOnceAndShadingOnlyOnChange)
{
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    forms::TQELMForm main;
    forms::TEQUAForm equalizer;
    ApplyCounter counter(&main);
    // Choosing theme 2 a second time sends nothing, so levels holds a single colour-theme message.
    skins().SetColourTheme(2);
    skins().SetColourTheme(2);
    EXPECT_EQ(counter.levels, QList<int>{kLevelColourTheme});
    // SetSkinShading(3, 0) gives darkness 0.3, read back below. Repeating the same values sends
    // nothing, so only one shading level follows the theme level.
    skins().SetSkinShading(3, 0);
    skins().SetSkinShading(3, 0);
    EXPECT_EQ(counter.levels, (QList<int>{kLevelColourTheme, kLevelShading}));
    EXPECT_DOUBLE_EQ(main.skinData()->darkness(), 0.3);
    // Shaded from the loaded picture: 0.3 darkness takes 30% off each channel.
    const QRgb loaded = dib::decode(main.skinData()->pictureCopy()).pixel(40, 100);
    const QRgb now = main.skinData()->picture().pixel(40, 100);
    EXPECT_EQ(qRed(now), TspSkinData::shadeChannel(qRed(loaded), 0.3, 0));
    EXPECT_EQ(qBlue(now), TspSkinData::shadeChannel(qBlue(loaded), 0.3, 0));
}

TEST_F(SkinApply, BroadcastReachesNewestFormFirst)
{
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    forms::TQELMForm main;
    forms::TPLSForm playlist;
    QStringList order;
    // Records the objectName of each watched window as it receives kSkinApplyMessage.
    struct Recorder : QObject {
        QStringList *order;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == eventTypeOf(kSkinApplyMessage))
                order->append(o->objectName());
            return false;
        }
    } recorder;
    recorder.order = &order;
    main.installEventFilter(&recorder);
    playlist.installEventFilter(&recorder);
    skins().BroadcastToForms(kSkinApplyMessage, 2, 2);
    // The playlist was created after the main window and is expected first, so the broadcast
    // reaches forms from newest to oldest.
    EXPECT_EQ(order, (QStringList{QStringLiteral("PLSForm"), QStringLiteral("QELMForm")}));
}

TEST(LayoutRules, ResizeRulesFollowTheWindowSize)
{
    QWidget form;
    auto *video = new QWidget(&form);
    video->setObjectName(QStringLiteral("Video"));
    video->setGeometry(5, 6, 10, 10);
    TResizer resizer(&form);
    // The fields read as left:top:width:height. A name matches a child regardless of case, so
    // video finds Video, and a rule for an absent child such as Missing is skipped. A positive
    // width or height is the window size minus the value: 247 − 93 = 154 and 142 − 68 = 74. Zero
    // left and top keep 5, 6.
    ASSERT_TRUE(resizer.LoadRules(QStringLiteral("<video(0:0:93:68)>\r\n<Missing(-1:-1:-1:-1)>\r\n")));
    resizer.apply(247, 142);
    EXPECT_EQ(video->geometry(), QRect(5, 6, 154, 74));
    // Loading replaces the earlier rules. A negative field sets the coordinate to its magnitude,
    // so left becomes 28. A positive top counts back from the far edge, 142 − 20 = 122. Zero width
    // and height keep the 154 x 74 from the previous apply.
    ASSERT_TRUE(resizer.LoadRules(QStringLiteral("<Video(-28:20:0:0)>")));
    resizer.apply(247, 142);
    EXPECT_EQ(video->geometry(), QRect(28, 122, 154, 74));
    // A line that does not convert stops reading; the rules before it stay.
    QString bad;
    // The second line's x does not convert, so loading returns false. Only rule A is kept, and bad
    // receives the text of the failing line.
    EXPECT_FALSE(resizer.LoadRules(QStringLiteral("<A(-1:-2:-3:-4)>\n<B(1:x:1:1)>\n<C(-1:-1:-1:-1)>"), &bad));
    ASSERT_EQ(resizer.rules().size(), 1);
    EXPECT_EQ(resizer.rules()[0].name, QStringLiteral("A"));
    EXPECT_EQ(bad, QStringLiteral("<B(1:x:1:1)>"));
}

TEST_F(SkinApply, BadRuleLineEndsTheWindowsSkinning)
{
    const QByteArray package =
        storedPackage({{"ORVA3", skinDataEntry(200, 100, kIni)},
                       {"ORVA3RESIZE", "<Play(-5:-5:-20:-20)>\r\n<Stop(1:2:three:4)>\r\n"},
                       {"ORVA3INIT", "ChangeProperty(\"QELMForm.Play\",\"Left\",\"28\");"}});
    ASSERT_TRUE(skins().ApplySkinPackageBytes(package));
    forms::TQELMForm main;
    // The resize entry's second line does not convert, so only the Play rule loads, and skinning
    // of this window stops before its INIT script runs.
    EXPECT_EQ(main.resizer()->rules().size(), 1);
    EXPECT_NE(main.Play->x(), 28); // the INIT script did not run
    main.show();
    main.resize(220, 110);
    // Negative fields are taken as their magnitudes, so at 220 x 110 Play sits at 5, 5 with size
    // 20 x 20.
    EXPECT_EQ(main.Play->geometry(), QRect(5, 5, 20, 20));
}

TEST_F(SkinApply, VisualMenuOpensAtTheMouseMinusItsTag)
{
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    forms::TVisualMenu menu;
    EXPECT_EQ(menu.property("Tag").toInt(), 7); // set by the skin's script
    // A Tag of 7 shifts the menu 7 pixels left of the mouse: (300 − 7, 200) = (293, 200).
    EXPECT_EQ(menu.openPosition(QPoint(300, 200)), QPoint(293, 200));
    // The low 16 bits of Tag shift the menu left and the high 16 bits shift it up: (12 << 16) | 3
    // gives (300 − 3, 200 − 12) = (297, 188).
    menu.setProperty("Tag", (12 << 16) | 3);
    EXPECT_EQ(menu.openPosition(QPoint(300, 200)), QPoint(297, 188));
}

TEST_F(SkinApply, RollUpRaisesScriptEventsAndStacksTheWindowBelow)
{
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    forms::TQELMForm main;
    forms::TEQUAForm equalizer;
    main.move(0, 0);
    // The equalizer is placed directly under the 136-pixel-high main window, touching its bottom
    // edge, which is the arrangement the roll-up keeps stacked.
    equalizer.move(0, 136);
    main.show();
    equalizer.show();
    // Rolling up shrinks the main window to 24, runs ORVA3ROLLUP and the roll-up rules, and pulls
    // the window below up to y 24. Unrolling reverses each step.
    main.skinForm()->setRolledUp(true);
    EXPECT_EQ(main.height(), 24);
    EXPECT_EQ(main.TimeLabel->skinDataName(), QStringLiteral("timesmall")); // ORVA3ROLLUP ran
    EXPECT_EQ(main.TimeLabel->geometry(), QRect(98, 3, 70, 18));            // the roll-up rules
    EXPECT_EQ(equalizer.y(), 24);
    main.skinForm()->setRolledUp(false);
    EXPECT_EQ(main.height(), 136);
    EXPECT_EQ(main.TimeLabel->skinDataName(), QStringLiteral("time"));
    EXPECT_EQ(main.TimeLabel->geometry(), QRect(16, 28, 118, 32));
    EXPECT_EQ(equalizer.y(), 136);
    // Moving by offsets takes the glued window along.
    SkinMessageEvent move(kGlueMoveMessage, 10, 5);
    QCoreApplication::sendEvent(&main, &move);
    EXPECT_EQ(main.pos(), QPoint(5, 10));
    EXPECT_EQ(equalizer.pos(), QPoint(5, 146));
}

TEST_F(SkinApply, BadPackagesLeaveUsableWindows)
{
    QByteArray version4 = skinDataEntry(200, 100, kIni);
    // Writes 4 into the entry's first 32-bit field, its outer version, which is one above the
    // highest version the parser accepts.
    qToLittleEndian<qint32>(4, version4.data());
    QByteArray lyingPicture = skinDataEntry(200, 100, kIni);
    // The window picture starts 12 + 1 bytes into the entry. Its BMP width and height fields sit
    // at 18 and 22 within it, so the header claims a 30000 x 30000 picture that the data cannot
    // hold.
    qToLittleEndian<qint32>(30000, lyingPicture.data() + 12 + 1 + 18); // width of the window picture
    qToLittleEndian<qint32>(30000, lyingPicture.data() + 12 + 1 + 22);
    struct Case {
        const char *what;
        QByteArray package;
        QSize size; // the main window's size afterwards
    };
    // Every case expects 340 x 136, the built-in size, so none of these packages changes the main
    // window.
    const QList<Case> cases{
        {"unknown magic", storedPackage({{"ORVA3", skinDataEntry(200, 100, kIni)}}, "XXXX"), QSize(340, 136)},
        {"version 4 keeps the previous skin", storedPackage({{"ORVA3", version4}}), QSize(340, 136)},
        {"a 30000 x 30000 picture", storedPackage({{"ORVA3", lyingPicture}}), QSize(340, 136)},
        {"no entries at all", storedPackage({}), QSize(340, 136)},
    };
    for (const Case &c : cases) {
        // Each case starts from the built-in skin and a fresh window. The apply call itself
        // reports success for all four packages.
        ASSERT_TRUE(skins().ApplyBuiltinPackage());
        forms::TQELMForm main;
        ASSERT_TRUE(skins().ApplySkinPackageBytes(c.package)) << c.what;
        EXPECT_EQ(main.size(), c.size) << c.what;
        main.repaint(); // drawing with whatever is left must not fail
    }
    // A package cut inside an entry changes nothing.
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    // The first 5000 bytes of the built-in package end partway through an entry. This apply
    // returns false, and the built-in package with its 23 entries stays in force.
    const QByteArray cut = builtinSkinPackage().left(5000);
    EXPECT_FALSE(skins().ApplySkinPackageBytes(cut));
    EXPECT_TRUE(skins().isBuiltinApplied());
    EXPECT_EQ(skins().package()->EntryCount(), 23);
}

TEST_F(SkinApply, StartUpAndShellCommand)
{
    const QString dir = test::makeTempDir(QStringLiteral("startup"));
    IniFile settings(dir + QStringLiteral("/orva3.ini"));
    // SKIN names a file that does not exist, so start-up falls back to the built-in package, while
    // DARK 0.2 still sets the darkness.
    settings.writeString(QStringLiteral("MAIN"), QStringLiteral("SKIN"), dir + QStringLiteral("/gone.o3sp"));
    settings.writeString(QStringLiteral("MAIN"), QStringLiteral("DARK"), QStringLiteral("0.2"));
    StartUpSkin(settings);
    EXPECT_TRUE(skins().isBuiltinApplied());
    EXPECT_EQ(skins().package()->EntryCount(), 23);
    EXPECT_DOUBLE_EQ(skins().darkness(), 0.2);

    ASSERT_TRUE(QFile::exists(examplePackage()));
    const QString copy = dir + QStringLiteral("/Aurora.o3sp");
    ASSERT_TRUE(QFile::copy(examplePackage(), copy));
    settings.writeString(QStringLiteral("MAIN"), QStringLiteral("SKIN"), copy);
    // With SKIN pointing at a real copy, start-up applies that file, and appliedFile reports the
    // same path.
    StartUpSkin(settings);
    EXPECT_EQ(skins().appliedFile(), copy);
    // The saved theme comes back with its colours when the package has it.
    settings.writeString(QStringLiteral("MAIN"), QStringLiteral("COLORTHEME"), QStringLiteral("1"));
    RestoreColourTheme(settings);
    EXPECT_EQ(skins().themeNumber(), 1);
    EXPECT_TRUE(skins().hasColourTable());

    // "S" path: path + "p" is applied when it exists and the extension holds ".O3S".
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    // The shell command appends p to the path. Aurora.txt fails the extension check, and
    // Missing.o3s has no Missing.o3sp, so both leave the built-in skin in place. Aurora.o3s then
    // opens the Aurora.o3sp copy.
    EXPECT_FALSE(ApplySkinFromShellCommand(dir + QStringLiteral("/Aurora.txt")));
    EXPECT_FALSE(ApplySkinFromShellCommand(dir + QStringLiteral("/Missing.o3s")));
    EXPECT_TRUE(skins().isBuiltinApplied());
    EXPECT_TRUE(ApplySkinFromShellCommand(dir + QStringLiteral("/Aurora.o3s")));
    EXPECT_EQ(skins().appliedFile(), copy);
}

TEST_F(SkinApply, ChooserSwitchesSkinsAndThemes)
{
    ASSERT_TRUE(QDir().mkpath(paths::pluginsFolder()));
    const QString installed = paths::pluginsFolder() + QStringLiteral("/Aurora.o3sp");
    // Any earlier copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(installed);
    ASSERT_TRUE(QFile::copy(examplePackage(), installed));
    Settings &settings = Settings::instance();
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    forms::TQELMForm main;
    auto *chooser = new TSkinForm(&settings);
    EXPECT_EQ(chooser->windowTitle(), QStringLiteral("O.R.V.A. Skin control"));
    // Two items: the built-in entry first, then the installed package.
    ASSERT_EQ(chooser->skinList()->count(), 2);
    EXPECT_EQ(chooser->skinList()->itemText(0), QStringLiteral("(По умолчанию)"));
    EXPECT_EQ(chooser->themeList()->count(), 0); // the built-in skin has no themes
    EXPECT_EQ(chooser->nameLabel()->text(), QStringLiteral("O.R.V.A. 3 Graphite"));
    EXPECT_FALSE(chooser->previewLabel()->pixmap().isNull());

    // Picking the package applies it at once and saves its path under MAIN/SKIN.
    chooser->skinList()->setCurrentIndex(1);
    EXPECT_EQ(skins().appliedFile(), installed);
    EXPECT_EQ(settings.readString(QStringLiteral("MAIN"), QStringLiteral("SKIN")), installed);
    EXPECT_EQ(chooser->nameLabel()->text(), QStringLiteral("Aurora"));
    ASSERT_EQ(chooser->themeList()->count(), 2);
    EXPECT_EQ(chooser->themeList()->itemText(1), QStringLiteral("Ember"));
    // Samples a pixel of the first picture before the theme changes, so the check below shows that
    // choosing the second theme recolours it.
    const QRgb before = main.skinData()->pictures().value(0).pixel(370, 114); // volume fill, accent
    chooser->themeList()->setCurrentIndex(1);
    EXPECT_EQ(skins().themeNumber(), 1);
    EXPECT_NE(main.skinData()->pictures().value(0).pixel(370, 114), before);
    EXPECT_TRUE(main.skinData()->iniText().contains(QStringLiteral("#ff9a3c"))); // its Font entry

    // The slider acts on release: a value of 4 becomes darkness 0.4.
    chooser->darknessSlider()->setValue(4);
    Q_EMIT chooser->darknessSlider()->sliderReleased();
    EXPECT_DOUBLE_EQ(skins().darkness(), 0.4);

    // Going back to item 0 applies the built-in skin, clears MAIN/SKIN and restores the 340 x 136
    // main window.
    chooser->skinList()->setCurrentIndex(0);
    EXPECT_TRUE(skins().isBuiltinApplied());
    EXPECT_TRUE(settings.readString(QStringLiteral("MAIN"), QStringLiteral("SKIN")).isEmpty());
    EXPECT_EQ(main.size(), QSize(340, 136));
    chooser->close(); // frees itself
}

// An installed program lists the packages it ships (<prefix>/share/orva3/skins beside its bin/)
// after the user's own; a user's package of the same name wins.
TEST_F(SkinApply, ChooserListsTheShippedPackagesAfterTheUsersOwn)
{
    ASSERT_TRUE(QDir().mkpath(paths::pluginsFolder()));
    const QString own = paths::pluginsFolder() + QStringLiteral("/Aurora.o3sp");
    QFile::remove(own);
    ASSERT_TRUE(QFile::copy(examplePackage(), own));
    // The shipped folder is found relative to the executable: its directory, then
    // ../share/orva3/skins.
    const QString shipped =
        QFileInfo(paths::executablePath()).absolutePath() + QStringLiteral("/../share/orva3/skins");
    ASSERT_TRUE(QDir().mkpath(shipped));
    struct RemoveShipped {
        QString folder;
        // Removes <bin>/../share, two levels above the shipped folder, when the test ends,
        // including after a failed assertion.
        ~RemoveShipped() { QDir(folder + QStringLiteral("/../..")).removeRecursively(); }
    } cleanup{shipped};
    for (const char *name : {"/Aurora.o3sp", "/Shipped.o3sp"})
        ASSERT_TRUE(QFile::copy(examplePackage(), shipped + QLatin1String(name)));

    Settings &settings = Settings::instance();
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    forms::TQELMForm main;
    auto *chooser = new TSkinForm(&settings);
    // Three items: built-in, the user's Aurora.o3sp, then Shipped.o3sp. The shipped Aurora.o3sp is
    // not listed a second time.
    ASSERT_EQ(chooser->skinList()->count(), 3);
    EXPECT_EQ(chooser->skinList()->itemText(1), QStringLiteral("Aurora.o3sp"));
    EXPECT_EQ(chooser->skinList()->itemText(2), QStringLiteral("Shipped.o3sp"));
    chooser->skinList()->setCurrentIndex(1);
    // Item 1 applies the user's copy, not the shipped file of the same name.
    EXPECT_EQ(skins().appliedFile(), own);
    chooser->skinList()->setCurrentIndex(2);
    // The paths are compared in canonical form because the shipped path contains .. segments.
    EXPECT_EQ(QFileInfo(skins().appliedFile()).canonicalFilePath(),
              QFileInfo(shipped + QStringLiteral("/Shipped.o3sp")).canonicalFilePath());
    // The label reads Aurora because Shipped.o3sp is a copy of the same sample package.
    EXPECT_EQ(chooser->nameLabel()->text(), QStringLiteral("Aurora"));
    chooser->close();
}

TEST_F(SkinApply, ChooserOpensOverTheMainWindowAndClosesByButtonOrEscape)
{
    ASSERT_TRUE(skins().ApplyBuiltinPackage());
    forms::TQELMForm main;
    main.move(180, 150);
    main.show();
    const QRect screen = main.screen()->availableGeometry();

    // The QPointer becomes null once the chooser deletes itself, which is how the closing checks
    // below detect that it closed.
    QPointer<TSkinForm> chooser = new TSkinForm(nullptr);
    chooser->show();
    const QRect placed = chooser->frameGeometry();
    EXPECT_NE(placed.topLeft(), QPoint(0, 0));
    // The chooser's centre must lie within 2 pixels of the main window's centre.
    EXPECT_LE((placed.center() - main.frameGeometry().center()).manhattanLength(), 2)
        << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    EXPECT_TRUE(screen.contains(placed)) << "the chooser leaves the screen";
    // It wears the skin's menu colours rather than the light system ones.
    EXPECT_EQ(chooser->palette().color(QPalette::Window),
              *main.skinData()->ini().control(QStringLiteral("popupmenu"))->colour(QStringLiteral("bg")));
    chooser->activateWindow();
    // Waits until the chooser is really active, so that the key press below goes to it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(chooser));
    chooser->skinList()->setFocus();
    QTest::keyClick(chooser->skinList(), Qt::Key_Escape); // Esc reaches it past the focused list
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chooser.isNull()) << "Esc does not close the chooser";

    // Near the screen's corner it stays whole on the screen; the button closes it too.
    main.move(screen.topLeft());
    chooser = new TSkinForm(nullptr);
    chooser->show();
    EXPECT_TRUE(screen.contains(chooser->frameGeometry()));
    ASSERT_TRUE(chooser->closeButton()->isVisible());
    EXPECT_EQ(chooser->closeButton()->text(), QStringLiteral("Закрыть"));
    chooser->closeButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(chooser.isNull());

    // A place its opener chose is kept.
    chooser = new TSkinForm(nullptr);
    // A position set before show is kept rather than replaced by centring over the main window.
    chooser->move(40, 30);
    chooser->show();
    EXPECT_EQ(chooser->pos(), QPoint(40, 30));
    // This chooser is never closed, so it is deleted directly.
    delete chooser.data();
}
