// The main window among the desktop's windows: the tray, transparency, the glued windows, the
// edges, closing, and what loading the options changes.
#include "mainwindow.h"

#include "base/commandtable.h"

#include "base/settings.h"
#include "platform/processpriority.h"
#include "player/effects/window/equaform.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "plugins/pluginregistries.h"
#include "shell/desktop/hotkeytable.h"
#include "shell/desktop/mprisservice.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/edgeresize.h"
#include "shell/mainwindow/glue.h"
#include "shell/mainwindow/maincommandtarget.h"
#include "ui/windowregistry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

namespace orva3::shell {
namespace {
// Tool windows whose existence alone keeps the application from minimising to the tray.
const QStringList kBlockingToolWindows{QStringLiteral("OptionForm"),   QStringLiteral("PluginsForm"),
                                       QStringLiteral("VideoZip"),     QStringLiteral("ORVAAbout"),
                                       QStringLiteral("SkinForm"),     QStringLiteral("PlsEditor"),
                                       QStringLiteral("ORVA3CDBurner")};
} // namespace

bool (*MainWindow::trayAvailable)() = &QSystemTrayIcon::isSystemTrayAvailable;

bool MainWindow::trayBalloonShows() const
{
    return m_tray && m_tray->isVisible() && trayAvailable() && QSystemTrayIcon::supportsMessages();
}

void MainWindow::ToggleTray()
{
    if (m_form->isVisible() && !trayAvailable()) {
        // No notification area to come back from: the main window goes to the task bar, and a
        // second press (the show/hide hotkey) brings it back.
        if (m_form->isMinimized()) {
            m_form->showNormal(); // WindowStateChange brings the companions back
            m_form->activateWindow();
            return;
        }
        hideCompanionsWithMain();
        m_selfMinimised = true;
        m_form->showMinimized();
        return;
    }
    if (m_form->isVisible()) {
        QList<QWidget *> own{m_form};
        for (QWidget *w : companions())
            own << w;
        bool otherShowing = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !own.contains(w) && !w->inherits("QMenu") && w != m_fullScreen)
                otherShowing = true;
        for (const QString &name : kBlockingToolWindows)
            if (WindowRegistry::instance().find(name))
                otherShowing = true;
        // Already minimised (the window system's minimise led here): no event would clear the flag.
        if (!otherShowing && !m_form->isMinimized()) {
            m_selfMinimised = true;
            m_form->showMinimized();
        }
        m_trayMemory.playlist = m_plsForm->isVisible();
        m_trayMemory.mediaLibrary = m_mediaLibForm && m_mediaLibForm->isVisible();
        m_trayMemory.equalizer = m_equaForm && m_equaForm->isVisible();
        for (QWidget *w : own)
            w->hide();
        m_trayMemory.icon = m_tray->isVisible();
        m_tray->show();
        if (options().microWin)
            m_commands.run(QStringLiteral("MicroWindow"));
        return;
    }
    closeMicroWindow();
    // Shown while still minimised, the window would be mapped iconic, and a window manager may
    // leave it hidden: it comes back in the normal state.
    if (m_form->windowState() & Qt::WindowMinimized) {
        m_selfMinimised = false;
        m_form->setWindowState(m_form->windowState() & ~Qt::WindowMinimized);
    }
    showTrayMemory();
    m_form->showNormal();
    m_form->activateWindow();
}

void MainWindow::hideCompanionsWithMain()
{
    // Asked again while they are hidden (a second report of the same minimise): the memory stays.
    const QList<skins::TSkinnedForm *> own = companions();
    if (std::ranges::none_of(own, [](const QWidget *w) { return w->isVisible(); }))
        return;
    m_trayMemory.playlist = m_plsForm->isVisible();
    m_trayMemory.mediaLibrary = m_mediaLibForm && m_mediaLibForm->isVisible();
    m_trayMemory.equalizer = m_equaForm && m_equaForm->isVisible();
    m_trayMemory.icon = m_tray->isVisible();
    for (QWidget *w : own)
        w->hide();
}

void MainWindow::showTrayMemory()
{
    m_plsForm->setVisible(m_trayMemory.playlist);
    // A window that was never made was not showing: it stays unmade.
    if (m_trayMemory.mediaLibrary || m_mediaLibForm)
        mediaLibraryForm()->setVisible(m_trayMemory.mediaLibrary);
    if (m_trayMemory.equalizer || m_equaForm)
        equalizerForm()->setVisible(m_trayMemory.equalizer);
    m_form->show();
    m_tray->setVisible(m_trayMemory.icon);
    m_form->raise();
    for (QWidget *w : companions())
        if (w->isVisible())
            w->raise();
}

double MainWindow::windowOpacity() const
{
    const int alpha = std::clamp(options().alphaBlend, 0, 255);
    // Fully transparent windows could never be found again: 0 counts as 1.
    return alpha < 255 ? std::max(1, alpha) / 255.0 : 1.0;
}

void MainWindow::applyTransparency()
{
    const int alpha = std::clamp(options().alphaBlend, 0, 255);
    const double opacity = windowOpacity();
    for (QWidget *w : companions())
        w->setWindowOpacity(opacity);
    m_rememberedAlpha = alpha;
    m_form->setWindowOpacity(m_alphaSuspended ? 1.0 : opacity);
    if (fullScreenVisualisation())
        NormalScreen();
}

void MainWindow::onStopTransparency(bool videoStarts)
{
    if (videoStarts == m_alphaSuspended)
        return;
    m_alphaSuspended = videoStarts;
    m_form->setWindowOpacity(
        videoStarts || m_rememberedAlpha >= 255 ? 1.0 : std::max(1, m_rememberedAlpha) / 255.0);
}

QList<QWidget *> MainWindow::connectedWindows() const
{
    QList<QWidget *> candidates;
    QList<QRect> rects;
    QList<QWidget *> windows;
    for (QWidget *w : companions())
        windows << w;
    windows << WindowRegistry::instance().gluingWindows(); // tool windows that glue
    for (QWidget *w : std::as_const(windows))
        if (w->isVisible()) {
            candidates << w;
            rects << w->frameGeometry();
        }
    QList<QWidget *> glued;
    for (int i : ConnectedTo(m_form->frameGeometry(), rects))
        glued << candidates[i];
    return glued;
}

void MainWindow::beginGlue()
{
    m_glueList.clear();
    for (QWidget *w : connectedWindows())
        m_glueList << w;
    m_lastMainPos = m_form->pos();
    m_lastMainPosKnown = true;
}

void MainWindow::moveGlued()
{
    // The magnet: within 7 pixels of the work area's edge the window snaps to it.
    if (const QScreen *screen = m_form->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect r = m_form->frameGeometry();
        QPoint snapped = r.topLeft();
        if (std::abs(r.left() - area.left()) < 7)
            snapped.setX(area.left());
        else if (std::abs(r.right() - area.right()) < 7)
            snapped.setX(area.right() - r.width() + 1);
        if (std::abs(r.top() - area.top()) < 7)
            snapped.setY(area.top());
        else if (std::abs(r.bottom() - area.bottom()) < 7)
            snapped.setY(area.bottom() - r.height() + 1);
        if (snapped != r.topLeft()) {
            m_form->move(snapped); // comes back here with the snapped place
            return;
        }
    }
    const QPoint now = m_form->pos();
    if (m_lastMainPosKnown && now != m_lastMainPos) {
        const QPoint delta = now - m_lastMainPos;
        for (const QPointer<QWidget> &w : std::as_const(m_glueList))
            if (w)
                w->move(w->pos() + delta);
    }
    m_lastMainPos = now;
    m_lastMainPosKnown = true;
}

void MainWindow::finishEdgeResize(int edgeTag, const QPoint &moved)
{
    if (edgeTag < 0 || edgeTag > 2)
        return;
    const QRect r = ResizedByEdge(m_edgeStart, ResizeEdge(edgeTag), moved, m_form->skinData()->windowSize());
    m_form->setGeometry(r);
}

void MainWindow::resizePass()
{
    moveGlued();
}

bool MainWindow::CanClose() const
{
    // Windows that work (the converter, the recorder, the disc burner) refuse a close meanwhile.
    return WindowRegistry::instance().busyWindows().isEmpty();
}

void MainWindow::EndWorkForQuit()
{
    WindowRegistry::instance().endWorkForQuit();
}

bool MainWindow::handleClose()
{
    if (m_closed)
        return true;
    if (!CanClose())
        return false;
    if (QWidget *burner = WindowRegistry::instance().find(QStringLiteral("ORVA3CDBurner")))
        burner->close();
    m_closing = true;
    closeMicroWindow();
    SaveOnClose();
    m_mpris.reset(); // the desktop no longer offers a closing player
    m_closed = true;
    QMetaObject::invokeMethod(this, &MainWindow::closed, Qt::QueuedConnection);
    return true;
}

void MainWindow::setAutoSaveInterval(int ms)
{
    m_timers[3]->setInterval(std::max(60000, ms));
}

void MainWindow::setScanSubfolders(bool on)
{
    m_target->setScanSubfolders(on);
}

void MainWindow::setHotkeysSuspended(bool suspended)
{
    // Before the hotkeys are loaded, the load applies HotOFf itself.
    if (m_hotkeys)
        m_hotkeys->Suspend(suspended);
}

void MainWindow::registerAllPlugins()
{
    plugins::pluginRegistries().LoadAll();
}

void MainWindow::setTrayIconVisible(bool visible)
{
    m_trayWanted = visible;
    if (m_trayShown)
        m_tray->setVisible(visible);
}

void MainWindow::setProcessPriority(int priorityClass)
{
    platform::setProcessPriorityClass(priorityClass);
}

void MainWindow::reloadHotkeys()
{
    if (!m_hotkeys)
        return;
    m_hotkeys->clear();
    m_hotkeys->LoadHotkeys(Settings::instance().load());
}

} // namespace orva3::shell
