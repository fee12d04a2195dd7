// The player's events, the timers, and the mouse and key events of the main window's controls.
#include "mainwindow.h"

#include "base/language.h"
#include "player/effects/window/equaform.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/playlistplayeradapter.h"
#include "shell/mainwindow/timedisplay.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skintrackbar.h"
#include "ui/windowplace.h"
#include "video/window/fullscreenform.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace orva3::shell {

// Each start nudges the video area, hooks up sound effects and pushes the form's volume, speed and
// balance into the player, so settings made on the form carry over to every newly started stream.
void MainWindow::onStart()
{
    // A one-pixel width change makes the video area lay itself out again.
    m_form->Video->resize(m_form->Video->width() + 1, m_form->Video->height());
    m_form->Video->resize(m_form->Video->width() - 1, m_form->Video->height());
    // ApplySoundEffects is a callable member that may be empty; it is only called when set, and it
    // gets the handle of the channel that just started.
    if (m_player->ApplySoundEffects)
        m_player->ApplySoundEffects(m_player->ChannelHandle());
    announce(QStringLiteral("QELMFORM.START"));
    m_player->SetVolume(m_form->Volumebar->value());
    onStopTransparency(m_player->GetStreamKind() == skVideo);
    // The equalizer is inert while video plays.
    if (m_equaForm)
        m_equaForm->SetControlsEnabled(m_player->GetStreamKind() != skVideo);
    applySpeedAndBalance();
    // When the full-screen video window exists, its list selection is moved to the playlist's
    // current entry.
    if (forms::TForm1 *full = fullScreenVideo())
        full->selectEntry(m_playlist->CurrentEntry());
}

// Without the autoTrack option, playback simply stays at the end of the finished entry.
void MainWindow::onPlayEnd()
{
    if (options().autoTrack)
        m_playlist->PlayNextAfterEnd();
}

// Both values are read from the form each time, so callers pass nothing and the player always gets
// the pair together.
void MainWindow::applySpeedAndBalance()
{
    m_player->SetSpeedAndBalance(m_form->Speed->value(), m_form->Balance->value());
}

// When the channel handle is zero, nothing was opened, so the sample rate and bit rate labels fall
// back to zeroed placeholder text; otherwise they are left for onFileInfoChange to fill.
void MainWindow::onOpenComplete()
{
    RefreshTimeDisplay();
    if (m_player->ChannelHandle() != 0)
        return;
    m_form->SampleRate->setText(QStringLiteral("00.0 KHz"));
    m_form->BitRate->setText(QStringLiteral("000 Kbps"));
}

// New stream information goes to the playlist row, the format labels, the scrolling line, the
// visualisation and the file info display, in that order.
void MainWindow::onFileInfoChange()
{
    const TStreamInfo info = m_player->StreamInfo();
    m_playlist->RefreshCurrentEntry(toEntryInfo(info));

    m_form->FileLabel->setText(info.Channels == 1 ? Msg(0, QStringLiteral("Моно"))
                                                  : Msg(1, QStringLiteral("Стерео")));
    // Hz become kHz with one decimal, padded with zeros to four characters: 44100 gives "44.1
    // KHz", 8000 gives "08.0 KHz".
    m_form->SampleRate->setText(
        QStringLiteral("%1 KHz").arg(double(info.SampleRate) / 1000.0, 4, 'f', 1, QLatin1Char('0')));
    // Padded to three digits: 64 gives "064 Kbps", while 320 stays "320 Kbps".
    m_form->BitRate->setText(QStringLiteral("%1 Kbps").arg(info.BitRate, 3, 10, QLatin1Char('0')));

    const QString line = FormatTitle(options().runStr, info);
    // The scroller restarts on the new text and the label is emptied, so the next tick draws the
    // line from its start.
    m_line.restart(line);
    m_form->InfoLabel->clear();
    // The whole line, where the scrolling shows a part of it (its hint; add-ons read it there).
    m_form->InfoLabel->setToolTip(line);
    // Timer 2 drives scrollTick; starting it again resumes scrolling even after a rest slowed it
    // down.
    m_timers[2]->start();

    const int row = m_playlist->CurrentEntry();
    // The row is checked against the list size before it is read, so a current entry outside the
    // list sends no command.
    if (row >= 0 && row < m_playlist->rowCount())
        m_player->Vis().VisCommand(m_playlist->rows().at(row).text);
    ShowFileInfo(row, false);
}

// True only when the form is visible, not minimised and its native window is exposed; a form with
// no native window counts as off screen, and the timers then skip their drawing.
bool MainWindow::mainWindowOnScreen() const
{
    if (!m_form->isVisible() || m_form->isMinimized())
        return false;
    const QWindow *window = m_form->windowHandle();
    return window && window->isExposed();
}

void MainWindow::scrollTick()
{
    // While a note holds the label (m_noteUntil not yet reached on m_clock), the line is left
    // untouched.
    if (!mainWindowOnScreen() || m_clock.elapsed() < m_noteUntil)
        return;
    const TPlayerMode mode = m_player->Mode();
    if (mode == plmStandby || mode == plmReady) {
        m_form->InfoLabel->clear();
        return;
    }
    // Stopped or paused, the line comes to rest once its text stands whole from its start.
    const bool rest = (mode == plmStopped || mode == plmPaused) && m_line.atRest();
    // At rest the timer slows down to at least 500 ms instead of stopping, so a change of mode is
    // still noticed.
    holdTimer(2, rest);
    if (rest)
        return;
    // Widths are measured with the label's own font, so the tick cuts the text by the pixels it
    // really takes.
    const QFontMetrics metrics(m_form->InfoLabel->font());
    m_form->InfoLabel->setText(m_line.tick(
        m_form->InfoLabel->width(), [&](const QString &text) { return metrics.horizontalAdvance(text); }));
}

void MainWindow::onTimeTick()
{
    // The remote control is refreshed even while the window is hidden, since its position and
    // state do not depend on the window.
    desktopChanged();
    if (!mainWindowOnScreen())
        return;
    RefreshTimeDisplay();
    // The logo shows while nothing is open and whenever nothing draws over the video area.
    const bool video = m_player->GetStreamKind() == skVideo;
    // Video never shows the logo outside standby; audio shows it whenever the last visualisation
    // frame was not drawn.
    const bool logo = m_player->Mode() == plmStandby || (!video && !m_visDrawn);
    m_form->Image->setVisible(logo);
}

bool MainWindow::renderVisualisation(QImage &target)
{
    return m_player->Vis().Render(target);
}

void MainWindow::visualisationClicked(const QPoint &at)
{
    wakeDisplay(); // what the click changes shows
    m_player->Vis().Clicked(at);
}

// Index 0 uses the visualisation interval and any other index the scroll interval. A held 40 ms
// timer goes to 500 ms; a held 800 ms timer stays at 800 ms.
void MainWindow::holdTimer(int index, bool held)
{
    constexpr int kHeldPollMs = 500;
    const int configured = index == 0 ? m_visInterval : m_scrollInterval;
    const int want = held ? std::max(kHeldPollMs, configured) : configured;
    if (m_timers[index]->interval() != want)
        m_timers[index]->setInterval(want);
}

// Zeroing the still-frame count gives onVisualTick another full settle period before it holds
// again.
void MainWindow::wakeDisplay()
{
    m_visStillFrames = 0;
    holdTimer(0, false);
    holdTimer(2, false);
}

void MainWindow::onVisualTick()
{
    // While nothing plays, the picture only moves by itself: it is drawn for a few seconds (the
    // status picture reaches its resting form, a pause or stop is seen) and then held, until
    // the mode, the visualisation, the window it goes to or its size changes, or a click.
    constexpr int kSettleFrames = 60;
    const TPlayerMode mode = m_player->Mode();
    const QWidget *micro = microWindow();
    // Every value whose change must restart the drawing is gathered here, so one comparison with
    // m_visTarget notices any of them.
    const VisTarget target{
        int(mode),          m_player->Vis().GetVisIndex(), m_form->Video->size(), mainWindowOnScreen(),
        bool(m_fullScreen), micro && micro->isVisible()};
    // Only stopped or paused with an unchanged target counts frames towards settling; after 60
    // such frames the timer is held and nothing is drawn. At a 25 ms interval that settling lasts
    // 1.5 seconds.
    if (target != m_visTarget || (mode != plmStopped && mode != plmPaused)) {
        m_visTarget = target;
        m_visStillFrames = 0;
    } else if (m_visStillFrames >= kSettleFrames) {
        holdTimer(0, true);
        return;
    }
    holdTimer(0, false);
    ++m_visStillFrames;
    // The micro window is drawn before the main window's visibility check, so it keeps moving
    // while the main window is hidden.
    drawMicroWindow();
    const bool visible = target.mainShown || m_fullScreen;
    if (!visible)
        return;
    if (m_player->GetStreamKind() == skVideo ||
        (mode != plmStopped && mode != plmPlaying && mode != plmPaused)) {
        // m_visDrawn is cleared once and the area repainted, so the event filter stops painting
        // the last frame over video or an idle area.
        if (m_visDrawn) {
            m_visDrawn = false;
            m_form->Video->update();
        }
        return;
    }
    // In full screen the frame goes to the full-screen buffer and the main window's area is not
    // rendered at all.
    if (m_fullScreen) {
        if (renderVisualisation(m_fullScreenFrame))
            m_fullScreen->update();
        return;
    }
    const QSize size = m_form->Video->size();
    if (size.isEmpty())
        return;
    // The buffer is made again only when the area's size changes, and filled black so a frame the
    // visualisation leaves untouched shows black.
    if (m_visFrame.size() != size) {
        m_visFrame = QImage(size, QImage::Format_RGB32);
        m_visFrame.fill(Qt::black);
    }
    const bool drawn = renderVisualisation(m_visFrame);
    // A repaint follows each drawn frame, and also the first failed one after a success, so the
    // area returns to its own painting once.
    if (drawn || drawn != m_visDrawn) {
        m_visDrawn = drawn;
        m_form->Video->update();
    }
}

// Reached only from the event filter's paint branch; the image is drawn at the origin unscaled,
// since it is kept at the area's size.
void MainWindow::drawVideoArea(QWidget *video)
{
    QPainter p(video);
    p.drawImage(0, 0, m_visFrame);
}

void MainWindow::onCounterTick()
{
    // Ticks are counted only while playing, split by stream kind; with no stream nothing is
    // counted.
    if (m_player->Mode() != plmPlaying)
        return;
    if (m_player->GetStreamKind() == skVideo)
        ++m_counters.video;
    else if (m_player->GetStreamKind() != skNone)
        ++m_counters.audio;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // While tearing down, every event passes on untouched, so no member is reached.
    if (m_tearingDown)
        return false;
    forms::TQELMForm *f = m_form;
    const QEvent::Type type = event->type();
    if (watched == f) {
        switch (type) {
        case QEvent::Close:
            // A close that handleClose refuses is ignored and consumed, so the form stays open.
            if (!handleClose()) {
                event->ignore();
                return true;
            }
            return false;
        case QEvent::Move:
            moveGlued();
            break;
        case QEvent::Resize:
            resizePass();
            break;
        case QEvent::KeyPress: {
            auto *k = static_cast<QKeyEvent *>(event);
            if (handleKey(k->key(), k->modifiers()))
                return true;
            break;
        }
        case QEvent::Show:
            m_lastMainPos = f->pos();
            m_lastMainPosKnown = true;
            break;
        case QEvent::WindowStateChange:
            if (f->isMinimized()) {
                // m_selfMinimised marks a minimise the program made itself; that one is only
                // acknowledged by clearing the flag.
                if (m_selfMinimised)
                    m_selfMinimised = false;
                else if (f->isVisible())
                    // After the minimise that sent this event has shown the window: hidden
                    // during it, the window would be shown again.
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            // The state is checked again, since the window may have been restored
                            // or hidden before the queued call runs.
                            if (!m_form->isVisible() || !m_form->isMinimized())
                                return;
                            if (trayAvailable())
                                ToggleTray();
                            else
                                hideCompanionsWithMain(); // the task bar holds the program
                        },
                        Qt::QueuedConnection);
            } else if (auto *change = static_cast<QWindowStateChangeEvent *>(event);
                       change->oldState() & Qt::WindowMinimized) {
                showTrayMemory();     // the application's restore
                RefreshTimeDisplay(); // not drawn while minimised
            }
            break;
        default:
            break;
        }
        return false;
    }
    // Keys released in the equalizer or the media library go to the playlist window's keys.
    if (type == QEvent::KeyRelease && watched != m_plsForm &&
        std::ranges::any_of(companions(), [watched](QObject *w) { return w == watched; })) {
        auto *k = static_cast<QKeyEvent *>(event);
        // The playlist window's answer is returned, so a key it does not handle travels on as
        // usual.
        return m_plsForm->handleKey(k->key(), k->modifiers());
    }
    if ((type == QEvent::Show || type == QEvent::Hide) &&
        std::ranges::any_of(companions(), [watched](QObject *w) { return w == watched; })) {
        // A window shows on the screen, wherever its saved place was.
        if (type == QEvent::Show) {
            auto *w = static_cast<QWidget *>(watched);
            const QRect onScreen = ui::broughtOnScreen(w->frameGeometry(), ui::desktopArea());
            // The window is moved only when clamping changed its place, so an on-screen window
            // gets no extra move.
            if (onScreen.topLeft() != w->frameGeometry().topLeft())
                w->move(onScreen.topLeft());
        }
        // The buttons that show and hide the windows follow them, however they were hidden.
        f->PlsBtn->setChecked(m_plsForm->isVisible());
        f->equa->setChecked(m_equaForm && m_equaForm->isVisible());
        f->MediaLib->setChecked(m_mediaLibForm && m_mediaLibForm->isVisible());
        return false;
    }
    // Paint is taken over only while a visualisation frame is drawn; otherwise the area paints
    // itself.
    if (watched == f->Video && type == QEvent::Paint && m_visDrawn) {
        drawVideoArea(f->Video);
        return true;
    }
    // Anything that is not a mouse event ends here, passed on.
    auto *mouse = dynamic_cast<QMouseEvent *>(event);
    if (!mouse)
        return false;
    const QPoint at = mouse->position().toPoint();
    if (watched == f->TrackPosition) {
        if (type == QEvent::MouseButtonPress) {
            m_dragging = true;
        } else if (type == QEvent::MouseButtonRelease) {
            // The bar handles the release first so its value settles, then the seek uses the
            // release's x and the event is consumed.
            static_cast<QObject *>(f->TrackPosition)->event(event); // the bar's own handling first
            SeekRelease(at.x());
            return true;
        } else if (type == QEvent::MouseMove) {
            // The hint shows the time under the pointer, TimeAt mapping x within the bar's width
            // onto the stream's length.
            f->TrackPosition->setToolTip(
                Msg(4, QStringLiteral("Точка: ")) +
                ClockText(TimeAt(at.x(), f->TrackPosition->width(), m_player->GetLength())));
        }
        return false;
    }
    if (watched == f->InfoLabel && type == QEvent::MouseButtonRelease) {
        ShowFileInfo();
        return false;
    }
    if (watched == f->TimeLabel && type == QEvent::MouseButtonDblClick) {
        m_commands.run(QStringLiteral("OpenOptions"), {QStringLiteral("player")});
        return false;
    }
    if (watched == f->Video || watched == f->Image) {
        if (type == QEvent::MouseButtonDblClick) {
            // A double click toggles the controls in full-screen video, and otherwise toggles the
            // full-screen visualisation.
            if (forms::TForm1 *full = fullScreenVideo())
                full->controlsShown() ? full->HideControls() : full->ShowControls();
            else
                fullScreenVisualisation() ? NormalScreen() : FullScreen();
            return true;
        }
        if (forms::TForm1 *full = fullScreenVideo(); full && type == QEvent::MouseMove)
            full->mouseMovedTo(mouse->globalPosition().toPoint());
        // A left press on audio is mapped into the Video area's coordinates, since it may land on
        // the Image lying over it.
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
            m_player->GetStreamKind() != skVideo)
            visualisationClicked(static_cast<QWidget *>(watched)->mapTo(f->Video, at));
        return false;
    }
    if (watched == f->Label1 || watched == f->Label2 || watched == f->Label3) {
        // The press records the global point and the form's geometry; the release hands the
        // label's Tag and the drag distance to finishEdgeResize.
        if (type == QEvent::MouseButtonPress) {
            m_edgePress = mouse->globalPosition().toPoint();
            m_edgeStart = f->geometry();
        } else if (type == QEvent::MouseButtonRelease) {
            finishEdgeResize(static_cast<QWidget *>(watched)->property("Tag").toInt(),
                             mouse->globalPosition().toPoint() - m_edgePress);
        }
        return false;
    }
    return false;
}

} // namespace orva3::shell
