// The visualisation list on the player, its stored form, the spectrum data from a real
// channel, the built-in visualisation's frames and the visualisation menu window.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/options.h"
#include "base/settings.h"
#include "player/player.h"
#include "player/vis/builtinvis.h"
#include "player/vis/visdata.h"
#include "player/vis/visualhost.h"
#include "player/vis/window/visualmenu.h"
#include "skins/engine/formparts.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <array>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

// A plugin that records what the host asks of it.
struct FakeVis final : TVisModule {
    QString name;
    bool throws = false;
    QStringList calls;
    QString GetName() override
    {
        if (throws)
            throw 1;
        return name;
    }
    void Init(int w, int h) override { calls << QStringLiteral("Init %1 %2").arg(w).arg(h); }
    int Render(const TVisData &, QImage &dc) override
    {
        if (throws)
            throw 2;
        dc.fill(Qt::black);
        calls << QStringLiteral("Render");
        return 1;
    }
    void Deinit() override {}
    int Clicked(int x, int y) override
    {
        calls << QStringLiteral("Clicked %1 %2").arg(x).arg(y);
        return 0;
    }
    void Resize(int w, int h) override { calls << QStringLiteral("Resize %1 %2").arg(w).arg(h); }
    void Command(const QString &text) override { calls << QStringLiteral("Command ") + text; }
    void RenderChannel(uint32_t, QImage &) override { calls << QStringLiteral("RenderChannel"); }
};

// Accepts "<name>.vis" (own kind), "<name>.svp" (the other kind) and "crash.vis" (a plugin
// whose calls throw); refuses everything else.
struct FakeLoader final : TVisPluginLoader {
    QStringList *paths;
    std::map<QString, FakeVis *> *made;
    FakeLoader(QStringList *p, std::map<QString, FakeVis *> *m) : paths(p), made(m) {}
    std::unique_ptr<TVisModule> Create(const QString &path, int w, int h, bool &ownKind) override
    {
        *paths << path;
        const QString file = path.section(QLatin1Char('/'), -1);
        if (!file.endsWith(QLatin1String(".vis")) && !file.endsWith(QLatin1String(".svp")))
            return nullptr;
        auto vis = std::make_unique<FakeVis>();
        vis->name = QStringLiteral("Vis ") + file.section(QLatin1Char('.'), 0, 0);
        vis->throws = file == QLatin1String("crash.vis");
        vis->Init(w, h);
        ownKind = file.endsWith(QLatin1String(".vis"));
        (*made)[file.toLower()] = vis.get();
        return vis;
    }
};

int brightness(QRgb p)
{
    return std::max({qRed(p), qGreen(p), qBlue(p)});
}

// The brightest pixel of rows from … to (inclusive) over columns x0 … x1.
int brightestIn(const QImage &img, int from, int to, int x0, int x1)
{
    int best = 0;
    for (int y = std::max(from, 0); y <= std::min(to, img.height() - 1); ++y)
        for (int x = x0; x <= x1; ++x)
            best = std::max(best, brightness(img.pixel(x, y)));
    return best;
}

// The dimmest pixel of a row over columns x0 … x1.
int dimmestIn(const QImage &img, int y, int x0, int x1)
{
    int worst = 255;
    for (int x = x0; x <= x1; ++x)
        worst = std::min(worst, brightness(img.pixel(x, y)));
    return worst;
}

class VisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options() = Options();
        Engine::instance().free();
        OutputSpec spec;
        spec.kind = OutputSpec::Null;
        ASSERT_TRUE(Engine::instance().init(1, 44100, spec));
        player = std::make_unique<TPlayer>();
        player->OnPlugChange = [this](TPlayer *) { ++plugChanges; };
    }
    void TearDown() override
    {
        player.reset();
        Engine::instance().free();
    }

    TVisualHost &vis() { return player->Vis(); }
    void useFakeLoader() { vis().SetPluginLoader(std::make_unique<FakeLoader>(&loadedPaths, &made)); }
    // The built-in entry and the plugins a.vis and b.vis.
    void threeEntries()
    {
        vis().RegisterBuiltIn(QStringLiteral("/opt/orva3/ORVA3"));
        useFakeLoader();
        ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("a.vis")));
        ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("b.vis")));
        ASSERT_EQ(vis().VisualList().size(), 3);
    }
    QStringList names() const
    {
        QStringList out;
        for (const TVisInfo &info : player->Vis().VisualList())
            out << info.Name + QLatin1Char('|') + info.FileName;
        return out;
    }

    std::unique_ptr<TPlayer> player;
    int plugChanges = 0;
    QStringList loadedPaths;
    std::map<QString, FakeVis *> made;
};

TEST_F(VisTest, ListStepsWrapThroughOffAndNamesFollow)
{
    EXPECT_TRUE(player->VisHostReady()); // a loader that accepts nothing yet
    threeEntries();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("O.R.V.A. 3 PRO|ORVA3"), QStringLiteral("Vis a|a.vis"),
                                    QStringLiteral("Vis b|b.vis")}));
    EXPECT_EQ(plugChanges, 2);
    EXPECT_EQ(loadedPaths.first(), paths::pluginsFolder() + QStringLiteral("/a.vis"));
    EXPECT_EQ(made[QStringLiteral("a.vis")]->calls.first(), QStringLiteral("Init 100 100"));

    struct Step {
        const char *op; // "set N", "next", "prev"
        int index;
        const char *name;
    } steps[] = {
        {"set 3", 3, "Vis b"},        {"next", 0, "(отключен)"},  {"next", 1, "O.R.V.A. 3 PRO"},
        {"next", 2, "Vis a"},         {"set 0", 0, "(отключен)"}, {"prev", 3, "Vis b"},
        {"prev", 2, "Vis a"},         {"set 9", 9, "(отключен)"}, {"next", 1, "O.R.V.A. 3 PRO"},
        {"set -2", -2, "(отключен)"}, {"prev", 3, "Vis b"},
    };
    for (const Step &s : steps) {
        const QString op = QString::fromLatin1(s.op);
        if (op.startsWith(QLatin1String("set ")))
            vis().SetVisIndex(op.mid(4).toInt());
        else if (op == QLatin1String("next"))
            vis().NextVis();
        else
            vis().PrevVis();
        EXPECT_EQ(vis().VisIndex(), s.index) << s.op;
        EXPECT_EQ(vis().CurrentVisName(), QString::fromUtf8(s.name)) << s.op;
        const bool inRange = s.index >= 1 && s.index <= 3;
        EXPECT_EQ(vis().CurrentVis().Handle,
                  inRange ? vis().VisualList()[s.index - 1].Instance.Handle : nullptr)
            << s.op;
    }
}

TEST_F(VisTest, AddingAndRemovingKeepTheListRules)
{
    threeEntries();
    loadedPaths.clear();
    // Listed already (case ignored), refused by every kind, or not a plain file name.
    EXPECT_FALSE(vis().AddVisPlugin(QStringLiteral("A.VIS")));
    EXPECT_FALSE(vis().AddVisPlugin(QStringLiteral("orva3")));
    EXPECT_FALSE(vis().AddVisPlugin(QStringLiteral("readme.txt")));
    EXPECT_FALSE(vis().AddVisPlugin(QStringLiteral("../evil.vis")));
    EXPECT_FALSE(vis().AddVisPlugin(QString()));
    EXPECT_EQ(loadedPaths, QStringList{paths::pluginsFolder() + QStringLiteral("/readme.txt")});
    EXPECT_EQ(plugChanges, 2);

    // Removing the entry before the current one keeps the same visualisation current.
    vis().SetVisIndex(2);
    const TVisHandle current = vis().CurrentVis();
    vis().RemoveVisPlugin(QStringLiteral("orva3"));
    EXPECT_EQ(vis().VisIndex(), 1);
    EXPECT_EQ(vis().CurrentVis().Handle, current.Handle);
    EXPECT_EQ(vis().CurrentVisName(), QStringLiteral("Vis a"));
    EXPECT_EQ(plugChanges, 3);
    // After the current one: nothing moves. Unknown: nothing happens, no event.
    vis().RemoveVisPlugin(QStringLiteral("B.vis"));
    EXPECT_EQ(vis().VisIndex(), 1);
    vis().RemoveVisPlugin(QStringLiteral("nothing.vis"));
    EXPECT_EQ(plugChanges, 4);
    // The current one: nothing is drawn any more.
    vis().RemoveVisPlugin(QStringLiteral("a.vis"));
    EXPECT_EQ(vis().VisIndex(), 0);
    EXPECT_TRUE(vis().CurrentVis().isEmpty());
    EXPECT_TRUE(vis().VisualList().isEmpty());
    vis().NextVis();
    EXPECT_EQ(vis().VisIndex(), 0);
    vis().PrevVis();
    EXPECT_EQ(vis().VisIndex(), 0);

    // A stored index beyond the list reads back as 0 and is reset.
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("a.vis"))); // the same instance file again
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("b.vis")));
    vis().SetVisIndex(9);
    EXPECT_EQ(vis().GetVisIndex(), 0);
    EXPECT_EQ(vis().VisIndex(), 0);
}

TEST_F(VisTest, CallsReachTheCurrentPluginOnlyWhileTheHostIsReady)
{
    threeEntries();
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("sonic.svp")));
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("crash.vis")));
    EXPECT_EQ(vis().VisualList()[4].Name, QString()); // its GetName threw
    FakeVis *a = made[QStringLiteral("a.vis")];
    FakeVis *sonic = made[QStringLiteral("sonic.svp")];
    a->calls.clear();

    QWidget video;
    video.resize(200, 150);
    player->VideoRender = &video;
    vis().SetVisIndex(2);
    vis().ResizeVis();
    vis().VisCommand(QStringLiteral("Artist - Title"));
    vis().Clicked(QPoint(7, 9));
    QImage frame(64, 48, QImage::Format_RGB32);
    EXPECT_TRUE(vis().Render(frame));
    EXPECT_EQ(a->calls, (QStringList{QStringLiteral("Resize 200 150"),
                                     QStringLiteral("Command Artist - Title"), QStringLiteral("Clicked 7 9"),
                                     QStringLiteral("Resize 64 48"), QStringLiteral("Render")}));

    // The other kind reads the channel itself and takes no text.
    vis().SetVisIndex(4);
    vis().VisCommand(QStringLiteral("ignored"));
    EXPECT_TRUE(vis().Render(frame));
    EXPECT_EQ(sonic->calls.mid(1),
              (QStringList{QStringLiteral("Resize 64 48"), QStringLiteral("RenderChannel")}));

    // A plugin that throws while drawing does not take the host down.
    vis().SetVisIndex(5);
    EXPECT_TRUE(vis().Render(frame));

    // Without a loader: no plugin joins and the calls stop; the main window still renders.
    vis().SetPluginLoader(nullptr);
    EXPECT_FALSE(player->VisHostReady());
    EXPECT_FALSE(vis().AddVisPlugin(QStringLiteral("c.vis")));
    vis().SetVisIndex(2);
    a->calls.clear();
    vis().ResizeVis();
    vis().VisCommand(QStringLiteral("text"));
    vis().VisClicked(1, 1);
    EXPECT_TRUE(a->calls.isEmpty());
    EXPECT_TRUE(vis().Render(frame));
    EXPECT_EQ(a->calls, (QStringList{QStringLiteral("Resize 64 48"), QStringLiteral("Render")}));
}

TEST_F(VisTest, ListIsStoredAndReadBack)
{
    threeEntries();
    const IniFile settings(makeTempDir(QStringLiteral("vis")) + QStringLiteral("/orva3.ini"));
    Settings writer(settings.path());
    QStringList changed; // the list is written through the settings, which say what changed
    QObject::connect(&writer, &Settings::changed,
                     [&](const QString &section, const QString &key) { changed << section + u'/' + key; });
    vis().SaveVisList(writer);
    EXPECT_TRUE(changed.contains(QStringLiteral("Visual/Count"))) << changed.join(u' ').toStdString();
    EXPECT_EQ(settings.readString(QStringLiteral("Visual"), QStringLiteral("Count")), QStringLiteral("3"));
    EXPECT_EQ(settings.readString(QStringLiteral("Visual"), QStringLiteral("Plugin1")),
              QStringLiteral("ORVA3"));
    EXPECT_EQ(settings.readString(QStringLiteral("Visual"), QStringLiteral("Plugin3")),
              QStringLiteral("b.vis"));
    const QStringList saved = names();

    player = std::make_unique<TPlayer>();
    player->Vis().RegisterBuiltIn(QStringLiteral("/opt/orva3/ORVA3"));
    useFakeLoader();
    loadedPaths.clear();
    vis().LoadVisList(settings);
    EXPECT_EQ(names(), saved);
    EXPECT_EQ(loadedPaths.size(), 2); // the built-in entry is not loaded again

    // Counts that are not numbers, names that leave the plugins folder, absurd counts.
    struct Case {
        const char *count;
        const char *plugin1;
        int loads;
    } cases[] = {{"abc", "c.vis", 0},     {"", "c.vis", 0},    {"-4", "c.vis", 0},
                 {"1", "../../c.vis", 0}, {" 1 ", "c.vis", 1}, {"2000000000", "c.vis", 1}};
    for (const Case &c : cases) {
        player = std::make_unique<TPlayer>();
        useFakeLoader();
        loadedPaths.clear();
        settings.writeString(QStringLiteral("Visual"), QStringLiteral("Count"), QString::fromLatin1(c.count));
        settings.writeString(QStringLiteral("Visual"), QStringLiteral("Plugin1"),
                             QString::fromLatin1(c.plugin1));
        settings.writeString(QStringLiteral("Visual"), QStringLiteral("Plugin2"), QString());
        settings.writeString(QStringLiteral("Visual"), QStringLiteral("Plugin3"), QString());
        vis().LoadVisList(settings);
        EXPECT_EQ(loadedPaths.size(), c.loads) << c.count << " " << c.plugin1;
    }
}

TEST(VisData, BandsTakeTheLargestMagnitudeOfTheirBins)
{
    EXPECT_EQ(VisBandFirstBin(0), 1);
    EXPECT_EQ(VisBandLastBin(0), 0);
    EXPECT_EQ(VisBandFirstBin(3), 3);
    EXPECT_EQ(VisBandLastBin(3), 6);
    EXPECT_EQ(VisBandFirstBin(4), 7);
    EXPECT_EQ(VisBandLastBin(199), 1182);

    struct Case {
        int bin;
        float magnitude;
        int band;
        int value;
    } cases[] = {
        {0, 1.0f, -1, 0},         // bin 0 belongs to no band
        {1, 0.5f, 1, 46},         // 1.15 · 0.5 · 80
        {5, 0.25f, 3, 29},        // 1.45 · 0.25 · 80 = 29
        {105, 0.0078125f, 20, 2}, // 2.5: ties go to the even value
        {105, 0.0234375f, 20, 8}, // 7.5
        {297, 0.0078125f, 52, 6}, // 5.5
        {1182, 1.0f, 199, 2468},  // 30.85 · 80
        {1183, 1.0f, -1, 0},      // above the last band
        {100, -3.0f, 19, 0},      // at least 0
    };
    for (const Case &c : cases) {
        std::array<float, 2048> magnitudes{};
        magnitudes[size_t(c.bin)] = c.magnitude;
        const TVisData data = ComputeVisData(magnitudes.data(), 0xABCD1234u);
        EXPECT_EQ(data.values[TVisData::kLevel], 0x1234) << c.bin;
        for (int j = 0; j < TVisData::kBands; ++j)
            EXPECT_EQ(data.values[size_t(j)], j == c.band ? c.value : 0) << "bin " << c.bin << " band " << j;
        EXPECT_TRUE(std::all_of(data.values.begin() + 201, data.values.end(), [](int v) { return v == 0; }));
    }
}

class VisPlayTest : public VisTest {
protected:
    void SetUp() override
    {
        if (!haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        VisTest::SetUp();
        dir = makeTempDir(QStringLiteral("visplay"));
    }
    // Plays a tone (amplitude 0 for silence) and waits until the channel has played some.
    void play(double amplitude)
    {
        const QString file =
            makeTone(dir + QStringLiteral("/tone%1.wav").arg(amplitude), 10, 1000, 44100, 2, amplitude);
        ASSERT_FALSE(file.isEmpty());
        ASSERT_TRUE(player->Open(file));
        player->Play();
        ASSERT_EQ(player->Mode(), plmPlaying);
        ASSERT_TRUE(waitFor(
            [&] { return Engine::instance().channelGetPositionBytes(player->ChannelHandle()) > 4 * 8192; }));
    }
    QString dir;
};

TEST_F(VisPlayTest, SineGivesItsBandAndLevelSilenceGivesZeros)
{
    play(0.5);
    const TVisData tone = VisDataFromChannel(player->ForSpFxPlug());
    // 1 kHz is bin 92.9 of a 4096-point FFT at 44.1 kHz: band 18 holds bins 91 … 96.
    const auto peak = std::max_element(tone.values.begin(), tone.values.begin() + 200);
    EXPECT_EQ(peak - tone.values.begin(), 18);
    EXPECT_NEAR(*peak, (0.15 * 18 + 1) * 0.5 * 80, 15);
    EXPECT_NEAR(tone.values[TVisData::kLevel], 16384, 400);
    EXPECT_LT(tone.values[30], *peak / 20);

    player->Close();
    play(0.0);
    const TVisData silence = VisDataFromChannel(player->ForSpFxPlug());
    EXPECT_TRUE(std::all_of(silence.values.begin(), silence.values.end(), [](int v) { return v == 0; }));
    // No channel at all: zeros too.
    const TVisData none = VisDataFromChannel(0);
    EXPECT_TRUE(std::all_of(none.values.begin(), none.values.end(), [](int v) { return v == 0; }));
}

TEST_F(VisPlayTest, BuiltInDrawsFlatLinesOnSilenceAndPeaksOnASine)
{
    vis().RegisterBuiltIn(QStringLiteral("orva3"));
    QImage untouched(320, 240, QImage::Format_RGB32);
    untouched.fill(Qt::blue);
    QImage target = untouched;
    EXPECT_FALSE(vis().Render(target)); // nothing chosen
    EXPECT_EQ(target, untouched);
    options().showStatus = false;

    play(0.0);
    // Each size: the target, the row of the centre line in the target, the x range of the lines.
    struct Size {
        int w, h;
        int lineRow, lineRows; // first row of the lines in the target and how many rows
        int x0, x1;
    } sizes[] = {
        {320, 240, 118, 2, 2, 296}, // c = 120: lines at row 119 with a pen of width 2
        {160, 120, 58, 2, 1, 147},  // the canvas shrinks to 160 × 120: c = 60
        {640, 480, 236, 4, 4, 592}, // the 320 × 240 canvas is stretched twice
    };
    vis().SetVisIndex(1);
    for (const Size &s : sizes) {
        // Each size differs from the last, so each frame starts on a new black canvas.
        QImage frame(s.w, s.h, QImage::Format_RGB32);
        frame.fill(Qt::red);
        ASSERT_TRUE(vis().Render(frame)) << s.w;
        const int last = s.lineRow + s.lineRows - 1;
        EXPECT_GE(dimmestIn(frame, s.lineRow, s.x0, s.x1), 128) << s.w;
        EXPECT_GE(dimmestIn(frame, last, s.x0, s.x1), 128) << s.w;
        EXPECT_LE(brightestIn(frame, 0, s.lineRow - 1, 0, s.w - 1), 40) << s.w;
        EXPECT_LE(brightestIn(frame, last + 1, s.h - 1, 0, s.w - 1), 40) << s.w;
    }

    // A 1 kHz sine: band 18 (x = 27) rises far above the centre line; bands far away do not.
    player->Close();
    play(0.5);
    QImage frame(100, 100, QImage::Format_RGB32);
    ASSERT_TRUE(vis().Render(frame)); // a new canvas again for the next frame
    frame = QImage(320, 240, QImage::Format_RGB32);
    ASSERT_TRUE(vis().Render(frame));
    EXPECT_GE(brightestIn(frame, 0, 100, 24, 30), 128);
    EXPECT_LE(brightestIn(frame, 0, 100, 150, 300), 40);
    EXPECT_GE(brightestIn(frame, 140, 239, 24, 30), 128); // the mirrored line
}

TEST(BuiltInVis, CommandTextShowsInTheMiddle)
{
    TBuiltInVis builtIn;
    builtIn.Seed(7);
    builtIn.Resize(320, 240);
    builtIn.Command(QStringLiteral("Artist - Title"));
    QImage frame(320, 240, QImage::Format_RGB32);
    builtIn.Render(TVisData{}, frame);
    EXPECT_EQ(builtIn.Mode(), TBuiltInVis::kTextMode);
    // Text lies around the centre, away from the flat lines at rows 118 … 119.
    EXPECT_GE(brightestIn(frame, 100, 116, 100, 220), 128);
    EXPECT_LE(brightestIn(frame, 0, 90, 0, 319), 40);
    // After 50 frames the mode changes and text is no longer drawn.
    for (int i = 0; i < 50; ++i)
        builtIn.Render(TVisData{}, frame);
    EXPECT_NE(builtIn.Mode(), TBuiltInVis::kTextMode);
}

// The built-in visualisation's pictures, frame after frame through every mode (13 × 50 frames of
// a moving spectrum and level, a fixed random sequence), are exactly those its first version
// drew: its speed-ups must not change a pixel. The sum is of every pixel of every frame.
TEST(BuiltInVis, FramesAreThoseOfTheFirstVersion)
{
    TBuiltInVis builtIn;
    builtIn.Seed(7);
    builtIn.Resize(320, 240);
    QImage frame(320, 240, QImage::Format_RGB32);
    quint64 sum = 1469598103934665603ull;
    for (int n = 0; n < 650; ++n) {
        TVisData data;
        for (int j = 0; j < TVisData::kBands; ++j)
            data.values[size_t(j)] =
                int(120 * std::exp(-j / 40.0) * (1 + std::sin(n * 0.3 + j))) + (j % 17 == 0 ? 30 : 0);
        data.values[TVisData::kLevel] = (n * 977) % 20000;
        builtIn.Render(data, frame);
        for (int y = 0; y < frame.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x)
                sum = (sum ^ (line[x] & 0xffffffu)) * 1099511628211ull;
        }
    }
    EXPECT_EQ(sum, 7912449547527162046ull);
}

TEST(VisStatusIcon, ModePictureForFiftyTwoFramesThenTheLaterOnes)
{
    TVisStatusIcon icon;
    EXPECT_EQ(icon.Frame(plmPlaying), 0);
    for (int i = 0; i < 60; ++i)
        icon.Frame(plmPlaying);
    EXPECT_EQ(icon.Frame(plmPlaying), 3);
    std::vector<int> shown;
    for (int i = 0; i < 54; ++i)
        shown.push_back(icon.Frame(plmPaused));
    EXPECT_TRUE(std::all_of(shown.begin(), shown.begin() + 52, [](int v) { return v == 1; }));
    EXPECT_EQ(shown[52], 4);
    EXPECT_EQ(shown[53], 4);
    EXPECT_EQ(icon.Frame(plmStopped), 2);
    EXPECT_EQ(icon.Frame(plmStandby), 2); // another mode, the same picture, counted afresh
}

TEST_F(VisTest, StatusPictureIsOredOntoTheFrameWhenShowStatusIsOn)
{
    threeEntries();
    QList<QImage> images;
    for (QRgb colour : {0xff100000u, 0xff200000u, 0xff004000u, 0xff000080u, 0xff080808u, 0xff000001u}) {
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(colour);
        images << img;
    }
    vis().SetStatusImages(images);
    vis().SetVisIndex(2); // draws black
    QImage frame(64, 48, QImage::Format_RGB32);
    ASSERT_TRUE(vis().Render(frame));
    EXPECT_EQ(frame.pixel(5, 5), 0xff004000u); // standby: picture 2
    EXPECT_EQ(frame.pixel(20, 20), 0xff004000u);
    EXPECT_EQ(frame.pixel(21, 21), 0xff000000u);
    EXPECT_EQ(frame.pixel(4, 4), 0xff000000u);
    options().showStatus = false;
    ASSERT_TRUE(vis().Render(frame));
    EXPECT_EQ(frame.pixel(5, 5), 0xff000000u);
}

TEST_F(VisTest, MenuWindowStepsAndChoosesTheVisualisation)
{
    threeEntries();
    auto *menu = new forms::TVisualMenu(player.get());
    QPointer<forms::TVisualMenu> alive(menu);
    QSignalSpy changed(menu, &forms::TVisualMenu::VisualisationChanged);
    EXPECT_EQ(menu->Label2->text(), QStringLiteral("(отключен)"));

    menu->SpeedButton3->click(); // ">"
    EXPECT_EQ(vis().VisIndex(), 1);
    EXPECT_EQ(menu->Label2->text(), QStringLiteral("O.R.V.A. 3 PRO"));
    menu->SpeedButton2->click(); // "<"
    menu->SpeedButton2->click();
    EXPECT_EQ(vis().VisIndex(), 3);
    EXPECT_EQ(menu->Label2->text(), QStringLiteral("Vis b"));
    EXPECT_EQ(changed.count(), 3);

    menu->FillVisPopup();
    menu->FillVisPopup(); // filled anew, not appended
    const QList<QAction *> items = menu->VisPopup->actions();
    ASSERT_EQ(items.size(), 4);
    QStringList captions;
    for (QAction *item : items)
        captions << item->text() + (item->isChecked() ? QStringLiteral("*") : QString()) +
                        QString::number(item->data().toInt());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("(отключено)0"), QStringLiteral("O.R.V.A. 3 PRO1"),
                                     QStringLiteral("Vis a2"), QStringLiteral("Vis b*3")}));
    items[2]->trigger();
    EXPECT_EQ(vis().VisIndex(), 2);
    EXPECT_EQ(menu->Label2->text(), QStringLiteral("Vis a"));
    items[0]->trigger();
    EXPECT_EQ(vis().VisIndex(), 0);
    EXPECT_EQ(changed.count(), 5);

    menu->show();
    menu->CloseBtn->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()); // the window frees itself
}

} // namespace
