#pragma once
// TORVA3MicroForm ("O.R.V.A. 3 PRO"): the small always-on-top remote control that stands in for
// the player while its windows are in the tray: the visualisation, six buttons and a position
// bar. Its buttons run the main window's commands; it reads the player through MicroPort, which
// the main window fills.

#include "skins/engine/commandbinding.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>

class QLabel;
class QSlider;
class QTimer;
class QToolButton;

namespace orva3 {
class IniDocument;
}

namespace orva3::shell {

struct MicroPort {
    std::function<void(const QPoint &)> visClick; // a press on the picture, in its coordinates
    std::function<uint32_t()> length, position;   // ms
    // Before the bounds are saved on close: leave the main window's full screen unless a video
    // plays.
    std::function<void()> closing;
};

// Where the magnet puts a window being moved to rect: each edge within distance of an edge
// of the work area or of another window snaps to it.
QPoint magnetPosition(const QRect &rect, const QRect &workArea, const QList<QRect> &others,
                      int distance = 15);
// Bounds that lie off every screen moved onto the nearest one (size kept within it).
QRect boundsOnScreen(const QRect &bounds, const QList<QRect> &screens);

} // namespace orva3::shell

namespace orva3::forms {

using shell::MicroPort;

class TORVA3MicroForm : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kMinSize{170, 150};
    static constexpr QSize kMaxSize{320, 240};

    // The main window's commands the window runs: its buttons', a double click on the picture's
    // and the position bar's (the position in ms).
    static std::span<const skins::ButtonCommand> buttonCommands();
    static constexpr const char *kFullScreenCommand = "N28Click";
    static constexpr const char *kSetPositionCommand = "SetPosition";

    // Reads its bounds from section MICRO of settings. commands must outlive the window.
    TORVA3MicroForm(MicroPort port, const CommandTable &commands, const IniDocument &settings,
                    QWidget *parent = nullptr);

    // The bounds for section MICRO ("Left", "TOP", "Width", "Height").
    void SaveBounds(IniDocument &settings) const;

    // The visualisation's drawing bitmap (320 × 240) and its repaint.
    QImage &Bitmap() { return m_bitmap; }
    void ShowBitmap();

    // The 100 ms tick: the position bar follows the player.
    void TimerTick();
    // A release on the position bar at x (clamped to the bar).
    void PositionRelease(int x);

    QLabel *Label1;    // the title, dragging moves the window
    QLabel *PaintBox1; // the visualisation
    QWidget *Panel1;   // buttons and position bar
    QToolButton *PrevBtn, *NextBtn, *StopBtn, *PauseBtn, *PlayBtn, *NextVisBtn, *PrevVisBtn;
    QSlider *TrackBar1;
    QTimer *Timer1;

Q_SIGNALS:
    // The window closed; its bounds are in the settings given to the close handler.
    void closedWithBounds(const QRect &bounds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    MicroPort m_port;
    const CommandTable &m_commands;
    QImage m_bitmap;
    QPoint m_press;
    bool m_dragging = false;
};

} // namespace orva3::forms
