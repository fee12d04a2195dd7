// The burner's jobs on pseudo-drives and image files, read back by other programs: xorriso,
// osirrox, isoinfo, bsdtar and blkid for data images and sessions; cd-info (libcdio), bchunk and
// ffmpeg for audio sessions written as cue/bin. Failures: the drive's own flag, the 79-minute
// limit, cancelling while decoding, a second job.
#include "base/apppaths.h"
#include "base/textcodec.h"
#include "burner/discburner.h"
#include "converter/builtins.h"
#include "converter/streams.h"
#include "joblog.h"
#include "logcapture.h"
#include "plugins/pluginregistries.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace orva3::burner;
using burnertests::follow;
using burnertests::JobLog;
using orva3::test::binaryDir;
using orva3::test::haveTool;
using orva3::test::makeTempDir;
using orva3::test::readFile;
using orva3::test::runProgram;
using orva3::test::waitFor;
using orva3::test::writeFile;

namespace {

// Runs a program and returns its standard output followed by its standard error as one buffer,
// with a 60-second limit, so callers can search the tool's messages without knowing which stream a
// line went to; the exit code is stored only when a pointer is given, and callers that need it
// pass one.
QByteArray run(const QString &program, const QStringList &args, int *code = nullptr)
{
    QByteArray out, err;
    const int rc = runProgram(program, args, &out, &err, 60000);
    if (code)
        *code = rc;
    return out + err;
}

QString tone(const QString &path, double seconds, int rate, int channels, const char *codec)
{
    // Makes a sine tone with ffmpeg's lavfi source and encodes it with the given rate, channel
    // count and codec. The pitch is 220 plus the rate modulo 500: for example 44100 gives 320 Hz,
    // 22050 gives 270 Hz, and 48000 and 32000 both give 220 Hz. Errors only show as a missing or
    // wrong file later, because the output is dropped.
    run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
         QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=%1:duration=%2").arg(220 + rate % 500).arg(seconds),
         QStringLiteral("-ac"), QString::number(channels), QStringLiteral("-ar"), QString::number(rate),
         QStringLiteral("-c:a"), QString::fromLatin1(codec), path});
    return path;
}

// The PCM ffmpeg makes of a file in the CD's format.
QByteArray cdPcm(const QString &path)
{
    // Converts any file ffmpeg can read to raw signed 16-bit little-endian stereo at 44100 Hz on
    // standard output. That is 176400 bytes per second, so the test's length checks divide by that
    // figure; standard error is collected but not looked at.
    QByteArray out, err;
    runProgram(QStringLiteral("ffmpeg"),
               {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"), path,
                QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"), QStringLiteral("44100"),
                QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-")},
               &out, &err);
    return out;
}

bool haveReaders(const QStringList &tools)
{
    // Stops at the first tool that is not installed; an empty list counts as all present.
    for (const QString &t : tools)
        if (!haveTool(t))
            return false;
    return true;
}

BurnerSettings settingsIn(const QString &tmp, const QString &title)
{
    // Settings for one job, with only the disc title and the temporary folder for decoded audio
    // set.
    BurnerSettings s;
    s.title = title;
    s.tempDir = tmp;
    return s;
}

} // namespace

TEST(BurnerJobs, DataImageReadBackByOtherTools)
{
    // Each of the five readers is needed below, so the whole test is skipped if any one is absent.
    if (!haveReaders({QStringLiteral("xorriso"), QStringLiteral("osirrox"), QStringLiteral("isoinfo"),
                      QStringLiteral("bsdtar"), QStringLiteral("blkid")}))
        GTEST_SKIP() << "disc image readers missing (scripts/setup-deps.sh installs them)";
    const QString src = makeTempDir(QStringLiteral("src"));
    writeFile(src + QStringLiteral("/Музыка/Песня один.txt"), "первая\n");
    writeFile(src + QStringLiteral("/Музыка/Вложенная/глубоко.bin"), QByteArray(70000, '\x5a'));
    const QString readme = writeFile(src + QStringLiteral("/readme.txt"), "plain\n");
    const QString other = writeFile(src + QStringLiteral("/other/readme.txt"), "second readme\n");
    // The 300000 bytes come from a multiply and shift of the index, so the content varies; this
    // catches extents read back in the wrong order, which a constant fill would hide.
    QByteArray large(300000, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char((qint64(i) * 7919) >> 3);
    writeFile(src + QStringLiteral("/Музыка/large.dat"), large);

    Compilation c(DiscKind::Data);
    c.addFile(readme);
    // Both files are named readme.txt, so the second one added gets the suffix " (0)" before its
    // extension.
    EXPECT_EQ(c.addFile(other), QStringLiteral("readme (0).txt")); // two files, one name
    ASSERT_TRUE(c.addFolder(src + QStringLiteral("/Музыка"), true));
    // Index 0 is the first readme, index 1 its renamed twin, and index 2 the Музыка folder added
    // after them. The expected paths below therefore show Сборник with Музыка's contents.
    EXPECT_EQ(c.rename(0, QStringLiteral("Прочти меня.txt")), QStringLiteral("Прочти меня.txt"));
    EXPECT_EQ(c.rename(2, QStringLiteral("Сборник")), QStringLiteral("Сборник"));

    const QString out = makeTempDir(QStringLiteral("out"));
    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    // The target is asked for with a .img extension, but the test looks for диск.iso below: the
    // finished image is expected under the .iso name, with nothing else left in the folder.
    ASSERT_TRUE(burner.startImage(c, out + QStringLiteral("/диск.img"),
                                  settingsIn(out, QStringLiteral("Walk disc Тс"))));
    // Called while the first job still runs: it must return false at once, so the empty settings
    // are never used.
    EXPECT_FALSE(burner.startImage(c, out + QStringLiteral("/other.iso"), {})) << "a second job re-entered";
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    EXPECT_TRUE(log.success) << log.errors.join(QLatin1Char('\n')).toStdString();
    // busy() has to be false once jobEnded has been seen, or a new job would be refused.
    EXPECT_FALSE(burner.busy());
    EXPECT_TRUE(log.lines.contains(QStringLiteral("Запись завершена!")));
    const QString iso = out + QStringLiteral("/диск.iso");
    ASSERT_TRUE(QFile::exists(iso));
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{QStringLiteral("диск.iso")})
        << "a .part file stayed";

    const QStringList expected{QStringLiteral("/Прочти меня.txt"),
                               QStringLiteral("/readme (0).txt"),
                               QStringLiteral("/Сборник"),
                               QStringLiteral("/Сборник/Песня один.txt"),
                               QStringLiteral("/Сборник/large.dat"),
                               QStringLiteral("/Сборник/Вложенная"),
                               QStringLiteral("/Сборник/Вложенная/глубоко.bin")};
    // xorriso -find prints every path in single quotes, so each expected path is looked for with
    // the quotes. This keeps "/Сборник" from matching inside a longer path.
    const QString found =
        QString::fromUtf8(run(QStringLiteral("xorriso"),
                              {QStringLiteral("-indev"), iso, QStringLiteral("-find"), QStringLiteral("/")}));
    for (const QString &path : expected)
        EXPECT_TRUE(found.contains(QLatin1Char('\'') + path + QLatin1Char('\'')))
            << path.toStdString() << "\n"
            << found.toStdString();

    const QString extracted = makeTempDir(QStringLiteral("x")) + QStringLiteral("/tree");
    // osirrox extracts with Rock Ridge names, so the renamed and Cyrillic names come back whole
    // and the file contents can be compared byte for byte.
    run(QStringLiteral("osirrox"),
        {QStringLiteral("-indev"), iso, QStringLiteral("-extract"), QStringLiteral("/"), extracted});
    EXPECT_EQ(readFile(extracted + QStringLiteral("/Прочти меня.txt")), QByteArray("plain\n"));
    EXPECT_EQ(readFile(extracted + QStringLiteral("/readme (0).txt")), QByteArray("second readme\n"));
    EXPECT_EQ(readFile(extracted + QStringLiteral("/Сборник/large.dat")), large);
    EXPECT_EQ(readFile(extracted + QStringLiteral("/Сборник/Вложенная/глубоко.bin")),
              QByteArray(70000, '\x5a'));

    // isoinfo converts Joliet names only to its built-in code pages.
    const QString joliet = orva3::decodeWindows1251(
        run(QStringLiteral("isoinfo"), {QStringLiteral("-J"), QStringLiteral("-j"), QStringLiteral("cp1251"),
                                        QStringLiteral("-l"), QStringLiteral("-i"), iso}));
    EXPECT_TRUE(joliet.contains(QStringLiteral("Прочти меня.txt"))) << joliet.toStdString();
    EXPECT_TRUE(joliet.contains(QStringLiteral("Directory listing of /Сборник/Вложенная/")));
    // The primary descriptor's ids are checked here. The volume id below is the title "Walk disc
    // Тс" uppercased, with each space and each Cyrillic letter turned into an underscore: 12
    // characters, "WALK_DISC___".
    const QString pvd =
        QString::fromUtf8(run(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), iso}));
    EXPECT_TRUE(pvd.contains(QStringLiteral("System id: O.R.V.A. 3 SYSTEM")) /* a-characters */)
        << pvd.toStdString();
    EXPECT_TRUE(pvd.contains(QStringLiteral("Application id: O.R.V.A. 3")));
    // The primary descriptor holds d-characters; the Joliet one the title as it is.
    EXPECT_TRUE(pvd.contains(QStringLiteral("Volume id: WALK_DISC___\n"))) << pvd.toStdString();
    EXPECT_TRUE(pvd.contains(QStringLiteral("Rock Ridge signatures version")));

    // bsdtar reads the image by its own ISO 9660 reader, a second check that the Cyrillic folder
    // tree is readable.
    const QString tar = QString::fromUtf8(run(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), iso}));
    EXPECT_TRUE(tar.contains(QStringLiteral("Сборник/Вложенная/глубоко.bin"))) << tar.toStdString();
    // blkid reports the label from the Joliet descriptor, where the title is kept as given,
    // Cyrillic letters included.
    const QString label =
        QString::fromUtf8(run(QStringLiteral("blkid"), {QStringLiteral("-s"), QStringLiteral("LABEL"),
                                                        QStringLiteral("-o"), QStringLiteral("value"), iso}))
            .trimmed();
    EXPECT_EQ(label, QStringLiteral("Walk disc Тс"));
}

// A drive scan right before a job: the scan is over when the list is back, so the write is not
// refused as "still going on" and then finished as an empty image that claims success.
TEST(BurnerJobs, ImageRightAfterADriveScanIsComplete)
{
    if (!haveTool(QStringLiteral("xorriso")))
        GTEST_SKIP() << "xorriso missing";
    const QString src = makeTempDir(QStringLiteral("scan"));
    const QByteArray data(3 << 20, '\x33');
    writeFile(src + QStringLiteral("/data.bin"), data);
    Compilation c(DiscKind::Data);
    ASSERT_FALSE(c.addFile(src + QStringLiteral("/data.bin")).isEmpty());
    // Three rounds, because a race between the scan and the job may not show on the first try.
    for (int round = 0; round < 3; ++round) {
        // Scans a single pseudo-drive right before the job starts, so the job begins just as the
        // scan's list comes back.
        DiscBurner::devices({QStringLiteral("stdio:") + src + QStringLiteral("/drive.iso")});
        DiscBurner burner;
        JobLog log;
        follow(burner, log);
        const QString iso = src + QStringLiteral("/out%1.iso").arg(round);
        ASSERT_TRUE(burner.startImage(c, iso, settingsIn(src, QStringLiteral("T"))));
        ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
        ASSERT_TRUE(log.success) << log.errors.join(QLatin1Char('\n')).toStdString();
        // An image no bigger than the 3 MiB of data would be the empty "success" that this test
        // guards against.
        EXPECT_GT(QFileInfo(iso).size(), data.size()) << "round " << round;
        const QString found =
            QString::fromUtf8(run(QStringLiteral("xorriso"), {QStringLiteral("-indev"), iso,
                                                              QStringLiteral("-find"), QStringLiteral("/")}));
        EXPECT_TRUE(found.contains(QStringLiteral("'/data.bin'"))) << found.toStdString();
    }
}

TEST(BurnerJobs, SecondSessionIsAppendedAndListed)
{
    if (!haveReaders({QStringLiteral("xorriso")}))
        GTEST_SKIP() << "xorriso missing";
    const QString dir = makeTempDir(QStringLiteral("ms"));
    const QString image = dir + QStringLiteral("/disc.iso");
    const QString address = QStringLiteral("stdio:") + image;
    const QString first = writeFile(dir + QStringLiteral("/first.txt"), "one\n");
    const QString second = writeFile(dir + QStringLiteral("/второй.txt"), "two\n");

    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    Compilation c(DiscKind::Data);
    c.addFile(first);
    // The first session is written to the image file behind the pseudo-drive, with its own volume
    // title so the table of contents can tell the sessions apart.
    ASSERT_TRUE(burner.startData(c, address, settingsIn(dir, QStringLiteral("SESSION1"))));
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    ASSERT_TRUE(log.success) << log.errors.join(QLatin1Char('\n')).toStdString();
    // A write shorter than one poll still ends with its figures: all of it written.
    ASSERT_FALSE(log.percents.isEmpty());
    EXPECT_EQ(log.percents.last(), 100);
    EXPECT_FALSE(log.last.data.isEmpty());
    // The data text has the form "written/total": the part before the first slash must equal
    // everything after it, which means the whole job was written.
    EXPECT_EQ(log.last.data.section(QLatin1Char('/'), 0, 0), log.last.data.section(QLatin1Char('/'), 1));
    EXPECT_FALSE(log.last.elapsed.isEmpty());

    bool ok = false;
    // Reads the session rows back from the pseudo-drive; ok reports whether the read worked, and
    // rows alone could not tell an empty medium from a failed read.
    QList<SessionEntry> rows = DiscBurner::readSessions(address, &ok, nullptr);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_GT(rows[0].sizeBytes, 0);

    Compilation next(DiscKind::Data);
    next.addFile(second);
    // The new compilation takes in the first session, passing the size found by readSessions. The
    // newest session is expected to list first.txt beside the new file.
    next.importSession(0, uint64_t(rows[0].sizeBytes), QStringLiteral("001"));
    // Resets the log in place: the lambdas from follow hold a reference to this same object, so
    // they go on filling it for the second job.
    log = JobLog{};
    ASSERT_TRUE(burner.startData(next, address, settingsIn(dir, QStringLiteral("SESSION2"))));
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    ASSERT_TRUE(log.success) << log.errors.join(QLatin1Char('\n')).toStdString();

    rows = DiscBurner::readSessions(address, &ok, nullptr);
    ASSERT_TRUE(ok);
    ASSERT_EQ(rows.size(), 2);
    // The appended session must start after the first one and not overwrite it.
    EXPECT_GT(rows[1].startLba, rows[0].startLba);
    const QString toc = QString::fromUtf8(
        run(QStringLiteral("xorriso"), {QStringLiteral("-indev"), image, QStringLiteral("-toc")}));
    EXPECT_TRUE(toc.contains(QStringLiteral("2 sessions"))) << toc.toStdString();
    EXPECT_TRUE(toc.contains(QStringLiteral("SESSION1")) && toc.contains(QStringLiteral("SESSION2")));
    // The newest session holds the imported tree and the new file.
    const QString found =
        QString::fromUtf8(run(QStringLiteral("xorriso"), {QStringLiteral("-indev"), image,
                                                          QStringLiteral("-find"), QStringLiteral("/")}));
    EXPECT_TRUE(found.contains(QStringLiteral("'/first.txt'"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("'/второй.txt'")));

    // Erasing the image leaves a blank medium without sessions.
    bool erased = false, ended = false;
    // These connections come on top of the ones follow made earlier. The erase job sends its own
    // done signal, and OnWriteDone is not relied on here.
    QObject::connect(&burner, &DiscBurner::OnEraseDone, [&](bool success) { erased = success; });
    QObject::connect(&burner, &DiscBurner::jobEnded, [&] { ended = true; });
    ASSERT_TRUE(burner.startErase(address, true, settingsIn(dir, {})));
    ASSERT_TRUE(waitFor([&] { return ended; }, 60000));
    EXPECT_TRUE(erased);
    // After the erase, reading must still work (ok true) and find no session rows.
    rows = DiscBurner::readSessions(address, &ok, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(rows.isEmpty());
}

TEST(BurnerJobs, AudioSessionAsCueBinReadBack)
{
    if (!haveReaders({QStringLiteral("ffmpeg"), QStringLiteral("cd-info"), QStringLiteral("bchunk")}))
        GTEST_SKIP() << "ffmpeg, cd-info or bchunk missing";
    const QString dir = makeTempDir(QStringLiteral("audio"));
    const QString tmp = makeTempDir(QStringLiteral("tmp"));
    const QString cdWav = tone(dir + QStringLiteral("/one.wav"), 3.0, 44100, 2, "pcm_s16le");
    const QString ogg = tone(dir + QStringLiteral("/two.ogg"), 2.5, 22050, 1, "libvorbis");
    const QString hiRes = tone(dir + QStringLiteral("/three.wav"), 2.0, 48000, 2, "pcm_s24le");
    const CdDecoderList decoders = CdDecoderList::current();
    // The built-in multi decoder must come first in the list, and its masks must begin with WAV
    // and MP3.
    ASSERT_FALSE(decoders.entries.isEmpty());
    EXPECT_EQ(decoders.entries.first().name, QStringLiteral("Multi decoder"));
    EXPECT_TRUE(decoders.masks().startsWith(QStringLiteral("*.wav;*.mp3;")));
    // A 44.1 kHz 16-bit stereo WAV can be burned as it is. The 48 kHz 24-bit one is still a valid
    // WAV, but it has to be decoded first.
    EXPECT_TRUE(readWavLayout(cdWav).burnable);
    EXPECT_FALSE(readWavLayout(hiRes).burnable);
    EXPECT_TRUE(readWavLayout(hiRes).valid);

    Compilation c(DiscKind::Audio);
    c.setLengthFunction([&](const QString &p) { return decoders.length(p); });
    ASSERT_FALSE(c.addFile(cdWav).isEmpty());
    ASSERT_FALSE(c.addFile(ogg).isEmpty());
    ASSERT_FALSE(c.addFile(hiRes).isEmpty());
    // Lengths are in milliseconds: 3.0 + 2.5 + 2.0 seconds gives 7500, with 60 ms allowed for the
    // codecs.
    EXPECT_NEAR(double(c.total()), 7500.0, 60.0);

    const QString cue = dir + QStringLiteral("/cd.cue");
    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    ASSERT_TRUE(burner.startAudio(c, QStringLiteral("stdio:") + cue,
                                  settingsIn(tmp, QStringLiteral("Test Disc")), decoders));
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    ASSERT_TRUE(log.success) << log.errors.join(QLatin1Char('\n')).toStdString();
    // Decoding must report progress more than twice over the three tracks.
    EXPECT_GT(log.decodeReports, 2);
    // Every decoded intermediate file has to be removed from TMP once the job has ended.
    EXPECT_TRUE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "decoded files stayed in TMP";

    // cd-info parses the cue sheet and reads back the track count and the CD-Text title.
    const QString info = QString::fromUtf8(run(
        QStringLiteral("cd-info"), {QStringLiteral("--no-device-info"), QStringLiteral("--cue-file"), cue}));
    EXPECT_TRUE(info.contains(QStringLiteral("CD-ROM Track List (1 - 3)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("TITLE: Test Disc"))) << info.toStdString();
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/cd.cdt")));

    // bchunk splits the image by the cue sheet; the first track is the WAV's PCM as it is.
    const QString split = makeTempDir(QStringLiteral("split"));
    int code = 0;
    // bchunk -w splits cd.bin by the cue sheet into t01.wav, t02.wav and so on under the split
    // folder, and exits with 0 on success.
    run(QStringLiteral("bchunk"),
        {QStringLiteral("-w"), dir + QStringLiteral("/cd.bin"), cue, split + QStringLiteral("/t")}, &code);
    ASSERT_EQ(code, 0);
    const QByteArray reference = cdPcm(cdWav);
    // 3 seconds × 176400 bytes per second = 529200 bytes.
    ASSERT_EQ(reference.size(), 529200);
    const QByteArray track1 = cdPcm(split + QStringLiteral("/t01.wav"));
    EXPECT_TRUE(track1 == reference) << "first track differs from the WAV's PCM";
    // Decoded tracks: CD format, their length, whole sectors.
    const QByteArray track2 = cdPcm(split + QStringLiteral("/t02.wav"));
    // The Ogg source was 22050 Hz mono, so a track of CD length proves it was decoded and not
    // copied raw.
    EXPECT_NEAR(double(track2.size()) / 176400.0, 2.5, 0.03);
    // libcdio through the player's own CD track reader.
    {
        // The player's reader opens track 1 through the cue path with "/Track01.cda" appended,
        // which exercises the same libcdio path the player uses.
        orva3::converter::TORVA3ReadStream cd({orva3::converter::builtins::multiDecoder()},
                                              cue + QStringLiteral("/Track01.cda"));
        ASSERT_TRUE(cd.ready());
        QByteArray pcm;
        QByteArray block(10240, '\0');
        while (!cd.atEnd()) {
            // Reads 10240-byte blocks until atEnd; a negative count is an error and stops the
            // test.
            const int n = cd.read(block.data(), uint32_t(block.size()));
            ASSERT_GE(n, 0);
            pcm.append(block.constData(), n);
        }
        EXPECT_TRUE(pcm == reference) << "libcdio read " << pcm.size() << " bytes";
    }
    const QByteArray bin = readFile(dir + QStringLiteral("/cd.bin"));
    EXPECT_EQ(bin.size() % 2352, 0);
    // The bin is made of whole 2352-byte sectors and starts with the first track's PCM unchanged.
    EXPECT_TRUE(bin.startsWith(reference));
}

// Today's formats dropped on an audio disc: accepted with their lengths, decoded to CD audio.
TEST(BurnerJobs, AudioDiscTakesTodaysFormats)
{
    if (!haveReaders({QStringLiteral("ffmpeg"), QStringLiteral("bchunk")}))
        GTEST_SKIP() << "ffmpeg or bchunk missing";
    const QString dir = makeTempDir(QStringLiteral("formats"));
    const QString tmp = makeTempDir(QStringLiteral("tmp"));
    struct Track {
        QString path;
        double seconds;
    };
    const QList<Track> tracks = {
        {tone(dir + QStringLiteral("/один.flac"), 2.0, 44100, 2, "flac"), 2.0},
        {tone(dir + QStringLiteral("/two.opus"), 1.5, 48000, 2, "libopus"), 1.5},
        {tone(dir + QStringLiteral("/three.m4a"), 1.5, 48000, 2, "aac"), 1.5},
        {tone(dir + QStringLiteral("/four.wv"), 1.0, 32000, 1, "wavpack"), 1.0},
        {tone(dir + QStringLiteral("/five.aiff"), 1.0, 22050, 2, "pcm_s16be"), 1.0},
    };
    const CdDecoderList decoders = CdDecoderList::current();
    // The masks must name every one of these formats, APE included, although no APE file is made
    // here.
    for (const char *mask : {"*.flac;", "*.opus;", "*.m4a;", "*.wv;", "*.ape;", "*.aiff;"})
        EXPECT_TRUE(decoders.masks().contains(QLatin1String(mask))) << mask;
    Compilation c(DiscKind::Audio);
    c.setLengthFunction([&](const QString &p) { return decoders.length(p); });
    for (const Track &t : tracks)
        ASSERT_FALSE(c.addFile(t.path).isEmpty()) << t.path.toStdString();
    // 2.0 + 1.5 + 1.5 + 1.0 + 1.0 seconds gives 7000 ms, with 120 ms allowed for the lossy codecs'
    // length reports.
    EXPECT_NEAR(double(c.total()), 7000.0, 120.0);

    const QString cue = dir + QStringLiteral("/cd.cue");
    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    ASSERT_TRUE(burner.startAudio(c, QStringLiteral("stdio:") + cue, settingsIn(tmp, {}), decoders));
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    ASSERT_TRUE(log.success) << log.errors.join(QLatin1Char('\n')).toStdString();

    const QString split = makeTempDir(QStringLiteral("split"));
    int code = 0;
    run(QStringLiteral("bchunk"),
        {QStringLiteral("-w"), dir + QStringLiteral("/cd.bin"), cue, split + QStringLiteral("/t")}, &code);
    ASSERT_EQ(code, 0);
    // The FLAC in CD format is lossless: its track is its PCM, sample for sample.
    const QByteArray flacPcm = cdPcm(tracks[0].path);
    ASSERT_EQ(flacPcm.size(), 352800);
    EXPECT_TRUE(cdPcm(split + QStringLiteral("/t01.wav")).startsWith(flacPcm));
    for (int i = 1; i < tracks.size(); ++i) {
        // arg with width 2 and fill '0' gives t02 … t05, matching bchunk's two-digit track
        // numbers.
        const QByteArray pcm = cdPcm(split + QStringLiteral("/t%1.wav").arg(i + 1, 2, 10, QLatin1Char('0')));
        // Only the length is checked for the resampled and lossy tracks, within 60 ms.
        EXPECT_NEAR(double(pcm.size()) / 176400.0, tracks[i].seconds, 0.06) << tracks[i].path.toStdString();
    }
}

TEST(BurnerJobs, AudioTitleOutsideCdTextIsLoggedNotWritten)
{
    if (!haveReaders({QStringLiteral("ffmpeg")}))
        GTEST_SKIP() << "ffmpeg missing";
    const QString dir = makeTempDir(QStringLiteral("cdtext"));
    const QString wav = tone(dir + QStringLiteral("/one.wav"), 1.0, 44100, 2, "pcm_s16le");
    Compilation c(DiscKind::Audio);
    // A fixed length of 1000 ms makes the compilation independent of any decoder's length report.
    c.setLengthFunction([](const QString &) { return int64_t(1000); });
    c.addFile(wav);
    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    // "Русский" is a title CD-Text cannot hold. The job must still succeed, only logging a line
    // that mentions CD-Text.
    ASSERT_TRUE(burner.startAudio(c, QStringLiteral("stdio:") + dir + QStringLiteral("/ru.cue"),
                                  settingsIn(dir, QStringLiteral("Русский")), CdDecoderList::current()));
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    EXPECT_TRUE(log.success);
    EXPECT_TRUE(log.lines.join(QLatin1Char('\n')).contains(QStringLiteral("CD-Text")));
    // Neither a .cdt file nor a TITLE line in the cue sheet may be written for such a title.
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/ru.cdt")));
    EXPECT_FALSE(readFile(dir + QStringLiteral("/ru.cue")).contains("TITLE"));
    // The accented letter fits, but a double quote does not, so fitsCdText decides by character
    // and not just by script.
    EXPECT_TRUE(DiscBurner::fitsCdText(QStringLiteral("Café 2")));
    EXPECT_FALSE(DiscBurner::fitsCdText(QStringLiteral("a \"b\"")));
}

TEST(BurnerJobs, SeventyNineMinutesIsTheLimit)
{
    if (!haveReaders({QStringLiteral("ffmpeg")}))
        GTEST_SKIP() << "ffmpeg missing";
    const QString dir = makeTempDir(QStringLiteral("limit"));
    const QString wav = tone(dir + QStringLiteral("/one.wav"), 1.0, 44100, 2, "pcm_s16le");
    // 79 minutes is 79 × 60 × 1000 = 4740000 ms. That exact total must burn, and one millisecond
    // more must be refused.
    for (const int64_t total : {int64_t(4740000), int64_t(4740001)}) {
        Compilation c(DiscKind::Audio);
        // Every file reports the round's total, so the one-second WAV stands for the full length
        // without 79 minutes of audio being made.
        c.setLengthFunction([&](const QString &) { return total; });
        c.addFile(wav);
        ASSERT_EQ(c.total(), uint64_t(total));
        const QString cue = dir + QStringLiteral("/t%1.cue").arg(total);
        DiscBurner burner;
        JobLog log;
        follow(burner, log);
        // Captures messages of the "orva3.burner" category for this round only, so the refusal
        // must also reach the program's log and not just the window.
        const LogCapture warnings("orva3.burner");
        // TMP must be able to hold the decoded minutes; the test folder's file system does.
        ASSERT_TRUE(burner.startAudio(c, QStringLiteral("stdio:") + cue, settingsIn(dir, {}),
                                      CdDecoderList::current()));
        ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
        if (total == 4740000) {
            EXPECT_TRUE(log.success) << log.errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(QFile::exists(cue));
        } else {
            EXPECT_FALSE(log.success);
            EXPECT_TRUE(log.errors.contains(QStringLiteral("Не хватает места для записи")))
                << log.errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(warnings.mentions(QStringLiteral("Не хватает места для записи")))
                << "the failure leaves no trace in the log";
            EXPECT_FALSE(log.lines.contains(QStringLiteral("Запись завершена!")));
            // On the refusal no cue sheet may be created.
            EXPECT_FALSE(QFile::exists(cue));
        }
    }
}

TEST(BurnerJobs, CancelWhileDecodingWritesNothing)
{
    if (!haveReaders({QStringLiteral("ffmpeg")}))
        GTEST_SKIP() << "ffmpeg missing";
    const QString dir = makeTempDir(QStringLiteral("cancel"));
    const QString tmp = makeTempDir(QStringLiteral("tmp"));
    Compilation c(DiscKind::Audio);
    const CdDecoderList decoders = CdDecoderList::current();
    c.setLengthFunction([&](const QString &p) { return decoders.length(p); });
    // Four 20-second tracks keep decoding busy long enough for the cancel to arrive while it runs.
    for (int i = 0; i < 4; ++i)
        ASSERT_FALSE(
            c.addFile(tone(dir + QStringLiteral("/t%1.ogg").arg(i), 20.0, 32000, 2, "libvorbis")).isEmpty());
    const QString cue = dir + QStringLiteral("/never.cue");
    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    // Connected with the burner as context, so the handler runs in the burner's thread of events.
    // It cancels once a report names a file index above 0; the cancelRequested check keeps cancel
    // from being called again on later reports.
    QObject::connect(&burner, &DiscBurner::decodeProgress, &burner, [&](int, int file) {
        if (file > 0 && !burner.cancelRequested())
            burner.cancel();
    });
    ASSERT_TRUE(burner.startAudio(c, QStringLiteral("stdio:") + cue, settingsIn(tmp, {}), decoders));
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    EXPECT_FALSE(log.success);
    EXPECT_FALSE(burner.busy());
    // The cancel shows as an error line, and "Запись файлов..." must never appear, so writing
    // never began.
    EXPECT_TRUE(log.errors.contains(QStringLiteral("Идет отмена записи...")));
    EXPECT_FALSE(log.lines.contains(QStringLiteral("Запись файлов...")));
    EXPECT_FALSE(QFile::exists(cue));
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/never.bin")));
    // No decoded file of the cancelled job may stay in TMP.
    EXPECT_TRUE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // The job flag is clear: the next job starts.
    JobLog next;
    follow(burner, next);
    Compilation empty(DiscKind::Data);
    empty.addFile(cue.isEmpty() ? QString() : writeFile(dir + QStringLiteral("/x.txt"), "x"));
    // A new image job on the same burner has to be accepted, which shows the cancelled job cleared
    // its flag.
    EXPECT_TRUE(burner.startImage(empty, dir + QStringLiteral("/after.iso"), settingsIn(tmp, {})));
    EXPECT_TRUE(waitFor([&] { return next.ended; }, 60000));
}

// The tool in a child process whose file size limit makes the writer fail: the drive's own flag
// decides, so there is no success text. The image, or the image file behind a pseudo-drive, is
// written beside its name: nothing is left half-written under it, and an older image stays whole.
TEST(BurnerJobs, FailedWriteIsNoSuccess)
{
    // The command-line tool is run as a child process, so its file size limit does not touch the
    // test process.
    const QString tool = binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    ASSERT_TRUE(QFileInfo::exists(tool));
    const QString dir = makeTempDir(QStringLiteral("fail"));
    QByteArray noise(2 * 1024 * 1024, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 24);
    writeFile(dir + QStringLiteral("/src/noise.bin"), noise);
    const QString small = writeFile(dir + QStringLiteral("/small.txt"), "old image\n");
    const struct {
        const char *name;
        bool drive;
        bool oldImage;
        bool continueSession;
    } cases[] = {
        {"image", false, false, false},
        {"drive", true, false, false},
        {"drive-over-old", true, true, false},
        {"drive-next-session", true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".iso");
        QByteArray before;
        // The cases with an old image first write a complete one with small.txt, with no size
        // limit, and keep its bytes for the comparison below.
        if (c.oldImage) {
            int code = -1;
            run(tool,
                {QStringLiteral("burn"), QStringLiteral("--drive"), QStringLiteral("stdio:") + target,
                 QStringLiteral("--data"), small},
                &code);
            ASSERT_EQ(code, 0);
            before = readFile(target);
            ASSERT_FALSE(before.isEmpty());
        }
        // In the bash -c command, $0, $1 and $2 are the three arguments after it: the tool, the
        // target and the source folder. The drive cases go through a stdio: pseudo-drive, and the
        // last case appends to session 0.
        const QString command = !c.drive
                                    ? QStringLiteral("\"$0\" burn --iso \"$1\" \"$2\"")
                                    : QStringLiteral("\"$0\" burn --drive \"stdio:$1\" --data ") +
                                          (c.continueSession ? QStringLiteral("--session 0 ") : QString()) +
                                          QStringLiteral("\"$2\"");
        QByteArray out, err;
        // ulimit -f caps the size of any file the tool writes below the 2 MiB of noise, so the
        // write fails partway. With SIGXFSZ ignored, the oversized write returns an error instead
        // of killing the process, and exec makes the exit code the tool's own.
        const int code =
            runProgram(QStringLiteral("bash"),
                       {QStringLiteral("-c"), QStringLiteral("ulimit -f 512; trap '' XFSZ; exec ") + command,
                        tool, target, dir + QStringLiteral("/src")},
                       &out, &err, 60000);
        const QString text = QString::fromUtf8(err);
        // Exit code 1 is the tool's failure result; a killed process or a success would give
        // another code.
        EXPECT_EQ(code, 1) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Запись завершена!"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Ошибка : "))) << text.toStdString();
        // The .part file the image is written to must be gone after the failure.
        EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
        if (c.oldImage)
            EXPECT_TRUE(readFile(target) == before) << "the older image was changed";
        else
            EXPECT_FALSE(QFile::exists(target));
    }
}

// The tool takes the disc title of the options: in a fresh home their default, once another
// process has set it, that title.
TEST(BurnerJobs, ToolTakesTheOptionsDiscTitle)
{
    if (!haveTool(QStringLiteral("isoinfo")))
        GTEST_SKIP() << "isoinfo missing";
    const QString tool = binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    const QString dir = makeTempDir(QStringLiteral("title"));
    const QString file = writeFile(dir + QStringLiteral("/file.txt"), "text\n");
    // Keeps the caller's ORVA3_HOME so it can be put back after the loop. Every case below shares
    // one fresh home.
    const QByteArray home = qgetenv("ORVA3_HOME");
    qputenv("ORVA3_HOME", QFile::encodeName(makeTempDir(QStringLiteral("home"))));
    const struct {
        const char *name;
        QStringList before; // tool arguments run first
        QString volumeId;
    } cases[] = {
        {"fresh home", {}, QStringLiteral("O_R_V_A__3_CD")},
        {"title set",
         {QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("CDBURNER"),
          QStringLiteral("TITLE"), QStringLiteral("OTHER_DISC")},
         QStringLiteral("OTHER_DISC")},
        // The log in the interface language, as the window shows it.
        {"english",
         {QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("MAIN"),
          QStringLiteral("LANGFILE"), QStringLiteral("English.lng")},
         QStringLiteral("OTHER_DISC")},
    };
    // The cases depend on their order: "english" changes only the language and expects the title
    // that "title set" stored before it.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int code = -1;
        if (!c.before.isEmpty()) {
            // Any setup the case needs runs first, as a separate tool process that must succeed.
            run(tool, c.before, &code);
            ASSERT_EQ(code, 0);
        }
        const QString iso = dir + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".iso");
        const QByteArray log = run(tool, {QStringLiteral("burn"), QStringLiteral("--iso"), iso, file}, &code);
        ASSERT_EQ(code, 0) << log.constData();
        const QString pvd = QString::fromUtf8(
            run(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), iso}));
        EXPECT_TRUE(pvd.contains(QStringLiteral("Volume id: ") + c.volumeId + QLatin1Char('\n')))
            << pvd.toStdString();
        if (QLatin1String(c.name) == QLatin1String("english")) {
            const QString text = QString::fromUtf8(log);
            EXPECT_TRUE(text.contains(QStringLiteral("Writing finished!"))) << log.constData();
            // Every character of the English log is checked, so a single untranslated Cyrillic
            // line fails the case.
            for (const QChar ch : text)
                ASSERT_FALSE(ch.script() == QChar::Script_Cyrillic) << log.constData();
        }
    }
    qputenv("ORVA3_HOME", home);
}

// A write of a few seconds' worth at the drive's pace ends within a second: its last polls show
// 100 % with no speed and nothing known of what is left, and the tool's last line must be the
// finished job's figures instead (it printed one line per percent and dropped them).
TEST(BurnerJobs, ToolEndsWithTheFinishedJobsFigures)
{
    const QString tool = binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    const QString dir = makeTempDir(QStringLiteral("figures"));
    QDir().mkpath(dir + QStringLiteral("/src"));
    QFile big(dir + QStringLiteral("/src/zeros.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // resize on a new file leaves 64 MiB of holes, which read fast as zeros.
    ASSERT_TRUE(big.resize(64 << 20)); // sparse: quick to read
    big.close();
    const QString image = dir + QStringLiteral("/disc.iso");
    // Two attempts, since whether the last polls fall after the end depends on timing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile::remove(image);
        int code = -1;
        const QByteArray log =
            run(tool,
                {QStringLiteral("burn"), QStringLiteral("--drive"), QStringLiteral("stdio:") + image,
                 QStringLiteral("--data"), dir + QStringLiteral("/src")},
                &code);
        ASSERT_EQ(code, 0) << log.constData();
        QString last;
        // Progress lines contain a percent sign followed by two spaces. Only the last such line is
        // kept.
        for (const QString &line : QString::fromUtf8(log).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("%  ")))
                last = line;
        EXPECT_TRUE(last.startsWith(QStringLiteral("100%  "))) << log.constData();
        // The last line must start with 100% and contain " / 00:00:00  ", and must not show "  0
        // b/s".
        EXPECT_TRUE(last.contains(QStringLiteral(" / 00:00:00  "))) << log.constData();
        EXPECT_FALSE(last.contains(QStringLiteral("  0 b/s"))) << log.constData();
    }
    QFile::remove(image);
    big.remove();
}

TEST(BurnerJobs, ToolListsPseudoDrives)
{
    const QString tool = binaryDir() + QStringLiteral("/src/tool/orva3-tool");
    const QString dir = makeTempDir(QStringLiteral("list"));
    // Two pseudo-drives separated by ';', the first given without the stdio: prefix. The tool must
    // list both with the prefix.
    qputenv("ORVA3_BURN_DRIVES",
            QFile::encodeName(dir + QStringLiteral("/a.iso;stdio:") + dir + QStringLiteral("/b.iso")));
    QByteArray out, err;
    ASSERT_EQ(runProgram(tool, {QStringLiteral("burn"), QStringLiteral("--list")}, &out, &err), 0)
        << err.constData();
    // Unset right after the listing so later tests see no forced drive list.
    qunsetenv("ORVA3_BURN_DRIVES");
    const QString text = QString::fromUtf8(out);
    EXPECT_TRUE(text.contains(QStringLiteral("stdio:") + dir + QStringLiteral("/a.iso\t")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("stdio:") + dir + QStringLiteral("/b.iso\t")));
    // Each listed drive is followed by a tab, and the listing has to name the writable media.
    EXPECT_TRUE(text.contains(QStringLiteral("writes CD-R CD-RW CD-DA")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("O.R.V.A.3 Pro Iso Builder")));
}

// A decoder plugin (kind 8) joins the list behind the built-in one and decodes its files for the
// audio disc.
TEST(BurnerJobs, PluginDecoderJoinsTheList)
{
    const QString plugins = orva3::paths::pluginsFolder();
    QDir().mkpath(plugins);
    // Any earlier copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(plugins + QStringLiteral("/cd_tone.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVA3_CD_TONE_PLUGIN), plugins + QStringLiteral("/cd_tone.so")));
    // The plugin is loaded under the CD decoder kind by its file name in the plugins folder, and
    // the load has to report kLoadOk.
    ASSERT_EQ(orva3::plugins::pluginRegistries().LoadByKind(orva3::plugins::kKindCdDecoder,
                                                            QStringLiteral("cd_tone.so")),
              orva3::plugins::kLoadOk);
    const CdDecoderList decoders = CdDecoderList::current();
    // Exactly two entries: the built-in decoder first and the plugin behind it, whose masks come
    // last.
    ASSERT_EQ(decoders.entries.size(), 2);
    EXPECT_EQ(decoders.entries[1].name, QStringLiteral("Tone decoder"));
    EXPECT_TRUE(decoders.masks().endsWith(QStringLiteral("*.tone;")));

    const QString dir = makeTempDir(QStringLiteral("plugin"));
    // 2 seconds × 176400 bytes per second = 352800 bytes of patterned PCM.
    QByteArray pcm(176400 * 2, '\0'); // two seconds
    for (int i = 0; i < pcm.size(); ++i)
        pcm[i] = char(i * 31 + (i >> 9));
    const QString tone = writeFile(dir + QStringLiteral("/a.tone"), pcm);
    const QString unknown = writeFile(dir + QStringLiteral("/b.unknown"), "nothing");
    EXPECT_TRUE(decoders.accepts(tone));
    EXPECT_FALSE(decoders.accepts(unknown));
    // Length is in milliseconds, 2000 for two seconds. A file no decoder takes reports -1, and the
    // compilation then refuses it.
    EXPECT_EQ(decoders.length(tone), 2000);
    EXPECT_EQ(decoders.length(unknown), -1);

    Compilation c(DiscKind::Audio);
    c.setLengthFunction([&](const QString &p) { return decoders.length(p); });
    ASSERT_FALSE(c.addFile(tone).isEmpty());
    EXPECT_TRUE(c.addFile(unknown).isEmpty());
    DiscBurner burner;
    JobLog log;
    follow(burner, log);
    const QString cue = dir + QStringLiteral("/p.cue");
    ASSERT_TRUE(burner.startAudio(c, QStringLiteral("stdio:") + cue, settingsIn(dir, {}), decoders));
    ASSERT_TRUE(waitFor([&] { return log.ended; }, 60000));
    ASSERT_TRUE(log.success) << log.errors.join(QLatin1Char('\n')).toStdString();
    // 352800 bytes are exactly 150 sectors of 2352, so the bin must equal the plugin's PCM with no
    // padding at all.
    EXPECT_EQ(readFile(dir + QStringLiteral("/p.bin")), pcm);
}
