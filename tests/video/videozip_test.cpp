// The video utilities: streams saved by stream copy keep their packets (ffmpeg's stream hashes),
// recompression gives the chosen codecs and every frame, bad inputs and outputs fail without
// leaving files, Stop, and the window over the jobs.
#include "base/language.h"
#include "base/scripteddialogs.h"
#include "skins/engine/skinmessages.h"
#include "skins/engine/skinnedform.h"
#include "support/logcapture.h"
#include "support/testenv.h"
#include "video/videojobs.h"
#include "video/window/encodersettings.h"
#include "video/window/videozipform.h"
#include "videofixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace orva3;
using namespace orva3::test;
using video::VideoJobs;

namespace {

// The hash of every packet of the first stream of a kind ("a" or "v"), as ffmpeg sees it.
QString streamHash(const QString &file, const char *kind)
{
    // The map keeps a single stream, so the streamhash output is one line. If ffmpeg fails, out
    // stays empty and the result is "".
    QByteArray out;
    runProgram(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                QStringLiteral("-map"), QStringLiteral("0:") + QLatin1String(kind) + QStringLiteral(":0"),
                QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                QStringLiteral("streamhash"), QStringLiteral("-")},
               &out);
    // The part after the last comma is compared, so streams at different indexes in two files
    // still match when their packets match.
    const QString line = QString::fromUtf8(out).trimmed();
    return line.section(QLatin1Char(','), -1); // without the stream's index
}

// The value of one ffprobe entry, one line per stream in stream order. -count_frames makes ffprobe
// decode the file so nb_read_frames is a real count. nw=1:nk=1 prints the bare values, so two
// streams give, for example, "mpeg4\npcm_s16le".
QString probe(const QString &file, const char *what)
{
    QByteArray out;
    runProgram(QStringLiteral("ffprobe"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                QStringLiteral("-show_entries"), QLatin1String(what), QStringLiteral("-of"),
                QStringLiteral("default=nw=1:nk=1"), file},
               &out);
    return QString::fromUtf8(out).trimmed();
}

// Sources are made in dir and results written to out, so leftovers() sees only what a job wrote.
class VideoZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ffprobe is needed by probe() as well as ffmpeg.
        if (!haveTool(QStringLiteral("ffmpeg")) || !haveTool(QStringLiteral("ffprobe")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = makeTempDir(QStringLiteral("videozip"));
        out = makeTempDir(QStringLiteral("out"));
    }
    // Runs the job to its end; its result.
    bool wait(VideoJobs &jobs, QString *error = nullptr)
    {
        // Each call connects a fresh handler that records the outcome of the next finished signal.
        bool ok = false, done = false;
        QObject::connect(&jobs, &VideoJobs::finished, &jobs, [&](bool r, const QString &e) {
            ok = r;
            done = true;
            if (error)
                *error = e;
        });
        // After 60 s without finished the expectation fails and the function returns false.
        EXPECT_TRUE(waitFor([&] { return done; }, 60000));
        return ok;
    }
    // QDir::Hidden also counts dot-named files a job may leave behind.
    QStringList leftovers() const { return QDir(out).entryList(QDir::Files | QDir::Hidden); }

    QString dir, out;
    ScriptedDialogs dialogs;
};

TEST_F(VideoZipTest, SplitKeepsEveryPacketOfBothStreams)
{
    for (const VideoKind kind : {VideoKind::Avi, VideoKind::Mpg, VideoKind::Mp4}) {
        SCOPED_TRACE(videoKindName(kind));
        // The name holds Cyrillic letters and a space, so the output names are built from it as it
        // stands.
        const QString src = makeVideo(dir, kind, 2.0, QStringLiteral("клип с пробелом"));
        VideoJobs jobs;
        QList<int> streamBar;
        // Only the first argument, the stream bar's value, is recorded.
        QObject::connect(&jobs, &VideoJobs::splitProgress, &jobs, [&](int s, int) { streamBar << s; });
        ASSERT_TRUE(jobs.startSplit({src}, out, VideoJobs::SaveWhat::Both));
        QString error;
        EXPECT_TRUE(wait(jobs, &error)) << error.toStdString();
        const QString audio = VideoJobs::audioStreamName(out, src),
                      picture = VideoJobs::videoStreamName(out, src);
        // Outputs are named after the source's base name, with audio saved as .wav and video as
        // .avi whatever the source container.
        EXPECT_TRUE(audio.endsWith(QStringLiteral("/клип с пробелом_audio_stream.wav")));
        EXPECT_TRUE(picture.endsWith(QStringLiteral("/клип с пробелом_video_stream.avi")));
        // Equal hashes mean the saved stream holds the source's packets unchanged.
        EXPECT_EQ(streamHash(audio, "a"), streamHash(src, "a"));
        EXPECT_EQ(streamHash(picture, "v"), streamHash(src, "v"));
        // Without this check a failed ffmpeg run would yield "" on both sides and the comparisons
        // above would pass.
        EXPECT_FALSE(streamHash(src, "v").isEmpty());
        // The stream bar runs through 0–50 for the audio pass and 50–100 for the video pass.
        ASSERT_FALSE(streamBar.isEmpty());
        // Sorted, ending at 100 and passing through 50: the audio pass fills the first half of the
        // bar and the video pass the second.
        EXPECT_TRUE(std::is_sorted(streamBar.begin(), streamBar.end()));
        EXPECT_EQ(streamBar.last(), 100);
        EXPECT_TRUE(streamBar.contains(50));
        // Exactly the two streams and no other file. They are removed so the next container starts
        // from an empty folder.
        EXPECT_EQ(leftovers().size(), 2);
        for (const QString &f : leftovers())
            QFile::remove(out + QLatin1Char('/') + f);
    }
}

TEST_F(VideoZipTest, StopDuringTheFirstFileFinishesOnlyThatOne)
{
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << makeVideo(dir, VideoKind::Avi, 2.0, QStringLiteral("f%1").arg(i));
    VideoJobs jobs;
    QList<int> started;
    // DirectConnection runs the handler in the thread that emits splitFile, so stop() takes effect
    // before the job can move to the next file.
    QObject::connect(
        &jobs, &VideoJobs::splitFile, &jobs,
        [&](int index) {
            started << index;
            if (index == 0)
                jobs.stop();
        },
        Qt::DirectConnection);
    ASSERT_TRUE(jobs.startSplit(files, out, VideoJobs::SaveWhat::Video));
    EXPECT_TRUE(wait(jobs));
    // Only file 0 was started. The second and third were never begun.
    EXPECT_EQ(started, QList<int>{0});
    // Stop lets the file in progress finish and be saved.
    EXPECT_TRUE(QFile::exists(VideoJobs::videoStreamName(out, files[0])));
    EXPECT_FALSE(QFile::exists(VideoJobs::videoStreamName(out, files[1])));
    // No partial ".part" file may remain after a stop.
    for (const QString &f : leftovers())
        EXPECT_FALSE(f.endsWith(QLatin1String(".part"))) << f.toStdString();
}

TEST_F(VideoZipTest, CompressionGivesTheChosenCodecsAndEveryFrame)
{
    // Entries are tab-separated, with the encoder's name in the first field.
    const QStringList video = VideoJobs::videoEncoders();
    const QStringList audio = VideoJobs::audioEncoders();
    // The AVI muxer's lists: MPEG-4 part 2 and PCM are in, codecs AVI cannot hold are not.
    const auto has = [](const QStringList &l, const QString &name) {
        // Matches on the first tab field only, not on the whole entry.
        return std::any_of(l.begin(), l.end(),
                           [&](const QString &e) { return e.section(QLatin1Char('\t'), 0, 0) == name; });
    };
    EXPECT_TRUE(has(video, QStringLiteral("mpeg4")));
    EXPECT_TRUE(has(audio, QStringLiteral("pcm_s16le")));
    // Opus and a hardware H.264 encoder are not offered for AVI.
    EXPECT_FALSE(has(audio, QStringLiteral("opus")));
    EXPECT_FALSE(has(video, QStringLiteral("h264_vaapi")));

    const QString src = makeVideo(dir, VideoKind::Mp4, 2.0);
    // A Cyrillic name with a space, as the target of a recompression.
    const QString target = out + QStringLiteral("/сжатый файл.avi");
    VideoJobs jobs;
    QList<int> progress;
    QObject::connect(&jobs, &VideoJobs::compressProgress, &jobs, [&](int p) { progress << p; });
    ASSERT_TRUE(jobs.startCompress(src, target, QStringLiteral("mpeg4"), QStringLiteral("pcm_s16le")));
    QString error;
    ASSERT_TRUE(wait(jobs, &error)) << error.toStdString();
    // Video is stream 0 and audio stream 1, because makeVideo gives ffmpeg the picture input
    // first.
    EXPECT_EQ(probe(target, "stream=codec_name"), QStringLiteral("mpeg4\npcm_s16le"));
    // Compares the first line of each, the video stream's decoded frame count, so no frame is
    // dropped.
    EXPECT_EQ(probe(target, "stream=nb_read_frames").section(QLatin1Char('\n'), 0, 0),
              probe(src, "stream=nb_read_frames").section(QLatin1Char('\n'), 0, 0));
    EXPECT_EQ(progress.last(), 100);
    // Only the finished file remains, with no temporary file beside it.
    EXPECT_EQ(leftovers(), QStringList{QStringLiteral("сжатый файл.avi")});

    // A stopped job leaves nothing under the final name.
    const QString stopped = out + QStringLiteral("/stopped.avi");
    // Stopped right after the start, before any output can be completed.
    ASSERT_TRUE(jobs.startCompress(src, stopped, QStringLiteral("mpeg4"), QStringLiteral("pcm_s16le")));
    jobs.stop();
    EXPECT_FALSE(wait(jobs, &error));
    // A stop finishes the job with the error text "stopped".
    EXPECT_EQ(error, QStringLiteral("stopped"));
    EXPECT_FALSE(QFile::exists(stopped));
    // The single leftover is the earlier finished file.
    EXPECT_EQ(leftovers().size(), 1);
}

TEST_F(VideoZipTest, BadInputsAndOutputsLeaveNoFiles)
{
    const QString good = makeVideo(dir, VideoKind::Avi, 2.0);
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString cut = writeFile(dir + QStringLiteral("/cut.avi"), in.read(20 * 1024));
    const QString text = writeFile(dir + QStringLiteral("/text.avi"), "plain text, no video\n");
    const QString empty = writeFile(dir + QStringLiteral("/empty.avi"), QByteArray());
    const QString missing = dir + QStringLiteral("/missing.avi");
    // For each unreadable input, both job types must end without leaving a file in out.
    for (const QString &bad : {text, empty, missing}) {
        SCOPED_TRACE(bad.toStdString());
        VideoJobs jobs;
        // startCompress may refuse the input at once. If it starts, the job itself must fail.
        if (jobs.startCompress(bad, out + QStringLiteral("/x.avi"), QStringLiteral("mpeg4"),
                               QStringLiteral("pcm_s16le"))) {
            EXPECT_FALSE(wait(jobs));
        }
        // The capture is opened before the split so the failure's log lines are caught.
        const LogCapture log("orva3.video");
        // startSplit accepts the list. The failure shows only while the job runs.
        ASSERT_TRUE(jobs.startSplit({bad}, out, VideoJobs::SaveWhat::Both));
        EXPECT_FALSE(wait(jobs));
        EXPECT_TRUE(log.mentions(bad)) << "the failure leaves no trace in the log";
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
    // The first 20 KB: what can be read is saved, completely or not at all.
    {
        // The cut file may or may not split. Only the rule about partial files is checked, so the
        // result of wait is ignored.
        VideoJobs jobs;
        ASSERT_TRUE(jobs.startSplit({cut}, out, VideoJobs::SaveWhat::Both));
        wait(jobs);
        for (const QString &f : leftovers())
            EXPECT_FALSE(f.endsWith(QLatin1String(".part"))) << f.toStdString();
        for (const QString &f : leftovers())
            QFile::remove(out + QLatin1Char('/') + f);
    }
    // The output is the input: refused before anything is written.
    VideoJobs jobs;
    // Refused at once. The second target is the same file spelled with "./", since makeVideo named
    // the good file "avi.avi" in dir.
    EXPECT_FALSE(jobs.startCompress(good, good, QStringLiteral("mpeg4"), QStringLiteral("pcm_s16le")));
    EXPECT_FALSE(jobs.startCompress(good, dir + QStringLiteral("/./avi.avi"), QStringLiteral("mpeg4"),
                                    QStringLiteral("pcm_s16le")));
    // in still refers to the good file, so an unchanged size shows nothing overwrote it.
    EXPECT_EQ(QFileInfo(good).size(), in.size());
    // A folder that cannot be written (a file where the folder should be; a read-only folder
    // when not running as root, who writes anywhere): the job fails and says why.
    {
        // "plain" is a regular file, so "plain/x.avi" cannot be created.
        const QString notAFolder = writeFile(dir + QStringLiteral("/plain"), "x");
        const LogCapture log("orva3.video");
        ASSERT_TRUE(jobs.startCompress(good, notAFolder + QStringLiteral("/x.avi"), QStringLiteral("mpeg4"),
                                       QStringLiteral("pcm_s16le")));
        QString error;
        EXPECT_FALSE(wait(jobs, &error));
        EXPECT_FALSE(error.isEmpty());
        // The error the job reports must also appear in the captured log.
        EXPECT_TRUE(log.mentions(error)) << "the failure leaves no trace in the log";
    }
    // Root ignores permission bits, so a read-only folder would not make the job fail.
    if (geteuid() != 0) {
        const QString locked = makeTempDir(QStringLiteral("locked"));
        // Mode 0555 lets the folder be read and entered but not written.
        ASSERT_EQ(chmod(QFile::encodeName(locked).constData(), 0555), 0);
        ASSERT_TRUE(jobs.startCompress(good, locked + QStringLiteral("/x.avi"), QStringLiteral("mpeg4"),
                                       QStringLiteral("pcm_s16le")));
        QString error;
        EXPECT_FALSE(wait(jobs, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Write permission is restored so the temporary folder can be removed later.
        chmod(QFile::encodeName(locked).constData(), 0755);
    }
}

// "..." beside an encoder list: the encoder's own settings, numbers checked against their range;
// what differs from the defaults reaches the encoder, and a setting it does not know fails the job.
TEST_F(VideoZipTest, EncoderSettingsReachTheEncoder)
{
    // A name not found yields a default EncoderOption, whose kind then fails the expectations
    // below.
    const auto options = VideoJobs::encoderOptions(QStringLiteral("mpeg4"));
    const auto find = [&](const QString &name) {
        for (const audio::EncoderOption &o : options)
            if (o.name == name)
                return o;
        return audio::EncoderOption{};
    };
    EXPECT_EQ(find(QStringLiteral("b")).kind, audio::EncoderOption::Kind::Integer);
    EXPECT_EQ(find(QStringLiteral("g")).kind, audio::EncoderOption::Kind::Integer);
    EXPECT_EQ(find(QStringLiteral("data_partitioning")).kind, audio::EncoderOption::Kind::Flag);
    EXPECT_TRUE(VideoJobs::encoderOptions(QStringLiteral("no-such-encoder")).isEmpty());

    const QString src = makeVideo(dir, VideoKind::Avi, 2.0);
    // The form may delete itself when closed, so a QPointer tracks whether it still exists.
    auto *form = new forms::TVIDEOZIP;
    QPointer<forms::TVIDEOZIP> guard(form);
    form->show();
    form->SetInput(src);
    form->SetOutput(out + QStringLiteral("/set.avi"));
    form->VideoCodec->setCurrentIndex(form->VideoCodec->findData(QStringLiteral("mpeg4")));
    // findData gives -1 when ac3 is not among the audio encoders, and the assert stops the test
    // there.
    form->AudioCodec->setCurrentIndex(form->AudioCodec->findData(QStringLiteral("ac3")));
    ASSERT_GE(form->AudioCodec->currentIndex(), 0);
    // Opens the video encoder's settings dialog first, then the audio encoder's.
    for (const bool video : {true, false}) {
        (video ? form->VideoCodecSet : form->AudioCodecSet)->click();
        auto *dialog = form->findChild<forms::EncoderSettingsDialog *>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        auto *rate = qobject_cast<QLineEdit *>(dialog->editor(QStringLiteral("b")));
        ASSERT_NE(rate, nullptr);
        // -5 is below the option's range: the dialog refuses the accept and stays open.
        rate->setText(QStringLiteral("-5")); // below the option's range: refused
        dialog->accept();
        EXPECT_TRUE(dialog->isVisible());
        rate->setText(video ? QStringLiteral("300000") : QStringLiteral("96000"));
        dialog->accept();
        EXPECT_FALSE(dialog->isVisible());
        // The old dialog must be gone, or the next pass's findChild could find it instead of the
        // new one.
        waitFor([&] { return form->findChild<forms::EncoderSettingsDialog *>() == nullptr; }, 1000);
    }
    using Settings = audio::EncoderSettings;
    // Only the edited rate is stored, since values equal to the defaults are left out.
    EXPECT_EQ(form->SettingsOf(QStringLiteral("mpeg4")),
              (Settings{{QStringLiteral("b"), QStringLiteral("300000")}}));
    EXPECT_EQ(form->SettingsOf(QStringLiteral("ac3")),
              (Settings{{QStringLiteral("b"), QStringLiteral("96000")}}));
    // converting() stays true until the job ends.
    form->StartCompress();
    ASSERT_TRUE(form->converting());
    ASSERT_TRUE(waitFor([&] { return !form->converting(); }, 60000));
    EXPECT_EQ(probe(out + QStringLiteral("/set.avi"), "stream=codec_name"), QStringLiteral("mpeg4\nac3"));
    EXPECT_EQ(probe(out + QStringLiteral("/set.avi"), "stream=bit_rate").section(QLatin1Char('\n'), 1, 1),
              QStringLiteral("96000"));
    form->close();

    VideoJobs jobs;
    // A setting unknown to the encoder fails the job, the error names it, and no output file is
    // left.
    ASSERT_TRUE(jobs.startCompress(src, out + QStringLiteral("/unknown.avi"), QStringLiteral("mpeg4"),
                                   QStringLiteral("pcm_s16le"),
                                   {{QStringLiteral("no_such_setting"), QStringLiteral("1")}}));
    QString error;
    EXPECT_FALSE(wait(jobs, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no_such_setting"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/unknown.avi")));
}

TEST_F(VideoZipTest, WindowRunsTheJobsAndShowsTheStreams)
{
    const QString src = makeVideo(dir, VideoKind::Avi, 2.0);
    auto *form = new forms::TVIDEOZIP;
    QPointer<forms::TVIDEOZIP> guard(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("O.R.V.A. Video Utils"));
    EXPECT_GT(form->VideoCodec->count(), 3);
    EXPECT_EQ(form->VideoCodec->currentData().toString(), QStringLiteral("mpeg4"));

    // Compression: the output is the input → refused with a message; then a real output.
    form->SetInput(src);
    // The output is the input: StartCompress shows one message and starts nothing.
    form->SetOutput(src);
    form->StartCompress();
    EXPECT_FALSE(form->converting());
    ASSERT_EQ(dialogs.asked.size(), 1);
    // SetOutput adds ".avi", and the field shows only the file name.
    form->SetOutput(out + QStringLiteral("/result")); // ".avi" is added
    EXPECT_EQ(form->OutPutPath->text(), QStringLiteral("result.avi"));
    form->AudioCodec->setCurrentIndex(form->AudioCodec->findData(QStringLiteral("pcm_s16le")));
    // The START command takes the same path as StartCompress.
    form->commands().run(QStringLiteral("START"));
    EXPECT_TRUE(form->converting());
    // The close is refused while converting, so guard still points to the form.
    form->close(); // refused while converting
    EXPECT_TRUE(guard);
    ASSERT_TRUE(waitFor([&] { return !form->converting(); }, 60000));
    // A message reports the finished job.
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("Оператор завершил работу!")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/result.avi")));
    // After the job the input field falls back to its placeholder text.
    EXPECT_EQ(form->InputPath->text(), QStringLiteral("<нет>"));

    // Split through the window: files from the open dialog, the folder with its final "/".
    dialogs.openAnswers << QStringList{src};
    form->AddFiles();
    ASSERT_EQ(form->ListBox1->count(), 1);
    form->SetFolder(out + QStringLiteral("/parts"));
    QDir().mkpath(out + QStringLiteral("/parts"));
    // Folder() returns the path with a trailing "/". The folder is created before the split
    // starts.
    EXPECT_EQ(form->Folder(), out + QStringLiteral("/parts/"));
    // Index 0 saves only the audio stream.
    form->ComboBox1->setCurrentIndex(0); // audio only
    form->StartSplit();
    EXPECT_TRUE(form->saving());
    ASSERT_TRUE(waitFor([&] { return !form->saving(); }, 60000));
    // The output is named after the source's base name "avi", the default name for VideoKind::Avi.
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/parts/avi_audio_stream.wav")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("/parts/avi_video_stream.avi")));

    // The streams of one file, and of a file that has none.
    form->ShowInfo(src);
    EXPECT_FALSE(form->VideoPage->isHidden());
    EXPECT_FALSE(form->AudioPage->isHidden());
    EXPECT_TRUE(form->NotFound->isHidden());
    EXPECT_EQ(form->VResolution->text(), QStringLiteral("320 X 240"));
    EXPECT_EQ(form->ASampleRate->text(), QStringLiteral("44100 Hz"));
    // A text file has no streams: the video page hides and NotFound shows.
    form->ShowInfo(writeFile(dir + QStringLiteral("/t.avi"), "text"));
    EXPECT_TRUE(form->VideoPage->isHidden());
    EXPECT_FALSE(form->NotFound->isHidden());

    // TOTRAY shows and hides; CLOSE closes and the place is kept.
    form->show();
    // TOTRAY hides the window.
    form->commands().run(QStringLiteral("TOTRAY"));
    EXPECT_FALSE(form->isVisible());
    // CLOSE deletes the form later, so the test waits until guard becomes null.
    form->commands().run(QStringLiteral("CLOSE"));
    waitFor([&] { return guard.isNull(); }, 2000);
    EXPECT_TRUE(guard.isNull());
}

} // namespace

namespace {

// Any single character in U+0400–U+04FF, the Cyrillic block, is enough to flag the text.
bool hasCyrillic(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04ff)
            return true;
    return false;
}

// In English every text the window shows comes out of the language file.
TEST(VideoZipLanguage, EnglishReachesEveryCaption)
{
    Language::current().openFile(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"));
    auto *form = new forms::TVIDEOZIP;
    // Delivers the events posted to the new form before its texts are read.
    QCoreApplication::sendPostedEvents(form);
    QStringList russian;
    const auto check = [&](const QString &what, const QString &text) {
        if (hasCyrillic(text))
            russian << what + QStringLiteral(": ") + text;
    };
    // Text and tooltip are joined, so Cyrillic in either one flags the label.
    for (QLabel *l : form->findChildren<QLabel *>())
        check(l->objectName(), l->text() + l->toolTip());
    for (QPushButton *b : form->findChildren<QPushButton *>())
        check(b->objectName(), b->text() + b->toolTip());
    for (QGroupBox *g : form->findChildren<QGroupBox *>())
        check(g->objectName(), g->title());
    for (QComboBox *box : form->findChildren<QComboBox *>()) {
        check(box->objectName(), box->toolTip());
        for (int i = 0; i < box->count(); ++i)
            check(box->objectName(), box->itemText(i));
    }
    for (int page = 0; page < form->PageControl1->count(); ++page)
        check(QStringLiteral("page"), form->PageControl1->tabText(page));
    // Comparing the joined list with "" prints every offending caption when the test fails.
    EXPECT_EQ(russian.join(u'\n').toStdString(), "");
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("Compression"));
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Audio and video streams"));
    delete form;
    // The English file is closed so later tests run without it.
    Language::current().close();
}

} // namespace

namespace {

// The window takes part in the player's stacking: it follows the window above it when that one
// moves or changes height.
TEST(VideoZipStacking, FollowsTheWindowAboveIt)
{
    skins::TSkinnedForm above(QStringLiteral("PLAYLIST"), QStringLiteral("Above"), QSize(300, 120));
    above.setGeometry(100, 100, 300, 120);
    above.show();
    auto *form = new forms::TVIDEOZIP;
    form->show();
    // The form starts three pixels below the bottom of the window above, close enough to follow
    // it.
    form->move(100, above.y() + above.height() + 3); // three pixels below its bottom
    const QPoint start = form->pos();

    // The glue message moves the window above from (100,100) to (130,120). The form below must
    // move by the same (30,20).
    skins::SkinMessageEvent move(skins::kGlueMoveMessage, 20, 30); // down 20, right 30
    QCoreApplication::sendEvent(&above, &move);
    EXPECT_EQ(above.pos(), QPoint(130, 120));
    EXPECT_EQ(form->pos(), start + QPoint(30, 20));

    // The window above grew 40 pixels taller and tells the window below of its new bottom.
    above.resize(300, 160);
    // The message carries the new bottom of the window above: 120 + 160 = 280.
    skins::SkinMessageEvent stack(skins::kStackMessage, above.y() + above.height(), 1);
    QCoreApplication::sendEvent(form, &stack);
    // Only the height follows: the form's top becomes 280 and its x stays where the move left it.
    EXPECT_EQ(form->pos(), QPoint(start.x() + 30, above.y() + 160));
    delete form;
}

} // namespace
