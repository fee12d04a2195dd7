// The main window's side of the burner: nothing of it (the disc libraries included) is in the
// process before it is asked for; Alt+C and the menu item open it with the chooser, the letters
// "B" and "W" with their disc kind and file; the player's close waits for a running job and
// takes the burner window along otherwise. Its own process, so the maps are not those of other
// tests.
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "burner/burnrules.h"
#include "burner/discburner.h"
#include "burner/window/burnerform.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/startup/commandline.h"
#include "skins/engine/skinmanager.h"
#include "testenv.h"
#include "ui/windowregistry.h"

#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace orva3;
using forms::TORVA3CDBurner;

namespace {

bool discLibrariesMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = maps.readAll();
    return text.contains("libburn") || text.contains("libisofs") || text.contains("liborva3_burn");
}

TORVA3CDBurner *find()
{
    return ui::WindowRegistry::instance().find<TORVA3CDBurner>(QStringLiteral("ORVA3CDBurner"));
}

QStringList rowNames(TORVA3CDBurner *w)
{
    QStringList out;
    for (int i = 0; i < w->ListView1->topLevelItemCount(); ++i)
        out << w->ListView1->topLevelItem(i)->text(0);
    return out;
}

TEST(BurnerShell, OpenedOnFirstUseByKeyMenuAndLettersAndTheCloseWaitsForAJob)
{
    const QString dir = test::makeTempDir(QStringLiteral("burnshell"));
    qputenv(burner::kDrivesVariable, (dir + QStringLiteral("/drive.iso")).toLocal8Bit());
    test::writeFile(paths::settingsPath(), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");
    ScriptedDialogs dialogs;
    options() = Options{};
    skins::TSkinManager::instance().resetForTests();
    audio::OutputSpec spec;
    spec.kind = audio::OutputSpec::Null;
    spec.realTime = true;
    ASSERT_TRUE(audio::Engine::instance().init(1, 44100, spec));
    auto window = std::make_unique<shell::MainWindow>();
    QCoreApplication::processEvents();

    EXPECT_EQ(find(), nullptr);
    EXPECT_FALSE(discLibrariesMapped()) << "the disc libraries were loaded before the burner opened";

    // Alt+C: the chooser, nothing scanned yet.
    QTest::keyClick(window->form(), Qt::Key_C, Qt::AltModifier);
    TORVA3CDBurner *w = find();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Pages->currentWidget(), w->Panel1);
    EXPECT_FALSE(discLibrariesMapped());
    // The menu item reaches the same window.
    EXPECT_TRUE(window->commands().run(QStringLiteral("CD1Click")));
    EXPECT_EQ(find(), w);

    // "W" on the open chooser: an audio compilation with the file.
    const QString wav = test::writeFile(dir + QStringLiteral("/tone.wav"), QByteArray());
    {
        // 1 s of 44.1 kHz 16-bit stereo silence
        QByteArray pcm(176400, '\0');
        QByteArray h("RIFF");
        auto le32 = [&h](quint32 v) {
            for (int i = 0; i < 4; ++i)
                h.append(char(v >> (8 * i)));
        };
        auto le16 = [&h](quint16 v) { h.append(char(v & 0xff)).append(char(v >> 8)); };
        le32(36 + pcm.size());
        h.append("WAVEfmt ");
        le32(16);
        le16(1);
        le16(2);
        le32(44100);
        le32(176400);
        le16(4);
        le16(16);
        h.append("data");
        le32(pcm.size());
        test::writeFile(wav, h + pcm);
    }
    shell::CommandLineExecutor letters(window->commandTarget());
    letters.ExecuteCommandLine(QStringLiteral("W ") + wav);
    EXPECT_EQ(find(), w);
    EXPECT_EQ(w->compilation().kind(), burner::DiscKind::Audio);
    EXPECT_EQ(rowNames(w), QStringList{QStringLiteral("tone.wav")});
    ASSERT_TRUE(test::waitFor([w] { return w->devicesReady(); }));
    EXPECT_TRUE(discLibrariesMapped()); // the drive scan loaded them

    // The window goes with its close; "B" makes a new one with a data disc and its file.
    QPointer<TORVA3CDBurner> guard(w);
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    const QString doc = test::writeFile(dir + QStringLiteral("/readme.txt"), "text\n");
    letters.ExecuteCommandLine(QStringLiteral("B ") + doc);
    w = find();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->compilation().kind(), burner::DiscKind::Data);
    EXPECT_EQ(w->Pages->currentWidget(), w->Panel); // the chooser skipped
    EXPECT_EQ(rowNames(w), QStringList{QStringLiteral("readme.txt")});
    // A missing file still opens the window and adds nothing; a second file joins the shown folder.
    letters.ExecuteCommandLine(QStringLiteral("B ") + dir + QStringLiteral("/missing.txt"));
    letters.ExecuteCommandLine(QStringLiteral("B ") + wav);
    EXPECT_EQ(find(), w);
    EXPECT_EQ(rowNames(w), (QStringList{QStringLiteral("readme.txt"), QStringLiteral("tone.wav")}));

    // While a job runs the player refuses to close; afterwards its close takes the burner along.
    ASSERT_TRUE(test::waitFor([w] { return w->devicesReady(); }));
    w->ComboBox1->setCurrentIndex(w->ComboBox1->findText(QStringLiteral("O.R.V.A.3 Pro Iso Builder")));
    dialogs.saveAnswers << dir + QStringLiteral("/out.iso");
    w->BitBtn3Click();
    ASSERT_TRUE(w->Busy());
    EXPECT_EQ(ui::WindowRegistry::instance().busyWindows(), QStringList{QStringLiteral("ORVA3CDBurner")});
    EXPECT_FALSE(window->form()->close());
    EXPECT_TRUE(window->form()->isVisible());
    EXPECT_TRUE(find());
    ASSERT_TRUE(test::waitFor([w] { return !w->Busy(); }, 60000));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/out.iso")));
    // A termination signal does not wait for a job: it is cancelled and the close goes through.
    dialogs.saveAnswers << dir + QStringLiteral("/out2.iso");
    w->BitBtn3Click();
    ASSERT_TRUE(w->Busy());
    window->EndWorkForQuit();
    EXPECT_FALSE(w->Busy());
    guard = w;
    EXPECT_TRUE(window->form()->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    window.reset();
    audio::Engine::instance().free();
    qunsetenv(burner::kDrivesVariable);
}

} // namespace
