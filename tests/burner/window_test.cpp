// The burner window driven as a user would, on pseudo-drives and image files: folders and songs
// dropped, the totals, which buttons a device enables, an image written through the image
// builder item and read back by xorriso, the process display, a second "Запись", the refused
// close, a self-playing disc, the session list and the device information, the English texts.
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "base/settings.h"
#include "burner/burnrules.h"
#include "burner/discburner.h"
#include "burner/window/burndialog.h"
#include "burner/window/burnerform.h"
#include "burner/window/deviceinfoform.h"
#include "burner/window/multisession.h"
#include "dropfiles.h"
#include "testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

// Lets gtest print a QString in a failure message as quoted UTF-8 text instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace orva3;
using burner::DiscKind;
using forms::TORVA3CDBurner;

namespace {

// Lists every regular file in an image with xorriso; the exit status and stderr are ignored, so a
// failed run returns whatever reached stdout, possibly nothing, and the callers' checks for quoted
// paths such as '/src/Песня.txt' then fail.
QString xorrisoFind(const QString &image)
{
    QByteArray out, err;
    test::runProgram(QStringLiteral("xorriso"),
                     {QStringLiteral("-indev"), image, QStringLiteral("-find"), QStringLiteral("/"),
                      QStringLiteral("-type"), QStringLiteral("f")},
                     &out, &err);
    return QString::fromUtf8(out);
}

// Writes a 440 Hz stereo sine of the given length with ffmpeg, which picks the container from the
// extension of path; -y overwrites an older file. The path is returned whether or not ffmpeg
// succeeded, so callers check haveTool first.
QString tone(const QString &path, double seconds)
{
    test::runProgram(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-ac"),
                      QStringLiteral("2"), path});
    return path;
}

// Each test gets a fresh temporary folder and exactly one pseudo-drive file announced through the
// drive variable; the fixture owns the form and deletes it in TearDown.
class BurnerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = test::makeTempDir(QStringLiteral("burnwin"));
        drive = dir + QStringLiteral("/drive.iso");
        // The burner then lists this file as a drive, shown in the device box as "stdio:" followed
        // by the path.
        qputenv(burner::kDrivesVariable, drive.toLocal8Bit());
    }
    void TearDown() override
    {
        if (form) {
            // Deleting the window while a write job still runs would leave that job without its
            // window, so TearDown waits up to 60 s first; if the wait fails, the ASSERT returns
            // early and the variable stays set.
            ASSERT_TRUE(test::waitFor([this] { return !form->burner().busy(); }, 60000));
            delete form;
        }
        qunsetenv(burner::kDrivesVariable);
    }
    // Opens the window the way a user does: the disc kind is chosen on the chooser and Button2
    // (its "Create") leads to the compilation page, and the drive scan then runs until
    // devicesReady turns true.
    TORVA3CDBurner &open(DiscKind kind)
    {
        form = new TORVA3CDBurner;
        // URLs the window would hand to the desktop are recorded as local paths instead, so
        // N11Click and N12Click can be checked without launching anything.
        form->setShellOpener([this](const QUrl &url) { opened << url.toLocalFile(); });
        form->show();
        (kind == DiscKind::Audio ? form->RadioAudio : form->RadioData)->setChecked(true);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        // An EXPECT rather than an ASSERT, because ASSERT cannot be used in a function returning a
        // reference; on timeout the test goes on with no devices listed.
        EXPECT_TRUE(test::waitFor([this] { return form->devicesReady(); }));
        return *form;
    }
    void drop(const QStringList &paths)
    {
        // Drops at the centre of the list so the drop lands on the compilation view and not on
        // another child widget.
        ASSERT_TRUE(test::dropFiles(form, form->ListView1->geometry().center(), paths));
    }
    // "name | size | type" of every row.
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < form->ListView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *r = form->ListView1->topLevelItem(i);
            out << r->text(0) + QStringLiteral(" | ") + r->text(1) + QStringLiteral(" | ") + r->text(2);
        }
        return out;
    }
    // findItems without a recursive flag matches top-level rows only, so the name must be unique
    // among the rows of the current folder.
    void select(const QString &name)
    {
        form->ListView1->clearSelection();
        const QList<QTreeWidgetItem *> found = form->ListView1->findItems(name, Qt::MatchExactly);
        // Exactly one match is required, so a duplicate name such as a second dropped copy must be
        // selected by its renamed form.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        form->ListView1->setCurrentItem(found.first());
        found.first()->setSelected(true);
    }
    void chooseDevice(const QString &name)
    {
        const int i = form->ComboBox1->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        form->ComboBox1->setCurrentIndex(i);
    }
    // Column 1 of the process log, headed "Command" in the English texts.
    QStringList logTexts() const
    {
        QStringList out;
        for (int i = 0; i < form->ListView2->topLevelItemCount(); ++i)
            out << form->ListView2->topLevelItem(i)->text(1);
        return out;
    }

    QString dir, drive;
    QStringList opened;
    ScriptedDialogs dialogs;
    TORVA3CDBurner *form = nullptr;
};

TEST_F(BurnerWindowTest, DroppedFolderAndSongsTotalsAndTheEnablingRule)
{
    const QString src = dir + QStringLiteral("/Музыка");
    test::writeFile(src + QStringLiteral("/a.txt"), QByteArray(1000, 'a'));
    test::writeFile(src + QStringLiteral("/sub/b.bin"), QByteArray(3000, 'b'));
    // The hidden 5000-byte file is left out of the compilation: 1000 + 3000 + 4096 = 8096 bytes,
    // and 8096 / 1024 = 7.9 Kb, with no room for another 5000.
    test::writeFile(src + QStringLiteral("/.hidden"), QByteArray(5000, 'h'));
    const QString song = test::writeFile(dir + QStringLiteral("/song.mp3"), QByteArray(2048, 's'));

    // Built without show and without the scan, only to check the defaults of a fresh window; form
    // is reset to null so open can create the real one.
    form = new TORVA3CDBurner;
    EXPECT_EQ(form->windowTitle(), QStringLiteral("O.R.V.A. Data/Audio CD Burner"));
    EXPECT_EQ(form->Pages->currentWidget(), form->Panel1);
    EXPECT_TRUE(form->RadioData->isChecked()); // preselected
    delete form;
    form = nullptr;

    open(DiscKind::Data);
    EXPECT_EQ(form->Pages->currentWidget(), form->Panel);
    // The drives of ORVA3_BURN_DRIVES, then the image builder item.
    ASSERT_GE(form->ComboBox1->count(), 2);
    EXPECT_EQ(form->ComboBox1->itemText(form->ComboBox1->count() - 1),
              QStringLiteral("O.R.V.A.3 Pro Iso Builder"));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("CD:\\"));

    // The song is dropped twice; the second copy gets the name "song (0).mp3" rather than
    // replacing the first.
    drop({src, song, song});
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Музыка |  | Папка"),
                                   QStringLiteral("song.mp3 | 2.0 Kb | MP3 audio"),
                                   QStringLiteral("song (0).mp3 | 2.0 Kb | MP3 audio")}));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("7.9 Kb")); // 1000 + 3000 + 2 × 2048
    EXPECT_EQ(form->Label5->text(), QStringLiteral("700 Mb"));

    // Entering the folder and going up again; the tree drop-down makes a path current.
    select(QStringLiteral("Музыка"));
    form->ListView1DblClick();
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("CD:\\Музыка\\"));
    // Inside the folder only its direct entries appear, and the hidden file is missing here as
    // well.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("sub |  | Папка"),
                                   QStringLiteral("a.txt | 1000 b | plain text document")}));
    QTest::keyClick(form, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("CD:\\"));
    // The tree dialog reports a chosen path through the callback, which makes it current and
    // refreshes the list; it shows a single top-level item, the root.
    forms::TBurnDialog tree(form->compilation(), [this](const QString &p) {
        form->compilation().setCurrentPath(p);
        form->RefreshList();
    });
    EXPECT_EQ(tree.TreeView1->topLevelItemCount(), 1);
    tree.choose(QStringLiteral("CD:\\Музыка\\sub\\"));
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("CD:\\Музыка\\sub\\"));
    ASSERT_EQ(rows().size(), 1);
    // b.bin is 3000 bytes, 3000 / 1024 = 2.93, shown as "2.9 Kb"; the type text is not fixed, so
    // only the start of the row is compared.
    EXPECT_TRUE(rows()[0].startsWith(QStringLiteral("b.bin | 2.9 Kb | "))) << rows()[0].toStdString();
    // N7Click goes up one folder, so two clicks lead from sub back to the root before the next
    // steps.
    form->N7Click();
    form->N7Click();

    // Ctrl+N, F2 and Del on the compilation.
    QTest::keyClick(form, Qt::Key_N, Qt::ControlModifier);
    EXPECT_TRUE(rows().contains(QStringLiteral("Новая папка |  | Папка")));
    select(QStringLiteral("Новая папка"));
    dialogs.inputAnswers << QStringLiteral("Обложки");
    QTest::keyClick(form, Qt::Key_F2);
    EXPECT_EQ(dialogs.asked.last().caption, QStringLiteral("Переименование"));
    EXPECT_EQ(dialogs.asked.last().text, QStringLiteral("Имя:"));
    EXPECT_TRUE(rows().contains(QStringLiteral("Обложки |  | Папка")));
    select(QStringLiteral("song (0).mp3"));
    QTest::keyClick(form, Qt::Key_Delete);
    // Removing one copy of the song: 8096 − 2048 = 6048 bytes, 6048 / 1024 = 5.9 Kb.
    EXPECT_EQ(form->Label4->text(), QStringLiteral("5.9 Kb"));
    select(QStringLiteral("song.mp3"));
    // N12Click opens the folder holding the selected file and N11Click opens the file itself,
    // hence the order dir, song.
    form->N12Click();
    form->N11Click();
    EXPECT_EQ(opened, (QStringList{dir, song}));

    // The enabling rule: a pseudo-drive writes and erases; the image builder only writes.
    chooseDevice(QStringLiteral("stdio:") + drive);
    EXPECT_TRUE(form->BitBtn3->isEnabled());
    EXPECT_TRUE(form->BitBtn5->isEnabled());
    chooseDevice(QStringLiteral("O.R.V.A.3 Pro Iso Builder"));
    EXPECT_TRUE(form->BitBtn3->isEnabled());
    EXPECT_FALSE(form->BitBtn5->isEnabled());

    // The lower "Очистить" starts an empty compilation of the same kind.
    form->BitBtn9Click();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(form->Label4->text(), QStringLiteral("0 b"));
}

TEST_F(BurnerWindowTest, AudioDiscTakesWhatADecoderAcceptsAndHasNoImageItem)
{
    // Real decodable files are needed here, so the test is skipped without ffmpeg.
    if (!test::haveTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg missing";
    const QString wav = tone(dir + QStringLiteral("/one.wav"), 3);
    const QString ogg = tone(dir + QStringLiteral("/two.ogg"), 2);
    const QString text = test::writeFile(dir + QStringLiteral("/notes.txt"), "not audio\n");
    open(DiscKind::Audio);
    for (int i = 0; i < form->ComboBox1->count(); ++i)
        EXPECT_NE(form->ComboBox1->itemText(i), QStringLiteral("O.R.V.A.3 Pro Iso Builder"));
    EXPECT_FALSE(form->Edit1->isVisible()); // no folders on an audio disc
    EXPECT_FALSE(form->N8->isEnabled());
    // The text file and the folder are refused; only files a decoder accepts become tracks, and
    // their lengths add up to 3 + 2 = 5 s.
    drop({wav, ogg, text, dir});
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("one.wav | 00:00:03 | WAV audio"),
                                   QStringLiteral("two.ogg | 00:00:02 | Ogg Vorbis audio")}));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("00:00:05"));
    EXPECT_EQ(form->Label5->text(), QStringLiteral("80 min"));
    EXPECT_TRUE(form->BitBtn3->isEnabled()); // the pseudo-drive writes audio sessions
}

// No drive writes audio discs: the window says so and offers a cue/bin image through a file
// drive; declined, it closes.
TEST_F(BurnerWindowTest, AudioDiscWithoutAWriterOffersAnImageFile)
{
    // Without the variable only real drives are scanned, and the test means something only on a
    // machine that has none.
    qunsetenv(burner::kDrivesVariable);
    if (!burner::DiscBurner::devices().isEmpty())
        GTEST_SKIP() << "this machine has a writer";
    const QString cue = dir + QStringLiteral("/disc.cue");
    // Both answers run in the same test; the dialog script and the record of questions are reset
    // on each pass, and a new window is made each time.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        dialogs.asked.clear();
        dialogs.buttonAnswers = {accept ? DialogButton::Yes : DialogButton::No};
        // The file answer has no extension; the drive address becomes "stdio:" followed by
        // dir/disc.cue, so the window adds ".cue" itself.
        dialogs.saveAnswers = {dir + QStringLiteral("/disc")};
        form = new TORVA3CDBurner;
        form->show();
        form->RadioAudio->setChecked(true);
        QTest::mouseClick(form->Button2, Qt::LeftButton);
        // The question comes after the asynchronous scan, so the test waits for it rather than
        // checking right after the click.
        ASSERT_TRUE(test::waitFor([this] { return !dialogs.asked.isEmpty(); }));
        EXPECT_TRUE(dialogs.messages().value(0).startsWith(
            QStringLiteral("Не найдено ни одного устройства, которое может записать аудио диск.")))
            << dialogs.messages().value(0).toStdString();
        if (!accept) {
            EXPECT_TRUE(test::waitFor([this] { return !form->isVisible(); }));
            delete form;
            form = nullptr;
            continue;
        }
        ASSERT_TRUE(test::waitFor([this] { return form->devicesReady(); }));
        ASSERT_EQ(form->ComboBox1->count(), 1);
        EXPECT_EQ(form->drives().value(0).address, QStringLiteral("stdio:") + cue);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Pages->currentWidget(), form->Panel);
        // Two dialogs in total: the yes/no question, then the save dialog for the image file.
        EXPECT_EQ(dialogs.asked.size(), 2); // the question and the file
    }
}

TEST_F(BurnerWindowTest, ImageThroughTheBuilderItemWithProgressOneJobAndNoClose)
{
    if (!test::haveTool(QStringLiteral("xorriso")))
        GTEST_SKIP() << "xorriso missing";
    const QString src = dir + QStringLiteral("/src");
    test::writeFile(src + QStringLiteral("/Песня.txt"), "первая\n");
    // Large enough for the 100 ms status poll to see the write.
    QFile big(src + QStringLiteral("/big.dat"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // qint64(300) << 20 gives 314572800 bytes, 300 MiB, so the write lasts several polls.
    ASSERT_TRUE(big.resize(qint64(300) << 20));
    big.close();
    // An existing out.iso with known content lets the test see the replace question and that No
    // leaves the file as it was.
    const QString old = test::writeFile(dir + QStringLiteral("/out.iso"), "an older file");

    open(DiscKind::Data);
    drop({src});
    EXPECT_EQ(rows(), QStringList{QStringLiteral("src |  | Папка")});
    chooseDevice(QStringLiteral("O.R.V.A.3 Pro Iso Builder"));
    // The field shows the options' title (never empty); typing replaces it.
    EXPECT_FALSE(form->Edit2->text().isEmpty());
    // Ctrl+A selects the shown title, so the typed text replaces it instead of being appended.
    QTest::keyClick(form->Edit2, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->Edit2, QStringLiteral("MYDISC"));
    // The title reaches the settings file as soon as it is typed, without any save.
    EXPECT_EQ(IniFile(paths::settingsPath()).readString(QStringLiteral("CDBURNER"), QStringLiteral("TITLE")),
              QStringLiteral("MYDISC"));
    // The settings written when the program closes keep it too, and the view style.
    form->N20Click(1);
    SaveOptions(Settings::instance(), QString());
    EXPECT_EQ(IniFile(paths::settingsPath()).readString(QStringLiteral("CDBURNER"), QStringLiteral("TITLE")),
              QStringLiteral("MYDISC"));
    EXPECT_EQ(
        IniFile(paths::settingsPath()).readInteger(QStringLiteral("BURNER"), QStringLiteral("ViewStyle"), 0),
        1);
    form->N20Click(3);

    int bestBar = 0, progressReports = 0;
    QStringList statuses;
    // The form is the context object of each connection, so the lambdas are disconnected with the
    // form and the captured locals are never used later.
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, form,
                     [&](int v) { bestBar = std::max(bestBar, v); });
    QObject::connect(&form->burner(), &burner::DiscBurner::OnProgress, form,
                     [&](const burner::ProgressTexts &, int) { ++progressReports; });
    QObject::connect(&form->burner(), &burner::DiscBurner::statusText, form,
                     [&](const QString &t) { statuses << t; });

    // "out.img" becomes "out.iso", a different file that exists: asked first, No keeps it.
    dialogs.saveAnswers << dir + QStringLiteral("/out.img");
    dialogs.buttonAnswers << DialogButton::No;
    QTest::mouseClick(form->BitBtn3, Qt::LeftButton);
    EXPECT_FALSE(form->burner().busy());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0],
              QStringLiteral("Файл ") + dir + QStringLiteral("/out.iso существует заменить?"));
    EXPECT_EQ(test::readFile(old), QByteArray("an older file"));

    // The same answer with Yes replaces the old file and starts the job; the process page and its
    // buttons switch at once, before any progress arrives.
    dialogs.saveAnswers << dir + QStringLiteral("/out.img");
    dialogs.buttonAnswers << DialogButton::Yes;
    form->BitBtn3Click();
    ASSERT_TRUE(form->burner().busy());
    EXPECT_TRUE(form->Busy());
    EXPECT_EQ(form->Pages->currentWidget(), form->Process);
    EXPECT_FALSE(form->Button1->isVisible()); // "Выполнено" only when no job runs
    EXPECT_TRUE(form->Button4->isVisible());
    EXPECT_FALSE(form->BitBtn3->isEnabled());
    // A second "Запись" neither asks nor starts anything; the window keeps open.
    const int asked = dialogs.asked.size();
    form->BitBtn3Click();
    form->commands().run(QStringLiteral("BitBtn3Click"));
    EXPECT_EQ(dialogs.asked.size(), asked);
    // A running job makes close return false, and the window stays visible.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    // Writing 300 MiB may be slow, hence the longer wait of 120 s.
    ASSERT_TRUE(test::waitFor([this] { return !form->burner().busy(); }, 120000));
    EXPECT_TRUE(form->Button1->isVisible());
    EXPECT_FALSE(form->Button4->isVisible());
    const QStringList log = logTexts();
    EXPECT_EQ(log,
              (QStringList{QStringLiteral("Инитиализация "), QStringLiteral("Добавление файлов к образу"),
                           QStringLiteral("Создание образа-ISO..."), QStringLiteral("Запись завершена!")}));
    EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Запись завершена!"));
    EXPECT_GT(progressReports, 0);
    EXPECT_GT(bestBar, 0);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Сохранение [out.iso]")))
        << statuses.join(u'\n').toStdString();
    EXPECT_TRUE(form->DataLabel->text().endsWith(QStringLiteral(" Mb")))
        << form->DataLabel->text().toStdString();
    EXPECT_FALSE(form->ElapsedLabel->text().isEmpty());

    // Each path in the xorriso listing appears in single quotes, which is how the expected entries
    // are matched.
    const QString listing = xorrisoFind(dir + QStringLiteral("/out.iso"));
    EXPECT_TRUE(listing.contains(QStringLiteral("'/src/Песня.txt'")))
        << listing.toStdString() << QFileInfo(dir + QStringLiteral("/out.iso")).size();
    EXPECT_TRUE(listing.contains(QStringLiteral("'/src/big.dat'"))) << listing.toStdString();
    // A leftover ".part" file would mean the finished image was not moved into place.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/out.iso.part")));

    // "Выполнено" brings the compilation back.
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(form->Pages->currentWidget(), form->Panel);
    EXPECT_TRUE(form->BitBtn3->isEnabled());
    EXPECT_TRUE(form->close());
    delete form;
    form = nullptr;
}

TEST_F(BurnerWindowTest, SelfPlayingDiscCarriesThePlayerAndItsStartFiles)
{
    if (!test::haveTool(QStringLiteral("xorriso")))
        GTEST_SKIP() << "xorriso missing";
    const QString a = test::writeFile(dir + QStringLiteral("/music/a.mp3"), QByteArray(4000, 'a'));
    const QString b = test::writeFile(dir + QStringLiteral("/music/b c.ogg"), QByteArray(4000, 'b'));
    // The playlist names a.mp3, a missing gone.mp3 and "b c.ogg"; the missing entry must reach
    // neither the compilation nor the image.
    const QString list = test::writeFile(
        dir + QStringLiteral("/mix.m3u"),
        (a + QStringLiteral("\n") + dir + QStringLiteral("/gone.mp3\n") + b + QStringLiteral("\n")).toUtf8());
    // A minimal language file in the config folder is made current so the disc must carry
    // Config/English.lng and name it as LAngFile in its settings.
    test::writeFile(paths::configFolder() + QStringLiteral("/English.lng"), "[FILE]\r\nNAme=English\r\n");
    Language::current().open(paths::configFolder(), QStringLiteral("English.lng"));

    open(DiscKind::Data);
    dialogs.openAnswers << QStringList{list};
    // With autoplay the entries go into AUDIO and the player into ORVA, both at the root, listed
    // as the first two rows.
    QTest::keyClick(form, Qt::Key_I, Qt::ControlModifier); // "C автозагрузкой "
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("CD:\\"));
    EXPECT_EQ(rows().mid(0, 2),
              (QStringList{QStringLiteral("AUDIO |  | Папка"), QStringLiteral("ORVA |  | Папка")}));

    chooseDevice(QStringLiteral("O.R.V.A.3 Pro Iso Builder"));
    dialogs.saveAnswers << dir + QStringLiteral("/auto.iso");
    form->BitBtn3Click();
    ASSERT_TRUE(test::waitFor([this] { return !form->burner().busy(); }, 60000));
    const QString image = dir + QStringLiteral("/auto.iso");
    const QString listing = xorrisoFind(image);
    const QString program = QFileInfo(paths::executablePath()).fileName();
    for (const QString &path : {QStringLiteral("/AUDIO/a.mp3"), QStringLiteral("/AUDIO/b c.ogg"),
                                QStringLiteral("/Orva3.~s~"), QStringLiteral("/ORVA/") + program,
                                QStringLiteral("/ORVA/orva3.ini"), QStringLiteral("/ORVA/Config/English.lng"),
                                QStringLiteral("/autorun.inf"), QStringLiteral("/autorun.sh")})
        EXPECT_TRUE(listing.contains(QLatin1Char('\'') + path + QLatin1Char('\'')))
            << path.toStdString() << "\n"
            << listing.toStdString();
    EXPECT_FALSE(listing.contains(QStringLiteral("gone.mp3")));

    // Extracted as a desktop would see the disc: the start script runs, the settings open the list.
    const QString out = dir + QStringLiteral("/extracted");
    // osirrox extracts the whole image, and with it the executable bits of the start script and of
    // the player copy.
    ASSERT_EQ(
        test::runProgram(QStringLiteral("osirrox"), {QStringLiteral("-indev"), image,
                                                     QStringLiteral("-extract"), QStringLiteral("/"), out}),
        0);
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/autorun.sh")).isExecutable());
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/ORVA/") + program).isExecutable());
    // The start list holds the entries relative to the disc root, with CRLF line ends, and without
    // the missing file.
    EXPECT_EQ(test::readFile(out + QStringLiteral("/Orva3.~s~")),
              QByteArray("AUDIO/a.mp3\r\nAUDIO/b c.ogg\r\n"));
    EXPECT_TRUE(test::readFile(out + QStringLiteral("/autorun.inf")).startsWith("[AUTORUN]\r\nOPEN=ORVA\\"));
    const IniFile ini(out + QStringLiteral("/ORVA/orva3.ini"));
    EXPECT_EQ(ini.readString(QStringLiteral("PLAYLISTS"), QStringLiteral("File1")),
              QStringLiteral("../Orva3.~s~"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("PLAYLISTS"), QStringLiteral("Count"), 0), 1);
    EXPECT_EQ(ini.readString(QStringLiteral("MAIN"), QStringLiteral("LAngFile")),
              QStringLiteral("English.lng"));
    EXPECT_EQ(ini.readString(QStringLiteral("Visual"), QStringLiteral("Plugin1")),
              QStringLiteral("PixelBallet.svp"));
    EXPECT_FALSE(ini.readBool(QStringLiteral("SYSTEM"), QStringLiteral("FIRST"), true));
    Language::current().close();

    // Without autoplay the entries go into a folder named after the playlist, nothing else.
    form->BitBtn9Click();
    dialogs.openAnswers << QStringList{list};
    QTest::keyClick(form, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(form->Edit1->text(), QStringLiteral("CD:\\mix\\"));
    EXPECT_EQ(rows().size(), 2);
    form->N7Click();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("mix |  | Папка")});
}

TEST_F(BurnerWindowTest, SessionListImportsAndDeviceInformation)
{
    open(DiscKind::Data);
    forms::TMultiSession sessions(form->compilation(), QString(), [this] { form->RefreshList(); });
    sessions.showSessions(false, {}, QString());
    EXPECT_EQ(sessions.Label1->text(), QStringLiteral("Нельзя получить информацию о диске"));
    // Three sessions: the third has start −1 and gets no row. The expected times fit the start
    // plus 150 sectors at 75 per second: 0 gives 000:02:00, (11400 + 150) / 75 = 154 s gives
    // 002:34:00.
    sessions.showSessions(true, {{1, 0, 2048 * 300}, {2, 11400, -1}, {3, -1, 10}},
                          QStringLiteral("stdio file"));
    EXPECT_EQ(sessions.Label1->text(), QStringLiteral("stdio file"));
    ASSERT_EQ(sessions.ListView1->topLevelItemCount(), 2); // no row without a start
    EXPECT_EQ(sessions.ListView1->topLevelItem(0)->text(0), QStringLiteral("001"));
    EXPECT_EQ(sessions.ListView1->topLevelItem(0)->text(1), QStringLiteral("000:02:00"));
    EXPECT_EQ(sessions.ListView1->topLevelItem(0)->text(2), QStringLiteral("614400"));
    EXPECT_EQ(sessions.ListView1->topLevelItem(1)->text(1), QStringLiteral("002:34:00  ???? MB"));
    EXPECT_EQ(sessions.ListView1->topLevelItem(1)->text(2), QString());
    sessions.ListView1->setCurrentItem(sessions.ListView1->topLevelItem(0));
    sessions.Button1Click();
    EXPECT_EQ(form->compilation().sessionIndex(), 0);
    // Importing session 001 adds one row of 614400 / 1024 = 600.0 Kb, and the total grows to
    // match.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("001 | 600.0 Kb | Импортированая сессия")});
    EXPECT_EQ(form->Label4->text(), QStringLiteral("600.0 Kb"));

    burner::DriveEntry d;
    d.name = QStringLiteral("TEST Writer");
    d.caps.readCdr = d.caps.writeCdrw = d.caps.underrunProtection = true;
    // Speeds in KB/s: 7056 / 176.4 = 40 gives "40x", 8467 / 176.4 = 47.998 is rounded to "48x".
    d.caps.maxWriteKBs = 7056;
    d.caps.maxReadKBs = 8467;
    forms::TForm2 info(d);
    EXPECT_EQ(info.windowTitle(), QStringLiteral("O.R.V.A. 3 Device Info"));
    QStringList checked;
    for (const QCheckBox *box : info.boxes)
        if (box->isChecked())
            checked << box->text();
    EXPECT_EQ(checked, (QStringList{QStringLiteral("Read CDR"), QStringLiteral("Write CDRW"),
                                    QStringLiteral("Underrun Protection")}));
    // Seventeen capability boxes exist, and only the three flags set above are checked, in the
    // order of the boxes.
    EXPECT_EQ(info.boxes.size(), 17);
    EXPECT_EQ(info.Label2->text(), QStringLiteral("Max Write :  40x"));
    EXPECT_EQ(info.Label3->text(), QStringLiteral("Max Read  :  48x"));
}

TEST(BurnerWindowLanguage, EnglishTextsReachTheWindow)
{
    Language::current().openFile(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"));
    auto *form = new TORVA3CDBurner;
    // The form's posted events are delivered before the texts are read, so the checks see the
    // texts as they stand after those events.
    QCoreApplication::sendPostedEvents(form);
    EXPECT_EQ(form->Button2->text(), QStringLiteral("Create"));
    EXPECT_EQ(form->RadioAudio->text(), QStringLiteral("Audio disc"));
    EXPECT_EQ(form->BitBtn3->text(), QStringLiteral("Write"));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("Writing devices:"));
    EXPECT_EQ(form->N15->text(), QStringLiteral("Continue a multisession disc"));
    EXPECT_EQ(form->ProgressBar2->toolTip(), QStringLiteral("Buffer usage"));
    EXPECT_EQ(form->ListView2->headerItem()->text(1), QStringLiteral("Command"));
    EXPECT_EQ(form->Button1->text(), QStringLiteral("Done"));
    delete form;
    // The language is closed again so later tests in the same process see the default texts.
    Language::current().close();
}

} // namespace
