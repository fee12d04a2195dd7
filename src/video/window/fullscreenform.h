#pragma once
// TForm1: the full-screen video window. A borderless black window over the whole screen with
// the video in its central panel, a transport bar at the bottom, a band at the top and a copy of
// the playlist on the right; the bars hide themselves when the mouse rests for two ticks of the
// auto-hide timer and come back on a move of three pixels. While it is up the screen saver is
// held off through the desktop's org.freedesktop.ScreenSaver service.
//
// It knows nothing of players: its buttons run the main window's commands by name, and the main
// window hands it its readings (Hooks).
// User-interface thread only.

#include "skins/engine/commandbinding.h"

#include <QPoint>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <span>

class QLabel;
class QListWidget;
class QAbstractButton;
class QSlider;
class QTimer;

namespace orva3::forms {

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The bar's buttons and the main window's commands they run; kLeaveCommand also ends full
    // screen on a double click and on a window manager's close.
    static std::span<const skins::ButtonCommand> buttonCommands();
    static constexpr const char *kLeaveCommand = "LeaveFullScreen";

    struct Hooks {
        // The main window's commands; must outlive the window.
        const CommandTable *commands = nullptr;
        std::function<uint32_t()> position; // ms
        std::function<uint32_t()> length;   // ms
        std::function<void(uint32_t)> seek;
        // Keys go to the main window's key table; true when taken.
        std::function<bool(int key, Qt::KeyboardModifiers)> key;
        std::function<void(int row)> playEntry;
        // PLS_VIdeo changed by the toggle button.
        std::function<void(bool)> playlistShownChanged;
    };

    TForm1(Hooks hooks, const QStringList &entries, int current, bool playlistShown,
           QWidget *parent = nullptr);
    ~TForm1() override;

    // The panel the video is drawn in.
    QWidget *videoPanel() const { return m_video; }
    void selectEntry(int row);
    void setEntries(const QStringList &entries, int current);
    bool controlsShown() const { return m_controls; }
    void ShowControls();
    void HideControls();
    // A mouse movement over the video (or the main window's logo) at a global point.
    void mouseMovedTo(const QPoint &global);
    // Closes the window; any other close is refused.
    void closeFromVideo();
    bool screenSaverInhibited() const { return m_inhibitCookie != 0; }

    // Named parts, for skins, language files and tests.
    QWidget *bottomBar() const { return m_bottom; }
    QWidget *topBand() const { return m_top; }
    QListWidget *playlist() const { return m_list; }
    QSlider *positionBar() const { return m_position; }
    QLabel *elapsedLabel() const { return m_elapsed; }
    QLabel *lengthLabel() const { return m_length; }

    // One tick of each timer (tests drive them; the timers call them too).
    void fastTick();     // 100 ms: positions and times, keeps the auto-hide going
    void autoHideTick(); // 2000 ms
    void nudgeTick();    // 1000 ms: only when the screen saver could not be held off

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QAbstractButton *addButton(const char *name, const QString &text, const QString &hint);
    void leave();
    void layoutParts();
    void inhibitScreenSaver(bool on);

    Hooks m_hooks;
    QWidget *m_bottom = nullptr;
    QWidget *m_top = nullptr;
    QWidget *m_video = nullptr;
    QWidget *m_frame = nullptr;
    QListWidget *m_list = nullptr;
    QSlider *m_position = nullptr;
    QLabel *m_elapsed = nullptr;
    QLabel *m_length = nullptr;
    QAbstractButton *m_plsToggle = nullptr;
    QTimer *m_fast = nullptr;
    QTimer *m_autoHide = nullptr;
    QTimer *m_nudge = nullptr;
    bool m_playlistShown = true;
    bool m_controls = false;
    bool m_closing = false;
    bool m_hasLastPoint = false;
    QPoint m_lastPoint;
    bool m_positionDrag = false;
    uint32_t m_inhibitCookie = 0;
    int m_nudgeSign = 1;
};

} // namespace orva3::forms
