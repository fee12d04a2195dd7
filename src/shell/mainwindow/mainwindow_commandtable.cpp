// The main window's command table and key table: every command of the main window by name (the
// menus bind to it by item name; buttons, keys, hotkeys, the remote control, the micro window and
// the full-screen bar run it by name) and the keys.
#include "mainwindow.h"

#include "platform/registrystore.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "plugins/addon/addonhost.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/timedisplay.h"
#include "shell/startup/handover.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skinmanager.h"
#include "ui/windowregistry.h"

#include <QAction>

namespace orva3::shell {
namespace {
// The C key also carries the Cyrillic letter ES on Russian layouts.
constexpr int kCyrillicEsCapital = 0x0421;
constexpr int kCyrillicEsSmall = 0x0441;

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// The key table: the first matching row wins.
const skins::KeyRow kKeys[] = {
    {Qt::Key_Escape, kNone, kNone, "N29Click"}, // normal size
    {Qt::Key_Space, kNone, kNone, "N35Click"},  // play / pause
    {Qt::Key_Left, kCtrl, kNone, "PrevClick"},
    {Qt::Key_Left, kNone, kNone, "SeekBack"},
    {Qt::Key_Right, kCtrl, kNone, "NextClick"},
    {Qt::Key_Right, kNone, kNone, "SeekForward"},
    {Qt::Key_F4, kNone, kNone, "N17Click"},    // file information
    {Qt::Key_Return, kAlt, kNone, "N28Click"}, // full screen
    {Qt::Key_Enter, kAlt, kNone, "N28Click"},
    {Qt::Key_C, kCtrl, kNone, "N25Click"}, // screenshot
    {kCyrillicEsCapital, kCtrl, kNone, "N25Click"},
    {kCyrillicEsSmall, kCtrl, kNone, "N25Click"},
    {Qt::Key_O, kCtrl, kAlt, "N23Click"}, // options
    {Qt::Key_P, kCtrl, kAlt, "N10Click"}, // plugins
    {Qt::Key_S, kCtrl, kAlt, "N33Click"}, // skins
    {Qt::Key_C, kAlt, kCtrl, "CD1Click"}, // disc burner
    {Qt::Key_K, kAlt, kCtrl, "EncoderClick"},
    {Qt::Key_L, kAlt, kCtrl, "PlsEditor1Click"},
    {Qt::Key_Z, kAlt, kCtrl, "N7Click"}, // video utilities
    {Qt::Key_U, kAlt, kCtrl, "URL1Click"},
};

} // namespace

void MainWindow::buildCommandTable()
{
    CommandTable &t = m_commands;
    forms::TQELMForm *f = m_form;
    // The buttons (named after their click handlers) and the script-only commands.
    t.add(QStringLiteral("PlayClick"), [this] { PlayClick(); });
    t.add(QStringLiteral("PauseClick"), [this] { PauseClick(); });
    t.add(QStringLiteral("StopClick"), [this] { StopClick(); });
    t.add(QStringLiteral("OpenClick"), [this] { OpenFiles(); });
    t.add(QStringLiteral("NextClick"), [this] { NextClick(); });
    t.add(QStringLiteral("PrevClick"), [this] { PrevClick(); });
    t.add(QStringLiteral("PlsBtnClick"), [this] { TogglePlaylistWindow(); });
    t.add(QStringLiteral("VisualMenuClick"), [this] { ShowVisualMenu(); });
    t.add(QStringLiteral("EquaClick"), [this] { ToggleEqualizerWindow(); });
    t.add(QStringLiteral("MediaLibClick"), [this] { ToggleMediaLibraryWindow(); });
    t.add(QStringLiteral("TrayIconClick"), [this] { ToggleTray(); });
    t.add(QStringLiteral("MicroWindow"), [this] { ShowMicroWindow(); });
    // The logo repaints at once (the micro window's buttons run these too).
    t.add(QStringLiteral("NextVis"), [this] {
        m_player->Vis().NextVis();
        m_form->Image->update();
    });
    t.add(QStringLiteral("BackVis"), [this] {
        m_player->Vis().PrevVis();
        m_form->Image->update();
    });
    t.add(QStringLiteral("SeekForward"), [this] { seekStep(true); });
    t.add(QStringLiteral("SeekBack"), [this] { seekStep(false); });

    // What the desktop's hotkeys (hotkeySlotCommand), the remote control (MprisService) and the
    // micro window run besides the buttons and menu items. Switches take "1" or "0", steps a
    // signed amount, positions ms, the volume percent.
    t.add(QStringLiteral("PlayFirst"), [this] { m_playlist->PlayFirst(); });
    t.add(QStringLiteral("PlayLast"), [this] { m_playlist->PlayLast(); });
    t.add(QStringLiteral("JumpTen"),
          [this](const QStringList &a) { m_playlist->JumpTen(a.value(0) == QLatin1String("back"), true); });
    t.add(QStringLiteral("TogglePlaylistWindow"), [this] {
        TogglePlaylistWindow();
        m_trayMemory.playlist = m_plsForm->isVisible();
    });
    // Slider steps go through the slider, so its limits and its change handler apply.
    const auto stepper = [](QAbstractSlider *slider) {
        return CommandTable::Handler(
            [slider](const QStringList &a) { slider->setValue(slider->value() + a.value(0).toInt()); });
    };
    t.add(QStringLiteral("VolumeStep"), stepper(f->Volumebar));
    t.add(QStringLiteral("SpeedStep"), stepper(f->Speed));
    t.add(QStringLiteral("BalanceStep"), stepper(f->Balance));
    t.add(QStringLiteral("SetVolume"),
          [f](const QStringList &a) { f->Volumebar->setValue(a.value(0).toInt()); });
    t.add(QStringLiteral("SetRepeat"), [this, f](const QStringList &a) {
        const bool on = a.value(0) == QLatin1String("1");
        f->replay->setChecked(on);
        SetRepeat(on);
    });
    t.add(QStringLiteral("SetShuffle"), [this, f](const QStringList &a) {
        const bool on = a.value(0) == QLatin1String("1");
        f->randomtrack->setChecked(on);
        SetShuffle(on);
    });
    t.add(QStringLiteral("SetPosition"), [this](const QStringList &a) {
        m_player->SetPosition(uint32_t(a.value(0).toULong()));
        RefreshTimeDisplay();
    });
    t.add(QStringLiteral("EjectDisc"), [this](const QStringList &a) { driveTray(a.value(0).toInt(), true); });
    t.add(QStringLiteral("CloseDiscTray"),
          [this](const QStringList &a) { driveTray(a.value(0).toInt(), false); });
    t.add(QStringLiteral("ShowMainWindow"), [this, f] {
        if (!f->isVisible())
            ToggleTray();
        else if (f->isMinimized())
            f->showNormal(); // from the task bar: the state change brings the companions back
        f->raise();
        f->activateWindow();
    });
    // Through the hand-over queue, in order with the files other starts hand over.
    t.add(QStringLiteral("HandOverFile"), [](const QStringList &a) {
        PassCommandLine(QStringLiteral("F ") + a.value(0), platform::RegistryStore::currentUser());
    });
    // The full-screen video window's "normal" button: left after the click that asked for it.
    t.add(QStringLiteral("LeaveFullScreen"),
          [this] { QMetaObject::invokeMethod(this, &MainWindow::NormalScreen, Qt::QueuedConnection); });

    // The menu items, by their names.
    t.add(QStringLiteral("N16Click"), [this] { ShowAbout(); });
    t.add(QStringLiteral("OpenFiles1Click"), [this] { OpenFiles(); });
    t.add(QStringLiteral("URL1Click"), [this] { OpenUrl(); });
    t.add(QStringLiteral("N13Click"), [this] { OpenFolder(); });
    t.add(QStringLiteral("Inet1Click"), [this] { ShowInternetRadio(); });
    t.add(QStringLiteral("N17Click"), [this] { ShowFileInfo(); });
    t.add(QStringLiteral("N33Click"), [this] { ShowSkinChooser(); });
    t.add(QStringLiteral("N10Click"), [this] { ShowPluginsWindow(); });
    t.add(QStringLiteral("SendAddonText"), [this](const QStringList &a) {
        if (a.size() == 2)
            m_addons->SendText(a[0], a[1]);
    });
    t.add(QStringLiteral("Dsjl1Click"), [this] { Exit(); });
    // The options dialog: "Настройки", "Язык интерфейса", "Настройки скриншотов", and its
    // openers in other windows with the page they want.
    t.add(QStringLiteral("N23Click"), [this] { OpenOptions(); });
    t.add(QStringLiteral("Lang1Click"), [this] { OpenOptions(QStringLiteral("language")); });
    t.add(QStringLiteral("N31Click"), [this] { OpenOptions(QStringLiteral("player")); });
    t.add(QStringLiteral("OpenOptions"), [this](const QStringList &a) { OpenOptions(a.value(0)); });
    t.add(QStringLiteral("N28Click"), [this] { FullScreen(); });
    t.add(QStringLiteral("N29Click"), [this] { NormalScreen(); });
    t.add(QStringLiteral("N25Click"), [this] { Screenshot(); });
    t.add(QStringLiteral("N32Click"), [this] { m_proportional->toggle(); });
    t.add(QStringLiteral("N35Click"), [this] { PlayPauseToggle(); });
    t.add(QStringLiteral("N37Click"), [this] { m_player->Stop(); });
    t.add(QStringLiteral("N41Click"), [this] { PrevClick(); });
    t.add(QStringLiteral("N42Click"), [this] { NextClick(); });
    t.add(QStringLiteral("N44Click"), [this] { m_playlist->PrevPlaylist(); });
    t.add(QStringLiteral("N45Click"), [this] { m_playlist->NextPlaylist(); });
    t.add(QStringLiteral("N43Click"), [this] { OpenFiles(); });
    t.add(QStringLiteral("N48Click"), [this] { ToggleTray(); });
    t.add(QStringLiteral("N4Click"), [this] { ToggleTray(); });
    t.add(QStringLiteral("N39Click"), [this] { Exit(); });
    t.add(QStringLiteral("N46Click"), [f] { f->Balance->setValue(0); });
    t.add(QStringLiteral("N47Click"), [f] { f->Speed->setValue(100); });
    // The other subsystems' windows open through the window registry, where each registered its
    // windows and openers (mainwindow_windows.cpp): the converter, with the files of "E" and "R";
    // the video utilities (Alt+Z, the menu, the tray's "Окна"); the disc burner, with the disc kind
    // and file of "B" and "W"; the tag editor, with the playlist's files and the "T" letter's; the
    // playlist editor.
    const auto opener = [](const char *name) {
        return [command = QString::fromLatin1(name)](const QStringList &args) {
            WindowRegistry::instance().run(command, args);
        };
    };
    t.add(QStringLiteral("EncoderClick"), opener("EncoderForm"));
    t.add(QStringLiteral("N5Click"), opener("EncoderForm"));
    t.add(QStringLiteral("AddToConverter"), opener("AddToConverter"));
    // Skins written for the program spell this one so.
    t.alias(QStringLiteral("EncoderClikc"), QStringLiteral("EncoderClick"));
    t.add(QStringLiteral("N7Click"), opener("VideoZip"));
    t.add(QStringLiteral("N49Click"), opener("VideoZip"));
    t.add(QStringLiteral("CD1Click"), opener("ORVA3CDBurner"));
    t.add(QStringLiteral("OpenBurner"), opener("OpenBurner"));
    t.add(QStringLiteral("N20Click"), opener("TagEditor"));
    t.add(QStringLiteral("N24Click"), opener("TagEditor"));
    t.add(QStringLiteral("OpenTagEditor"), opener("OpenTagEditor"));
    t.add(QStringLiteral("PlsEditor1Click"), opener("PlsEditor"));
}

std::span<const skins::ButtonCommand> MainWindow::buttonCommands()
{
    static const skins::ButtonCommand rows[] = {
        {"Play", "PlayClick"},         {"Pause", "PauseClick"},
        {"Stop", "StopClick"},         {"Next", "NextClick"},
        {"Prev", "PrevClick"},         {"Open", "OpenClick"},
        {"PlsBtn", "PlsBtnClick"},     {"equa", "EquaClick"},
        {"MediaLib", "MediaLibClick"}, {"VisualMenu", "VisualMenuClick"},
        {"randomtrack", "SetShuffle"}, {"replay", "SetRepeat"},
    };
    return rows;
}

std::span<const skins::KeyRow> MainWindow::keyRows()
{
    return kKeys;
}

bool MainWindow::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (const skins::KeyRow *row = skins::findKeyRow(kKeys, key, modifiers)) {
        m_commands.run(QString::fromLatin1(row->command));
        return true;
    }
    return m_plsForm->handleKey(key, modifiers);
}

void MainWindow::seekStep(bool forward)
{
    m_player->SetPosition(StepPosition(m_player->Position(), m_player->GetLength(), forward));
    RefreshTimeDisplay();
}

} // namespace orva3::shell
