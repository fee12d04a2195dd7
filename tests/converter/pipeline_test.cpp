// The batch itself: the WAV header of a converted file, skipped rows, Stop, the refusal to
// overwrite a source, deletion of sources only after a clean output, the buffer a plugin is
// lent, the WAV size limit, the folder write test and the registry without libmp3lame.
#include "audiofixtures.h"
#include "converterfixtures.h"
#include "testenv.h"

#include "base/language.h"
#include "converter/streams.h"
#include "converter/wavfilter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

using namespace orva3::converter;
using namespace orva3::test;

namespace {

// Returns -1 when the WAV filter has no format with these exact rate, bits and channels.
int wavFormatIndex(int rate, int bits, int channels)
{
    const auto &list = TORVA3WavFilter::formatList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == TWaveFormat{rate, bits, channels})
            return int(i);
    return -1;
}

const QString kWav = QStringLiteral("ORVA WAV Encoder");

TEST(ConverterPipeline, MonoSourceToCdFormatWavHasMatchingHeader)
{
    const QString dir = makeTempDir();
    // A 22050 Hz mono source, so the conversion must both resample and widen to stereo.
    const QString source = makeTone(dir + QStringLiteral("/mono.wav"), 2.0, 440, 22050, 1);
    ASSERT_FALSE(source.isEmpty());
    const QString out = makeTempDir(QStringLiteral("out"));
    const BatchResult r = runBatch({{source, true}}, optionsFor(kWav, wavFormatIndex(44100, 16, 2), out));
    ASSERT_EQ(r.reports.size(), 1u);
    ASSERT_EQ(r.reports[0].outcome, FileOutcome::Done) << r.reports[0].message.toStdString();

    WavHeader h;
    ASSERT_TRUE(readWavHeader(r.reports[0].output, h));
    const qint64 size = QFileInfo(r.reports[0].output).size();
    EXPECT_EQ(h.riff, "RIFF");
    EXPECT_EQ(h.wave, "WAVE");
    EXPECT_EQ(h.fmt, "fmt ");
    EXPECT_EQ(h.fmtSize, 16u);
    EXPECT_EQ(h.formatTag, 1);
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.sampleRate, 44100u);
    // 44100 frames × 4 bytes = 176400 bytes per second. A block is 2 channels × 2 bytes = 4 bytes.
    EXPECT_EQ(h.byteRate, 176400u);
    EXPECT_EQ(h.blockAlign, 4);
    EXPECT_EQ(h.bits, 16);
    EXPECT_EQ(h.data, "data");
    EXPECT_EQ(qint64(h.riffSize), size - 8);
    EXPECT_EQ(qint64(h.dataSize), size - 44);
    // The data size divided by the byte rate must come back to the source's 2 s.
    EXPECT_NEAR(double(h.dataSize) / 176400.0, 2.0, 0.01);
    // Both sides carry the mono signal at its level.
    const Pcm pcm = readWav(r.reports[0].output);
    ASSERT_GT(pcm.frames(), 1000u);
    EXPECT_NEAR(peak(pcm.channel(0)), 0.5, 0.02);
    EXPECT_NEAR(peak(pcm.channel(1)), 0.5, 0.02);
}

TEST(ConverterPipeline, UncheckedRowsAreSkippedAndSuccessfulSourcesDeleted)
{
    const QString dir = makeTempDir();
    const QString a = makeTone(dir + QStringLiteral("/a.wav"), 0.5, 440);
    const QString b = makeTone(dir + QStringLiteral("/b.wav"), 0.5, 440);
    const QString c = makeTone(dir + QStringLiteral("/c.wav"), 0.5, 440);
    const QString out = makeTempDir(QStringLiteral("out"));
    BatchOptions options = optionsFor(kWav, wavFormatIndex(22050, 16, 2), out);
    options.deleteSources = true;
    // The middle row is unchecked. It gets no report, and its source is never deleted.
    const BatchResult r = runBatch({{a, true}, {b, false}, {c, true}}, options);
    ASSERT_EQ(r.reports.size(), 2u);
    // A report's index is the row's place in the job list, so the skipped row leaves a gap between
    // 0 and 2.
    EXPECT_EQ(r.reports[0].index, 0);
    EXPECT_EQ(r.reports[1].index, 2);
    EXPECT_EQ(r.failed, 0);
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/b.wav")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/a.wav")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/c.wav")));
    // Deleted after their clean outputs; the unchecked one stays.
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));
    EXPECT_FALSE(QFile::exists(c));
    EXPECT_TRUE(r.reports[0].sourceDeleted);
}

TEST(ConverterPipeline, StopKeepsPartialOutputStartsNoOtherFileAndKeepsTheSource)
{
    const QString dir = makeTempDir();
    const QString a = makeTone(dir + QStringLiteral("/long.wav"), 30.0, 440);
    const QString b = makeTone(dir + QStringLiteral("/next.wav"), 1.0, 440);
    const QString out = makeTempDir(QStringLiteral("out"));
    BatchOptions options = optionsFor(kWav, wavFormatIndex(44100, 16, 2), out);
    options.deleteSources = true;
    options.deleteAlways = true;
    // A direct connection to progressChanged calls stop once 20% of the 30 s file is done, which
    // is about 6 s. The check accepts 5 to 20 s.
    const BatchResult r = runBatch({{a, true}, {b, true}}, options, [](BatchRunner &runner) {
        QObject::connect(
            &runner, &BatchRunner::progressChanged, &runner,
            [&runner](const BatchProgress &p) {
                if (p.filePercent >= 20)
                    runner.stop();
            },
            Qt::DirectConnection);
    });
    // One report shows the second file never started.
    ASSERT_EQ(r.reports.size(), 1u) << "no file starts after Stop";
    EXPECT_EQ(r.reports[0].outcome, FileOutcome::Stopped);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(QFile::exists(a)) << "a stopped file keeps its source";
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/next.wav")));
    // The partial output is a valid WAV of part of the source.
    WavHeader h;
    ASSERT_TRUE(readWavHeader(r.reports[0].output, h));
    const qint64 size = QFileInfo(r.reports[0].output).size();
    EXPECT_EQ(qint64(h.dataSize), size - 44);
    // The data bytes divided by 176400 gives the seconds of audio actually written.
    const double seconds = double(h.dataSize) / 176400.0;
    EXPECT_GT(seconds, 5.0);
    EXPECT_LT(seconds, 20.0);
}

TEST(ConverterPipeline, OutputThatWouldReplaceTheSourceIsRefused)
{
    const QString dir = makeTempDir();
    const QString source = makeTone(dir + QStringLiteral("/same.wav"), 1.0, 440);
    const QByteArray before = readFile(source);
    // The output folder is the source's own folder and the format is WAV, so the output path is
    // the source's own path.
    BatchOptions options = optionsFor(kWav, wavFormatIndex(8000, 8, 1), dir);
    options.deleteSources = true;
    options.deleteAlways = true;
    const BatchResult r = runBatch({{source, true}}, options);
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_EQ(r.reports[0].outcome, FileOutcome::Refused);
    EXPECT_EQ(readFile(source), before) << "the source was touched";
    // The same through a symbolic link to the folder.
    const QString link = makeTempDir() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(dir, link));
    // The same folder reached through a link must also be refused, and the source's bytes must
    // stay unchanged.
    const BatchResult viaLink = runBatch({{source, true}}, optionsFor(kWav, 0, link));
    ASSERT_EQ(viaLink.reports.size(), 1u);
    EXPECT_EQ(viaLink.reports[0].outcome, FileOutcome::Refused);
    EXPECT_EQ(readFile(source), before);
}

TEST(ConverterPipeline, WavStopsBeforeItsSizeLimitWithAValidHeaderAndFails)
{
    const QString dir = makeTempDir();
    const QString source = makeTone(dir + QStringLiteral("/big.wav"), 3.0, 440);
    const QString out = makeTempDir(QStringLiteral("out"));
    BatchOptions options = optionsFor(kWav, wavFormatIndex(44100, 16, 2), out);
    options.deleteSources = true;
    options.deleteAlways = true;
    // 100002 is not a multiple of the 4-byte frame, so writing stops at 100000 data bytes. The
    // RIFF size is then 100036 and the file 100044 bytes.
    builtins::setWavDataLimit(100002); // not a whole frame: the file stops at one
    const BatchResult r = runBatch({{source, true}}, options);
    // The limit is global and is restored before any assertion can end the test, so later tests
    // are not affected.
    builtins::setWavDataLimit(UINT64_MAX);
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_EQ(r.reports[0].outcome, FileOutcome::WriteFailed);
    EXPECT_TRUE(QFile::exists(source));
    WavHeader h;
    ASSERT_TRUE(readWavHeader(r.reports[0].output, h));
    EXPECT_EQ(h.dataSize, 100000u);
    EXPECT_EQ(h.riffSize, 100036u);
    EXPECT_EQ(QFileInfo(r.reports[0].output).size(), 100044);
}

// A write failure made real: the tool in a child process under a file size limit.
TEST(ConverterPipeline, WriteFailureLeavesTheSourceWithDeleteAlways)
{
    const QString tool = binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    ASSERT_TRUE(QFileInfo::exists(tool));
    const QString dir = makeTempDir();
    const QString source = makeTone(dir + QStringLiteral("/keep me.wav"), 3.0, 440);
    const QString out = makeTempDir(QStringLiteral("out"));
    const QByteArray format = QByteArray::number(wavFormatIndex(44100, 16, 2));
    // The tool runs in a child process so the file size limit applies to it alone, not to the test
    // process.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Any write past 60000 bytes fails for the child.
        struct rlimit limit {
            60000, 60000
        };
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of killing the tool
        const QByteArray t = QFile::encodeName(tool), o = QFile::encodeName(out),
                         s = QFile::encodeName(source);
        // The tool's output is sent to /dev/null so it does not mix with the test log.
        const int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(t.constData(), t.constData(), "convert", "--encoder", "ORVA WAV Encoder", "--format",
              format.constData(), "--out", o.constData(), "--delete-sources", "--delete-always",
              s.constData(), static_cast<char *>(nullptr));
        // Reached only when execl fails. _exit leaves without running the forked copy of the
        // test's exit handlers.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the tool died instead of failing";
    // Exit status 1 means the tool reported the failure itself.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(QFile::exists(source)) << "the source went after a failed conversion";
    // The partial output cannot exceed the size limit.
    EXPECT_LE(QFileInfo(out + QStringLiteral("/keep me.wav")).size(), 60000);
}

TEST(ConverterPipeline, FullDiskAbortsTheBatchWithoutDeletingAndRetryGoesOn)
{
    const QString dir = makeTempDir();
    const QString a = makeTone(dir + QStringLiteral("/a.wav"), 1.0, 440);
    const QString b = makeTone(dir + QStringLiteral("/b.wav"), 1.0, 440);
    const QString out = makeTempDir(QStringLiteral("out"));
    BatchOptions options = optionsFor(kWav, wavFormatIndex(44100, 16, 2), out);
    options.deleteSources = true;
    options.deleteAlways = true;
    const BatchResult aborted = runBatch({{a, true}, {b, true}}, options, [](BatchRunner &runner) {
        // Every probe reports 1000 bytes free. The first file ends as DiskFull, the batch stops,
        // and neither source is deleted.
        runner.setFreeSpaceProbe([](const QString &) { return qint64(1000); });
    });
    ASSERT_EQ(aborted.reports.size(), 1u);
    EXPECT_EQ(aborted.reports[0].outcome, FileOutcome::DiskFull);
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_TRUE(QFile::exists(b));

    std::atomic<int> asked{0};
    const BatchResult retried = runBatch({{a, true}}, options, [&](BatchRunner &runner) {
        // The probe reports 1000 bytes until three questions have been answered, then 1 TiB. The
        // count goes 0, 1, 2 on the three refusals and 3 on the probe that lets the file through.
        runner.setFreeSpaceProbe([&](const QString &) { return asked < 3 ? qint64(1000) : qint64(1) << 40; });
        // The hook runs on the worker, which is why asked is atomic. Each Retry makes the runner
        // probe again.
        runner.setDecisionHook([&](BatchRunner::Question q, const QString &text) {
            EXPECT_EQ(q, BatchRunner::Question::DiskFull);
            EXPECT_EQ(text, QStringLiteral("На диске не хватает места"));
            ++asked;
            return BatchRunner::Answer::Retry;
        });
    });
    EXPECT_EQ(asked.load(), 3);
    ASSERT_EQ(retried.reports.size(), 1u);
    EXPECT_EQ(retried.reports[0].outcome, FileOutcome::Done);
}

TEST(ConverterPipeline, FolderWriteTestAndStartChecks)
{
    const QString dir = makeTempDir();
    // The probe file used by the check must be gone afterwards, hidden files included.
    EXPECT_TRUE(CanWriteFolder(dir));
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "the probe file stayed";
    // A file of the old fixed name is neither used nor removed.
    writeFile(dir + QStringLiteral("/~1.tmp"), "keep");
    EXPECT_TRUE(CanWriteFolder(dir));
    EXPECT_EQ(readFile(dir + QStringLiteral("/~1.tmp")), QByteArray("keep"));
    EXPECT_FALSE(CanWriteFolder(dir + QStringLiteral("/missing")));

    BatchRunner runner;
    // Refused without an encoder, with a format index past the list, with no checked row, and with
    // a missing folder. Only the last error text is compared.
    EXPECT_FALSE(runner.start({{dir + QStringLiteral("/x.wav"), true}}, BatchOptions{}));
    EXPECT_FALSE(runner.start({{dir + QStringLiteral("/x.wav"), true}}, optionsFor(kWav, 9999, dir)));
    EXPECT_FALSE(runner.start({{dir + QStringLiteral("/x.wav"), false}}, optionsFor(kWav, 0, dir)));
    EXPECT_FALSE(runner.start({{dir + QStringLiteral("/x.wav"), true}},
                              optionsFor(kWav, 0, dir + QStringLiteral("/no"))));
    EXPECT_EQ(runner.lastError(), QStringLiteral("Внимание! Hельзя записать файлы в данную папку!"));
    // 3723000 ms is 1 h 2 min 3 s.
    EXPECT_EQ(BatchRunner::doneText(3723000), QStringLiteral("Работа выполнена за 01:02:03"));
}

// A batch in which a file found no decoder ends in words that say so, never as work done; the
// statuses and warnings are the language's.
TEST(ConverterPipeline, FailuresAreCountedAndTheTextsComeFromTheLanguage)
{
    // With no failures, the summary is the same as the done text.
    EXPECT_EQ(BatchRunner::summaryText(0, 2, 3723000), BatchRunner::doneText(3723000));
    EXPECT_EQ(BatchRunner::summaryText(1, 2, 3723000),
              QStringLiteral("Работа завершена за 01:02:03 с ошибками: не преобразовано файлов: 1 из 2"));

    const QString dir = makeTempDir();
    const QString tone = makeTone(dir + QStringLiteral("/tone.wav"), 0.3, 440);
    // 3000 bytes of 'x' under an .mp3 name, which should find no decoder.
    const QString junk = writeFile(dir + QStringLiteral("/junk.mp3"), QByteArray(3000, 'x'));
    const QString out = makeTempDir(QStringLiteral("out"));
    // The English language file replaces the built-in Russian texts for statuses, warnings and the
    // summary.
    orva3::Language::current().openFile(sourceDir() + QStringLiteral("/resources/Config/English.lng"));
    QStringList statuses;
    const BatchResult r =
        runBatch({{junk, true}, {tone, true}}, optionsFor(kWav, wavFormatIndex(44100, 16, 2), out),
                 [&](BatchRunner &runner) {
                     QObject::connect(
                         &runner, &BatchRunner::statusChanged, &runner,
                         [&](const QString &t) { statuses << t; }, Qt::DirectConnection);
                 });
    // Built before close, while the English texts are still loaded.
    const QString summary = BatchRunner::summaryText(r.failed, 2, 0);
    orva3::Language::current().close();
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.warnings,
              QStringList{QStringLiteral("Warning! A decoder for the file [junk.mp3] was not found!")});
    EXPECT_EQ(summary,
              QStringLiteral("Work finished in 00:00:00 with errors: 1 of 2 files were not converted"));
    for (const char *status :
         {"Status: opening file", "Status: encoding... tone.wav", "Status: file finished", "Status: ready"})
        EXPECT_TRUE(statuses.contains(QString::fromUtf8(status))) << status;
    // Every status, not only the four listed, must come from the language file.
    for (const QString &status : std::as_const(statuses))
        EXPECT_TRUE(status.startsWith(QStringLiteral("Status: "))) << status.toStdString();
}

// A new choice of encoder starts at CD quality: 44.1 kHz, 16 bit, stereo, 192 kbps or the
// nearest, whatever line the list opens with.
TEST(ConverterRegistry, PreferredFormatIsCdQuality)
{
    // Each list with the index preferredFormat must pick from it. Lists with no 44.1 kHz entry
    // fall back to index 0.
    const struct {
        QStringList formats;
        int expected;
    } cases[] = {
        {{QStringLiteral("48 KHz 320 KBPS"), QStringLiteral("44 KHz 320 KBPS"),
          QStringLiteral("44 KHz 192 KBPS"), QStringLiteral("44 KHz 128 KBPS")},
         2},
        {{QStringLiteral("48KHz 64 Kb/s"), QStringLiteral("44KHz 160 Kb/s"),
          QStringLiteral("44KHz 224 Kb/s")},
         2},
        {{QStringLiteral("8000 Hz  8 bit 1 Chan"), QStringLiteral("44100 Hz  8 bit 2 Chan"),
          QStringLiteral("44100 Hz  16 bit 1 Chan"), QStringLiteral("44100 Hz  16 bit 2 Chan"),
          QStringLiteral("48000 Hz  16 bit 2 Chan")},
         3},
        {{QStringLiteral("Raw PCM"), QStringLiteral("Other")}, 0},
        {{}, 0},
    };
    // In the second list, 160 and 224 are equally far from 192, and the expected pick is the later
    // one, 224.
    for (const auto &c : cases)
        EXPECT_EQ(preferredFormat(c.formats), c.expected) << c.formats.join(QLatin1Char(',')).toStdString();
    const EncPluginPtr wav = EncoderRegistry::instance().findEncoder(kWav);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->formats().value(wav->preferredFormat()), QStringLiteral("44100 Hz  16 bit 2 Chan"));
    // The MP3 check runs only when that encoder is registered.
    if (const EncPluginPtr mp3 =
            EncoderRegistry::instance().findEncoder(QStringLiteral("ORVA MP3 Encoder"))) {
        EXPECT_EQ(mp3->formats().value(mp3->preferredFormat()), QStringLiteral("44 KHz 192 KBPS"));
    }
}

TEST(ConverterRegistry, WithoutLameThereIsNoMp3EncoderAndTheRestStays)
{
    // The registry is given a library name that does not exist. The MP3 encoder drops out, while
    // .mp3 stays readable.
    EncoderRegistry without(builtins::Options{QStringLiteral("libmp3lame-not-here.so.0")});
    QStringList names;
    for (const EncPluginPtr &e : without.encoders())
        names << e->name();
    EXPECT_FALSE(names.contains(QStringLiteral("ORVA MP3 Encoder")));
    EXPECT_TRUE(names.contains(QStringLiteral("ORVA WAV Encoder")));
    EXPECT_TRUE(without.readablePatterns().contains(QStringLiteral("*.mp3;")));

    if (!QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/libmp3lame.so.0")) &&
        !QFileInfo::exists(QStringLiteral("/usr/lib/libmp3lame.so.0")))
        GTEST_SKIP() << "libmp3lame is not installed";
    EncoderRegistry with;
    const EncPluginPtr mp3 = with.findEncoder(QStringLiteral("ORVA MP3 Encoder"));
    ASSERT_TRUE(mp3);
    EXPECT_TRUE(mp3->description().startsWith(QStringLiteral("MP3 Encoder v")));
    // MPEG-1 rates 14 bit rates each; 22.05 kHz (MPEG-2) ends at 160 kbps.
    EXPECT_EQ(mp3->formats().size(), 38);
    EXPECT_FALSE(mp3->formats().contains(QStringLiteral("22 KHz 192 KBPS")));
    EXPECT_TRUE(mp3->formats().contains(QStringLiteral("22 KHz 160 KBPS")));
    EXPECT_EQ(with.findEncoder(QStringLiteral("ORVA OGG Encoder"))->formats().size(), 30);
    // The WAV filter's list has 32 entries. Its text form separates entries with '|'.
    EXPECT_EQ(TORVA3WavFilter::formatList().size(), 32u);
    EXPECT_EQ(TORVA3WavFilter::formatListText().left(22), QStringLiteral("8000 Hz  8 bit 1 Chan|"));
}

// A plugin-shaped codec that leaves the writing to the host: its blocks go out as they come, or
// it claims more than the buffer it was lent.
std::atomic<bool> g_greedy{false};

// A fake codec that writes nothing itself. On open it appends ".raw" to the host's file name, sets
// flag to 1, and accepts only a lent buffer of 10240 bytes. On each block it copies into that
// buffer at most its capacity.
uint8_t hostWritingEncode(uint8_t mode, char *fileName, ORVA3_EncFormat *, const void *data, uint32_t count,
                          void *buffer, uint32_t *produced, uint8_t *flag, int32_t *value)
{
    *produced = 0;
    if (mode == ORVA3_ENC_OPEN) {
        // Writes into the host's name buffer, which must have room for the four extra characters.
        std::strcat(fileName, ".raw");
        *flag = 1;
        return *value == 10240;
    }
    if (mode == ORVA3_ENC_BLOCK) {
        // The buffer argument holds a pointer to the host's buffer, and value holds its capacity.
        uint8_t *out = *static_cast<uint8_t **>(buffer);
        const uint32_t capacity = uint32_t(*value);
        // In greedy mode the codec claims one byte more than the buffer holds, which the host must
        // refuse.
        if (g_greedy) {
            *produced = capacity + 1;
            return 1;
        }
        // Copies no more than the capacity, so a longer block from the host is cut to 10240 bytes.
        const uint32_t n = std::min(count, capacity);
        std::memcpy(out, data, n);
        *produced = n;
    }
    return 1;
}
const char *rawName()
{
    return "Raw Test Encoder";
}
const char *rawFilter()
{
    return "Raw (*.raw)|";
}
const char *rawFormats()
{
    return "44100 Hz 16 bit 2 Chan|";
}

// g_greedy is atomic because the encode function reads it on the batch's worker thread.
TEST(ConverterRegistry, AppendedPluginWritesThroughTheHostBufferAndOverclaimingFails)
{
    EncoderRegistry registry;
    auto record = std::make_shared<TEncPlugin>();
    record->Header.GetName = rawName;
    record->Header.GetFilter = rawFilter;
    record->Header.GetFormats = rawFormats;
    record->Header.Encode = hostWritingEncode;
    record->FileName = QStringLiteral("rawtest.so");
    ASSERT_TRUE(registry.append(record));
    // A second append of the same module is refused.
    EXPECT_FALSE(registry.append(record)) << "the same module twice";
    ASSERT_EQ(registry.findEncoder(QStringLiteral("Raw Test Encoder")), record);
    EXPECT_EQ(registry.entries().back(), record) << "plugins come after the built-ins";

    const QString dir = makeTempDir();
    const QString source = makeTone(dir + QStringLiteral("/pcm.wav"), 1.0, 440);
    const QString out = makeTempDir(QStringLiteral("out"));
    BatchOptions options;
    options.encoder = record;
    options.formatIndex = 0;
    options.outputFolder = out;
    options.deleteSources = true;
    g_greedy = false;
    // The test's own registry is passed, since the global registry does not know this plugin.
    const BatchResult ok = runBatch({{source, true}}, options, {}, registry);
    ASSERT_EQ(ok.reports.size(), 1u);
    ASSERT_EQ(ok.reports[0].outcome, FileOutcome::Done) << ok.reports[0].message.toStdString();
    EXPECT_EQ(ok.reports[0].output, out + QStringLiteral("/pcm.raw"));
    // The output is raw PCM with no header: 1 s × 44100 frames × 4 bytes = 176400 bytes.
    EXPECT_EQ(QFileInfo(ok.reports[0].output).size(), 44100 * 4);

    const QString again = makeTone(dir + QStringLiteral("/pcm2.wav"), 1.0, 440);
    g_greedy = true;
    const BatchResult greedy = runBatch({{again, true}}, options, {}, registry);
    g_greedy = false;
    ASSERT_EQ(greedy.reports.size(), 1u);
    EXPECT_EQ(greedy.reports[0].outcome, FileOutcome::WriteFailed);
    // The error names the 10240-byte buffer the codec overran, and the source is kept.
    EXPECT_TRUE(greedy.reports[0].message.contains(QStringLiteral("10240")))
        << greedy.reports[0].message.toStdString();
    EXPECT_TRUE(QFile::exists(again));
    // Removing by an upper-case module name still matches "rawtest.so".
    EXPECT_TRUE(registry.remove(QStringLiteral("RAWTEST.SO")));
    EXPECT_FALSE(registry.findEncoder(QStringLiteral("Raw Test Encoder")));
}

} // namespace
