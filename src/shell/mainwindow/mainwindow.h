#pragma once
// The main window's controller: the spine of the player process. It owns the player and the
// playlist set, creates and places the long-lived windows, turns buttons, sliders, menus, keys
// and command lines into calls on the player and the playlist, shows time, position, rate and
// the scrolling line, reacts to the player's events (the end of a track above all), hides to
// and comes back from the tray, drags its glued windows along, and saves the window and player
// state periodically and on close.
//
// Everything runs on the user-interface thread. The work is split over several files by
// concern: creation and restore (mainwindow.cpp), commands (_commands), player events and
// timers (_events), saving (_state), tray, transparency, glue and edges (_frame), keys (_keys),
// full screen and screenshots (_visual).

#include "base/commandtable.h"
#include "base/options.h"
#include "shell/mainwindow/scrollingline.h"
#include "shell/mainwindow/usagecounters.h"
#include "skins/engine/commandbinding.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <memory>
#include <span>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace orva3 {
class Settings;
namespace skins {
class TSkinnedForm;
}
class TPlayer;
class TPlaylistModel;
namespace plugins {
class AddonHost;
}
namespace platform {
class HotkeyBackend;
}
namespace forms {
class TEQUAForm;
class TMediaLibForm;
class TOptionForm;
class TPLSForm;
class TQELMForm;
class TForm1;
} // namespace forms
} // namespace orva3

namespace orva3::ui {
class WindowRegistry;
}

namespace orva3::shell {

using ui::WindowRegistry;

class CommandTarget;
class MainCommandTarget;
class HotkeyTable;
class MainOptionsHost;
class MprisSource;
class OptionsHost;
class MprisService;
class TPlayerPort;

class MainWindow : public QObject, public OptionEffects {
    Q_OBJECT
public:
    // Creates the windows and restores the saved state (the creation order). The audio engine
    // must have been started.
    explicit MainWindow(QObject *parent = nullptr);
    ~MainWindow() override;

    CommandTarget &commandTarget();
    // Every command of the main window by name: menus, keys, skin scripts and command lines
    // run them through this table.
    const CommandTable &commands() const { return m_commands; }
    TPlayer &player() { return *m_player; }
    TPlaylistModel &playlist() { return *m_playlist; }
    forms::TQELMForm *form() const { return m_form; }
    forms::TPLSForm *playlistForm() const { return m_plsForm; }
    // The equalizer and media library windows, made on their first request (a window nobody has
    // shown costs nothing at start-up).
    forms::TEQUAForm *equalizerForm();
    forms::TMediaLibForm *mediaLibraryForm();
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    UsageCounters &counters() { return m_counters; }

    // --- commands (buttons, menus, keys and skin scripts lead here) ---
    void PlayClick();
    void PauseClick();
    void StopClick();
    void NextClick();
    void PrevClick();
    void PlayPauseToggle(); // tray "Старт / Пауза"
    void OpenFiles();
    void OpenUrl();
    void OpenFolder();
    void AddAudioDisc(const QString &driveRoot);
    // The file information of a row of the current playlist (-1: the current entry): the media
    // library's page or the tray balloon (with show), and the tray hint.
    void ShowFileInfo(int row = -1, bool show = true);
    void ShowInternetRadio();
    void TogglePlaylistWindow();
    void ToggleEqualizerWindow();
    void ToggleMediaLibraryWindow();
    void ShowAbout();
    void ShowSkinChooser();
    void ShowVisualMenu();
    // The plugins window, modal; the equalizer's effect list is refreshed when it closes.
    void ShowPluginsWindow();
    void SetShuffle(bool on);
    void SetRepeat(bool on);
    // The options dialog: made on the first request, one at a time; page names a page to show
    // ("converter", "burner", "plugins", "playlist", "player", "language"; "" keeps the page of
    // a dialog already open and opens a new one on its first page).
    void OpenOptions(const QString &page = {});
    forms::TOptionForm *optionForm() const;
    // SYSTEM SYSTEM: the windows' task-bar buttons hidden or shown.
    void applyTaskbarButtons();
    void Exit();
    // Adds every media file below folder to the current playlist (folder scan rules).
    void ScanFolder(const QString &folder);

    // The position bar's release at x (the Seek rules) and the time display.
    void SeekRelease(int x);
    void RefreshTimeDisplay();

    // The keyboard table; keys it does not take go to the playlist window. True when taken.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    static std::span<const skins::KeyRow> keyRows();
    // The buttons of the main form and the commands they run.
    static std::span<const skins::ButtonCommand> buttonCommands();

    // --- tray, transparency, glue, edges ---
    // To the tray and back; without a notification area the task bar holds the program instead.
    void ToggleTray();
    // Whether the desktop has a notification area (a seam for tests).
    static bool (*trayAvailable)();
    void applyTransparency();
    // The windows glued to the main window now (visible playlist, equalizer, media library).
    QList<QWidget *> connectedWindows() const;
    void beginGlue();
    void moveGlued();
    void finishEdgeResize(int edgeTag, const QPoint &moved);

    // --- full screen and screenshots ---
    void FullScreen();
    void NormalScreen();
    bool fullScreenVisualisation() const { return m_fullScreen != nullptr; }
    // The full-screen video window while a video is full screen.
    forms::TForm1 *fullScreenVideo() const;
    // Saves the picture of the video area; the file written, or "" on failure.
    QString Screenshot();

    // --- saving ---
    // The close-time save in its order (nothing when the program folder is read-only).
    void SaveOnClose();
    // The periodic save.
    void PeriodicSave();
    // A close request: false while a long job refuses it.
    bool CanClose() const;
    // A termination signal: long jobs stop at once so that the close that follows is not refused.
    void EndWorkForQuit();

    // OptionEffects
    void setAutoSaveInterval(int ms) override;
    void setScanSubfolders(bool on) override;
    void setHotkeysSuspended(bool suspended) override;
    void registerAllPlugins() override;
    void setTrayIconVisible(bool visible) override;
    void setProcessPriority(int priorityClass) override;
    void reloadHotkeys() override;

    // --- desktop services (mainwindow_desktop.cpp) ---
    // Registers the remote control (MPRIS2) on the session bus and the system-wide hotkeys
    // (HOTKEY) with hotkeys, or the session's own backend; runs once the window is up.
    void startDesktopServices(std::unique_ptr<platform::HotkeyBackend> hotkeys = nullptr);
    MprisService *mpris() const { return m_mpris.get(); }
    HotkeyTable *hotkeys() const { return m_hotkeys.get(); }
    // The command of a hotkey slot (1–33), from the command table.
    void runHotkeyCommand(int slot);
    // Opens (eject) or closes the tray of the drive-th optical drive; nothing while one moves.
    void driveTray(int drive, bool eject);
    // The micro window: made and shown (at most one), and closed (its bounds saved).
    void ShowMicroWindow();
    void closeMicroWindow();
    QWidget *microWindow() const;

    // For tests: the scrolling line and its tick.
    ScrollingLine &scrollingLine() { return m_line; }
    void scrollTick();
    QTimer &timer(int n) { return *m_timers[n - 1]; }

Q_SIGNALS:
    // The main window closed and its state is saved: the program ends.
    void closed();
    // A script announcement was made (also raised in the skin script).
    void announced(const QString &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createWindows(const Settings &settings);
    // The other subsystems register their windows and openers (mainwindow_windows.cpp).
    void registerWindows();
    // Places a companion window the first time it is made: its saved bounds and roll-up state
    // (else default), the window's events, the current transparency.
    struct CompanionKeys {
        const char *left, *top, *width, *height, *roll;
    };
    void adoptCompanion(skins::TSkinnedForm *form, const CompanionKeys &keys, QPoint defaultPlace);
    // The playlist, equalizer and media library windows that exist now.
    QList<skins::TSkinnedForm *> companions() const;
    double windowOpacity() const;
    static bool hasBuiltinEffectSet();
    // Lets the key table act before a focused control of the main window.
    void interceptControlKeys();
    void restoreState(const Settings &settings);
    void connectControls();
    void connectPlaylistWindow();
    // The media library's seams: playlist, counters, radio plugins, tray, converter.
    void connectMediaLibrary(forms::TMediaLibForm *library);
    void buildMenus();
    void buildCommandTable();
    void seekStep(bool forward);
    void bindPlayerEvents();
    void registerScriptCommands();
    void announce(const QString &event);
    void onStart();
    void onPlayEnd();
    void onFileInfoChange();
    // After an open: a failed one leaves no rate or bit rate of the previous file on screen.
    void onOpenComplete();
    void applySpeedAndBalance();
    void onTimeTick();
    void onVisualTick();
    void onCounterTick();
    void onStopTransparency(bool videoStarts);
    void rebuildCdMenu(QMenu *menu);
    void updateWindowsMenu();
    bool handleClose();
    void resizePass();
    void showTrayMemory();
    // The companions hide with a minimised main window (their state kept for showTrayMemory).
    void hideCompanionsWithMain();
    // The tray icon can show a balloon now.
    bool trayBalloonShows() const;
    void drawVideoArea(QWidget *video);
    void leaveFullScreenVisualisation();
    void enterVideoFullScreen();
    void leaveVideoFullScreen();
    // The player's request to leave full screen before it opens the next file: a full-screen
    // video window stays up when the same open asks for full screen again, so that it is not
    // torn down and rebuilt at every track.
    void leaveFullScreenForOpen();
    bool renderVisualisation(QImage &target);
    // A click on the visualisation (display, full-screen window or micro window).
    void visualisationClicked(const QPoint &at);
    // The main window is on the screen: shown, not minimised, exposed by the window system.
    // Nothing of it is drawn otherwise.
    bool mainWindowOnScreen() const;
    // A short message for the user: a tray balloon when the tray icon shows, else the running line.
    void showNote(const QString &text);
    // The player's state may have changed: the remote control is told.
    void desktopChanged();
    // The visualisation into the micro window while it shows.
    void drawMicroWindow();

    std::unique_ptr<TPlayer> m_player;
    std::unique_ptr<TPlayerPort> m_port;
    std::unique_ptr<TPlaylistModel> m_playlist;
    CommandTable m_commands;
    std::unique_ptr<MainCommandTarget> m_target;
    std::unique_ptr<plugins::AddonHost> m_addons;
    forms::TQELMForm *m_form = nullptr;
    forms::TPLSForm *m_plsForm = nullptr;
    QPointer<forms::TEQUAForm> m_equaForm;         // made on first request
    QPointer<forms::TMediaLibForm> m_mediaLibForm; // made on first request
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_cdMenu = nullptr;
    QMenu *m_windowsMenu = nullptr;
    QAction *m_proportional = nullptr;
    QTimer *m_timers[5] = {};

    UsageCounters m_counters;
    ScrollingLine m_line;
    QImage m_visFrame; // the video area's last visualisation frame
    bool m_visDrawn = false;
    // Stopped or paused, the visualisation draws until its picture has settled and then holds
    // it until what it draws for changes (onVisualTick).
    struct VisTarget {
        int mode = -1;
        int visIndex = -1;
        QSize size;
        bool mainShown = false, fullScreen = false, micro = false;
        bool operator==(const VisTarget &) const = default;
    };
    VisTarget m_visTarget;
    int m_visStillFrames = 0; // frames drawn for m_visTarget while nothing plays
    // The configured intervals of Timer1 (VISINT) and Timer3 (RUNINTERVAL). While the display
    // holds still the two only look for a change twice a second (holdTimer); wakeDisplay puts
    // them back at once when the player starts, pauses or stops.
    int m_visInterval = 50;
    int m_scrollInterval = 100;
    void holdTimer(int index, bool held);
    void wakeDisplay();
    qint64 m_noteUntil = 0; // m_clock time until which a note holds the running line
    QPointer<QWidget> m_fullScreen;
    QList<QWidget *> m_showWithMain; // the windows the settings show, until the main one shows
    QImage m_fullScreenFrame;
    QPointer<QWidget> m_videoFull;   // the TForm1 while a video is full screen
    bool m_videoFullLeaving = false; // left once the running open has not asked for it again

    // State kept by the window.
    bool m_dragging = false;
    QString m_lastUrl; // MAIN URL
    struct TrayMemory {
        bool playlist = false, mediaLibrary = false, equalizer = false, icon = false;
    } m_trayMemory;
    bool m_selfMinimised = false;
    QList<QPointer<QWidget>> m_glueList;
    QPoint m_lastMainPos;
    bool m_lastMainPosKnown = false;
    int m_rememberedAlpha = 255;
    bool m_alphaSuspended = false;
    bool m_closing = false;
    bool m_closed = false;
    bool m_trayWanted = false; // the icon's visibility until it is first shown
    bool m_trayShown = false;
    bool m_tearingDown = false; // the windows go: their events are no longer ours
    bool m_stackingOn = true;
    QPoint m_edgePress;
    QRect m_edgeStart;
    QElapsedTimer m_clock;

    // Desktop services, made once the window is up; they go first when the window goes.
    std::unique_ptr<MprisSource> m_mprisSource;
    std::unique_ptr<MprisService> m_mpris;
    std::unique_ptr<platform::HotkeyBackend> m_hotkeyBackend;
    std::unique_ptr<HotkeyTable> m_hotkeys; // goes before its backend
    bool m_trayBusy = false;                // a drive tray command runs
    friend class MainOptionsHost;
    std::unique_ptr<OptionsHost> m_optionsHost; // made with the options dialog
};

} // namespace orva3::shell
