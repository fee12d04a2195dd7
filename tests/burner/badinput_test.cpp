// Bad input for the burner's jobs, on pseudo-drives and image files: broken and foreign WAVs,
// files that are gone or are no regular files, a sparse 5 GiB file, long and clashing names, a
// target folder that takes no files and a full disk. Each ends with a clear log line, and nothing
// half-written stays under the final name.
#include "burner/discburner.h"
#include "joblog.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

using namespace orva3::burner;
using burnertests::follow;
using burnertests::JobLog;
using orva3::test::haveTool;
using orva3::test::makeTempDir;
using orva3::test::readFile;
using orva3::test::runProgram;
using orva3::test::waitFor;
using orva3::test::writeFile;

namespace {

QByteArray run(const QString &program, const QStringList &args)
{
    QByteArray out, err;
    runProgram(program, args, &out, &err, 120000);
    return out + err;
}

BurnerSettings settingsIn(const QString &tmp)
{
    BurnerSettings s;
    s.title = QStringLiteral("BAD_INPUT");
    s.tempDir = tmp;
    return s;
}

// Two seconds of a 440 Hz tone in the CD's format.
QByteArray tonePcm()
{
    QByteArray pcm(2 * 44100 * 4, '\0');
    for (int i = 0; i < 2 * 44100; ++i) {
        const auto v = qint16(std::lround(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0)));
        qToLittleEndian(v, pcm.data() + i * 4);
        qToLittleEndian(v, pcm.data() + i * 4 + 2);
    }
    return pcm;
}

QByteArray chunk(const char *id, const QByteArray &body, uint32_t declared)
{
    QByteArray c(id, 4);
    char size[4];
    qToLittleEndian(declared, size);
    c.append(size, 4).append(body);
    if (body.size() & 1)
        c.append('\0'); // the pad byte of an odd chunk
    return c;
}

QByteArray wavFile(const QByteArray &pcm, uint32_t declared, const QByteArray &extraChunk = {})
{
    QByteArray fmt(16, '\0');
    qToLittleEndian<uint16_t>(1, fmt.data());
    qToLittleEndian<uint16_t>(2, fmt.data() + 2);
    qToLittleEndian<uint32_t>(44100, fmt.data() + 4);
    qToLittleEndian<uint32_t>(176400, fmt.data() + 8);
    qToLittleEndian<uint16_t>(4, fmt.data() + 12);
    qToLittleEndian<uint16_t>(16, fmt.data() + 14);
    const QByteArray body =
        QByteArray("WAVE") + chunk("fmt ", fmt, 16) + extraChunk + chunk("data", pcm, declared);
    return chunk("RIFF", body, uint32_t(body.size()));
}

// Frequency of the left channel by its zero crossings.
double leftFrequency(const QByteArray &pcm)
{
    const int frames = int(pcm.size() / 4);
    int crossings = 0;
    int16_t last = qFromLittleEndian<int16_t>(pcm.constData());
    for (int i = 1; i < frames; ++i) {
        const int16_t v = qFromLittleEndian<int16_t>(pcm.constData() + i * 4);
        if ((last < 0) != (v < 0))
            ++crossings;
        last = v;
    }
    return frames > 0 ? crossings / 2.0 / (frames / 44100.0) : 0.0;
}

bool channelsEqual(const QByteArray &pcm)
{
    for (int i = 0; i + 4 <= pcm.size(); i += 4)
        if (std::abs(qFromLittleEndian<int16_t>(pcm.constData() + i) -
                     qFromLittleEndian<int16_t>(pcm.constData() + i + 2)) > 1)
            return false;
    return true;
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

enum class Expect { BurnedAsIs, Truncated, Decoded, Gone };

struct AudioCase {
    const char *label;
    // Makes the source in dir; ffmpeg-made sources are skipped without ffmpeg.
    QString (*make)(const QString &dir);
    bool needsFfmpeg;
    Expect expect;
};

QString ffmpegTone(const QString &path, int rate, int channels, const char *codec)
{
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"),
         QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-ar"), QString::number(rate),
         QStringLiteral("-c:a"), QString::fromLatin1(codec), path});
    return path;
}

const AudioCase kAudioCases[] = {
    // The header says two seconds; the file ends after about half a second.
    {"TruncatedWav",
     [](const QString &d) {
         return writeFile(d + QStringLiteral("/cut.wav"),
                          wavFile(tonePcm(), uint32_t(tonePcm().size())).left(100000));
     },
     false, Expect::Truncated},
    // A data chunk of odd length (three bytes past the last frame, then the pad byte) behind an
    // odd LIST chunk: the PCM is the whole frames.
    {"OddDataChunk",
     [](const QString &d) {
         const QByteArray pcm = tonePcm() + QByteArray("\x01\x02\x03", 3);
         return writeFile(d + QStringLiteral("/odd.wav"),
                          wavFile(pcm, uint32_t(pcm.size()), chunk("LIST", QByteArray("INFOx"), 5)));
     },
     false, Expect::BurnedAsIs},
    {"Wav48kHz",
     [](const QString &d) { return ffmpegTone(d + QStringLiteral("/r48.wav"), 48000, 2, "pcm_s16le"); }, true,
     Expect::Decoded},
    {"WavMono",
     [](const QString &d) { return ffmpegTone(d + QStringLiteral("/mono.wav"), 44100, 1, "pcm_s16le"); },
     true, Expect::Decoded},
    {"Wav8Bit",
     [](const QString &d) { return ffmpegTone(d + QStringLiteral("/u8.wav"), 44100, 2, "pcm_u8"); }, true,
     Expect::Decoded},
    {"WavFloat",
     [](const QString &d) { return ffmpegTone(d + QStringLiteral("/float.wav"), 44100, 2, "pcm_f32le"); },
     true, Expect::Decoded},
    // Added, then deleted before the job reads it.
    {"DeletedAfterAdding",
     [](const QString &d) {
         return writeFile(d + QStringLiteral("/gone.wav"), wavFile(tonePcm(), uint32_t(tonePcm().size())));
     },
     false, Expect::Gone},
};

void PrintTo(const AudioCase &c, std::ostream *os)
{
    *os << c.label;
}

class BadAudio : public ::testing::TestWithParam<AudioCase> {};

TEST_P(BadAudio, ClearOutcome)
{
    const AudioCase &c = GetParam();
    if (c.needsFfmpeg && !haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    const QString dir = makeTempDir(QStringLiteral("badaudio"));
    const QString out = makeTempDir(QStringLiteral("badaudio-out"));
    const QString tmp = makeTempDir(QStringLiteral("badaudio-tmp"));
    const QString source = c.make(dir);
    const CdDecoderList decoders = CdDecoderList::current();
    Compilation comp(DiscKind::Audio);
    comp.setLengthFunction([&](const QString &p) { return decoders.length(p); });
    ASSERT_FALSE(comp.addFile(source).isEmpty()) << "not accepted: " << c.label;
    if (c.expect == Expect::Gone) {
        ASSERT_TRUE(QFile::remove(source));
    }

    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    ASSERT_TRUE(burner.startAudio(comp, QStringLiteral("stdio:") + out + QStringLiteral("/cd.cue"),
                                  settingsIn(tmp), decoders));
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    EXPECT_TRUE(filesIn(tmp).isEmpty() && QDir(tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
        << "decoded files stayed in TMP";

    if (c.expect == Expect::Gone) {
        EXPECT_FALSE(log.success);
        EXPECT_TRUE(log.errors.contains(QStringLiteral("Ошибка : gone.wav: файл не найден"))) << log.all();
        EXPECT_TRUE(log.errors.contains(QStringLiteral("Ошибка : нет дорожек для записи"))) << log.all();
        EXPECT_FALSE(log.lines.contains(QStringLiteral("Запись завершена!")));
        EXPECT_TRUE(filesIn(out).isEmpty()) << filesIn(out).join(QLatin1Char(' ')).toStdString();
        return;
    }
    ASSERT_TRUE(log.success) << log.all();
    EXPECT_EQ(filesIn(out),
              (QStringList{QStringLiteral("cd.bin"), QStringLiteral("cd.cdt"), QStringLiteral("cd.cue")}));
    const QByteArray bin = readFile(out + QStringLiteral("/cd.bin"));
    ASSERT_EQ(bin.size() % 2352, 0);
    const QByteArray pcm = tonePcm();
    switch (c.expect) {
    case Expect::BurnedAsIs:
        EXPECT_EQ(bin.size(), (pcm.size() + 2351) / 2352 * 2352);
        EXPECT_TRUE(bin.startsWith(pcm)) << "the PCM was not burned as it is";
        EXPECT_EQ(bin.mid(pcm.size()), QByteArray(bin.size() - pcm.size(), '\0')) << "bytes past the frames";
        break;
    case Expect::Truncated: {
        const int have = (100000 - 44) / 4 * 4;
        EXPECT_EQ(bin.size(), (have + 2351) / 2352 * 2352);
        EXPECT_TRUE(bin.startsWith(pcm.left(have)));
        EXPECT_TRUE(log.lines.contains(
            QStringLiteral("cut.wav: файл короче, чем сказано в заголовке; записано 0.6 с из 2.0 с")))
            << log.all();
        break;
    }
    case Expect::Decoded:
        // Decoded to the CD's format, not burned raw: two seconds at 44.1 kHz, the tone's pitch
        // (raw 48 kHz would sound at 404 Hz, raw mono at 880 Hz), both channels alike.
        EXPECT_NEAR(double(bin.size()) / 176400.0, 2.0, 0.02);
        EXPECT_NEAR(leftFrequency(bin.left(176400)), 440.0, 3.0);
        EXPECT_TRUE(channelsEqual(bin.left(176400)));
        break;
    case Expect::Gone:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, BadAudio, ::testing::ValuesIn(kAudioCases),
                         [](const auto &info) { return std::string(info.param.label); });

// What the compilation takes: an empty file is a file of a data disc but no track; pipes and
// link loops are no files, and a folder scan names what it left out and why; a sparse 5 GiB
// file counts with its full size.
TEST(BadInputModel, WhatIsAddedAndWhatIsLeftOut)
{
    const QString dir = makeTempDir(QStringLiteral("model"));
    const QString empty = writeFile(dir + QStringLiteral("/scan/empty.wav"), {});
    const QString pipe = dir + QStringLiteral("/scan/pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_EQ(::symlink("loop2", QFile::encodeName(dir + QStringLiteral("/scan/loop1")).constData()), 0);
    ASSERT_EQ(::symlink("loop1", QFile::encodeName(dir + QStringLiteral("/scan/loop2")).constData()), 0);
    const QString sparse = dir + QStringLiteral("/big/sparse.bin");
    QDir().mkpath(QFileInfo(sparse).absolutePath());
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(int64_t(5) << 30));
    }

    Compilation data(DiscKind::Data);
    EXPECT_EQ(data.addFile(empty), QStringLiteral("empty.wav"));
    EXPECT_TRUE(data.addFile(pipe).isEmpty());
    EXPECT_TRUE(data.addFile(dir + QStringLiteral("/scan/loop1")).isEmpty());
    EXPECT_EQ(data.addFile(sparse), QStringLiteral("sparse.bin"));
    EXPECT_EQ(data.total(), uint64_t(5) << 30);
    ASSERT_NE(data.addFolder(dir + QStringLiteral("/scan"), true), nullptr);
    EXPECT_EQ(data.total(), uint64_t(5) << 30);
    QStringList leftOut = data.leftOut();
    leftOut.sort();
    EXPECT_EQ(leftOut, (QStringList{dir + QStringLiteral("/scan/loop1: Too many levels of symbolic links"),
                                    dir + QStringLiteral("/scan/loop2: Too many levels of symbolic links"),
                                    pipe + QStringLiteral(": a pipe, not a regular file")}));
    EXPECT_EQ(data.imageNodes().size(), 4u); // empty.wav, sparse.bin, the folder, its empty.wav

    Compilation audio(DiscKind::Audio);
    const CdDecoderList decoders = CdDecoderList::current();
    audio.setLengthFunction([&](const QString &p) { return decoders.length(p); });
    EXPECT_TRUE(audio.addFile(empty).isEmpty());
    EXPECT_TRUE(
        audio.addFile(writeFile(dir + QStringLiteral("/head.wav"), wavFile({}, 0).left(30))).isEmpty());
    EXPECT_TRUE(audio.root()->children.empty());
}

// One image of awkward entries: an empty file, one deleted after it was added (logged with its
// reason, the rest written), names longer than Joliet's 64 characters (two of them alike in their
// first 120, more than Joliet takes), the same name twice and names that differ in case.
// Rock Ridge keeps every name whole; the Joliet tree alone still reads every file back.
TEST(BadInputImage, AwkwardEntriesAreWrittenOrNamed)
{
    if (!haveTool(QStringLiteral("xorriso")) || !haveTool(QStringLiteral("osirrox")))
        GTEST_SKIP() << "xorriso missing";
    const QString src = makeTempDir(QStringLiteral("awkward"));
    const QString long70 = QString(70, QLatin1Char('L')) + QStringLiteral(".txt");
    const QString long120a = QString(120, QLatin1Char('M')) + QStringLiteral("a.txt");
    const QString long120b = QString(120, QLatin1Char('M')) + QStringLiteral("b.txt");
    Compilation c(DiscKind::Data);
    c.addFile(writeFile(src + QStringLiteral("/empty.bin"), {}));
    const QString gone = writeFile(src + QStringLiteral("/gone.txt"), "gone\n");
    c.addFile(gone);
    c.addFile(writeFile(src + QLatin1Char('/') + long70, "70\n"));
    c.addFile(writeFile(src + QLatin1Char('/') + long120a, "120a\n"));
    c.addFile(writeFile(src + QLatin1Char('/') + long120b, "120b\n"));
    c.addFile(writeFile(src + QStringLiteral("/twice.txt"), "first\n"));
    EXPECT_EQ(c.addFile(writeFile(src + QStringLiteral("/other/twice.txt"), "second\n")),
              QStringLiteral("twice (0).txt"));
    c.addFile(writeFile(src + QStringLiteral("/Case.txt"), "upper\n"));
    c.addFile(writeFile(src + QStringLiteral("/case.txt"), "lower\n"));
    ASSERT_TRUE(QFile::remove(gone));

    const QString out = makeTempDir(QStringLiteral("awkward-out"));
    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    ASSERT_TRUE(burner.startImage(c, out + QStringLiteral("/a.iso"), settingsIn(out)));
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    ASSERT_TRUE(log.success) << log.all();
    EXPECT_EQ(log.errors,
              QStringList{QStringLiteral("Ошибка : gone.txt (The file does not exist in the filesystem)")})
        << log.all();
    EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("a.iso")});

    const QMap<QString, QByteArray> expected{{QStringLiteral("empty.bin"), QByteArray()},
                                             {long70, "70\n"},
                                             {long120a, "120a\n"},
                                             {long120b, "120b\n"},
                                             {QStringLiteral("twice.txt"), "first\n"},
                                             {QStringLiteral("twice (0).txt"), "second\n"},
                                             {QStringLiteral("Case.txt"), "upper\n"},
                                             {QStringLiteral("case.txt"), "lower\n"}};
    const QString rr = makeTempDir(QStringLiteral("rr")) + QStringLiteral("/t");
    run(QStringLiteral("osirrox"), {QStringLiteral("-indev"), out + QStringLiteral("/a.iso"),
                                    QStringLiteral("-extract"), QStringLiteral("/"), rr});
    EXPECT_EQ(filesIn(rr).size(), expected.size()) << filesIn(rr).join(QLatin1Char('\n')).toStdString();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(readFile(rr + QLatin1Char('/') + it.key()), it.value()) << it.key().toStdString();

    // The Joliet tree alone (isoinfo reads no Rock Ridge with -J): the 70-character name whole,
    // the two long ones cut and kept apart, every file readable.
    if (!haveTool(QStringLiteral("isoinfo")))
        return;
    const QString iso = out + QStringLiteral("/a.iso");
    const QString listing = QString::fromUtf8(run(
        QStringLiteral("isoinfo"), {QStringLiteral("-J"), QStringLiteral("-l"), QStringLiteral("-i"), iso}));
    QStringList names;
    for (const QString &line : listing.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(QStringLiteral("]  "));
        const QString name = at < 0 ? QString() : line.mid(at + 3).trimmed();
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ASSERT_EQ(names.size(), expected.size()) << listing.toStdString();
    EXPECT_TRUE(names.contains(long70 + QStringLiteral(";1"))) << listing.toStdString();
    QList<QByteArray> contents;
    for (const QString &n : names) {
        // Cut well below the 125 characters of the long sources, keeping their extension.
        EXPECT_TRUE((n.size() <= 110 && n.endsWith(QStringLiteral(".txt;1"))) ||
                    n.startsWith(QLatin1String("empty")))
            << n.toStdString();
        contents << run(QStringLiteral("isoinfo"), {QStringLiteral("-J"), QStringLiteral("-i"), iso,
                                                    QStringLiteral("-x"), QLatin1Char('/') + n});
    }
    QList<QByteArray> wanted = expected.values();
    std::sort(contents.begin(), contents.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(contents, wanted);
}

// A sparse 5 GiB file: the image is ISO level 3 with the file in several extents, its full size
// read back, and the progress moves while it is written.
TEST(BadInputImage, SparseFiveGibFile)
{
    if (!haveTool(QStringLiteral("xorriso")))
        GTEST_SKIP() << "xorriso missing";
    const QString src = makeTempDir(QStringLiteral("sparse"));
    const QString big = src + QStringLiteral("/big.bin");
    const int64_t size = int64_t(5) << 30;
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    const QString out = makeTempDir(QStringLiteral("sparse-out"));
    if (DiscBurner::freeSpace(out) < size + (int64_t(1) << 30))
        GTEST_SKIP() << "less than 6 GiB free for the image";
    Compilation c(DiscKind::Data);
    ASSERT_EQ(c.addFile(big), QStringLiteral("big.bin"));
    ASSERT_EQ(c.total(), uint64_t(size));
    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    const QString iso = out + QStringLiteral("/big.iso");
    ASSERT_TRUE(burner.startImage(c, iso, settingsIn(out)));
    const bool ended = waitFor([&] { return log.ended; }, 300000);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(log.success) << log.all();
    EXPECT_GT(QFileInfo(iso).size(), size);
    const QString listing = QString::fromUtf8(
        run(QStringLiteral("xorriso"),
            {QStringLiteral("-indev"), iso, QStringLiteral("-find"), QStringLiteral("/big.bin"),
             QStringLiteral("-exec"), QStringLiteral("lsdl"), QStringLiteral("--"), QStringLiteral("-find"),
             QStringLiteral("/big.bin"), QStringLiteral("-exec"), QStringLiteral("report_lba")}));
    EXPECT_TRUE(listing.contains(QStringLiteral(" ") + QString::number(size) + QStringLiteral(" ")))
        << listing.toStdString();
    // Extents of at most 4 GiB - 2 KiB: two of them, which only level 3 allows.
    EXPECT_EQ(listing.count(QStringLiteral("File data lba:")), 2) << listing.toStdString();
    int middle = 0;
    for (int p : log.percents)
        middle += p > 5 && p < 95;
    EXPECT_GT(middle, 0) << "the progress never moved between 5 % and 95 %";
    QFile::remove(iso);
    QFile::remove(big);
}

// The image's folder takes no files (as root only /sys and /proc refuse), or does not exist.
TEST(BadOutput, TargetFolderTakesNoFiles)
{
    const QString src = makeTempDir(QStringLiteral("ro"));
    Compilation c(DiscKind::Data);
    c.addFile(writeFile(src + QStringLiteral("/a.txt"), "a\n"));
    QString readOnly = makeTempDir(QStringLiteral("ro-target"));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    if (::geteuid() == 0)
        readOnly = QStringLiteral("/sys/kernel");
    const struct {
        QString folder;
        QString reason;
    } cases[] = {{readOnly, QStringLiteral("Permission denied")},
                 {src + QStringLiteral("/missing"), QStringLiteral("No such file or directory")}};
    for (const auto &k : cases) {
        DiscBurner burner;
        JobLog log;
        follow(burner, log);
        const QString target = k.folder + QStringLiteral("/orva3-test.iso");
        ASSERT_TRUE(burner.startImage(c, target, settingsIn(src)));
        ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
        EXPECT_FALSE(log.success);
        EXPECT_EQ(log.errors,
                  QStringList{QStringLiteral("Ошибка : ") + target + QStringLiteral(".part: ") + k.reason})
            << log.all();
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
    }
}

// A full disk: the free-space check refuses before writing; a disk that fills while the image is
// written (a small tmpfs, the check told there is room) fails with the writer's reason. Either
// way the old image under the name stays as it was and no .part is left.
TEST(BadOutput, FullDiskKeepsTheOldImage)
{
    const QString src = makeTempDir(QStringLiteral("full"));
    QByteArray noise(4 << 20, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((uint32_t(i) * 2654435761u) >> 24);
    Compilation c(DiscKind::Data);
    c.addFile(writeFile(src + QStringLiteral("/noise.bin"), noise));

    auto runImage = [&](const QString &folder, JobLog &log) {
        writeFile(folder + QStringLiteral("/disc.iso"), "old image\n");
        DiscBurner burner;
        follow(burner, log);
        ASSERT_TRUE(burner.startImage(c, folder + QStringLiteral("/disc.iso"), settingsIn(src)));
        ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
        EXPECT_FALSE(log.success);
        EXPECT_FALSE(log.lines.contains(QStringLiteral("Запись завершена!")));
        EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("disc.iso")});
        EXPECT_EQ(readFile(folder + QStringLiteral("/disc.iso")), QByteArray("old image\n"));
    };

    {
        const QString folder = makeTempDir(QStringLiteral("full-probe"));
        DiscBurner::setFreeSpaceProbe([](const QString &) { return int64_t(1) << 20; });
        JobLog log;
        runImage(folder, log);
        DiscBurner::setFreeSpaceProbe({});
        ASSERT_FALSE(log.errors.isEmpty());
        EXPECT_EQ(log.errors.first(), QStringLiteral("На диске не хватает места! Отмена")) << log.all();
    }

    const QString mountPoint = makeTempDir(QStringLiteral("full-tmpfs"));
    const QByteArray mp = QFile::encodeName(mountPoint);
    if (::mount("orva3-full", mp.constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "no tmpfs mount here (needs root); the free-space check was tested";
    DiscBurner::setFreeSpaceProbe([](const QString &) { return int64_t(1) << 40; });
    JobLog log;
    runImage(mountPoint, log);
    DiscBurner::setFreeSpaceProbe({});
    ::umount2(mp.constData(), MNT_DETACH);
    ASSERT_FALSE(log.errors.isEmpty());
    EXPECT_TRUE(log.errors.last().startsWith(QStringLiteral("Ошибка : "))) << log.all();
    EXPECT_GT(log.errors.last().size(), QStringLiteral("Ошибка : ").size()) << "no reason given";
}

} // namespace
