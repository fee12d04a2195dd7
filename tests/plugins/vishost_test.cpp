// Visualisation plugins through the player's visualisation list: the kinds and their order,
// the instance rules, contained failures, and the data and pictures of silence and a sine.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/apppaths.h"
#include "base/options.h"
#include "orva3/sonique_plugin.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "plugins/visplugins.h"
#include "testenv.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <dlfcn.h>

using namespace orva3;
using namespace orva3::test;

namespace {

// Fixture giving each test a fresh home holding its own Plugins folder, a freshly initialised
// engine with a null output at 44.1 kHz, and a player whose visualisation host loads through the
// plugin loader.
class VisHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = makeTempDir(QStringLiteral("vishome"));
        // ORVA3_HOME is set and paths::reset() called before anything else reads a path, so every
        // later lookup sees this test's home.
        qputenv("ORVA3_HOME", home.toUtf8());
        paths::reset();
        QDir().mkpath(home + QStringLiteral("/Plugins"));
        for (const char *f : {"vis_own.so", "vis_throws.so", "vis_both.so"})
            copy(QStringLiteral(ORVA3_HOST_FIXTURE_DIR), f);
        for (const char *f : {"nothing.so", "effect.so"})
            copy(QStringLiteral(ORVA3_PLUGIN_FIXTURE_DIR), f);
        for (const char *f : {"vis_peaks.so", "scope.svp"})
            copy(QStringLiteral(ORVA3_EXAMPLE_PLUGIN_DIR), f);
        // Options go back to defaults so settings changed by an earlier test do not carry over.
        options() = Options();
        options().showStatus = false;
        // The engine is a singleton; it is freed first so init starts from nothing, whatever the
        // previous test left behind.
        audio::Engine::instance().free();
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        ASSERT_TRUE(audio::Engine::instance().init(1, 44100, spec));
        player = std::make_unique<TPlayer>();
        // The loader is installed only after the player exists, because the host is reached
        // through the player.
        vis().SetPluginLoader(plugins::MakeVisPluginLoader());
    }
    void TearDown() override
    {
        // Teardown runs in reverse order: the player goes before the engine it plays through.
        player.reset();
        audio::Engine::instance().free();
    }
    void copy(const QString &dir, const char *name)
    {
        // The file name is streamed into the failure message so a missing fixture file is named.
        ASSERT_TRUE(QFile::copy(dir + QLatin1Char('/') + QLatin1String(name),
                                home + QStringLiteral("/Plugins/") + QLatin1String(name)))
            << name;
    }
    TVisualHost &vis() { return player->Vis(); }
    // The fixture's record of what the host handed it (see fixtures/visfixture.cpp).
    long long fixture(const char *file, int which)
    {
        const QByteArray path = (home + QStringLiteral("/Plugins/") + QLatin1String(file)).toUtf8();
        // RTLD_NOLOAD only finds a library the host already loaded. -100 means it is not loaded
        // and -101 means it lacks fixtureVis; both stay apart from real values such as -1.
        void *module = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!module)
            return -100;
        auto read = reinterpret_cast<long long (*)(int)>(dlsym(module, "fixtureVis"));
        const long long v = read ? read(which) : -101;
        dlclose(module); // only drops the reference NOLOAD took
        return v;
    }
    // Returns the one-based index passed to SetVisIndex, so the second list entry selects 2. If
    // the file is not in the list it returns 0 and leaves the selection alone.
    int choose(const QString &file)
    {
        for (int i = 0; i < vis().VisualList().size(); ++i)
            if (vis().VisualList()[i].FileName == file) {
                vis().SetVisIndex(i + 1);
                return i + 1;
            }
        return 0;
    }
    void play(double amplitude)
    {
        // Each call writes a new tone file in its own temp directory with the given amplitude, so
        // 0.0 gives silence.
        const QString file = makeTone(makeTempDir(QStringLiteral("tone")) + QStringLiteral("/t.wav"), 10,
                                      1000, 44100, 2, amplitude);
        ASSERT_FALSE(file.isEmpty());
        ASSERT_TRUE(player->Open(file));
        player->Play();
        // Waits until more than 4 × 8192 = 32768 bytes of the channel have gone by, so the host
        // has sound to analyse before a render.
        ASSERT_TRUE(waitFor([&] {
            return audio::Engine::instance().channelGetPositionBytes(player->ChannelHandle()) > 4 * 8192;
        }));
    }

    QString home;
    std::unique_ptr<TPlayer> player;
};

// Indices into the record fixtureVis returns. Index 4 is not read here.
enum { kInits = 0, kRenders = 1, kResizes = 2, kWidth = 3, kMaxBand = 5, kLevel = 6, kBandSum = 7 };

TEST_F(VisHost, OwnKindIsTriedFirstThenSoniqueAndOtherFilesAreRefused)
{
    const struct {
        const char *file;
        bool added;
        bool ownKind;
        const char *name;
    } cases[] = {
        {"vis_both.so", true, true, "Fixture vis"}, // exports both entry points
        {"scope.svp", true, false, "Stereo scope"},
        {"vis_peaks.so", true, true, "Spectrum with peaks"},
        {"effect.so", false, false, ""},  // a plugin of another kind: never opened
        {"nothing.so", false, false, ""}, // a library of no kind
        {"missing.so", false, false, ""},
        {"../Plugins/vis_own.so", false, false, ""}, // not a plain name
    };
    // Refused files leave the list as it was, so they skip the checks on last(), which would name
    // an earlier entry.
    for (const auto &c : cases) {
        const QString file = QString::fromLatin1(c.file);
        EXPECT_EQ(vis().AddVisPlugin(file), c.added) << c.file;
        if (!c.added)
            continue;
        const TVisInfo &info = vis().VisualList().last();
        EXPECT_EQ(info.FileName, file);
        EXPECT_EQ(info.Name, QString::fromUtf8(c.name)) << c.file;
        EXPECT_EQ(info.Instance.IsOwnKind, c.ownKind) << c.file;
    }
    EXPECT_EQ(vis().VisualList().size(), 3);
    // vis_both exports both entry points, yet it is initialised exactly once.
    EXPECT_EQ(fixture("vis_both.so", kInits), 1);
}

TEST_F(VisHost, RemovedVisualisationComesBackWithItsRunningPlugin)
{
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("vis_own.so")));
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("scope.svp")));
    // After both removals the fixture library is still loaded: fixture() below reads its counters,
    // not -100.
    vis().RemoveVisPlugin(QStringLiteral("vis_own.so"));
    vis().RemoveVisPlugin(QStringLiteral("scope.svp"));
    ASSERT_TRUE(vis().VisualList().isEmpty());
    EXPECT_TRUE(vis().AddVisPlugin(QStringLiteral("vis_own.so"))) << "added back";
    EXPECT_TRUE(vis().AddVisPlugin(QStringLiteral("scope.svp")));
    ASSERT_EQ(vis().VisualList().size(), 2);
    EXPECT_EQ(vis().VisualList()[0].Name, QStringLiteral("Fixture vis"));
    EXPECT_TRUE(vis().VisualList()[0].Instance.IsOwnKind);
    // An init count still at 1 after the file is added again shows the running plugin was reused.
    EXPECT_EQ(fixture("vis_own.so", kInits), 1) << "initialised once";

    // The new entry draws and is resized like the first one.
    choose(QStringLiteral("vis_own.so"));
    // A width of 64 recorded as kWidth shows that the resize reached the reused instance.
    QImage frame(64, 48, QImage::Format_RGB32);
    ASSERT_TRUE(vis().Render(frame));
    EXPECT_EQ(fixture("vis_own.so", kRenders), 1);
    EXPECT_EQ(fixture("vis_own.so", kWidth), 64);
}

TEST_F(VisHost, ARenderThatThrowsIsContained)
{
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("vis_throws.so")));
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("vis_own.so")));
    choose(QStringLiteral("vis_throws.so"));
    QImage frame(32, 32, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    // Every render still returns true while the plugin throws. The command afterwards must not let
    // a failure escape either.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(vis().Render(frame));
    vis().VisCommand(QStringLiteral("after the failures"));
    // The list goes on working.
    choose(QStringLiteral("vis_own.so"));
    // The other entry starts its own render count at one.
    ASSERT_TRUE(vis().Render(frame));
    EXPECT_EQ(fixture("vis_own.so", kRenders), 1);
}

TEST_F(VisHost, SilenceGivesZeroBandsAndASineLightsItsBand)
{
    // The test is skipped rather than failed when ffmpeg is not found.
    if (!haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("vis_own.so")));
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("vis_peaks.so")));
    ASSERT_TRUE(vis().AddVisPlugin(QStringLiteral("scope.svp")));

    play(0.0);
    choose(QStringLiteral("vis_own.so"));
    QImage frame(40, 30, QImage::Format_ARGB32); // not the canvas format: drawn through a copy
    ASSERT_TRUE(vis().Render(frame));
    EXPECT_EQ(fixture("vis_own.so", kBandSum), 0);
    EXPECT_EQ(fixture("vis_own.so", kLevel), 0);
    // With silence the fixture records a zero band sum, a zero level and -1 for the highest band.
    EXPECT_EQ(fixture("vis_own.so", kMaxBand), -1);
    EXPECT_EQ(frame.pixel(20, 15), 0xFF123456u) << "the plugin's colour, opaque";

    // The scope draws its two channels as flat lines at the middle of each half.
    choose(QStringLiteral("scope.svp"));
    QImage scope(200, 100, QImage::Format_RGB32);
    ASSERT_TRUE(vis().Render(scope));
    // Masking with 0xFFFFFF ignores alpha. Rows 25 and 75 are the middles of the two 50-row
    // halves; row 5 and the border row 50 stay dark.
    EXPECT_NE(scope.pixel(100, 25) & 0xFFFFFF, 0u);
    EXPECT_NE(scope.pixel(100, 75) & 0xFFFFFF, 0u);
    EXPECT_EQ(scope.pixel(100, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(scope.pixel(100, 50) & 0xFFFFFF, 0u);

    // The first file is closed before a new one is opened.
    player->Close();
    play(0.5);
    choose(QStringLiteral("vis_own.so"));
    ASSERT_TRUE(vis().Render(frame));
    // 1 kHz at 44.1 kHz is bin 93 of the 4096-point FFT: band 18.
    EXPECT_EQ(fixture("vis_own.so", kMaxBand), 18);
    // Allows 400 either way around 16384.
    EXPECT_NEAR(double(fixture("vis_own.so", kLevel)), 16384, 400);

    // The spectrum example: bar 3 (bands 15 … 19, x 24 … 30 of 320) stands high, bar 30 not.
    choose(QStringLiteral("vis_peaks.so"));
    QImage bars(320, 240, QImage::Format_RGB32);
    ASSERT_TRUE(vis().Render(bars));
    // Counts the lit rows in column x. Bars repeat every 8 pixels: bar 3 covers 24 to 30 and bar
    // 30 starts at 240, so x 27 and x 243 fall inside them.
    auto litRows = [&](int x) {
        int n = 0;
        for (int y = 0; y < bars.height(); ++y)
            n += (bars.pixel(x, y) & 0xFFFFFF) != 0;
        return n;
    };
    EXPECT_GT(litRows(27), 150);
    EXPECT_LT(litRows(243), 20);

    // The scope's lines now swing over most of each half.
    choose(QStringLiteral("scope.svp"));
    // The image is cleared first because it still holds the flat lines from the silent render.
    scope.fill(Qt::black);
    ASSERT_TRUE(vis().Render(scope));
    int lit = 0;
    for (int y = 0; y < 50; ++y)
        lit += (scope.pixel(10, y) & 0xFFFFFF) != 0 || (scope.pixel(11, y) & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 1);
}

TEST(SvpSpectrum, SixtyDecibelsOverTheByte)
{
    const struct {
        float magnitude;
        int value;
    } cases[] = {{1.0f, 255}, {2.0f, 255}, {0.0316228f, 128}, {0.001f, 0}, {0.0f, 0}, {-1.0f, 0}};
    for (const auto &c : cases) {
        std::array<float, 2048> magnitudes{};
        // Only bin 40 is set, so band 11, built from bins 44 onward, must stay 0.
        magnitudes[40] = c.magnitude; // band 10 takes bins 40 … 43
        unsigned char out[ORVA3_SVP_SPECTRUM];
        plugins::SvpSpectrumFromMagnitudes(magnitudes.data(), out);
        // The byte spans 60 dB: 1.0 gives 255 and 0.001 (−60 dB) gives 0. 0.0316228 is −30 dB,
        // half way, so it gives 128. Values above 1 give 255, and zero or negative ones give 0.
        EXPECT_EQ(out[10], c.value) << c.magnitude;
        EXPECT_EQ(out[11], 0);
    }
}

} // namespace
