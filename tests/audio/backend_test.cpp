// The media backend module: loaded only by the first open, found where the loader looks, and
// when missing every open fails with an error code and one message. The loader runs once per
// process, so each case runs this program again as a child with its own environment.
#include "audio/cdsource.h"
#include "audio/engine.h"
#include "audio/source.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace orva3;
using namespace orva3::audio;
using namespace orva3::test;

namespace {

// Name of the environment variable runChild sets to "1"; a child case skips unless it holds
// exactly that, so the BackendChild cases do nothing in an ordinary run of this program.
const char *const kChildMark = "ORVA3_BACKEND_TEST_CHILD";
// Text the parent counts in a child's stderr: a missing or broken module must print it exactly
// once, however many opens fail.
const char *const kUnavailable = "media backend unavailable";

bool isChild()
{
    return qEnvironmentVariable(kChildMark) == QStringLiteral("1");
}

// The lines of /proc/self/maps naming a file that contains `part`.
QStringList mappedFiles(const QString &part)
{
    // Reading /proc/self/maps shows which shared objects are mapped into this process right now;
    // if the file cannot be opened, the list is empty.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A mapped path begins at the first slash; anonymous mappings have none and are skipped.
        // One library maps several segments, so duplicate paths are dropped.
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString file = QString::fromLocal8Bit(line.mid(slash));
        if (file.contains(part) && !files.contains(file))
            files << file;
    }
    return files;
}

// Half a second of a 440 Hz tone as 16-bit stereo WAV.
QString writeToneWav(const QString &path)
{
    // 22050 frames of 4 bytes each (two 16-bit sides) give 88200 data bytes, the length
    // LoadsOnFirstOpen expects.
    const int rate = 44100, frames = rate / 2;
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        // The same value goes to both sides, low byte first, as 16-bit little-endian PCM requires.
        const auto v = qint16(std::lround(12000 * std::sin(2 * M_PI * 440.0 * i / rate)));
        for (int c = 0; c < 2; ++c) {
            data.append(char(v & 0xff));
            data.append(char((v >> 8) & 0xff));
        }
    }
    QByteArray wav;
    const auto le32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto le16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    // A 44-byte canonical header: RIFF size is 36 plus the data, then a 16-byte fmt chunk (format
    // 1, 2 channels, rate, byte rate rate*4, block align 4, 16 bits) and the data chunk.
    wav += "RIFF";
    le32(quint32(36 + data.size()));
    wav += "WAVEfmt ";
    le32(16);
    le16(1);
    le16(2);
    le32(rate);
    le32(rate * 4);
    le16(4);
    le16(16);
    wav += "data";
    le32(quint32(data.size()));
    wav += data;
    return writeFile(path, wav);
}

// An endless stereo source of zeros with unknown length (-1) and seeks that always succeed; it
// needs no decoder from the module.
class SilentSource final : public Source {
public:
    int sampleRate() const override { return 44100; }
    int read(float *out, int frames) override
    {
        std::fill(out, out + 2 * frames, 0.0f);
        return frames;
    }
    bool atEnd() const override { return false; }
    bool seek(int64_t) override { return true; }
    int64_t lengthFrames() const override { return -1; }
};

struct ChildRun {
    int exitCode = -1;
    QString out, err;
};

// Runs one child case of this program with ORVA3_MEDIA_BACKEND set to backend (unset when empty).
ChildRun runChild(const QString &test, const QString &backend)
{
    // The old value is kept so the parent's environment is put back after the child; an old empty
    // value comes back as unset.
    const QByteArray oldBackend = qgetenv("ORVA3_MEDIA_BACKEND");
    qputenv(kChildMark, "1");
    if (backend.isEmpty())
        qunsetenv("ORVA3_MEDIA_BACKEND");
    else
        qputenv("ORVA3_MEDIA_BACKEND", QFile::encodeName(backend));
    ChildRun run;
    QByteArray out, err;
    // Runs this same executable again, resolved through /proc/self/exe, with a filter naming a
    // single child case; the child inherits the variables set just above.
    run.exitCode = runProgram(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                              {QStringLiteral("--gtest_filter=BackendChild.") + test}, &out, &err);
    run.out = QString::fromLocal8Bit(out);
    run.err = QString::fromLocal8Bit(err);
    qunsetenv(kChildMark);
    if (oldBackend.isEmpty())
        qunsetenv("ORVA3_MEDIA_BACKEND");
    else
        qputenv("ORVA3_MEDIA_BACKEND", oldBackend);
    return run;
}

// The child prints "module: <path>"; mid(8) drops that 8-character prefix. Empty when no such line
// was printed.
QString loadedModule(const ChildRun &run)
{
    for (const QString &line : run.out.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("module: ")))
            return line.mid(8);
    return {};
}

QString builtModule()
{
    return binaryDir() + QStringLiteral("/src/app/liborva3_media.so");
}

} // namespace

// --- child cases: run only inside runChild ---

TEST(BackendChild, LoadsOnFirstOpen)
{
    if (!isChild())
        GTEST_SKIP() << "runs as a child of BackendTest";
    const QString wav = writeToneWav(makeTempDir(QStringLiteral("backend")) + QStringLiteral("/tone.wav"));
    // Before the first open none of these libraries may be mapped: the module is loaded only when
    // a file is opened.
    EXPECT_TRUE(mappedFiles(QStringLiteral("liborva3_media")).isEmpty());
    EXPECT_TRUE(mappedFiles(QStringLiteral("libavformat")).isEmpty());
    EXPECT_TRUE(mappedFiles(QStringLiteral("libopenmpt")).isEmpty());

    Engine &engine = Engine::instance();
    const Handle h = engine.streamCreateFile(wav, kFlagDecode | kFlagFloat);
    ASSERT_NE(h, 0u) << lastError();
    // 22050 frames at 4 bytes a frame: 88200.
    EXPECT_EQ(engine.streamGetLength(h), 44100 / 2 * 4);
    std::vector<float> buffer(2 * 1024);
    // The size argument is in bytes: 2048 floats are 8192 bytes.
    EXPECT_GT(engine.channelGetData(h, buffer.data(), int(buffer.size() * sizeof(float))), 0);
    // Once decoding has run, libavformat is mapped, so the module pulled it in.
    EXPECT_FALSE(mappedFiles(QStringLiteral("libavformat")).isEmpty());
    // An error set inside the module reaches this thread's lastError().
    EXPECT_EQ(engine.streamCreateFile(wav + QStringLiteral(".missing"), kFlagDecode), 0u);
    EXPECT_EQ(lastError(), kErrFileOpen);
    engine.streamFree(h);

    // Exactly one path may name the module; it is printed for the parent, which compares it with
    // the path it expected.
    const QStringList module = mappedFiles(QStringLiteral("liborva3_media"));
    ASSERT_EQ(module.size(), 1);
    std::printf("module: %s\n", qPrintable(module.first()));
}

TEST(BackendChild, EveryOpenFailsWithoutBackend)
{
    if (!isChild())
        GTEST_SKIP() << "runs as a child of BackendTest";
    const QString wav = writeToneWav(makeTempDir(QStringLiteral("backend")) + QStringLiteral("/tone.wav"));
    Engine &engine = Engine::instance();
    // Each open must fail with handle 0 and leave kErrNotAvailable as the thread's last error.
    const auto expectUnavailable = [](Handle h, const char *what) {
        EXPECT_EQ(h, 0u) << what;
        EXPECT_EQ(lastError(), kErrNotAvailable) << what;
    };
    expectUnavailable(engine.streamCreateFile(wav, kFlagDecode), "file");
    expectUnavailable(engine.musicLoad(wav, kFlagDecode), "module");
    expectUnavailable(
        engine.streamCreateURL(QStringLiteral("http://127.0.0.1:9/x.mp3"), kFlagDecode, 200, 500), "url");
    expectUnavailable(engine.cdStreamCreateFile(QStringLiteral("/dev/sr0/Track01.cda"), kFlagDecode), "cd");
    EXPECT_TRUE(cdTrackPaths(QStringLiteral("/dev/sr0")).isEmpty());

    // Channels of the caller's own decoders still play; only the spectrum needs the module.
    const Handle own = engine.streamCreateFromSource(std::make_unique<SilentSource>(), kFlagDecode);
    ASSERT_NE(own, 0u);
    std::vector<float> bins(2048);
    // 2048 floats are enough for the bins; the call must fail with kErrNotAvailable even though
    // the channel itself was created.
    EXPECT_FALSE(engine.channelGetFFT4096(own, bins.data()));
    EXPECT_EQ(lastError(), kErrNotAvailable);
    engine.streamFree(own);
    // After every call above, libavformat must still be unmapped.
    EXPECT_TRUE(mappedFiles(QStringLiteral("libavformat")).isEmpty());
}

// --- the cases themselves ---

TEST(BackendTest, LoadsFromTheBuildTreeOnFirstOpen)
{
    // An empty backend leaves the variable unset, so the loader falls back to the module in the
    // build tree.
    const ChildRun run = runChild(QStringLiteral("LoadsOnFirstOpen"), {});
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out) << qPrintable(run.err);
    // Canonical paths are compared so a symlinked build directory still matches the path taken
    // from /proc/self/maps.
    EXPECT_EQ(loadedModule(run), QFileInfo(builtModule()).canonicalFilePath());
    EXPECT_FALSE(run.err.contains(QLatin1String(kUnavailable))) << qPrintable(run.err);
}

TEST(BackendTest, TheEnvironmentNamesTheModule)
{
    // A copy outside the build tree: finding it loaded shows the variable, not the default
    // location, chose the module.
    const QString copy = makeTempDir(QStringLiteral("elsewhere")) + QStringLiteral("/liborva3_media.so");
    ASSERT_TRUE(QFile::copy(builtModule(), copy));
    const ChildRun run = runChild(QStringLiteral("LoadsOnFirstOpen"), copy);
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out) << qPrintable(run.err);
    EXPECT_EQ(loadedModule(run), QFileInfo(copy).canonicalFilePath());
}

TEST(BackendTest, AMissingOrBrokenModuleFailsEveryOpenWithOneMessage)
{
    const QString dir = makeTempDir(QStringLiteral("broken"));
    struct Case {
        QString path;
        const char *why;
    };
    QList<Case> cases = {
        {dir + QStringLiteral("/none/liborva3_media.so"), "no such file"},
        {writeFile(dir + QStringLiteral("/text/liborva3_media.so"), "not a library"), "not ELF"},
    };
    // A real shared library without our entry point.
    const QString zlib = QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1");
    if (QFile::exists(zlib))
        cases.append({zlib, "no entry point"});
    for (const Case &c : cases) {
        const ChildRun run = runChild(QStringLiteral("EveryOpenFailsWithoutBackend"), c.path);
        EXPECT_EQ(run.exitCode, 0) << c.why << qPrintable(run.out) << qPrintable(run.err);
        // One message for the whole child run, though it tried five opens and a spectrum.
        EXPECT_EQ(run.err.count(QLatin1String(kUnavailable)), 1) << c.why << qPrintable(run.err);
    }
}
