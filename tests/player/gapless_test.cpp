// Gapless playback heard as a whole: one continuous sine cut in two, the pieces played in a row
// by the player (and by orva3-tool play A B), compared with the uncut sine; the player's events
// at the join equal those of a plain change of file; what drops the queued file.
#include "audio/engine.h"
#include "audiofixtures.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "formats/mediakinds.h"
#include "player/fileinfo.h"
#include "player/player.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <cstdio>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

// Output frames (44.1 kHz) of the cut and of the whole tone: 1 s and 2 s, whole frames at 48 kHz
// too, where Opus pieces are made (it encodes nothing else).
constexpr int64_t kCut = 44100;
constexpr int64_t kTotal = 88200;

// The output compared with the uncut sine (16-bit units, left side).
struct Heard {
    int64_t frames = 0;
    double joinError = 0;  // largest difference within 1000 frames of the cut
    double otherError = 0; // the same over the middle of each piece
    int quietRun = 0;      // longest run of frames below 1 % of full scale near the cut
    int lagBefore = 0;     // frames the output lags the sine just before the cut, and after it
    int lagAfter = 0;
};

Heard compare(const Pcm &pcm)
{
    Heard h;
    h.frames = int64_t(pcm.frames());
    const auto error = [&](int64_t f) {
        return std::fabs(double(pcm.samples[size_t(2 * f)]) - sinePieceValue(f, pcm.rate));
    };
    for (int64_t f = std::max<int64_t>(0, kCut - 1000); f < std::min(h.frames, kCut + 1000); ++f)
        h.joinError = std::max(h.joinError, error(f));
    for (int64_t f = 5000; f < std::min(h.frames, kTotal - 5000); ++f)
        if (std::abs(f - kCut) > 5000)
            h.otherError = std::max(h.otherError, error(f));
    if (h.frames >= kCut + 4096) {
        std::vector<float> ref;
        for (int64_t f = kCut - 4096; f < kCut + 4096; ++f)
            ref.push_back(float(sinePieceValue(f, pcm.rate) / 32768.0));
        const std::vector<float> left = pcm.channel(0, size_t(kCut - 4096), 8192);
        const auto half = [](const std::vector<float> &v, int which) {
            return std::vector<float>(v.begin() + which * 4096, v.begin() + (which + 1) * 4096);
        };
        h.lagBefore = bestLag(half(ref, 0), half(left, 0), 40);
        h.lagAfter = bestLag(half(ref, 1), half(left, 1), 40);
    }
    int run = 0;
    for (int64_t f = std::max<int64_t>(0, kCut - 4096); f < std::min(h.frames, kCut + 4096); ++f) {
        run = std::abs(pcm.samples[size_t(2 * f)]) < 328 ? run + 1 : 0;
        h.quietRun = std::max(h.quietRun, run);
    }
    return h;
}

// A frame off at 441 Hz differs by up to 1030 units. Lossless formats give the very samples; a
// lossy one its own error, about as large at the cut (where each piece starts or ends) as
// elsewhere, and no lag on either side of it.
void expectSeamless(const Heard &h, double tolerance, int64_t framesWithin)
{
    EXPECT_NEAR(double(h.frames), double(kTotal), double(framesWithin));
    EXPECT_LE(h.quietRun, 4) << "silence at the join";
    EXPECT_LE(h.joinError, std::max(tolerance, 1.3 * h.otherError)) << "elsewhere " << h.otherError;
    EXPECT_EQ(h.lagBefore, 0);
    EXPECT_EQ(h.lagAfter, 0) << "a phase jump at the join";
}

struct Case {
    const char *ext;
    double tolerance;     // largest difference from the uncut sine at the join
    int64_t framesWithin; // Opus decodes at 48 kHz: the engine resamples it
    int rate;             // of the pieces
};
const Case kCases[] = {
    {"wav", 1, 0, 44100}, {"flac", 1, 0, 44100}, {"mp3", 600, 0, 44100}, {"opus", 600, 2, 48000}};

bool hasFileRoad(const QString &file)
{
    const FormatRow *row = ProbeMedia(file, RoadKey(file), MediaReady{true, true}, "test");
    return row &&
           (KindInfo(row->kind).road == OpenRoad::File || KindInfo(row->kind).road == OpenRoad::WindowsMedia);
}

class GaplessPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = makeTempDir(QStringLiteral("gaplessplayer"));
        options() = Options();
        Engine::instance().setConfig(kConfigStreamVolume, 100);
        wholeA = writeSinePiece(dir + QStringLiteral("/a.wav"), 0, kCut);
        wholeB = writeSinePiece(dir + QStringLiteral("/b.wav"), kCut, kTotal - kCut);
    }

    // The two halves of the tone at a rate.
    void halves(int rate, QString *a, QString *b)
    {
        const int64_t cut = kCut * rate / 44100, total = kTotal * rate / 44100;
        *a = writeSinePiece(dir + QStringLiteral("/a%1.wav").arg(rate), 0, cut, rate);
        *b = writeSinePiece(dir + QStringLiteral("/b%1.wav").arg(rate), cut, total - cut, rate);
    }
    void TearDown() override { Engine::instance().free(); }

    // The two pieces of a case; false when its encoder is missing.
    bool pieces(const Case &c, QString *a, QString *b)
    {
        QString wavA, wavB;
        halves(c.rate, &wavA, &wavB);
        const QString suffix = QLatin1Char('.') + QString::fromLatin1(c.ext);
        *a = encodeTo(wavA, dir + QStringLiteral("/A") + suffix);
        *b = encodeTo(wavB, dir + QStringLiteral("/B") + suffix);
        return !a->isEmpty() && !b->isEmpty();
    }

    void startEngine(const QString &out, bool realTime)
    {
        Engine::instance().free();
        OutputSpec spec;
        spec.kind = OutputSpec::File;
        spec.path = out;
        spec.realTime = realTime;
        ASSERT_TRUE(Engine::instance().init(1, 44100, spec));
    }

    // Plays a then b as the playlist does (the end's event opens the next file), the next file
    // offered for the gapless hand-over when `gapless`. Returns the player's events.
    QStringList playInARow(const QString &a, const QString &b, bool gapless, const QString &out, bool *joined)
    {
        startEngine(out, false);
        QStringList events;
        {
            TPlayer p;
            p.ONpreparetoOpen = [&](TPlayer *) { events << QStringLiteral("prepare"); };
            p.OncompliteOPen = [&](TPlayer *) { events << QStringLiteral("complete"); };
            p.OnFileInfoChange = [&](TPlayer *, TStreamInfo &info) {
                events << QStringLiteral("info ") + QFileInfo(info.FileName).fileName();
            };
            p.OnSpeedChange = [&](TPlayer *, int) { events << QStringLiteral("speed"); };
            p.OnStart = [&](TPlayer *) { events << QStringLiteral("start"); };
            p.OnStop = [&](TPlayer *) { events << QStringLiteral("stop"); };
            bool done = false;
            QString current = a;
            if (gapless) {
                p.SetGaplessLead(0);
                p.NextFile = [&] { return current == a ? b : QString(); };
            }
            p.OnPlayEnd = [&](TPlayer *pl) {
                events << QStringLiteral("end");
                if (current == b) {
                    done = true;
                    return;
                }
                current = b;
                if (pl->Open(b)) {
                    *joined = pl->Joined();
                    pl->Play();
                }
            };
            EXPECT_TRUE(p.Open(a));
            p.Play();
            EXPECT_TRUE(waitFor([&] { return done; }));
            p.Close();
        }
        Engine::instance().free();
        return events;
    }

    QString dir, wholeA, wholeB;
    ScriptedDialogs dialogs;
};

TEST_F(GaplessPlayerTest, PiecesPlayedInARowGiveTheUncutToneWithTheSameEvents)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.ext);
        QString a, b;
        if (!pieces(c, &a, &b))
            continue; // no encoder
        if (!hasFileRoad(a)) {
            // Until the format table gives it the file road, the player passes it to plugins.
            std::printf("no file road for .%s in this build: not played\n", c.ext);
            continue;
        }
        bool joined = false, plainJoined = true;
        const QString out = dir + QStringLiteral("/out-%1.wav").arg(QString::fromLatin1(c.ext));
        const QStringList events = playInARow(a, b, true, out, &joined);
        EXPECT_TRUE(joined) << "the second file followed on the queued channel";
        expectSeamless(compare(readWav(out)), c.tolerance, c.framesWithin);
        // The events at the join are those of a plain change of file, in the same order.
        const QStringList plain = playInARow(a, b, false, dir + QStringLiteral("/plain.wav"), &plainJoined);
        EXPECT_FALSE(plainJoined);
        EXPECT_EQ(events, plain);
    }
}

// Two tracks of one album sheet cut where the pieces are: the second is queued on its range of
// the same file and follows sample for sample.
TEST_F(GaplessPlayerTest, TracksOfACueSheetFollowEachOtherOnTheirRanges)
{
    const QString flac = encodeTo(writeSinePiece(dir + QStringLiteral("/whole.wav"), 0, kTotal),
                                  dir + QStringLiteral("/album.flac"));
    if (flac.isEmpty() || !hasFileRoad(flac))
        GTEST_SKIP() << "no FLAC encoder or road";
    const QString sheet = dir + QStringLiteral("/album.cue");
    QFile f(sheet);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("FILE \"album.flac\" WAVE\n"
            "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:01:00\n");
    f.close();
    bool joined = false;
    const QString out = dir + QStringLiteral("/cue.wav");
    playInARow(sheet + QStringLiteral("#1"), sheet + QStringLiteral("#2"), true, out, &joined);
    EXPECT_TRUE(joined) << "the second track followed on the queued channel";
    expectSeamless(compare(readWav(out)), 1, 0);
}

TEST_F(GaplessPlayerTest, ToolPlaysFilesInARowThroughTheQueue)
{
    const QString tool = binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    if (!QFile::exists(tool))
        GTEST_SKIP() << "orva3-tool missing";
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.ext);
        QString a, b;
        if (!pieces(c, &a, &b) || !hasFileRoad(a))
            continue;
        const QString out = dir + QStringLiteral("/tool-%1.wav").arg(QString::fromLatin1(c.ext));
        QByteArray printed;
        ASSERT_EQ(runProgram(tool, {QStringLiteral("play"), a, b, QStringLiteral("--out"), out}, &printed), 0)
            << printed.toStdString();
        EXPECT_TRUE(printed.contains("joined=1")) << printed.toStdString();
        expectSeamless(compare(readWav(out)), c.tolerance, c.framesWithin);
    }
}

TEST_F(GaplessPlayerTest, StopSeekAndAnotherFileDropTheQueuedFile)
{
    const QString a = writeSinePiece(dir + QStringLiteral("/long.wav"), 0, 44100 * 4);
    const QString bad = writeFile(dir + QStringLiteral("/bad.mp3"), QByteArray(4000, 'x'));
    startEngine(dir + QStringLiteral("/out.wav"), true);
    Engine &e = Engine::instance();
    TPlayer p;
    QString next = wholeB;
    p.NextFile = [&] { return next; };
    p.SetGaplessLead(0);
    ASSERT_TRUE(p.Open(a));
    p.Play();
    const auto queued = [&] { return e.channelGetNext(p.ChannelHandle()); };
    const Handle first = queued();
    EXPECT_NE(first, 0u);
    p.Pause();
    EXPECT_EQ(queued(), first) << "a pause keeps it";
    p.Resume();
    p.SetPosition(500);
    EXPECT_EQ(queued(), 0u) << "a seek drops it";
    EXPECT_EQ(e.channelIsActive(first), kStopped);
    EXPECT_FALSE(e.streamFree(first)) << "and frees it";
    EXPECT_TRUE(waitFor([&] { return queued() != 0; })) << "queued again while it plays";
    next = a; // the next entry changed (order, playlist): the other file is queued instead
    const Handle before = queued();
    EXPECT_TRUE(waitFor([&] { return queued() != before && queued() != 0; }));
    next = bad; // a file that does not open is not queued: the end opens it the usual way
    EXPECT_TRUE(waitFor([&] { return queued() == 0; }));
    next = wholeB;
    EXPECT_TRUE(waitFor([&] { return queued() != 0; }));
    p.Stop();
    EXPECT_EQ(queued(), 0u) << "Stop drops it";
    EXPECT_TRUE(waitFor([&] { return queued() == 0; }, 600));
    p.Play();
    EXPECT_TRUE(waitFor([&] { return queued() != 0; }));
    const Handle last = queued();
    ASSERT_TRUE(p.Open(wholeA)); // another entry chosen before the end
    EXPECT_FALSE(p.Joined());
    EXPECT_FALSE(e.streamFree(last));
    p.Close();
}

// A device heard through SDL's disk driver (it plays silence when the output has nothing): the
// end's event waits 400 ms, as when the user-interface thread is busy or the next file is slow
// to open. The queued file has followed already, so nothing of that wait is heard.
TEST_F(GaplessPlayerTest, BusyEndLeavesNoSilenceOnTheDevice)
{
    const QString heard = dir + QStringLiteral("/device.f32");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(heard));
    Engine::instance().free();
    ASSERT_TRUE(Engine::instance().init(1, 44100, OutputSpec{}));
    const bool disk = Engine::instance().info().driver == QStringLiteral("disk");
    if (disk) {
        TPlayer p;
        bool done = false;
        QString current = wholeA;
        p.NextFile = [&] { return current == wholeA ? wholeB : QString(); };
        p.OnPlayEnd = [&](TPlayer *pl) {
            if (current == wholeB) {
                done = true;
                return;
            }
            QThread::msleep(400);
            current = wholeB;
            if (pl->Open(wholeB))
                pl->Play();
        };
        ASSERT_TRUE(p.Open(wholeA));
        p.Play();
        EXPECT_TRUE(waitFor([&] { return done; }));
        QThread::msleep(500); // the device plays out what it holds
        p.Close();
    }
    Engine::instance().free();
    qunsetenv("SDL_AUDIODRIVER");
    qunsetenv("SDL_DISKAUDIOFILE");
    if (!disk)
        GTEST_SKIP() << "SDL has no disk driver here";
    const QByteArray bytes = readFile(heard);
    const auto *x = reinterpret_cast<const float *>(bytes.constData());
    const qsizetype frames = bytes.size() / 8;
    qsizetype first = -1, last = -1;
    for (qsizetype f = 0; f < frames; ++f)
        if (std::fabs(x[2 * f]) > 0.1f) {
            if (first < 0)
                first = f;
            last = f;
        }
    ASSERT_GE(first, 0) << "nothing was heard";
    int run = 0, longest = 0;
    for (qsizetype f = first; f <= last; ++f) {
        run = std::fabs(x[2 * f]) < 0.01f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 4) << "silence between the files";
    EXPECT_NEAR(double(last - first), double(kTotal), 200.0);
}

} // namespace
