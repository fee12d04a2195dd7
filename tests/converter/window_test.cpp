// The converter window driven as a user would: files dropped on it, encoder and format picked,
// Start and Stop clicked, the list edited, the window closed while it works; and the main
// window's hooks (Alt+K, the E and R letters, the close it refuses while the converter works).
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/language.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "converter/encoderregistry.h"
#include "converter/window/encoderform.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/startup/commandline.h"
#include "shell/startup/commandtarget.h"
#include "skins/engine/skinmanager.h"
#include "skins/script/skinscript.h"
#include "ui/windowregistry.h"

#include "../audio/audiofixtures.h"
#include "converterfixtures.h"
#include "dropfiles.h"
#include "testenv.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

using namespace orva3;
using forms::TEncoderForm;

namespace {

// Each test gets fresh source and output directories and default options with showFromTray on. The
// whole fixture is skipped when ffmpeg is missing.
class EncoderWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::haveTool(QStringLiteral("ffmpeg")))
            GTEST_SKIP() << "ffmpeg missing";
        dir = test::makeTempDir(QStringLiteral("encwin"));
        out = test::makeTempDir(QStringLiteral("encout"));
        // options() is shared across the process, so resetting it here keeps one test's settings
        // from leaking into the next.
        options() = Options{};
        options().showFromTray = true;
    }
    void TearDown() override
    {
        // form is null when open() was never called or when a test has already had the window
        // deleted, and deleting null does nothing. The Busy check is static, so it catches a batch
        // still running anywhere in the process.
        delete form;
        ASSERT_FALSE(TEncoderForm::Busy());
    }
    TEncoderForm &open()
    {
        // The tray notifier records each notice as "title: text" in tray and reports it as shown.
        // The window is shown and events processed before drops, which aim at its widgets'
        // geometry. The output folder is set last.
        form = new TEncoderForm;
        form->setTrayNotifier([this](const QString &title, const QString &text) {
            tray << title + QStringLiteral(": ") + text;
            return true;
        });
        form->show();
        QCoreApplication::processEvents();
        form->SetOutputFolder(out);
        return *form;
    }
    void drop(const QStringList &files)
    {
        // An ASSERT inside a helper returns only from the helper, so the calling test goes on
        // after a failed drop.
        ASSERT_TRUE(test::dropFiles(form, form->FileList->geometry().center(), files));
    }
    void choose(const QString &encoder, const QString &format)
    {
        // The encoder is chosen first, because changing it refills the format list; findText
        // returns -1 for a missing entry, and the assertion then names the missing text.
        const int e = form->Encoders->findText(encoder);
        ASSERT_GE(e, 0) << encoder.toStdString();
        form->Encoders->setCurrentIndex(e);
        const int f = form->Formats->findText(format);
        ASSERT_GE(f, 0) << format.toStdString();
        form->Formats->setCurrentIndex(f);
    }
    QStringList rowTexts() const
    {
        QStringList rows;
        for (int i = 0; i < form->FileList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *r = form->FileList->topLevelItem(i);
            // Each row becomes "name | info | on/off", so a whole list can be compared in one
            // expectation.
            rows << r->text(0) + QStringLiteral(" | ") + r->text(1) +
                        (r->checkState(0) == Qt::Checked ? QStringLiteral(" | on")
                                                         : QStringLiteral(" | off"));
        }
        return rows;
    }
    // Paces the batch at 5 ms a block (its free-space probe), so a Stop or a close arrives
    // while the file is still being converted however fast the machine is.
    static void slowDown(TEncoderForm &w)
    {
        // The probe reports unlimited free space, so only its delay affects the batch.
        w.runner().setFreeSpaceProbe([](const QString &) {
            QThread::msleep(5);
            return std::numeric_limits<qint64>::max();
        });
    }
    bool waitIdle(int ms = 60000)
    {
        // Not busy, and the controls back after the last figures' second on screen.
        return test::waitFor(
            [this] {
                // After a close with WA_DeleteOnClose the fixture's form is null, so the window is
                // looked up in the registry instead. The wait lasts up to 60 seconds by default.
                TEncoderForm *w =
                    form ? form
                         : ui::WindowRegistry::instance().find<TEncoderForm>(QStringLiteral("EncoderForm"));
                return !TEncoderForm::Busy() && w && w->StartBtn->isEnabled();
            },
            ms);
    }

    QString dir, out;
    QStringList tray;
    // Holds the queued answers for dialogs (folder choices, button presses) and records the
    // messages shown and the questions asked, for the tests to inspect.
    ScriptedDialogs dialogs;
    TEncoderForm *form = nullptr;
};

TEST_F(EncoderWindowTest, DroppedFilesConvertWithTheChosenFormatSkippingUncheckedRows)
{
    // The mono source is 2 s at 22050 Hz and the Ogg source 1 s of stereo. junk.mp3 is 3000 bytes
    // of 'x' under an MP3 name.
    const QString mono = test::makeTone(dir + QStringLiteral("/mono.wav"), 2, 440, 22050, 1);
    const QString ogg = test::makeTone(dir + QStringLiteral("/song.ogg"), 1, 440, 44100, 2);
    const QString junk = test::writeFile(dir + QStringLiteral("/junk.mp3"), QByteArray(3000, 'x'));
    ASSERT_FALSE(mono.isEmpty());
    ASSERT_FALSE(ogg.isEmpty());
    open();
    drop({mono, ogg, junk});
    // Readable files are listed checked with their facts. The junk file is listed as Unknown and
    // left unchecked.
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("mono.wav | WAV: 22 kHz, 16 bit Моно | on"),
                                       QStringLiteral("song.ogg | OGG: 44 kHz, 16 bit Стерео | on"),
                                       QStringLiteral("junk.mp3 | Unknown | off")}));

    // The chosen format is 44100 Hz, 16 bit, two channels, so the mono source must be resampled
    // and widened to stereo.
    choose(QStringLiteral("ORVA WAV Encoder"), QStringLiteral("44100 Hz  16 bit 2 Chan"));
    form->FileList->topLevelItem(1)->setCheckState(0, Qt::Unchecked); // the Ogg stays out
    // The highest value the overall progress bar reaches is recorded, to check that it got to 100.
    int bestTotal = 0;
    QObject::connect(form->FullProgress, &QProgressBar::valueChanged, form,
                     [&](int v) { bestTotal = std::max(bestTotal, v); });
    QTest::mouseClick(form->StartBtn, Qt::LeftButton);
    // The busy state must hold as soon as the click returns, before any event processing.
    EXPECT_TRUE(TEncoderForm::Busy());
    EXPECT_FALSE(form->openbutton->isEnabled());
    // Editing while the batch runs does nothing.
    form->FileList->topLevelItem(0)->setSelected(true);
    QTest::keyClick(form->FileList, Qt::Key_Delete);
    form->AddJobFile(mono);
    // Neither the Delete key nor AddJobFile changed the list while the batch ran.
    EXPECT_EQ(form->FileList->topLevelItemCount(), 3);
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(bestTotal, 100);
    ASSERT_EQ(tray.size(), 1) << tray.join(QLatin1Char('\n')).toStdString();
    // The elapsed time starts with "00:00:0", meaning the batch finished in under ten seconds.
    EXPECT_TRUE(tray[0].startsWith(QStringLiteral("O.R.V.A. Encoder: Работа выполнена за 00:00:0")))
        << tray[0].toStdString();
    test::WavHeader h;
    ASSERT_TRUE(test::readWavHeader(out + QStringLiteral("/mono.wav"), h));
    EXPECT_EQ(h.channels, 2);
    EXPECT_EQ(h.sampleRate, 44100u);
    // 44100 Hz times 2 channels times 2 bytes gives 176400 bytes per second, and 2 s is 352800
    // data bytes. dataSize plus 44 equal to the file size means a plain 44-byte header with
    // nothing after the data.
    EXPECT_EQ(h.byteRate, 176400u);
    EXPECT_EQ(h.dataSize + 44, QFileInfo(out + QStringLiteral("/mono.wav")).size());
    EXPECT_NEAR(double(h.dataSize) / 176400.0, 2.0, 0.01);
    // The unchecked Ogg and the unreadable junk produced no output.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/song.wav")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/junk.wav")));
    // Back at rest: counters and controls.
    EXPECT_EQ(form->Status->text(), QStringLiteral("Статус: готов к работе"));
    EXPECT_EQ(form->Input->text(), QStringLiteral("[ 0 b ]"));
    EXPECT_TRUE(form->openbutton->isEnabled());

    // The list's own editing once the batch is over.
    form->FileList->clearSelection();
    // Deleting the third row leaves two. The DELALLCLICK command then empties the list.
    form->FileList->topLevelItem(2)->setSelected(true);
    QTest::keyClick(form->FileList, Qt::Key_Delete);
    EXPECT_EQ(form->FileList->topLevelItemCount(), 2);
    EXPECT_TRUE(form->commands().run(QStringLiteral("DELALLCLICK")));
    EXPECT_EQ(form->FileList->topLevelItemCount(), 0);
}

// Today's formats in the window: dropped FLAC and Opus files are listed with their facts and
// convert with the FLAC and Opus encoders of the list, their titles carried.
TEST_F(EncoderWindowTest, FlacAndOpusSourcesAndEncoders)
{
    // Each source is 1 s of 440 Hz at 48000 Hz, stereo, with only a Cyrillic title.
    auto tagged = [this](const char *name, const char *codec) {
        return test::ffmpegMake(dir + QLatin1Char('/') + QString::fromUtf8(name),
                                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                 QStringLiteral("sine=f=440:d=1:r=48000"), QStringLiteral("-ac"),
                                 QStringLiteral("2"), QStringLiteral("-c:a"), QString::fromLatin1(codec),
                                 QStringLiteral("-metadata"), QStringLiteral("title=Песня")});
    };
    const QString flac = tagged("песня.flac", "flac");
    const QString opus = tagged("другая.opus", "libopus");
    ASSERT_FALSE(flac.isEmpty());
    ASSERT_FALSE(opus.isEmpty());
    open();
    drop({flac, opus});
    EXPECT_EQ(rowTexts(), (QStringList{QStringLiteral("песня.flac | FLAC: 48 kHz, 16 bit Стерео | on"),
                                       QStringLiteral("другая.opus | OPUS: 48 kHz, 16 bit Стерео | on")}));
    // Each encoder starts at its own preferred format; the test then picks one.
    for (const auto &[encoder, preferred, format, ext] :
         {std::tuple{"ORVA FLAC Encoder", "44100 Hz, level 5 (default)", "44100 Hz, level 5 (default)",
                     "flac"},
          std::tuple{"ORVA OPUS Encoder", "48 KHz 192 Kb/s", "48 KHz 96 Kb/s", "opus"}}) {
        // The preferred format is checked right after the encoder switch, before choose() picks
        // the one to use. For FLAC both are the same entry.
        form->Encoders->setCurrentIndex(form->Encoders->findText(QString::fromLatin1(encoder)));
        EXPECT_EQ(form->Formats->currentText(), QString::fromLatin1(preferred));
        choose(QString::fromLatin1(encoder), QString::fromLatin1(format));
        QTest::mouseClick(form->StartBtn, Qt::LeftButton);
        ASSERT_TRUE(waitIdle());
        // Both rounds write to the same output folder; the different extensions keep their files
        // apart.
        for (const char *base : {"песня", "другая"}) {
            const QString output = out + QLatin1Char('/') + QString::fromUtf8(base) + QLatin1Char('.') +
                                   QString::fromLatin1(ext);
            ASSERT_TRUE(QFileInfo::exists(output)) << output.toStdString();
            QByteArray text, err;
            // csv=p=0 prints both the format-level and the stream-level title, so the check passes
            // whichever one the container uses.
            test::runProgram(QStringLiteral("ffprobe"),
                             {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                              QStringLiteral("format_tags=title:stream_tags=title"), QStringLiteral("-of"),
                              QStringLiteral("csv=p=0"), output},
                             &text, &err);
            EXPECT_TRUE(QString::fromUtf8(text).contains(QStringLiteral("Песня"))) << text.toStdString();
        }
    }
    // One tray notice per batch: two batches, two notices.
    EXPECT_EQ(tray.size(), 2) << tray.join(QLatin1Char('\n')).toStdString();
}

// A file without a decoder (its row checked by the user all the same) is not work done; the
// format lists open at CD quality.
TEST_F(EncoderWindowTest, AFailedFileIsNotWorkDoneAndFormatsOpenAtCdQuality)
{
    const QString tone = test::makeTone(dir + QStringLiteral("/tone.wav"), 0.5, 440);
    const QString junk = test::writeFile(dir + QStringLiteral("/junk.mp3"), QByteArray(3000, 'x'));
    options().showMessagesEnc = true;
    open();
    form->Encoders->setCurrentIndex(form->Encoders->findText(QStringLiteral("ORVA WAV Encoder")));
    EXPECT_EQ(form->Formats->currentText(), QStringLiteral("44100 Hz  16 bit 2 Chan"));
    // The MP3 check runs only when that encoder is listed.
    if (const int mp3 = form->Encoders->findText(QStringLiteral("ORVA MP3 Encoder")); mp3 >= 0) {
        form->Encoders->setCurrentIndex(mp3);
        EXPECT_EQ(form->Formats->currentText(), QStringLiteral("44 KHz 192 KBPS"));
    }
    form->Encoders->setCurrentIndex(form->Encoders->findText(QStringLiteral("ORVA WAV Encoder")));
    form->AddJobFile(junk);
    form->AddJobFile(tone);
    // The junk file, added first, is checked by hand, so both files enter the batch and the junk
    // one must fail.
    form->FileList->topLevelItem(0)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(form->StartBtn, Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/tone.wav")));
    ASSERT_FALSE(tray.isEmpty());
    for (const QString &t : std::as_const(tray))
        EXPECT_FALSE(t.contains(QStringLiteral("Работа выполнен"))) << t.toStdString();
    EXPECT_TRUE(tray.last().startsWith(QStringLiteral("O.R.V.A. Encoder: Работа завершена за 00:00:0")))
        << tray.last().toStdString();
    EXPECT_TRUE(tray.last().endsWith(QStringLiteral("не преобразовано файлов: 1 из 2")))
        << tray.last().toStdString();
}

// An encoder plugin loaded or unloaded while the window is open (in the plugins window, which is
// modal) is in the list once the window is active again; the choice made stays.
TEST_F(EncoderWindowTest, EncoderPluginsComeAndGoWhenTheWindowIsActivated)
{
    open();
    choose(QStringLiteral("ORVA WAV Encoder"), QStringLiteral("22050 Hz  16 bit 2 Chan"));
    // The plugin has a name, a single format "Only" and an Encode that returns 0. It is added to
    // the process-wide registry that the window reads.
    auto late = std::make_shared<converter::TEncPlugin>();
    late->Header.GetName = +[]() -> const char * { return "Late encoder"; };
    late->Header.GetFormats = +[]() -> const char * { return "Only|"; };
    late->Header.Encode = +[](uint8_t, char *, ORVA3_EncFormat *, const void *, uint32_t, void *, uint32_t *,
                              uint8_t *, int32_t *) -> uint8_t { return 0; };
    late->FileName = QStringLiteral("late.so");
    auto &codecs = converter::EncoderRegistry::instance();
    ASSERT_TRUE(codecs.append(late));
    // A WindowActivate event is sent directly, as happens when a modal window closes and this one
    // regains focus.
    const auto activate = [this] {
        QEvent e(QEvent::WindowActivate);
        QCoreApplication::sendEvent(form, &e);
    };
    activate();
    EXPECT_GE(form->Encoders->findText(QStringLiteral("Late encoder")), 0);
    EXPECT_EQ(form->Encoders->currentText(), QStringLiteral("ORVA WAV Encoder"));
    EXPECT_EQ(form->Formats->currentText(), QStringLiteral("22050 Hz  16 bit 2 Chan"));
    // Plugins are removed by their FileName, so the key is "late.so". After the next activation
    // the entry is gone, and the chosen encoder and format stay as they were.
    ASSERT_TRUE(codecs.remove(QStringLiteral("late.so")));
    activate();
    EXPECT_LT(form->Encoders->findText(QStringLiteral("Late encoder")), 0);
    EXPECT_EQ(form->Formats->currentText(), QStringLiteral("22050 Hz  16 bit 2 Chan"));
}

TEST_F(EncoderWindowTest, StopEndsTheFileKeepsItsPartAndTheSource)
{
    // A 120 s tone, so the batch is still running when Stop arrives.
    const QString longTone = test::makeTone(dir + QStringLiteral("/long.wav"), 120, 440);
    options().delInEnd = true; // a stopped file keeps its source all the same
    open();
    form->AddJobFile(longTone);
    choose(QStringLiteral("ORVA MP3 Encoder"), QStringLiteral("44 KHz 128 KBPS"));
    slowDown(*form);
    QTest::mouseClick(form->StartBtn, Qt::LeftButton);
    // Waiting for at least 1 % progress makes sure encoding has started and part of the output
    // exists.
    ASSERT_TRUE(test::waitFor([&] { return form->Progress->value() >= 1; }));
    QTest::mouseClick(form->StopBtn, Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    const QString mp3 = out + QStringLiteral("/long.mp3");
    ASSERT_TRUE(QFileInfo::exists(mp3));
    EXPECT_GT(QFileInfo(mp3).size(), 0);
    // At 128 kbps, 120 s comes to 120 times 16000 = 1920000 bytes. The limit is half that, 960000
    // bytes.
    EXPECT_LT(QFileInfo(mp3).size(), 120 * 16000 / 2); // far from two minutes at 128 kbps
    EXPECT_TRUE(QFileInfo::exists(longTone));
    EXPECT_EQ(form->Status->text(), QStringLiteral("Статус: готов к работе"));
}

TEST_F(EncoderWindowTest, OutputFolderIsShownShortenedAndSharedWhenRemembered)
{
    open();
    struct Case {
        QString folder;
        bool savePath;
        QString hint;
        bool shortened;
    };
    const QString deep =
        out + QStringLiteral("/Documents and Settings/User/My Music/A rather long folder name/Converted");
    QDir().mkpath(deep);
    // Each case gives the folder to set, whether it is remembered, the expected folder text and
    // whether the label is shortened. A trailing slash is added when missing and not doubled; the
    // shared folder takes the value only when savePath is set, and otherwise keeps "/before".
    const Case cases[] = {
        {out, true, out + QLatin1Char('/'), false},
        {deep, true, deep + QLatin1Char('/'), true},
        {out + QLatin1Char('/'), false, out + QLatin1Char('/'), false},
    };
    for (const Case &c : cases) {
        options().savePath = c.savePath;
        TEncoderForm::SetSharedOutputFolder(QStringLiteral("/before"));
        form->SetOutputFolder(c.folder);
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(form->OutputFolder(), c.hint);
        if (c.shortened)
            EXPECT_TRUE(form->Path->text().endsWith(QStringLiteral(".../Converted/")))
                << form->Path->text().toStdString();
        else
            EXPECT_EQ(form->Path->text(), c.hint);
        EXPECT_EQ(TEncoderForm::SharedOutputFolder(), c.savePath ? c.hint : QStringLiteral("/before"));
    }
    // "..." picks a folder through the folder dialog.
    dialogs.folderAnswers << dir;
    EXPECT_TRUE(form->commands().run(QStringLiteral("PATHCLICK")));
    EXPECT_EQ(form->OutputFolder(), dir + QLatin1Char('/'));

    // A folder that cannot be written: the warning, and nothing starts.
    form->AddJobFile(test::makeTone(dir + QStringLiteral("/a.wav"), 1, 440));
    choose(QStringLiteral("ORVA WAV Encoder"), QStringLiteral("44100 Hz  16 bit 2 Chan"));
    // Start with a folder that does not exist shows the warning and starts no batch.
    form->SetOutputFolder(dir + QStringLiteral("/missing"));
    form->StartBtnClick();
    EXPECT_FALSE(TEncoderForm::Busy());
    EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("Внимание! Hельзя записать файлы в данную папку!"));
}

TEST_F(EncoderWindowTest, ClosingWhileBusyAsksOrRefuses)
{
    const QString longTone = test::makeTone(dir + QStringLiteral("/long.wav"), 120, 440);
    open();
    form->AddJobFile(longTone);
    choose(QStringLiteral("ORVA MP3 Encoder"), QStringLiteral("44 KHz 128 KBPS"));
    // The QPointer becomes null when WA_DeleteOnClose deletes the window, which is how the
    // deletion is observed.
    QPointer<TEncoderForm> guard(form);
    form->setAttribute(Qt::WA_DeleteOnClose);
    slowDown(*form);
    form->StartBtnClick();
    ASSERT_TRUE(TEncoderForm::Busy());
    ASSERT_TRUE(test::waitFor([&] { return form->Progress->value() >= 1; }));
    options().encMessages = false; // refused without a word
    // With encMessages off, the close is refused and no question is asked.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(dialogs.asked.isEmpty());
    options().encMessages = true; // asked; No keeps it open
    // Two answers are queued: No for this close and Yes for the next.
    dialogs.buttonAnswers << DialogButton::No << DialogButton::Yes;
    EXPECT_FALSE(form->close());
    EXPECT_EQ(dialogs.messages().value(0),
              QStringLiteral("Внимание операция не закончена!\r\nВсе равно закрыть?"));
    EXPECT_TRUE(form->close()); // Yes stops the batch and closes
    EXPECT_FALSE(TEncoderForm::Busy());
    // deleteLater only posts a DeferredDelete event, so it is delivered here. form is then cleared
    // so that TearDown does not delete the window a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    form = nullptr;
    // The part of the MP3 already written remains after the forced close.
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/long.mp3")));
}

TEST_F(EncoderWindowTest, ScriptCommandsReachTheWindowWhileItExists)
{
    auto &windows = skins::TSkinManager::instance().interpreter().windowCommands();
    // With no converter window in existence, commands addressed to ENCODERFORM are reported as not
    // run.
    EXPECT_FALSE(windows.run(u"ENCODERFORM", u"DELALLCLICK"));
    open();
    form->AddJobFile(test::makeTone(dir + QStringLiteral("/a.wav"), 1, 440));
    EXPECT_TRUE(windows.run(u"ENCODERFORM", u"DELALLCLICK"));
    EXPECT_EQ(form->FileList->topLevelItemCount(), 0);
    // Each of these commands must be accepted even with the window idle and its list empty.
    for (const char16_t *cmd : {u"ENCODERSCHANGE", u"STOPBTNCLICK", u"N3CLICK"})
        EXPECT_TRUE(windows.run(u"ENCODERFORM", cmd));
}

// The main window's side: Alt+K and the letters open the window on first use; a close of the
// main window is refused while a batch runs.
class EncoderShellTest : public EncoderWindowTest {
protected:
    void SetUp() override
    {
        EncoderWindowTest::SetUp();
        // GTEST_SKIP in the base SetUp returns only from that function, so the derived SetUp must
        // check for the skip itself before building the main window.
        if (IsSkipped())
            return;
        // The settings file is written before the skin manager reset and before the main window is
        // created, so that both start from it.
        test::writeFile(paths::settingsPath(), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");
        skins::TSkinManager::instance().resetForTests();
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        spec.realTime = true;
        ASSERT_TRUE(audio::Engine::instance().init(1, 44100, spec));
        window = std::make_unique<shell::MainWindow>();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The converter window here is created by the main window, not by open(), so it is fetched
        // from the registry so that the base TearDown deletes it. The main window and the audio
        // engine are then released in the reverse order of SetUp.
        form = ui::WindowRegistry::instance().find<TEncoderForm>(QStringLiteral("EncoderForm"));
        EncoderWindowTest::TearDown();
        window.reset();
        audio::Engine::instance().free();
    }
    std::unique_ptr<shell::MainWindow> window;
};

TEST_F(EncoderShellTest, AltKAndTheLettersOpenTheWindowAndTheCloseWaitsForTheBatch)
{
    auto find = [] {
        return ui::WindowRegistry::instance().find<TEncoderForm>(QStringLiteral("EncoderForm"));
    };
    // The converter window is created only on demand, so none exists before Alt+K.
    ASSERT_EQ(find(), nullptr); // nothing of the converter before it is asked for
    QTest::keyClick(window->form(), Qt::Key_K, Qt::AltModifier);
    TEncoderForm *w = find();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("O.R.V.A. Multicoder"));

    const QString longTone = test::makeTone(dir + QStringLiteral("/long.wav"), 120, 440);
    const QString disc = dir + QStringLiteral("/disc/");
    for (const char *name : {"Track01.cda", "Track02.cda"})
        test::writeFile(disc + QString::fromLatin1(name), QByteArray(44, '\0'));
    // "E" adds a file to the converter and "R" adds the .cda files of a folder; the .cda stubs are
    // 44 zero bytes each. Both letters must reuse the one window.
    shell::CommandLineExecutor letters(window->commandTarget());
    letters.ExecuteCommandLine(QStringLiteral("E ") + longTone);
    letters.ExecuteCommandLine(QStringLiteral("R ") + disc);
    EXPECT_EQ(find(), w); // the one window
    ASSERT_EQ(w->FileList->topLevelItemCount(), 3);
    EXPECT_EQ(w->FileList->topLevelItem(0)->text(1), QStringLiteral("WAV: 44 kHz, 16 bit Стерео"));
    QStringList cda{w->FileList->topLevelItem(1)->text(0), w->FileList->topLevelItem(2)->text(0)};
    // The order of the two .cda rows is not fixed, so they are sorted before the comparison.
    cda.sort();
    EXPECT_EQ(cda, (QStringList{QStringLiteral("Track01.cda"), QStringLiteral("Track02.cda")}));

    w->SetOutputFolder(out);
    const int e = w->Encoders->findText(QStringLiteral("ORVA MP3 Encoder"));
    ASSERT_GE(e, 0);
    w->Encoders->setCurrentIndex(e);
    slowDown(*w);
    w->StartBtnClick();
    ASSERT_TRUE(TEncoderForm::Busy());
    // The main window refuses to close while the converter is busy. Stop and the wait for idle
    // then leave nothing running for TearDown.
    EXPECT_FALSE(window->form()->close()); // refused while the converter works
    EXPECT_TRUE(window->form()->isVisible());
    w->StopBtnClick();
    ASSERT_TRUE(waitIdle());
}

// A termination signal (log-out) ends the batch at once, and the close that follows goes through.
TEST_F(EncoderShellTest, AQuitSignalEndsTheBatchAndTheClose)
{
    QTest::keyClick(window->form(), Qt::Key_K, Qt::AltModifier);
    auto *w = ui::WindowRegistry::instance().find<TEncoderForm>(QStringLiteral("EncoderForm"));
    ASSERT_NE(w, nullptr);
    const QString longTone = test::makeTone(dir + QStringLiteral("/long.wav"), 120, 440);
    w->AddJobFile(longTone);
    w->SetOutputFolder(out);
    w->Encoders->setCurrentIndex(w->Encoders->findText(QStringLiteral("ORVA MP3 Encoder")));
    slowDown(*w);
    w->StartBtnClick();
    ASSERT_TRUE(TEncoderForm::Busy());
    QSignalSpy closed(window.get(), &shell::MainWindow::closed);
    // EndWorkForQuit must stop the batch before it returns, so Busy is already false on the next
    // line.
    window->EndWorkForQuit();
    EXPECT_FALSE(TEncoderForm::Busy());
    window->Exit();
    // closed must be emitted exactly once after Exit.
    EXPECT_TRUE(test::waitFor([&] { return closed.count() == 1; }));
    EXPECT_TRUE(QFile::exists(longTone)) << "the source stays";
}

} // namespace

namespace {

TEST(EncoderWindowLanguage, EnglishTextsReachEveryPartOfTheWindow)
{
    // The English language file is read from the source tree and closed at the end, so later tests
    // in the same process keep the default texts.
    Language::current().openFile(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"));
    auto *form = new TEncoderForm;
    // Events posted to the new form are delivered before its texts are read; the form is never
    // shown.
    QCoreApplication::sendPostedEvents(form);
    EXPECT_EQ(form->StartBtn->text(), QStringLiteral("Start"));
    EXPECT_EQ(form->openbutton->toolTip(), QStringLiteral("Add files"));
    // The tab text is trimmed, so padding around it does not affect the comparison.
    EXPECT_EQ(form->PageControl1->tabText(1).trimmed(), QStringLiteral("Sound recording"));
    EXPECT_EQ(form->FileList->headerItem()->text(0), QStringLiteral("File name"));
    EXPECT_EQ(form->FileList->headerItem()->text(1), QStringLiteral("Information:"));
    EXPECT_EQ(form->Status->text(), QStringLiteral("Status: ready"));
    delete form;
    Language::current().close();
}

} // namespace
