// The media library window: the file-information page and the tray balloon, the statistics
// split, the audio-CD page on a .cue/.bin image (against cd-info), and the radio page's
// buttons against a directory server on 127.0.0.1.
#include "base/language.h"
#include "base/scripteddialogs.h"
#include "fakedirectory.h"
#include "modeltest.h"
#include "playlist/medialib/fileinfotexts.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/radio/radioplugin.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinlists.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinmessages.h"

#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

using namespace orva3;
using namespace orva3::medialib;

namespace {

// Gives each test a media library form attached to the fixture's model, with no drives and with
// adding files not starting playback.
class MediaLibTest : public test::ModelTest {
protected:
    void SetUp() override
    {
        test::ModelTest::SetUp();
        // Turning autoPlay off keeps AddFiles in these tests from opening anything through the
        // player double.
        options().autoPlay = false;
        form = std::make_unique<forms::TMediaLibForm>();
        // The drive lister is replaced before refreshDrives runs, so the CD page never probes real
        // drives.
        form->cdPage().listDrives = [] { return QList<CdDrive>(); };
        form->refreshDrives();
        // attach comes last, once the drives are set up; attaching fills the information page from
        // the model's current entry.
        form->attach(&model);
    }
    // The form is released in TearDown, while the model it is attached to still exists.
    void TearDown() override { form.reset(); }

    std::unique_ptr<forms::TMediaLibForm> form;
};

} // namespace

TEST(MediaLibTexts, InformationLabels)
{
    TEntryInfo info;
    info.FileName = QStringLiteral("/music/Группа - Песня.mp3");
    info.Title = QStringLiteral("Песня");
    info.Album = QStringLiteral("Album");
    info.Artist = QStringLiteral("Группа");
    info.Genre = QStringLiteral("Rock");
    // 3723456 ms is 3723 s, which is 1 h 2 min 3 s; the 456 ms are dropped.
    info.Duration = 3723456; // 1 h 2 min 3 s
    // 5 MiB plus one byte is divided by 1048576 and shown with one decimal, giving 5.0.
    info.FileSize = 5 * 1048576 + 1;
    info.BitRate = 192;
    info.SampleRate = 44100;
    info.AudioCodec = QStringLiteral("MPEG 1 Layer 3");
    info.VideoCodec = QStringLiteral("None");
    const FileInfoTexts t = MakeFileInfoTexts(info);
    EXPECT_EQ(t.FileName, QStringLiteral("Группа - Песня.mp3"));
    EXPECT_EQ(t.Duration, QStringLiteral("01:02:03"));
    EXPECT_EQ(t.Size, QStringLiteral("5.0 Mb"));
    EXPECT_EQ(t.BitRate, QStringLiteral("192 kbps"));
    // 44100 Hz gives 44.0 and not 44.1, so the decimal is not taken from the 100 Hz left over.
    EXPECT_EQ(t.SampleRate, QStringLiteral("44.0 KHz")); // whole kilohertz first
    EXPECT_EQ(t.AudDrv, QStringLiteral("MPEG 1 Layer 3"));

    // Nothing known: empty texts and zero values.
    const FileInfoTexts none = MakeFileInfoTexts({});
    // With nothing known, the name is empty while the numeric texts keep their zero formats,
    // including the two-digit "00.0" for the sample rate.
    EXPECT_EQ(none.FileName, QString());
    EXPECT_EQ(none.Duration, QStringLiteral("00:00:00"));
    EXPECT_EQ(none.Size, QStringLiteral("0 b"));
    EXPECT_EQ(none.BitRate, QStringLiteral("0 kbps"));
    EXPECT_EQ(none.SampleRate, QStringLiteral("00.0 KHz"));

    struct Size {
        quint64 bytes;
        const char *text;
    };
    // 1024 bytes is still shown in bytes, and 1025 switches to Kb. 1073741824 (1 GiB) stays
    // "1024.0 Mb", so Gb starts only above that. 4294967297 checks a size past 32 bits.
    for (const Size &s : {Size{1024, "1024 b"}, Size{1025, "1.0 Kb"}, Size{1073741824, "1024.0 Mb"},
                          Size{5368709120ull, "5.0 Gb"}, Size{4294967296ull + 1, "4.0 Gb"}})
        EXPECT_EQ(FormatFileSize64(s.bytes), QLatin1String(s.text)) << s.bytes;

    // The balloon text separates lines with CR. The 11 lines are the bare file name followed by
    // ten labelled values.
    const QStringList lines = FileInfoBalloonText(t).split(u'\r');
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("Группа - Песня.mp3"));
    // Each value line is its label, four spaces and then the value.
    EXPECT_EQ(lines[1], QStringLiteral("Заголовок:    Песня"));
    EXPECT_EQ(lines[5], QStringLiteral("Длина:    01:02:03"));
    EXPECT_EQ(lines[8], QStringLiteral("Частота:    44.0 KHz"));
    EXPECT_EQ(lines[10], QStringLiteral("Видео кодек:    None"));
}

TEST(MediaLibTexts, PlayTimeSplitAndCompression)
{
    // The fields are years, days, hours, minutes and seconds: 86400 + 3600 + 60 + 1 gives one of
    // each below years.
    EXPECT_EQ(SplitPlayTime(86400 + 3600 + 60 + 1), (PlayTimeSplit{0, 1, 1, 1, 1}));
    // 31536000 s is 365 days, which is the length of a year here.
    EXPECT_EQ(SplitPlayTime(31536000u * 2 + 59), (PlayTimeSplit{2, 0, 0, 0, 59}));
    // 4294967295 s is 136 years (4288896000 s), leaving 6071295 s. That is 70 days (6048000 s),
    // leaving 23295 s, which is 6 h with 1695 s, which is 28 min with 15 s.
    EXPECT_EQ(SplitPlayTime(0xffffffffu), (PlayTimeSplit{136, 70, 6, 28, 15}));
    // The first argument is the decoded size and the second the file size: 1 − 250/1000 gives 75%,
    // and 1 − 2000/1000 gives −100%.
    EXPECT_EQ(CompressionText(1000, 250), QStringLiteral("75%"));
    EXPECT_EQ(CompressionText(1000, 2000), QStringLiteral("-100%"));
    EXPECT_EQ(CompressionText(0, 2000), QString()); // nothing decoded: no figure
    // A file size at the 64-bit limit only has to produce some text.
    EXPECT_EQ(CompressionText(3, 0xffffffffffffffffull).isEmpty(), false);
}

TEST_F(MediaLibTest, ShowFileInfoOnThePageOrInTheTray)
{
    const QString song = file(QStringLiteral("song.mp3"));
    model.CreatePlaylist(QStringLiteral("Default"), false);
    // With autoPlay off, adding the two files opens nothing.
    model.AddFiles(QStringList{song, file(QStringLiteral("two.ogg"))});
    // Counts the two tray signals separately: page mode must send only hints, and tray mode only
    // balloons.
    QSignalSpy balloons(form.get(), &forms::TMediaLibForm::trayBalloon);
    QSignalSpy hints(form.get(), &forms::TMediaLibForm::trayHint);

    // ShowIndex 0: the window's first page, shown only when asked.
    options().showIndex = 0;
    // Starting on page 3 shows that ShowFileInfo switches back to page 0 even without showing the
    // window.
    form->showPage(3);
    form->ShowFileInfo(0, false);
    EXPECT_EQ(form->currentPage(), 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->FileNAmeL->text(), QStringLiteral("song.mp3"));
    EXPECT_EQ(form->TitleL->text(), QStringLiteral("T-song")); // read now by the player
    EXPECT_EQ(form->DuractionL->text(), QStringLiteral("00:00:04"));
    EXPECT_FALSE(model.rows().at(0).entry->InfoRead) << "the reading is not stored in the entry";
    // Asking to show makes the window visible and sends a tray hint, but no balloon.
    form->ShowFileInfo(0, true);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(balloons.isEmpty());
    ASSERT_FALSE(hints.isEmpty());
    // The hint is "[mm:ss] title" with a trailing space, for the 4-second length shown on the page
    // as 00:00:04.
    EXPECT_EQ(hints.last().at(0).toString(), QStringLiteral("[00:04] T-song "));

    // ShowIndex 1: the tray balloon, only with show.
    options().showIndex = 1;
    // The window is hidden first, so the visibility check below proves that tray mode leaves it
    // hidden.
    form->hide();
    form->ShowFileInfo(1, false);
    EXPECT_TRUE(balloons.isEmpty());
    form->ShowFileInfo(1, true);
    ASSERT_EQ(balloons.size(), 1);
    // The first argument is the balloon's caption. The second is the balloon text, whose lines are
    // joined by CR as in FileInfoBalloonText.
    EXPECT_EQ(balloons[0].at(0).toString(), QStringLiteral("O.R.V.A. 3 PRO"));
    EXPECT_TRUE(balloons[0].at(1).toString().startsWith(QStringLiteral("two.ogg\rЗаголовок:    T-two\r")));
    EXPECT_FALSE(form->isVisible());

    // A row out of range: empty texts and zeros.
    form->ShowFileInfo(7, false);
    EXPECT_EQ(form->FileNAmeL->text(), QString());
    // Row 7 does not exist in a two-row list, so the page gets the same texts as for an empty
    // info, such as "0 b".
    EXPECT_EQ(form->SizeL->text(), QStringLiteral("0 b"));

    // Choosing page 0 fills it for the current entry.
    model.setCurrentEntry(0);
    // Going through row 2 makes the change back to row 0 a real selection change, because setting
    // the row that is already current would change nothing.
    form->TabBox->setCurrentRow(2);
    form->TabBox->setCurrentRow(0);
    EXPECT_EQ(form->FileNAmeL->text(), QStringLiteral("song.mp3"));
}

// The page shows the file's cover (here its folder's image) beside the short values once the
// window shows, scaled to the room there; every text stays whole; a file without one hides it
// and gives the values their width back.
TEST_F(MediaLibTest, InformationPageShowsTheCover)
{
    // The folder image sits beside song.mp3. two.ogg is written to a separate temporary folder, so
    // it has no image near it.
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir + QStringLiteral("/Folder.jpg"), "JPG"));
    const QString song = file(QStringLiteral("song.mp3"));
    const QString bare =
        test::writeFile(test::makeTempDir(QStringLiteral("bare")) + QStringLiteral("/two.ogg"), "data");
    model.CreatePlaylist(QStringLiteral("Default"), false);
    model.AddFiles(QStringList{song, bare});
    options().showIndex = 0;
    // The page as the default skin lays it out.
    ASSERT_TRUE(skins::TSkinManager::instance().ApplyBuiltinPackage());
    form->resize(480, 300);

    form->ShowFileInfo(0, false);
    // A condition that is never true just runs the event loop for 300 ms, giving a cover read time
    // to finish if a hidden window had started one.
    test::waitFor([] { return false; }, 300);
    EXPECT_TRUE(form->coverImage().isNull()) << "a hidden window reads no cover";
    form->show();
    // Once the window is shown, the cover arrives through the event loop, so the test waits for it
    // for up to 10 s.
    ASSERT_TRUE(test::waitFor([&] { return !form->coverImage().isNull(); }, 10000));
    ASSERT_TRUE(form->CoverImage->isVisible());
    const QRect cover = form->CoverImage->geometry();
    // The cover must fit inside the information panel, be square and be at least 60 pixels wide.
    EXPECT_TRUE(form->InfoPanel->rect().contains(cover));
    EXPECT_EQ(cover.width(), cover.height());
    EXPECT_GE(cover.width(), 60);
    const QList<skins::TspSkinLabel *> values{
        form->FileNAmeL, form->TitleL,   form->AlbumL,      form->AuthorL, form->GenreL, form->DuractionL,
        form->SizeL,     form->BitRateL, form->SampleRateL, form->AudDrvL, form->VidDrvL};
    // No value label may overlap the cover, and none may be elided: the text it shows must equal
    // its full text.
    for (const skins::TspSkinLabel *l : values) {
        EXPECT_FALSE(l->geometry().intersects(cover)) << l->objectName().toStdString();
        EXPECT_EQ(l->shownText(), l->text()) << l->objectName().toStdString();
    }
    EXPECT_EQ(form->FileNAmeL->width(), 480 - 222) << "the rows above it keep the skin's width";

    // The second file has no image, so the cover hides at once and the duration row gets back the
    // full width of the file-name row.
    form->ShowFileInfo(1, false);
    EXPECT_FALSE(form->CoverImage->isVisible());
    EXPECT_EQ(form->DuractionL->width(), form->FileNAmeL->width());
    // Waiting again shows that no late read for the first file brings the cover back.
    test::waitFor([] { return false; }, 300);
    EXPECT_FALSE(form->CoverImage->isVisible());
}

TEST_F(MediaLibTest, AWindowMadeLateShowsTheCurrentEntry)
{
    // The player makes the window on first use: entries played before that must show.
    model.CreatePlaylist(QStringLiteral("Default"), false);
    model.AddFiles(QStringList{file(QStringLiteral("song.mp3")), file(QStringLiteral("two.ogg"))});
    model.setCurrentEntry(1);
    forms::TMediaLibForm late;
    // The drive lister is replaced before attach, so this window also never probes real drives.
    late.cdPage().listDrives = [] { return QList<CdDrive>(); };
    // Before attach the labels hold their initial question marks.
    EXPECT_EQ(late.FileNAmeL->text(), QStringLiteral("?"));
    // Attaching fills page 0 from the model's current entry, which here is row 1.
    late.attach(&model);
    EXPECT_EQ(late.currentPage(), 0);
    EXPECT_EQ(late.FileNAmeL->text(), QStringLiteral("two.ogg"));
    EXPECT_EQ(late.TitleL->text(), QStringLiteral("T-two"));

    // Nothing current: the labels keep their question marks.
    model.setCurrentEntry(-1);
    forms::TMediaLibForm empty;
    empty.attach(&model);
    EXPECT_EQ(empty.FileNAmeL->text(), QStringLiteral("?"));
}

TEST_F(MediaLibTest, StatisticsFromTheCounters)
{
    // The first counter (1 day, 1 h, 1 min, 1 s) fills the A labels. The second (365 days plus 5
    // s) fills the V labels, and the third becomes the opened-file count.
    form->setCounters([] { return forms::PlayCounters{86400 + 3600 + 60 + 1, 31536000u + 5, 42}; });
    form->showPage(2);
    // Joined from years to seconds, the labels for 1 day, 1 h, 1 min and 1 s read "01111".
    EXPECT_EQ(form->YA->text() + form->DA->text() + form->HA->text() + form->IA->text() + form->SA->text(),
              QStringLiteral("01111"));
    EXPECT_EQ(form->YV->text() + form->DV->text() + form->HV->text() + form->IV->text() + form->SV->text(),
              QStringLiteral("10005"));
    EXPECT_EQ(form->OpenedFiles->text(), QStringLiteral("42"));
}

TEST_F(MediaLibTest, AudioDiscImageListsItsTracksAndFollowsTheDisc)
{
    if (!test::haveTool(QStringLiteral("cd-info")))
        GTEST_SKIP() << "cd-info missing";
    // Three audio tracks: 61 s, 2 s and 3725 s would be large; 61 s, 2.5 s and 1 s do.
    const QString discDir = test::makeTempDir(QStringLiteral("disc"));
    const QString cue = discDir + QStringLiteral("/disc.cue");
    QFile bin(discDir + QStringLiteral("/disc.bin"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    // At 75 sectors of 2352 bytes per second, track 2 starts at 01:01:00, which is sector 4575.
    // Track 3 starts at 01:03:37, which is sector 4762, 187 sectors later. The extra 75 sectors
    // give track 3 one second.
    ASSERT_TRUE(bin.resize(qint64(61 * 75 + 187 + 75) * 2352));
    bin.close();
    const QByteArray cueText = "FILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                               "  TRACK 02 AUDIO\r\n    INDEX 01 01:01:00\r\n"
                               "  TRACK 03 AUDIO\r\n    INDEX 01 01:03:37\r\n";
    // The cue first lives under a .off name; renaming it later makes the image appear, as a disc
    // put into a drive would.
    test::writeFile(cue + QStringLiteral(".off"), cueText); // no disc yet

    // cd-info's view of the same image: each track's length from its start to the next one's.
    test::writeFile(cue, cueText);
    QByteArray out;
    ASSERT_EQ(test::runProgram(QStringLiteral("cd-info"),
                               {QStringLiteral("--no-header"), QStringLiteral("--no-device-info"),
                                QStringLiteral("--no-cddb"), QStringLiteral("--cue-file"), cue},
                               &out),
              0);
    QList<int> lsn;
    // Captures the start sector of each audio track and of the leadout, so three tracks yield four
    // numbers.
    const QRegularExpression trackLine(
        QStringLiteral("^\\s*\\d+: \\d\\d:\\d\\d:\\d\\d\\s+(\\d+) (audio|leadout)"),
        QRegularExpression::MultilineOption);
    for (auto it = trackLine.globalMatch(QString::fromUtf8(out)); it.hasNext();)
        lsn << it.next().captured(1).toInt();
    ASSERT_EQ(lsn.size(), 4) << out.constData();
    QStringList expected;
    for (int i = 0; i < 3; ++i) {
        // Each length is the sector difference divided by 75 and cut to whole seconds: track 1 is
        // 4575 / 75 = 61 s and track 2 is 187 / 75 = 2 s.
        const int s = (lsn[i + 1] - lsn[i]) / 75;
        expected << QStringLiteral("[%1:%2:%3] CD Track %4")
                        .arg(s / 3600, 2, 10, QLatin1Char('0'))
                        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(s % 60, 2, 10, QLatin1Char('0'))
                        .arg(i + 1);
    }
    EXPECT_EQ(expected.first(), QStringLiteral("[00:01:01] CD Track 1"));
    // The cue is removed again so that the drive is empty when the form first reads it.
    QFile::remove(cue);

    // The only drive is an image whose device path is the cue file itself.
    form->cdPage().listDrives = [cue] { return QList<CdDrive>{{QStringLiteral("CD-ROM image"), cue}}; };
    form->refreshDrives();
    form->show();
    form->showPage(1);
    // Reading the selected drive finds no cue file and lists no tracks.
    form->CDBoxChange();
    EXPECT_EQ(form->CDList->count(), 0) << "an empty drive lists no tracks";

    // The disc arrives: listed within half a second, without any action.
    QFile::rename(cue + QStringLiteral(".off"), cue);
    // Timer1 polls the drive. The rename makes the cue exist, and the list must fill from the poll
    // alone, without any call on the form.
    ASSERT_TRUE(test::waitFor([&] { return form->CDList->count() == 3; }, 2000));
    QStringList rows;
    for (int i = 0; i < form->CDList->count(); ++i)
        rows << form->CDList->item(i)->text();
    EXPECT_EQ(rows, expected);

    // Marks survive the polls; Rip hands over the checked tracks in list order.
    form->CDList->item(1)->setCheckState(Qt::Unchecked);
    QSignalSpy polls(form->Timer1, &QTimer::timeout); // counted after the form's own handler ran
    // Two full polls after the uncheck, the mark on track 2 must still be there.
    ASSERT_TRUE(test::waitFor([&] { return polls.size() >= 2; }, 5000));
    EXPECT_EQ(form->CDList->item(1)->checkState(), Qt::Unchecked);
    QSignalSpy rips(form.get(), &forms::TMediaLibForm::ripRequested);
    form->RipSelClick();
    ASSERT_EQ(rips.size(), 1);
    // Each ripped track is the drive path followed by a two-digit TrackNN.cda; the unchecked track
    // 2 is left out.
    EXPECT_EQ(rips[0].at(0).toStringList(),
              (QStringList{cue + QStringLiteral("/Track01.cda"), cue + QStringLiteral("/Track03.cda")}));

    // ADDbtn: a new playlist named after the drive (the name question answered), the checked tracks.
    ScriptedDialogs dialogs;
    // The scripted answer is taken as the new playlist's name, and the two checked tracks fill it.
    dialogs.inputAnswers << std::optional<QString>(QStringLiteral("CD-ROM image"));
    form->ADDbtnClick();
    EXPECT_EQ(model.playlistNames().last(), QStringLiteral("CD-ROM image"));
    EXPECT_EQ(model.rowCount(), 2);
    // Eject leaves an image alone.
    form->EjectCDClick();
    EXPECT_TRUE(QFile::exists(cue));

    // The disc leaves.
    QFile::remove(cue);
    // Removing the cue makes the next poll empty the list.
    EXPECT_TRUE(test::waitFor([&] { return form->CDList->count() == 0; }, 2000));
}

// The drive list and the track list are usable only when the CD layer can read discs.
TEST(MediaLibCd, DiscListsDisabledWithoutTheCdLayer)
{
    // The same drive is listed with the CD layer both absent and ready; only the enabled state of
    // the controls may change.
    for (const bool layer : {false, true}) {
        SCOPED_TRACE(layer ? "layer ready" : "no layer");
        forms::TMediaLibForm form;
        form.cdPage().listDrives = [] {
            return QList<CdDrive>{{QStringLiteral("CD-ROM sr0"), QStringLiteral("/dev/sr0")}};
        };
        form.cdPage().cdLayerReady = [layer] { return layer; };
        form.refreshDrives();
        // The drive is listed either way, even when it cannot be read.
        EXPECT_EQ(form.CDBox->count(), 1);
        EXPECT_EQ(form.CDBox->isEnabled(), layer);
        EXPECT_EQ(form.CDList->isEnabled(), layer);
        for (const QWidget *button :
             {static_cast<QWidget *>(form.RipSel), static_cast<QWidget *>(form.EjectCD),
              static_cast<QWidget *>(form.ADDbtn)})
            EXPECT_EQ(button->isEnabled(), layer) << button->objectName().toStdString();
    }
    // No drive: nothing to read, so nothing to press either.
    forms::TMediaLibForm empty;
    // With the layer ready but no drive, the Add button still stays disabled.
    empty.cdPage().listDrives = [] { return QList<CdDrive>{}; };
    empty.cdPage().cdLayerReady = [] { return true; };
    empty.refreshDrives();
    EXPECT_FALSE(empty.ADDbtn->isEnabled());
}

TEST(MediaLibLanguage, PageNamesFollowTheLanguage)
{
    forms::TMediaLibForm form;
    // Delivers the events posted to the new form before its page names are read.
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(form.TabBox->item(3)->text(), QStringLiteral("Инет Радио"));
    // A language chosen while the window exists reaches the page names with the captions.
    Language::current().openFile(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"));
    // The translate message is sent synchronously, so the names are already updated when the loop
    // below reads them.
    QEvent translate(skins::eventTypeOf(kMsgTranslate));
    QCoreApplication::sendEvent(&form, &translate);
    // The names are copied out before the language is closed, and they are compared only
    // afterwards.
    QStringList pages;
    for (int i = 0; i < form.TabBox->count(); ++i)
        pages << form.TabBox->item(i)->text();
    Language::current().close();
    EXPECT_EQ(pages, (QStringList{QStringLiteral("File info"), QStringLiteral("Audio CD"),
                                  QStringLiteral("Statistics"), QStringLiteral("Internet radio")}));
}

TEST_F(MediaLibTest, RadioPageScanAddAndFind)
{
    test::FakeDirectory server;
    // Only the rock tag answers, and it answers late with two stations, the first with a long
    // name. Every other request gets an empty list.
    server.route = [](const QByteArray &target) {
        if (target.startsWith("/json/stations/bytag/rock?"))
            return test::FakeAnswer{
                test::FakeAnswer::Late,
                "[{\"name\":\"Classic Rock Radio With A Very Long Name Indeed\",\"url\":"
                "\"http://rock.example/live\"},{\"name\":\"Second\",\"url\":\"http://two.example/\"}]",
                {},
                200};
        return test::FakeAnswer{test::FakeAnswer::Ok, QByteArray("[]")};
    };
    radio::DirectorySettings settings;
    // The directory is the fake server on the loopback address.
    settings.server = server.base();
    form->setDirectorySettings([settings] { return settings; });
    // The width decides where the long station name is cut.
    form->resize(400, 300);
    form->show();
    form->showPage(3);

    form->ScanClick();
    // Because the rock answer comes late, the scan is still running here, so the second click
    // finds Scan disabled and does nothing.
    EXPECT_FALSE(form->Scan->isEnabled()) << "Scan while scanning";
    form->ScanClick(); // ignored
    // The end of the scan shows as Scan becoming enabled again.
    ASSERT_TRUE(test::waitFor([&] { return form->Scan->isEnabled(); }, 20000));
    EXPECT_EQ(form->StatusRadio->text(), QStringLiteral("Поиск завершен!"));
    EXPECT_EQ(form->RadioProgress->value(), 100);
    ASSERT_EQ(form->GenreList->count(), 2);
    EXPECT_EQ(form->GenreList->itemText(0), QStringLiteral("Все жанры"));
    // Only the tag that returned stations gets a genre line, listed after the all-genres line.
    EXPECT_EQ(form->GenreList->itemText(1), QStringLiteral(" - Rock"));
    ASSERT_EQ(form->RadioList->count(), 2);
    // The long name is cut and followed by the "...   " marker; new stations start unchecked.
    EXPECT_TRUE(form->RadioList->item(0)->text().contains(QStringLiteral("...   ")));
    EXPECT_EQ(form->RadioList->item(0)->checkState(), Qt::Unchecked);

    ScriptedDialogs dialogs;
    // Find by address: the first match refused, the second taken.
    dialogs.inputAnswers << std::optional<QString>(QStringLiteral("*.EXAMPLE*"));
    // The first match is refused with No, the second accepted with Yes, and Ok closes the closing
    // message. The uppercase pattern matching the lowercase addresses shows that the search
    // ignores case.
    dialogs.buttonAnswers << DialogButton::No << DialogButton::Yes << DialogButton::Ok;
    form->FindClick();
    EXPECT_EQ(form->RadioList->currentRow(), 1);
    ASSERT_EQ(dialogs.messages().size(), 3);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Найден инет поток : Classic")));
    EXPECT_EQ(dialogs.messages()[2], QStringLiteral("Поиск завершен"));

    // Add twice: two "Radio List" playlists with the checked station.
    form->RadioList->item(1)->setCheckState(Qt::Checked);
    form->AddClick();
    form->AddClick();
    EXPECT_EQ(model.playlistNames(),
              (QStringList{QStringLiteral("Radio List"), QStringLiteral("Radio List")}));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rows().at(0).entry->Micro.FileName, QStringLiteral("http://two.example/"));

    // A second scan starts from empty lists.
    form->ScanClick();
    // A new scan empties both lists before any answer arrives.
    EXPECT_EQ(form->GenreList->count(), 0);
    EXPECT_EQ(form->RadioList->count(), 0);
    // Stop ends the scan at once, with the same finished status as a scan that completes.
    form->StopClick();
    EXPECT_TRUE(form->Scan->isEnabled());
    EXPECT_EQ(form->StatusRadio->text(), QStringLiteral("Поиск завершен!"));
}
