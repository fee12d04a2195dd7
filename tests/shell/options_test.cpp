// The options dialog: every control against its option (filled from the values in memory,
// written back by "Применить"), its side effects on the program, and its openers in the main
// window.
#include "audio/engine.h"
#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "base/settings.h"
#include "burner/window/burnerform.h"
#include "converter/window/encoderform.h"
#include "platform/hotkeybackend.h"
#include "platform/hotkeykeys.h"
#include "platform/xdgdesktop.h"
#include "player/player.h"
#include "player/replaygainsettings.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "shell/desktop/hkmform.h"
#include "shell/desktop/hotkeytable.h"
#include "shell/filetypes/menumodule.h"
#include "shell/filetypes/shellregistration.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/mainwindow.h"
#include "shell/options/optionform.h"
#include "shell/options/replaygaingroup.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/skinmanager.h"
#include "ui/windowregistry.h"

#include "testenv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;
using orva3::forms::ReplayGainGroup;
using orva3::forms::TOptionForm;

namespace {

// Records what the dialog asks of the program.
class RecordingHost : public OptionsHost, public NoOptionEffects {
public:
    // Returns the host itself, so every effect the host does not override is answered by the
    // NoOptionEffects base.
    OptionEffects &effects() override { return *this; }
    // The getters and setters read and write the fields below. A test seeds the values the dialog
    // fills in and reads back what Apply set.
    bool shuffle() const override { return shuffleOn; }
    bool repeat() const override { return repeatOn; }
    void setShuffle(bool on) override { shuffleOn = on; }
    void setRepeat(bool on) override { repeatOn = on; }
    int scrollInterval() const override { return scroll; }
    void setScrollInterval(int ms) override { scroll = ms; }
    int displayInterval() const override { return display; }
    void setDisplayInterval(int ms) override { display = ms; }
    // Counted rather than acted on, so a test can check that one Apply calls it once.
    void applyTransparency() override { ++transparencyCalls; }
    void setHiddenFromTaskbar(bool) override {}
    void pluginsChanged() override { ++pluginCalls; }
    HotkeyTable *hotkeys() override { return table; }
    void resetOptions() override { ++resets; }
    void switchLanguage(const QString &file) override { language = file; }
    void setAutoSaveInterval(int ms) override { autoSaveMs = ms; }
    void setScanSubfolders(bool on) override { scanSub = on ? 1 : 0; }
    void setTrayIconVisible(bool on) override { trayVisible = on ? 1 : 0; }
    void setProcessPriority(int priorityClass) override { priority = priorityClass; }

    // Values the dialog reads when built. -1 means the setter was never called: the bool setters
    // store only 0 or 1, and the priority test reads -1 before any change.
    bool shuffleOn = false, repeatOn = false;
    int scroll = 100, display = 50;
    int transparencyCalls = 0, pluginCalls = 0, resets = 0;
    int autoSaveMs = -1, scanSub = -1, trayVisible = -1, priority = -1;
    QString language;
    // Null unless a test sets it; hotkeys() then hands the dialog this table.
    HotkeyTable *table = nullptr;
};

// Grants every key.
class GrantingBackend : public platform::HotkeyBackend {
public:
    // Every grab succeeds and release does nothing, so the backend never refuses a key the table
    // assigns.
    Kind kind() const override { return Kind::X11; }
    bool grab(int, uint32_t) override { return true; }
    void release(int) override {}
};

// Reads a spin box or slider value, or a combo box's current index. Any other widget records a
// non-fatal failure and yields -1, so the comparison that follows fails as well.
int intOf(QWidget *w)
{
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return s->value();
    if (auto *s = qobject_cast<QSlider *>(w))
        return s->value();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentIndex();
    ADD_FAILURE() << "no number in " << qPrintable(w->objectName());
    return -1;
}

// Writes to the same three kinds; any other widget is left as it was, and the holds check after
// Apply reports the option that did not change.
void setInt(QWidget *w, int v)
{
    if (auto *s = qobject_cast<QSpinBox *>(w))
        s->setValue(v);
    else if (auto *s = qobject_cast<QSlider *>(w))
        s->setValue(v);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        c->setCurrentIndex(v);
}

// One control and its option; variant 0 and 1 are two different values of the option.
struct Pair {
    const char *control;
    // set writes a variant into Options and holds checks Options after Apply. shows checks the
    // widget after construction, and enter puts the other variant into the widget.
    std::function<void(Options &, int variant)> set;
    std::function<bool(const Options &, int variant)> holds;
    std::function<bool(QWidget *, int variant)> shows;
    std::function<void(QWidget *, int variant)> enter;
};

// For an inverted pair the box is checked when the option is false. With NoVideo and scanVideo,
// variant 0 sets scanVideo true and expects the box unchecked, since (0 == 0) != true is false.
Pair boolPair(const char *control, bool Options::*member, bool inverted = false)
{
    // variant 0: the option true; variant 1: false. The check box shows the opposite when inverted.
    return {
        control, [member](Options &o, int v) { o.*member = v == 0; },
        [member](const Options &o, int v) { return o.*member == (v == 0); },
        [inverted](QWidget *w, int v) {
            // qobject_cast gives null for a widget that is not a check box, so shows fails there
            // instead of reading through a null pointer.
            auto *c = qobject_cast<QCheckBox *>(w);
            return c && c->isChecked() == ((v == 0) != inverted);
        },
        [inverted](QWidget *w, int v) { qobject_cast<QCheckBox *>(w)->setChecked((v == 0) != inverted); }};
}

// A true/false option shown by a list whose entry trueIndex means true.
Pair listBoolPair(const char *control, bool Options::*member, int trueIndex)
{
    // Variant 0 selects trueIndex and variant 1 selects 1 - trueIndex, so the list's two meanings
    // must be entries 0 and 1. With trueIndex 0, variant 1 selects entry 1.
    return {control, [member](Options &o, int v) { o.*member = v == 0; },
            [member](const Options &o, int v) { return o.*member == (v == 0); },
            [trueIndex](QWidget *w, int v) { return (intOf(w) == trueIndex) == (v == 0); },
            [trueIndex](QWidget *w, int v) { setInt(w, v == 0 ? trueIndex : 1 - trueIndex); }};
}

Pair intPair(const char *control, int Options::*member, int a, int b)
{
    // Variant 0 stands for a and variant 1 for b, in the option and the widget alike, so for a
    // combo box the option holds the index itself.
    return {control, [=](Options &o, int v) { o.*member = v ? b : a; },
            [=](const Options &o, int v) { return o.*member == (v ? b : a); },
            [=](QWidget *w, int v) { return intOf(w) == (v ? b : a); },
            [=](QWidget *w, int v) { setInt(w, v ? b : a); }};
}

Pair textPair(const char *control, QString Options::*member, const char *a, const char *b)
{
    // Converted from UTF-8 once and captured by value, so the Cyrillic texts compare as written
    // and outlive the call.
    const QString ta = QString::fromUtf8(a), tb = QString::fromUtf8(b);
    return {control, [=](Options &o, int v) { o.*member = v ? tb : ta; },
            [=](const Options &o, int v) { return o.*member == (v ? tb : ta); },
            [=](QWidget *w, int v) { return qobject_cast<QLineEdit *>(w)->text() == (v ? tb : ta); },
            [=](QWidget *w, int v) { qobject_cast<QLineEdit *>(w)->setText(v ? tb : ta); }};
}

std::vector<Pair> allPairs()
{
    using O = Options;
    // Controls are found by objectName. Each pair's two values differ, so a control that ignores
    // its option fails in one of the two passes. For RecRate the intervals 100 and 500 ms show as
    // 1000 / 100 = 10 and 1000 / 500 = 2.
    return {
        // Converter
        boolPair("EncMessages", &O::encMessages),
        boolPair("ShowMessagesEnc", &O::showMessagesEnc),
        listBoolPair("ShowFromTray", &O::showFromTray, 0),
        boolPair("SavePath", &O::savePath),
        boolPair("DelInEnd", &O::delInEnd),
        boolPair("DelAlways", &O::delAlways),
        // Recorder: the rate shown is 1000 / Interval
        boolPair("RecMessages", &O::recMessages),
        boolPair("RecError", &O::recError),
        boolPair("MultiColor", &O::multiColor),
        boolPair("OverWrite", &O::overWrite),
        {"RecRate", [](O &o, int v) { o.recInterval = v ? 500 : 100; },
         [](const O &o, int v) { return o.recInterval == (v ? 500 : 100); },
         [](QWidget *w, int v) { return intOf(w) == (v ? 2 : 10); },
         [](QWidget *w, int v) { setInt(w, v ? 2 : 10); }},
        boolPair("BufferLimit", &O::bufferLimit),
        // Disc burner
        boolPair("EjectBurn", &O::ejectBurn),
        boolPair("EjectErase", &O::ejectErase),
        boolPair("ScanSub", &O::scanSub),
        boolPair("ShowMsg", &O::showMsg),
        textPair("DiscTitle", &O::discTitle, "My disc", "Другой диск"),
        boolPair("FinalCD", &O::finalCD),
        boolPair("Protect", &O::protect),
        boolPair("JFS", &O::jfs),
        boolPair("OPC", &O::opc),
        intPair("SpeedBox", &O::speedIndex, 5, 2),
        intPair("BurnBuffer", &O::burnBuffer, 10, 64),
        textPair("TmpFolder", &O::tmpFolder, "/tmp/a/", "/var/tmp/b/"),
        // Playlist
        textPair("IgnoreExts", &O::ignoreExts, "*.txt", "*.nfo;*.jpg"),
        textPair("IgnoreNames", &O::ignoreNames, "temp", "cache;old"),
        boolPair("NoVideo", &O::scanVideo, true),
        boolPair("NoAudio", &O::scanAudio, true),
        boolPair("SubDir", &O::subDir),
        boolPair("PlayOnStart", &O::playOnStart),
        boolPair("AutoScan", &O::autoScan),
        boolPair("AddInNew", &O::addInNew),
        boolPair("AutoPlay", &O::autoPlay),
        boolPair("AutoTrack", &O::autoTrack),
        boolPair("AutoList", &O::autoList),
        boolPair("StdName", &O::stdName),
        textPair("InfoTags", &O::infoTags, "%T%N", "%a - %N"),
        textPair("RunStr", &O::runStr, "%N", "%A %B"),
        intPair("ShowIndex", &O::showIndex, 1, 0),
        intPair("PlsFormat", &O::plsFormat, 0, 3),
        boolPair("SavePathPls", &O::savePathPls),
        boolPair("AutoSave", &O::autoSave),
        intPair("AutoSaveInt", &O::autoSaveInt, 10, 120),
        boolPair("DefaultNotSave", &O::defaultNotSave),
        // Player
        textPair("BmpFolder", &O::bmpFolder, "/tmp/shots/", "/tmp/другие/"),
        intPair("BmpFmt", &O::bmpFmt, 0, 2),
        listBoolPair("TimerMode", &O::timerForward, 0),
        boolPair("ShowStatus", &O::showStatus),
        intPair("Timeout", &O::timeout, 5000, 100),
        intPair("NetBuffer", &O::netBuffer, 100, 500),
        // System
        boolPair("HideTaskbar", &O::hideFromTaskbar),
        boolPair("Tray", &O::tray),
        boolPair("Logo", &O::logo),
        boolPair("MicroWin", &O::microWin),
        boolPair("PluginFirst", &O::pluginFirst),
        intPair("AlphaBlend", &O::alphaBlend, 255, 50),
    };
}

} // namespace

// Both ways for every control: the options in memory fill the controls, and the controls changed
// to the other value come back through "Применить".
TEST(OptionFormTest, EveryControlRoundTripsItsOption)
{
    // options() is shared by every test, so its values are saved here and restored at the end.
    const Options saved = options();
    const std::vector<Pair> pairs = allPairs();
    // Two passes with the variants swapped, so every control both shows and writes each of its two
    // values.
    for (int from : {0, 1}) {
        const int to = 1 - from;
        // The options are set before the form is built, because shows is checked right after
        // construction.
        for (const Pair &p : pairs)
            p.set(options(), from);
        RecordingHost host;
        // Shuffle, scroll and display come from the host, not from Options, so they are seeded on
        // the host, differently in each pass.
        host.shuffleOn = from == 1;
        host.scroll = from ? 300 : 100;
        host.display = from ? 70 : 40;
        // Deleted at the end of the pass. A fresh host and form per pass keep the call counts at
        // one Apply's worth.
        auto *form = new TOptionForm(host);
        for (const Pair &p : pairs) {
            QWidget *w = form->findChild<QWidget *>(QLatin1String(p.control));
            ASSERT_NE(w, nullptr) << p.control;
            // Each control is checked for the old value and at once given the new one, before
            // Apply reads them all.
            EXPECT_TRUE(p.shows(w, from)) << p.control << " does not show variant " << from;
            p.enter(w, to);
        }
        // With shuffle off the dialog shows Normal, since the host's repeat is false in both
        // passes.
        EXPECT_EQ(form->Shuffle->isChecked(), from == 1);
        EXPECT_EQ(form->Normal->isChecked(), from == 0);
        EXPECT_EQ(form->RunInterval->value(), host.scroll);
        EXPECT_EQ(form->VisInterval->value(), host.display);
        (to ? form->Shuffle : form->Repeat)->setChecked(true);
        form->RunInterval->setValue(to ? 300 : 100);
        form->VisInterval->setValue(to ? 70 : 40);
        form->Apply();
        for (const Pair &p : pairs)
            EXPECT_TRUE(p.holds(options(), to)) << p.control << " did not write variant " << to;
        EXPECT_EQ(host.shuffleOn, to == 1);
        EXPECT_EQ(host.repeatOn, to == 0);
        EXPECT_EQ(host.scroll, to ? 300 : 100);
        EXPECT_EQ(host.display, to ? 70 : 40);
        // What acts at once on the program.
        EXPECT_EQ(host.autoSaveMs, options().autoSaveInt * 60000);
        EXPECT_EQ(host.trayVisible, options().tray ? 1 : 0);
        EXPECT_EQ(host.scanSub, options().subDir ? 1 : 0);
        // Once each, because the host is new in each pass and Apply runs once.
        EXPECT_EQ(host.transparencyCalls, 1);
        EXPECT_EQ(host.pluginCalls, 1);
        delete form;
    }
    options() = saved;
}

// The ReplayGain group shows the settings file's keys and writes what the user chose.
TEST(OptionFormTest, ReplayGainGroupRoundTripsItsKeys)
{
    Settings &settings = Settings::instance();
    // Written before the form exists, so the group fills itself from these keys. They hold album
    // mode, a -3.5 dB preamp, 2 dB for files without data, and clipping not prevented.
    ReplayGainConfig stored{ReplayGainMode::Album, -3.5, 2, false};
    ASSERT_TRUE(writeReplayGainConfig(settings, stored));
    RecordingHost host;
    auto *form = new TOptionForm(host);
    ReplayGainGroup *group = form->ReplayGainBox;
    // Album mode is entry 2 of the mode list; Track, chosen below, is entry 1.
    EXPECT_EQ(group->RGMode->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(group->RGPreamp->value(), -3.5);
    EXPECT_DOUBLE_EQ(group->RGNoData->value(), 2.0);
    EXPECT_FALSE(group->RGNoClip->isChecked());
    group->RGMode->setCurrentIndex(1);
    group->RGPreamp->setValue(40); // held at +15 dB
    group->RGNoData->setValue(-6.5);
    group->RGNoClip->setChecked(true);
    form->Apply();
    const ReplayGainConfig written = readReplayGainConfig(settings);
    EXPECT_EQ(written.mode, ReplayGainMode::Track);
    EXPECT_DOUBLE_EQ(written.preampDb, 15.0);
    EXPECT_DOUBLE_EQ(written.noDataDb, -6.5);
    EXPECT_TRUE(written.preventClipping);
    EXPECT_EQ(settings.value(keys::replayGainPreamp), 150); // tenths of a dB in the file
    delete form;
    // Only the MODE key is removed afterwards; the other keys written above stay in the shared
    // settings.
    settings.deleteKey(QStringLiteral("REPLAYGAIN"), QStringLiteral("MODE"));
}

// Switches enable what they govern; the labels of the sliders and lists; the previews; the
// buttons at the bottom.
TEST(OptionFormTest, DependentControlsLabelsAndButtons)
{
    const Options saved = options();
    RecordingHost host;
    auto *form = new TOptionForm(host);
    // Checked and then unchecked, so the change signal fires even if the box started unchecked; a
    // check box signals only when its state changes.
    form->SavePath->setChecked(true);
    form->SavePath->setChecked(false);
    EXPECT_FALSE(form->OutFolder->isEnabled());
    EXPECT_FALSE(form->OutFolderBtn->isEnabled());
    // DelAlways follows DelInEnd in both directions.
    form->DelInEnd->setChecked(true);
    EXPECT_TRUE(form->DelAlways->isEnabled());
    form->DelInEnd->setChecked(false);
    EXPECT_FALSE(form->DelAlways->isEnabled());
    form->ShowMessagesEnc->setChecked(false);
    EXPECT_FALSE(form->ShowFromTray->isEnabled());

    form->AlphaBlend->setValue(50);
    EXPECT_EQ(form->AlphaStatus->text(), QStringLiteral("Статус: прозрачность  100%"));
    form->AlphaBlend->setValue(152);
    EXPECT_EQ(form->AlphaStatus->text(), QStringLiteral("Статус: прозрачность  50%"));
    form->AlphaBlend->setValue(255);
    EXPECT_EQ(form->AlphaStatus->text(), QStringLiteral("Статус: нормальный режим"));
    // Entry 5 reads "MAX", entry 3 a plain number of kb/s.
    form->SpeedBox->setCurrentIndex(5);
    EXPECT_EQ(form->SpeedLabel->text(), QStringLiteral("MAX kb/s"));
    form->SpeedBox->setCurrentIndex(3);
    EXPECT_EQ(form->SpeedLabel->text(), QStringLiteral("1500 kb/s"));
    form->BurnBuffer->setValue(32);
    EXPECT_EQ(form->BufferLabel->text(), QStringLiteral("32 Mbyte"));
    form->Timeout->setValue(700);
    EXPECT_EQ(form->TimeoutLabel->text(), QStringLiteral("700 мсек."));

    form->InfoTags->setText(QStringLiteral("%a - %N [%T]"));
    // The test stream's artist, title and three minutes.
    for (const char *part : {"O.R.V.A.3", "Test MP3", "03:00"})
        EXPECT_TRUE(form->InfoTagsPreview->text().contains(QLatin1String(part))) << part;
    // The preview must equal what the static formatPreview makes of the same string, and must
    // contain no '%', so every placeholder was replaced.
    form->RunStr->setText(QStringLiteral("%E %H"));
    EXPECT_EQ(form->RunStrPreview->text(), TOptionForm::formatPreview(QStringLiteral("%E %H")));
    EXPECT_FALSE(form->RunStrPreview->text().contains(u'%'));

    // The priority acts at once, before "Применить"; filling the dialog did not set it.
    EXPECT_EQ(host.priority, -1);
    // Picks 0 when the value is already 3 and 3 otherwise, so the value changes and its signal
    // fires. Both the host and the options must then carry it.
    form->Priority->setValue(form->Priority->value() == 3 ? 0 : 3);
    EXPECT_EQ(host.priority, form->Priority->value());
    EXPECT_EQ(options().priority, form->Priority->value());

    // A click on the label toggles the plugin-first box.
    const bool before = form->PluginFirst->isChecked();
    // The label is clicked, not the box, so the toggle shows the label passes the click on.
    QTest::mouseClick(form->PluginFirstLabel, Qt::LeftButton);
    EXPECT_NE(form->PluginFirst->isChecked(), before);

    // "По умолчанию" resets through the host and closes; "Применить" applies and closes.
    QPointer<TOptionForm> guard(form);
    form->show();
    QTest::mouseClick(form->DefaultBtn, Qt::LeftButton);
    EXPECT_EQ(host.resets, 1);
    // A deletion queued with deleteLater takes place only when these events are delivered, so they
    // are sent before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "the dialog frees itself when closed";
    options() = saved;
}

// The file-type, autostart and integration pages show what the desktop's files say and
// "Применить" changes those files; the file-type check marks reach section FILES at once; the
// buttons of the file-type page associate, list the backups with their dates and restore.
TEST(OptionFormTest, DesktopIntegrationPagesRoundTrip)
{
    using AP = ShellRegistration::AutoPlay;
    // The environment points menu registration at the fake module and a log file; the language
    // test reads such a log.
    const QString menuLog = test::makeTempDir(QStringLiteral("menu")) + QStringLiteral("/menu.log");
    qputenv("FAKE_MENU_LOG", QFile::encodeName(menuLog));
    qputenv("ORVA3_MENU_MODULE", ORVA3_FAKE_MENU_MODULE);
    // Seeds the state the dialog must read: folder verbs on, autoplay for audio CDs on, and
    // autostart place 2 with the agent. The dialog shows that as AutostartSystem and
    // AutostartAgent checked.
    const ShellRegistration reg; // this program, as the dialog sees it
    reg.SetFolderVerbs(true);
    reg.SetAutoPlay(AP::AudioCD, true);
    reg.SetAutostart(2, true);
    const IniFile settings(paths::settingsPath());
    // FILE4 is off before the dialog opens, so list entry 3 starts unchecked; entry 0 likewise
    // matches FILE1.
    settings.writeBool(QStringLiteral("FILES"), QStringLiteral("FILE4"), false);
    // The config folder is emptied and one backup written into it, so the backup list holds
    // exactly that file.
    QDir(paths::configFolder()).removeRecursively();
    test::writeFile(paths::configFolder() + QStringLiteral("/123456131226.cfg"), "[RESTOREEXT]\r\n");

    RecordingHost host;
    auto *form = new TOptionForm(host);
    EXPECT_TRUE(form->FolderVerbs->isChecked());
    EXPECT_TRUE(form->AudioCDAutoPlay->isChecked());
    EXPECT_FALSE(form->BurnAutoPlay->isChecked());
    EXPECT_FALSE(form->MusicAutoPlay->isChecked());
    EXPECT_TRUE(form->ContextMenu->isEnabled());
    EXPECT_FALSE(form->ContextMenu->isChecked());
    EXPECT_TRUE(form->AutostartSystem->isChecked());
    EXPECT_TRUE(form->AutostartAgent->isChecked());
    EXPECT_EQ(form->AutostartGroup->title(), QStringLiteral(" Статус автозапуска O.R.V.A. 3 PRO агента"));
    form->AutostartAgent->setChecked(false);
    // The title names the agent only while the agent box is checked.
    EXPECT_EQ(form->AutostartGroup->title(), QStringLiteral(" Статус автозапуска O.R.V.A. 3 PRO "));
    // Each type once (the second .mp3 and .cda follow the first), today's audio files at the end.
    QStringList shown;
    for (int i = 0; i < form->FormatList->count(); ++i)
        shown << form->FormatList->item(i)->text();
    // Comparing with the size of a set of the same texts finds any type listed twice.
    EXPECT_EQ(shown.size(), QSet<QString>(shown.begin(), shown.end()).size())
        << shown.join(u' ').toStdString();
    // 31 entries for the 33 FILE keys, because .mp3 and .cda each stand for two keys.
    EXPECT_EQ(shown.size(), 31);
    EXPECT_EQ(shown.mid(28), (QStringList{".flac", ".opus", ".m4a"}));
    EXPECT_EQ(form->FormatList->item(3)->text(), QStringLiteral(".mp3"));
    EXPECT_EQ(form->FormatList->item(23)->text(), QStringLiteral("AudioCD"));
    EXPECT_EQ(form->FormatList->item(3)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->FormatList->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(form->AssociateBtn->isEnabled()); // the icon set is there
    ASSERT_EQ(form->BackupList->count(), 1);
    form->BackupList->setCurrentRow(0);
    // The date text comes from the backup just selected.
    EXPECT_EQ(form->BackupDate->text(), QStringLiteral("12:34:56    13.12.26"));

    form->FolderVerbs->setChecked(false);
    form->AudioCDAutoPlay->setChecked(false);
    form->BurnAutoPlay->setChecked(true);
    form->MusicAutoPlay->setChecked(true);
    form->ContextMenu->setChecked(true);
    form->AutostartUser->setChecked(true);
    // .mp3 on and entry 0 off, the reverse of what was read.
    form->FormatList->item(3)->setCheckState(Qt::Checked);
    form->FormatList->item(0)->setCheckState(Qt::Unchecked);
    form->Apply();
    EXPECT_FALSE(reg.FolderVerbsRegistered());
    EXPECT_FALSE(reg.AutoPlayRegistered(AP::AudioCD));
    EXPECT_TRUE(reg.AutoPlayRegistered(AP::BlankDisc));
    EXPECT_TRUE(reg.AutoPlayRegistered(AP::Music));
    EXPECT_TRUE(MenuModuleRegistered());
    const ShellRegistration::Autostart start = reg.ReadAutostart();
    // AutostartUser gives place 1, as AutostartSystem matched place 2 above; the agent box was
    // unchecked.
    EXPECT_EQ(start.where, 1);
    EXPECT_FALSE(start.agent);
    // Entry 0 wrote FILE1, and entry 3 wrote both FILE4 and FILE20.
    EXPECT_FALSE(settings.readBool(QStringLiteral("FILES"), QStringLiteral("FILE1"), true));
    EXPECT_TRUE(settings.readBool(QStringLiteral("FILES"), QStringLiteral("FILE4"), false));
    EXPECT_TRUE(settings.readBool(QStringLiteral("FILES"), QStringLiteral("FILE20"), false)); // .mp3 again
    EXPECT_TRUE(settings.readBool(QStringLiteral("FILES"), QStringLiteral("FILE33"), false)); // .m4a

    // "Задействовать" with only .mp3 checked: a new backup, .mp3 ours, the status back to ready.
    form->UncheckAllBtn->click();
    form->FormatList->item(3)->setCheckState(Qt::Checked);
    // Associating adds a second backup and makes the program's play desktop file the user default
    // for audio/mpeg. The status and progress bar then return to rest.
    form->AssociateBtn->click();
    EXPECT_EQ(form->FileTypesStatus->text(), QStringLiteral("Статус: готов к работе"));
    EXPECT_EQ(form->AssocProgress->value(), 0);
    EXPECT_EQ(form->BackupList->count(), 2);
    EXPECT_EQ(platform::xdg::userDefaultApplications(QStringLiteral("audio/mpeg")),
              QStringList{QStringLiteral("orva3-play.desktop")});
    // Restoring it: nothing opened .mp3 before, so nothing does now.
    for (int i = 0; i < form->BackupList->count(); ++i)
        if (form->BackupList->item(i)->text() != QStringLiteral("123456131226.cfg"))
            form->BackupList->setCurrentRow(i);
    form->RestoreBtn->click();
    EXPECT_TRUE(platform::xdg::userDefaultApplications(QStringLiteral("audio/mpeg")).isEmpty());
    delete form;

    // The autostart, the menu module and its environment are undone for later tests.
    reg.SetAutostart(0, false);
    SetMenuModuleRegistered(false);
    qunsetenv("ORVA3_MENU_MODULE");
}

// "Очистка папок" keeps the equalizer library and the language files.
TEST(OptionFormTest, CleaningConfigKeepsLibraryAndLanguages)
{
    // Catches the message box that reports the freed space.
    ScriptedDialogs dialogs;
    const QString config = paths::configFolder();
    // The folder is emptied and given only the two files that must stay, so the first clean frees
    // 0 bytes.
    QDir(config).removeRecursively();
    QDir().mkpath(config);
    test::writeFile(config + QStringLiteral("/EQLIB.INI"), "x");
    test::writeFile(config + QStringLiteral("/Russian.lng"), "y");
    RecordingHost host;
    auto *form = new TOptionForm(host);
    form->CleanFolders->click();
    EXPECT_TRUE(QFile::exists(config + QStringLiteral("/EQLIB.INI")));
    EXPECT_TRUE(QFile::exists(config + QStringLiteral("/Russian.lng")));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first(), QStringLiteral("Было освобожденно  0 b"));

    // A 2048-byte file that the clean removes, reported as 2048 / 1024 = 2.0 Kb.
    test::writeFile(config + QStringLiteral("/default.pla"), QByteArray(2048, 'a'));
    form->CleanFolders->click();
    EXPECT_FALSE(QFile::exists(config + QStringLiteral("/default.pla")));
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Было освобожденно  2.0 Kb"));
    delete form;
}

namespace {

class OptionsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file and config folder are removed and the skin manager reset, so each
        // window starts from exactly what start() writes.
        QFile::remove(paths::settingsPath());
        QDir(paths::configFolder()).removeRecursively();
        skins::TSkinManager::instance().resetForTests();
    }
    void TearDown() override
    {
        // The window holds the player, so it is destroyed before the engine is freed.
        window.reset();
        audio::Engine::instance().free();
    }
    MainWindow &start(const QByteArray &extra = {})
    {
        // extra is appended after the SYSTEM section, so it must begin with its own section
        // header, as every caller's string does.
        test::writeFile(paths::settingsPath(), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n" + extra);
        audio::OutputSpec spec;
        spec.kind = audio::OutputSpec::Null;
        // EXPECT rather than ASSERT because gtest's ASSERT macros work only in functions returning
        // void, and start returns a reference.
        EXPECT_TRUE(audio::Engine::instance().init(1, 44100, spec));
        window = std::make_unique<MainWindow>();
        // Delivers the events posted while the window was built, before the test uses it.
        QCoreApplication::processEvents();
        return *window;
    }
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Ctrl+O, the menu, the time display and the playlist window's item reach one dialog, each on its
// page; a second request switches the page of the dialog that is open.
TEST_F(OptionsWindowTest, OpenersShareOneDialogAndChooseItsPage)
{
    MainWindow &w = start();
    EXPECT_EQ(w.optionForm(), nullptr) << "nobody asked for it yet";
    // The first request creates the dialog, and Ctrl+O opens it at the converter page.
    QTest::keyClick(w.form(), Qt::Key_O, Qt::ControlModifier);
    TOptionForm *form = w.optionForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("O.R.V.A. Options"));
    EXPECT_EQ(form->currentPage(), OptionPage::Converter);

    // Each opener below reuses the same dialog and only switches its page.
    QTest::mouseDClick(w.form()->TimeLabel, Qt::LeftButton);
    EXPECT_EQ(w.optionForm(), form);
    EXPECT_EQ(form->currentPage(), OptionPage::Player);
    w.form()->findChild<QAction *>(QStringLiteral("Lang1"))->trigger();
    EXPECT_EQ(w.optionForm(), form);
    EXPECT_EQ(form->currentPage(), OptionPage::Language);
    // The command's argument names the page to show.
    ASSERT_TRUE(w.commands().run(QStringLiteral("OpenOptions"), {QStringLiteral("burner")}));
    EXPECT_EQ(form->currentPage(), OptionPage::Burner);
    w.playlistForm()->findChild<QAction *>(QStringLiteral("N56"))->trigger();
    EXPECT_EQ(form->currentPage(), OptionPage::Playlist);
    // Ctrl+O again shows the same dialog where it was.
    QTest::keyClick(w.form(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(w.optionForm(), form);
    EXPECT_EQ(form->currentPage(), OptionPage::Playlist);

    // The converter's and the burner's "Настройки" ask for their pages.
    ASSERT_TRUE(w.commands().run(QStringLiteral("EncoderClick")));
    auto *encoder = ui::WindowRegistry::instance().find<forms::TEncoderForm>(QStringLiteral("EncoderForm"));
    ASSERT_NE(encoder, nullptr);
    // The converter's and burner's buttons are called directly once their windows exist, and must
    // reach the same dialog.
    encoder->N3Click();
    EXPECT_EQ(form->currentPage(), OptionPage::Converter);
    ASSERT_TRUE(w.commands().run(QStringLiteral("CD1Click")));
    auto *burner =
        ui::WindowRegistry::instance().find<forms::TORVA3CDBurner>(QStringLiteral("ORVA3CDBurner"));
    ASSERT_NE(burner, nullptr);
    burner->BitBtn6Click();
    EXPECT_EQ(form->currentPage(), OptionPage::Burner);
    EXPECT_EQ(w.optionForm(), form);
    encoder->close();
    burner->close();

    form->close();
    // Delivering deferred deletions frees the closed dialog. The window then reports none, and the
    // next opener builds a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.optionForm(), nullptr);
    ASSERT_TRUE(w.commands().run(QStringLiteral("N31Click"))); // "Настройки скриншотов"
    ASSERT_NE(w.optionForm(), nullptr);
    EXPECT_EQ(w.optionForm()->currentPage(), OptionPage::Player);
}

// "Применить" reaches the running program; "По умолчанию" deletes the settings file and loads the
// defaults again.
TEST_F(OptionsWindowTest, ApplyChangesTheProgramAndDefaultsReset)
{
    // The extra sections start with autoplay off and ReplayGain mode 2, which the player reads as
    // album mode.
    MainWindow &w = start("[MAIN]\r\nAutoPlay=0\r\n[REPLAYGAIN]\r\nMODE=2\r\n");
    EXPECT_FALSE(options().autoPlay);
    EXPECT_EQ(w.player().ReplayGain().mode, ReplayGainMode::Album);
    w.OpenOptions();
    TOptionForm *form = w.optionForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->AutoPlay->isChecked());
    // Entry 1 is track mode, checked on the player at the end of this block.
    form->ReplayGainBox->RGMode->setCurrentIndex(1);
    form->Shuffle->setChecked(true);
    form->VisInterval->setValue(80);
    form->RunInterval->setValue(250);
    form->AutoSaveInt->setValue(3);
    form->AutoPlay->setChecked(true);
    // Applying also closes the dialog; the deferred deletions are delivered so optionForm can read
    // null.
    QTest::mouseClick(form->ApplyBtn, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.optionForm(), nullptr) << "Применить closes the dialog";
    EXPECT_TRUE(w.playlist().randomOrder());
    EXPECT_TRUE(w.form()->randomtrack->isChecked()) << "the main window's check box follows";
    EXPECT_FALSE(w.form()->replay->isChecked());
    // Timer 1 takes the display interval and timer 3 the scroll interval. Timer 4 takes the
    // autosave interval in milliseconds: 3 minutes × 60000 = 180000.
    EXPECT_EQ(w.timer(1).interval(), 80);
    EXPECT_EQ(w.timer(3).interval(), 250);
    EXPECT_EQ(w.timer(4).interval(), 3 * 60000);
    EXPECT_TRUE(options().autoPlay);
    // The player's mode is read only after the pending events are delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.player().ReplayGain().mode, ReplayGainMode::Track);

    w.OpenOptions();
    ASSERT_NE(w.optionForm(), nullptr);
    // Choosing Repeat clears random order, both in the playlist and in the main window's boxes.
    w.optionForm()->Repeat->setChecked(true);
    QTest::mouseClick(w.optionForm()->ApplyBtn, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.playlist().replay());
    EXPECT_TRUE(w.form()->replay->isChecked());
    EXPECT_FALSE(w.form()->randomtrack->isChecked());

    // autoPlay is set false in memory only, so its return to true must come from the defaults
    // loaded after the file is deleted.
    options().autoPlay = false;
    w.OpenOptions();
    ASSERT_NE(w.optionForm(), nullptr);
    QTest::mouseClick(w.optionForm()->DefaultBtn, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.optionForm(), nullptr);
    EXPECT_FALSE(QFile::exists(paths::settingsPath()));
    EXPECT_TRUE(options().autoPlay);
    EXPECT_EQ(w.player().ReplayGain().mode, ReplayGainMode::Off);
}

// In English no caption, tab or list entry of the dialog is left in Russian.
TEST(OptionFormTest, EnglishReachesEveryCaptionTabAndList)
{
    // QFile::copy does not overwrite an existing file, so any old copy is removed first.
    QDir().mkpath(paths::configFolder());
    QFile::remove(paths::configFolder() + QStringLiteral("/English.lng"));
    QFile::copy(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"),
                paths::configFolder() + QStringLiteral("/English.lng"));
    Language::current().open(paths::configFolder(), QStringLiteral("English.lng"));
    RecordingHost host;
    auto *form = new TOptionForm(host);
    // A text counts as Russian if any character lies in the Cyrillic block, U+0400 to U+04FF.
    const auto russian = [](const QString &t) {
        return std::any_of(t.begin(), t.end(),
                           [](QChar c) { return c.unicode() >= 0x400 && c.unicode() < 0x500; });
    };
    // Every text still in Russian is gathered, so one failure lists them all.
    QStringList left;
    for (QTabWidget *tabs : form->findChildren<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            if (russian(tabs->tabText(i)))
                left << tabs->tabText(i);
    for (QTreeWidget *t : form->findChildren<QTreeWidget *>())
        for (int i = 0; i < t->columnCount(); ++i)
            if (russian(t->headerItem()->text(i)))
                left << t->headerItem()->text(i);
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        if (russian(b->text()))
            left << b->text();
    for (QGroupBox *g : form->findChildren<QGroupBox *>())
        if (russian(g->title()))
            left << g->title();
    for (QComboBox *c : form->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            if (russian(c->itemText(i)))
                left << c->itemText(i);
    for (QLabel *l : form->findChildren<QLabel *>())
        if (russian(l->text()))
            left << l->text();
    // The units of the number fields.
    for (QSpinBox *b : form->findChildren<QSpinBox *>())
        if (russian(b->suffix()))
            left << b->suffix();
    for (QDoubleSpinBox *b : form->findChildren<QDoubleSpinBox *>())
        if (russian(b->suffix()))
            left << b->suffix();
    // The language list is skipped, since it names the languages themselves; for it the loop
    // condition is false at once.
    for (QListWidget *list : form->findChildren<QListWidget *>())
        for (int i = 0; list != form->LanguageList && i < list->count(); ++i)
            if (russian(list->item(i)->text()))
                left << list->item(i)->text();
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(QStringLiteral(" | ")));
    EXPECT_EQ(form->RecRate->suffix(), QStringLiteral(" Hz"));
    EXPECT_EQ(form->AutoSaveInt->suffix(), QStringLiteral(" min"));
    delete form;
    Language::current().close();
}

// The playlist-format and screenshot-format lists name each format with its pattern.
TEST(OptionFormTest, FormatListsNameTheirFormats)
{
    RecordingHost host;
    auto *form = new TOptionForm(host);
    const auto entries = [](QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    EXPECT_EQ(entries(form->PlsFormat),
              (QStringList{"O.R.V.A. 3 Playlist (*.pla)", "O.R.V.A. 2 playlist (*.~S~)",
                           "WinAmp playlist     (*.pls)", "Mpeg playlist         (*.m3u)"}));
    EXPECT_EQ(entries(form->BmpFmt), (QStringList{"Bitmap Image  (*.bmp)", "JPEG Image     (*.jpg)",
                                                  "Portable NetWork Graph (*.png)"}));
    // No language file is open here, so the suffix keeps the built-in text, unlike " Hz" in the
    // English test.
    EXPECT_EQ(form->RecRate->suffix(), QStringLiteral(" Гц"));
    delete form;
}

// The hotkey page lists the table's keys with their commands; Delete removes the selected one.
TEST(OptionFormTest, HotkeyPageListsAndRemovesKeys)
{
    GrantingBackend backend;
    // The callback does nothing, so only the table's slots change.
    HotkeyTable table(backend, [](int) {});
    const uint32_t f1 = platform::textToHotkey(QStringLiteral("F1"));
    const uint32_t tab = platform::textToHotkey(QStringLiteral("Tab"));
    ASSERT_NE(f1, 0u);
    // F1 goes to command 23 and Tab to command 8.
    ASSERT_TRUE(table.Assign(f1, 23));
    ASSERT_TRUE(table.Assign(tab, 8));
    RecordingHost host;
    host.table = &table;
    auto *form = new TOptionForm(host);
    ASSERT_EQ(form->HotkeyList->topLevelItemCount(), 2);
    const auto row = [form](int i) { return form->HotkeyList->topLevelItem(i); };
    // Row 0 is Tab's command 8, row 1 is F1's command 23.
    EXPECT_EQ(row(0)->text(1), hotkeyCommandName(8, {}));
    EXPECT_EQ(row(1)->text(0), platform::hotkeyToText(f1));
    EXPECT_EQ(row(1)->text(1), hotkeyCommandName(23, {}));
    form->HotkeyList->setCurrentItem(row(0));
    // Delete clears only the selected row's key: slot 8 drops to 0 (no key), while slot 23 keeps
    // F1.
    QTest::keyClick(form->HotkeyList, Qt::Key_Delete);
    EXPECT_EQ(table.slot(8).hotkey, 0u);
    EXPECT_EQ(table.slot(23).hotkey, f1);
    ASSERT_EQ(form->HotkeyList->topLevelItemCount(), 1);

    // The page's defaults add the four default keys and keep the others.
    const uint32_t ctrlF5 = platform::textToHotkey(QStringLiteral("Ctrl+F5"));
    ASSERT_NE(ctrlF5, 0u);
    // Ctrl+F5 on command 1 is not one of the defaults and must survive them.
    ASSERT_TRUE(table.Assign(ctrlF5, 1));
    // After the defaults, slots 8, 10, 23 and 24 hold Tab, Scroll Lock, F1 and F2, and slot 1
    // keeps Ctrl+F5: five rows.
    form->HotkeyDefaults->click();
    EXPECT_EQ(table.slot(1).hotkey, ctrlF5);
    EXPECT_EQ(table.slot(8).hotkey, tab);
    EXPECT_EQ(table.slot(10).hotkey, platform::textToHotkey(QStringLiteral("Scroll Lock")));
    EXPECT_NE(table.slot(10).hotkey, 0u);
    EXPECT_EQ(table.slot(23).hotkey, f1);
    EXPECT_EQ(table.slot(24).hotkey, platform::textToHotkey(QStringLiteral("F2")));
    EXPECT_EQ(form->HotkeyList->topLevelItemCount(), 5);
    delete form;
}

// The language page's "Задействовать" applies and switches the language: the choice is stored and
// the open windows, the dialog among them, take the new texts.
TEST_F(OptionsWindowTest, LanguagePageSwitchesTheLanguage)
{
    QDir().mkpath(paths::configFolder());
    QFile::copy(test::sourceDir() + QStringLiteral("/resources/Config/English.lng"),
                paths::configFolder() + QStringLiteral("/English.lng"));
    // The file managers' menus are registered: the switch registers them again, in the new language.
    const QString menuLog = test::makeTempDir(QStringLiteral("menu")) + QStringLiteral("/menu.log");
    qputenv("FAKE_MENU_LOG", QFile::encodeName(menuLog));
    qputenv("ORVA3_MENU_MODULE", ORVA3_FAKE_MENU_MODULE);
    // Registered before the window starts, so the switch has a registration to renew.
    ASSERT_TRUE(SetMenuModuleRegistered(true));
    MainWindow &w = start();
    // Opened straight at the language page.
    w.OpenOptions(QStringLiteral("language"));
    TOptionForm *form = w.optionForm();
    ASSERT_NE(form, nullptr);
    // Exactly one entry may mention English.lng, found by substring.
    const auto items = form->LanguageList->findItems(QStringLiteral("English.lng"), Qt::MatchContains);
    ASSERT_EQ(items.size(), 1);
    form->LanguageList->setCurrentItem(items.first());
    form->LanguageApply->click();
    QCoreApplication::processEvents();
    // The chosen file is in use and stored under MAIN/LangFile.
    EXPECT_EQ(Language::current().fileName(), QStringLiteral("English.lng"));
    EXPECT_EQ(
        IniFile(paths::settingsPath()).readString(QStringLiteral("MAIN"), QStringLiteral("LangFile"), {}),
        QStringLiteral("English.lng"));
    // The open dialog itself takes the new texts, on its buttons and its tabs.
    EXPECT_EQ(form->ApplyBtn->text(), QStringLiteral("Apply"));
    EXPECT_EQ(form->PageControl->tabText(0), QStringLiteral("Utilities"));
    // Once by the setup, once by "Применить" (the box is checked), once by the switch.
    EXPECT_EQ(test::readFile(menuLog), QByteArray("register\nregister\nregister\n"));

    // The way back: the built-in language is an entry of its own, and every entry shows its icon.
    const auto russian =
        form->LanguageList->findItems(QStringLiteral("Русский (Russian.lng)"), Qt::MatchExactly);
    ASSERT_EQ(russian.size(), 1);
    for (int i = 0; i < form->LanguageList->count(); ++i)
        EXPECT_FALSE(form->LanguageList->item(i)->icon().isNull())
            << form->LanguageList->item(i)->text().toStdString();
    // Back to the built-in language through its own entry.
    form->LanguageList->setCurrentItem(russian.first());
    form->LanguageApply->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Language::current().fileName(), QStringLiteral("Russian.lng"));
    // Message 45 is the built-in Russian status text again.
    EXPECT_EQ(Msg(45), QStringLiteral("Статус: готов к работе"));
    // Captions keep the English the built-in language gives no key for until the next start: the
    // user is told so (and only then: the switch to English needed no restart).
    EXPECT_EQ(dialogs.messages(), QStringList{builtinMsg(161)});
    EXPECT_EQ(
        IniFile(paths::settingsPath()).readString(QStringLiteral("MAIN"), QStringLiteral("LangFile"), {}),
        QStringLiteral("Russian.lng"));
    // The menu registration and its environment are undone and the language closed for later
    // tests.
    SetMenuModuleRegistered(false);
    qunsetenv("ORVA3_MENU_MODULE");
    Language::current().close();
}
