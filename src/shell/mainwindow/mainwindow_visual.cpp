// The full-screen visualisation and the screenshots of the video area.
#include "mainwindow.h"

#include "base/commandtable.h"
#include "base/settings.h"

#include "base/language.h"
#include "base/options.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "playlist/playlistmodel.h"
#include "shell/forms/mainform.h"
#include "shell/startup/handover.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "ui/windowregistry.h"
#include "video/window/fullscreenform.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>

namespace orva3::shell {
namespace {
// The borderless stay-on-top window the visualisation fills while it is full screen. It has the
// focus while it is up, so its keys go to the main window's key table (Esc leaves).
class FullScreenVisualisation : public QWidget {
public:
    FullScreenVisualisation(const QImage &frame, std::function<void(const QPoint &)> click,
                            std::function<void()> leave, std::function<bool(int, Qt::KeyboardModifiers)> key)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_frame(frame),
          m_click(std::move(click)), m_leave(std::move(leave)), m_key(std::move(key))
    {
        setObjectName(QStringLiteral("FullScreenVis"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawImage(rect(), m_frame); // stretched from the small picture
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (width() > 0 && height() > 0)
            m_click(QPoint(int(e->position().x() * m_frame.width() / width()),
                           int(e->position().y() * m_frame.height() / height())));
    }
    void mouseDoubleClickEvent(QMouseEvent *) override { m_leave(); }
    void closeEvent(QCloseEvent *) override { m_leave(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        if (!m_key(e->key(), e->modifiers()))
            QWidget::keyPressEvent(e);
    }

private:
    const QImage &m_frame;
    std::function<void(const QPoint &)> m_click;
    std::function<void()> m_leave;
    std::function<bool(int, Qt::KeyboardModifiers)> m_key;
};
} // namespace

void MainWindow::FullScreen()
{
    if (m_player->GetStreamKind() == skVideo) {
        enterVideoFullScreen();
        return;
    }
    if (m_player->Vis().GetVisIndex() == 0 || m_fullScreen)
        return;
    m_fullScreenFrame = QImage(320, 240, QImage::Format_RGB32);
    m_fullScreenFrame.fill(Qt::black);
    auto *window = new FullScreenVisualisation(
        m_fullScreenFrame, [this](const QPoint &at) { visualisationClicked(at); },
        [this] { QMetaObject::invokeMethod(this, &MainWindow::NormalScreen, Qt::QueuedConnection); },
        [this](int key, Qt::KeyboardModifiers mods) { return handleKey(key, mods); });
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window, &QWidget::customContextMenuRequested, this,
            [this, window](const QPoint &at) { m_form->VideoMenu->popup(window->mapToGlobal(at)); });
    const QScreen *screen = m_form->screen() ? m_form->screen() : QGuiApplication::primaryScreen();
    window->setGeometry(screen ? screen->geometry() : QRect(0, 0, 640, 480));
    m_fullScreen = window;
    WindowRegistry::instance().registerWindow(window->objectName(), window);
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus();
}

void MainWindow::NormalScreen()
{
    leaveFullScreenVisualisation();
    leaveVideoFullScreen();
}

void MainWindow::leaveFullScreenForOpen()
{
    leaveFullScreenVisualisation();
    if (!m_videoFull || m_videoFullLeaving)
        return;
    m_videoFullLeaving = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_videoFullLeaving)
                return;
            m_videoFullLeaving = false;
            leaveVideoFullScreen();
        },
        Qt::QueuedConnection);
}

void MainWindow::enterVideoFullScreen()
{
    if (!m_player->Graph() || !m_player->Graph()->isOpen())
        return;
    if (forms::TForm1 *window = fullScreenVideo()) {
        // The next video of the playlist: the window stays, with the playlist as it is now.
        if (m_videoFullLeaving) {
            m_videoFullLeaving = false;
            QStringList entries;
            for (const auto &row : m_playlist->rows())
                entries << row.text;
            window->setEntries(entries, m_playlist->CurrentEntry());
            m_player->SetVideoView(window->videoPanel());
        }
        return;
    }
    forms::TForm1::Hooks hooks;
    hooks.commands = &m_commands;
    hooks.position = [this] { return m_player->Position(); };
    hooks.length = [this] { return m_player->GetLength(); };
    hooks.seek = [this](uint32_t ms) { m_player->SetPosition(ms); };
    hooks.key = [this](int key, Qt::KeyboardModifiers mods) { return handleKey(key, mods); };
    hooks.playEntry = [this](int row) { m_playlist->PlayEntry(row); };
    // MAIN PLS_VIdeo lives in the settings file (the close-time save writes it back as it is).
    hooks.playlistShownChanged = [](bool shown) {
        Settings::instance().set(keys::videoPlaylistShown, shown);
    };
    QStringList entries;
    for (const auto &row : m_playlist->rows())
        entries << row.text;
    auto *window = new forms::TForm1(std::move(hooks), entries, m_playlist->CurrentEntry(),
                                     Settings::instance().value(keys::videoPlaylistShown));
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window, &QWidget::customContextMenuRequested, this,
            [this, window](const QPoint &at) { m_form->VideoMenu->popup(window->mapToGlobal(at)); });
    if (const QScreen *screen = m_form->screen())
        window->setGeometry(screen->geometry());
    m_videoFull = window;
    WindowRegistry::instance().registerWindow(window->objectName(), window);
    m_player->SetVideoView(window->videoPanel());
    window->show();
    window->raise();
    window->activateWindow();
    window->setFocus();
}

forms::TForm1 *MainWindow::fullScreenVideo() const
{
    return static_cast<forms::TForm1 *>(m_videoFull.data());
}

void MainWindow::leaveVideoFullScreen()
{
    forms::TForm1 *window = fullScreenVideo();
    if (!window)
        return;
    m_videoFull = nullptr;
    m_videoFullLeaving = false;
    // The picture comes back to the display before the window goes.
    m_player->SetVideoView(nullptr);
    window->closeFromVideo();
    // Going with the main window, it goes at once: its hooks point into this object.
    if (m_tearingDown)
        delete window;
    else
        window->deleteLater();
    // Once the window is gone and the display has its final size, the picture is fitted to the
    // display once more.
    QTimer::singleShot(100, this, [this] {
        if (m_tearingDown || m_videoFull)
            return;
        m_form->applyLayout();
        if (m_player->GetStreamKind() != skVideo)
            return;
        m_player->SetVideoView(nullptr);
        QResizeEvent again(m_form->Video->size(), m_form->Video->size());
        QCoreApplication::sendEvent(m_form->Video, &again);
    });
}

void MainWindow::leaveFullScreenVisualisation()
{
    if (!m_fullScreen)
        return;
    QWidget *window = m_fullScreen;
    m_fullScreen = nullptr;
    window->hide();
    window->deleteLater();
    m_fullScreenFrame = QImage();
}

QString MainWindow::Screenshot()
{
    // What the display shows: the last visualisation frame drawn there, else a fresh render.
    QImage picture;
    if (m_visDrawn && !m_visFrame.isNull()) {
        picture = m_visFrame.copy();
    } else {
        // A video's own frame at its own size; otherwise what the visualisation draws.
        if (m_player->GetStreamKind() == skVideo)
            picture = m_player->VideoFrame();
        if (picture.isNull()) {
            picture = QImage(m_form->Video->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
            picture.fill(Qt::black);
            if (m_player->GetStreamKind() != skVideo)
                renderVisualisation(picture);
        }
    }
    QString folder = options().bmpFolder;
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = defaultScreenshotFolder();
    QDir().mkpath(folder);
    static const char *const kExtensions[] = {".bmp", ".jpg", ".png"};
    const int format = std::clamp(options().bmpFmt, 0, 2);
    const QString path = QDir(folder).filePath(QTime::currentTime().toString(QStringLiteral("hh-mm-ss")) +
                                               QLatin1String(kExtensions[format]));
    const bool saved = picture.save(path, nullptr, format == 1 ? 100 : -1);
    // A picture saved silently is a picture lost: say where it went, or that it did not.
    // Messages from 200 up are this program's own additions to the numbered table.
    showNote(saved ? Msg(200, QStringLiteral("Скриншот сохранён: ")) + path
                   : Msg(201, QStringLiteral("Скриншот не сохранён: ")) + path);
    return saved ? path : QString();
}

void MainWindow::showNote(const QString &text)
{
    if (trayBalloonShows()) {
        m_tray->showMessage(kApplicationTitle, text, QSystemTrayIcon::Information, 4000);
        return;
    }
    // In the display's running line, held there a few seconds before the title comes back.
    m_noteUntil = m_clock.elapsed() + 4000;
    m_form->InfoLabel->setText(text);
}

} // namespace orva3::shell
