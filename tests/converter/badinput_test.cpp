// Sources that are broken or unusual: each gives a clear outcome, never a crash, never a hang,
// and a source whose conversion failed is never deleted.
#include "audiofixtures.h"
#include "converterfixtures.h"
#include "logcapture.h"
#include "testenv.h"

#include "converter/wavfilter.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

using namespace orva3::converter;
using namespace orva3::test;

namespace {

// Finds the index of 44.1 kHz, 16-bit stereo in the WAV filter's format list by comparing whole
// TWaveFormat values, and returns -1 when the list has no such entry.
int cdFormat()
{
    const auto &list = TORVA3WavFilter::formatList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == TWaveFormat{44100, 16, 2})
            return int(i);
    return -1;
}

enum class Expect { Converts, Fails };

// One broken or unusual source: how to make it, and whether converting it to CD-format WAV must
// succeed or fail.
struct BadCase {
    const char *label;
    const char *fileName;
    // Makes the source in dir; returns its path ("" when the tool to make it is missing).
    QString (*make)(const QString &dir, const char *fileName);
    Expect expect;
    double seconds; // length of the output when it converts (-1: not checked)
};

// Lets gtest print a case by its label instead of dumping the raw struct bytes.
void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.label;
}

// Joins with '/' and decodes the name as UTF-8, so Cyrillic names reach the file system intact.
QString pathIn(const QString &dir, const char *name)
{
    return dir + QLatin1Char('/') + QString::fromUtf8(name);
}

// A tone in a given PCM sample format, made by ffmpeg.
QString pcmTone(const QString &dir, const char *name, const char *codec)
{
    // Makes a 2 s, 1000 Hz stereo tone at 44100 Hz, stored in the PCM sample format named by
    // codec.
    return ffmpegMake(pathIn(dir, name),
                      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=f=1000:d=2:r=44100"), QStringLiteral("-ac"), QStringLiteral("2"),
                       QStringLiteral("-c:a"), QString::fromLatin1(codec)});
}

// The test is instantiated once for each entry. Sources expected to convert must still hold the
// 1000 Hz tone. A seconds value of -1 means their length is not checked.
const BadCase kCases[] = {
    {"wav_8bit", "eight bit.wav", [](const QString &d, const char *n) { return pcmTone(d, n, "pcm_u8"); },
     Expect::Converts, 2.0},
    {"wav_24bit", "twenty-four.wav",
     [](const QString &d, const char *n) { return pcmTone(d, n, "pcm_s24le"); }, Expect::Converts, 2.0},
    {"wav_float", "float.wav", [](const QString &d, const char *n) { return pcmTone(d, n, "pcm_f32le"); },
     Expect::Converts, 2.0},
    {"cyrillic_spaces", "мелодия с пробелами .mp3",
     [](const QString &d, const char *n) { return makeTone(pathIn(d, n), 2.0, 1000); }, Expect::Converts,
     2.0},
    {"mp3_truncated", "cut.mp3",
     [](const QString &d, const char *n) {
         // Builds a 4 s MP3 first, and only a part of its bytes is kept as the source.
         const QString full = makeTone(pathIn(d, "full.mp3"), 4.0, 1000);
         if (full.isEmpty())
             return QString();
         const QByteArray bytes = readFile(full);
         // Keeps the first half of the file plus 333 bytes, so the stream ends in the middle. The
         // output's length is not checked, only that it converts and still holds the tone.
         return writeFile(pathIn(d, n), bytes.left(bytes.size() / 2 + 333));
     },
     Expect::Converts, -1},
    {"wav_data_size_past_end", "liar.wav",
     [](const QString &d, const char *n) {
         const QString full = makeTone(pathIn(d, "honest.wav"), 2.0, 1000);
         if (full.isEmpty())
             return QString();
         QByteArray bytes = readFile(full);
         // Finds the first "data" tag. The four bytes after it are the chunk's size field.
         const int data = int(bytes.indexOf("data"));
         if (data < 0)
             return QString();
         // Writes a data size far larger than the file, so the reader must stop at the real end of
         // the file. The output is still expected to be 2 s long.
         qToLittleEndian<quint32>(0x7ffffff0u, bytes.data() + data + 4);
         return writeFile(pathIn(d, n), bytes);
     },
     Expect::Converts, 2.0},
    {"garbage_mp3", "noise.mp3",
     [](const QString &d, const char *n) {
         // A fixed seed gives the same 40000 random bytes on every run.
         std::mt19937 rng(42);
         QByteArray bytes(40000, '\0');
         for (char &b : bytes)
             b = char(rng() & 0xff);
         return writeFile(pathIn(d, n), bytes);
     },
     Expect::Fails, -1},
    {"empty_wav", "empty.wav",
     [](const QString &d, const char *n) { return writeFile(pathIn(d, n), QByteArray()); }, Expect::Fails,
     -1},
    {"header_only_garbage_wav", "broken.wav",
     [](const QString &d, const char *n) {
         // The explicit length of 16 is needed because the literal holds NUL bytes. The bytes are
         // a RIFF/WAVE header and a "fmt " tag with no chunk body after it.
         return writeFile(pathIn(d, n), QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16));
     },
     Expect::Fails, -1},
    {"unknown_type", "notes.txt",
     [](const QString &d, const char *n) { return writeFile(pathIn(d, n), QByteArray("just text\n")); },
     Expect::Fails, -1},
};

class BadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadInput, GivesAClearOutcomeAndKeepsFailedSources)
{
    const BadCase &c = GetParam();
    // Skips the whole suite without ffmpeg, even the cases whose sources are written directly.
    if (!haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    const QString dir = makeTempDir(QString::fromLatin1(c.label));
    const QString source = c.make(dir, c.fileName);
    // An empty path from make means the fixture could not be built. The test stops here rather
    // than testing a missing file.
    ASSERT_FALSE(source.isEmpty()) << "fixture not made";
    const QString out = makeTempDir(QStringLiteral("out"));
    BatchOptions options = optionsFor(QStringLiteral("ORVA WAV Encoder"), cdFormat(), out);
    // Both deletion flags are on, so a failed source that still exists afterwards shows the runner
    // keeps it even under deleteAlways.
    options.deleteSources = true;
    options.deleteAlways = true;
    // The capture is declared before runBatch, so it is in place while the batch logs. The failure
    // branch then checks that the source path was logged.
    const LogCapture log("orva3.converter");
    const BatchResult r = runBatch({{source, true}}, options);
    // A refused start would give no reports, so the checks on reports below would mean nothing.
    ASSERT_TRUE(r.started) << r.startError.toStdString();
    ASSERT_EQ(r.reports.size(), 1u);
    const FileReport &report = r.reports.front();
    if (c.expect == Expect::Fails) {
        EXPECT_NE(report.outcome, FileOutcome::Done);
        EXPECT_FALSE(report.message.isEmpty());
        EXPECT_TRUE(QFile::exists(source)) << "a failed source was deleted";
        EXPECT_TRUE(log.mentions(source)) << "the failure leaves no trace in the log";
        // Only a missing decoder adds a warning. Its text is the Russian form of the warning
        // pipeline_test expects in English.
        if (report.outcome == FileOutcome::NoDecoder) {
            ASSERT_EQ(r.warnings.size(), 1);
            EXPECT_EQ(r.warnings[0], QStringLiteral("Внимание! Декодер для файла [") +
                                         QFileInfo(source).fileName() + QStringLiteral("] не был найден!"));
        }
        return;
    }
    // From here on the source was expected to convert. Because deletion is on, it must now be
    // gone.
    ASSERT_EQ(report.outcome, FileOutcome::Done) << report.message.toStdString();
    EXPECT_FALSE(QFile::exists(source)) << "a converted source stays although deletion is on";
    const Pcm pcm = readWav(report.output);
    ASSERT_EQ(pcm.rate, 44100);
    // More than 4410 frames means more than 0.1 s of audio at 44100 Hz.
    ASSERT_GT(pcm.frames(), 4410u);
    if (c.seconds > 0) {
        // The tolerance is 0.11 s: a 2.0 s case passes between 1.89 and 2.11 s.
        EXPECT_NEAR(double(pcm.frames()) / 44100.0, c.seconds, 0.05 + 0.06 /* MP3 decoder delay */);
    }
    // Takes a stretch that starts a quarter of the way in, so fades or padding at the ends do not
    // affect the frequency.
    const std::vector<float> middle = pcm.channel(0, pcm.frames() / 4, pcm.frames() / 2);
    EXPECT_NEAR(measureFrequency(middle, 44100), 1000.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Sources, BadInput, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(BadOutput, ReadOnlyFolderRefusesTheBatch)
{
    // Owner read and execute only, with no write bit, so a non-root user cannot create files here.
    QString folder = makeTempDir(QStringLiteral("readonly"));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    if (geteuid() == 0)
        folder = QStringLiteral("/sys/kernel"); // root writes anywhere a mode allows nothing
    const QString source = makeTone(makeTempDir() + QStringLiteral("/in.wav"), 0.5, 440);
    // Any encoder and format would do. The folder check runs at start, before any file is touched.
    const BatchResult r =
        runBatch({{source, true}}, optionsFor(QStringLiteral("ORVA WAV Encoder"), cdFormat(), folder));
    // A refused start gives a startError, produces no reports, and leaves the source in place.
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.startError, QStringLiteral("Внимание! Hельзя записать файлы в данную папку!"));
    EXPECT_TRUE(r.reports.empty());
    EXPECT_TRUE(QFile::exists(source));
}

} // namespace
