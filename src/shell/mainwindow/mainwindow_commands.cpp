// The main window's commands: transport, opening files, addresses, folders and audio discs,
// the other windows, the position bar and the time display.
#include "mainwindow.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "base/settings.h"
#include "platform/opticaldrives.h"
#include "player/effects/window/equaform.h"
#include "player/player.h"
#include "player/vis/visualhost.h"
#include "playlist/medialib/cdpage.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/names.h"
#include "playlist/playlistio.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/playlistplayeradapter.h"
#include "shell/mainwindow/timedisplay.h"
#include "shell/ui/aboutbox.h"
#include "skins/chooser/skinform.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "skins/engine/controls/skintrackbar.h"
#include "ui/windowregistry.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QTime>

#include <cmath>

namespace orva3::shell {

void MainWindow::PlayClick()
{
    // Nothing open (a start with PLAYONSTART off, a closed medium): Play starts the current
    // entry, or the selected one, rather than doing nothing.
    if (m_player->GetStreamKind() == skNone && m_playlist->rowCount() > 0) {
        int row = m_playlist->CurrentEntry();
        if (row < 0 || row >= m_playlist->rowCount())
            row = std::max(0, m_playlist->selectedRow());
        if (!m_playlist->PlayEntry(row))
            m_playlist->PlayNext(false);
        resizePass();
        return;
    }
    m_player->Play();
    resizePass();
}

void MainWindow::PauseClick()
{
    m_player->SetPaused(true);
}

void MainWindow::StopClick()
{
    m_player->Stop();
    RefreshTimeDisplay();
}

void MainWindow::NextClick()
{
    m_playlist->PlayNext(false);
}

void MainWindow::PrevClick()
{
    m_playlist->PlayNext(true);
}

void MainWindow::PlayPauseToggle()
{
    if (m_player->Mode() == plmPlaying)
        PauseClick();
    else
        PlayClick();
}

namespace {
// "*.mp3;*.ogg;" → "*.mp3;*.ogg" for a file dialog's pattern list.
QString patterns(QString masks)
{
    while (masks.endsWith(QLatin1Char(';')))
        masks.chop(1);
    return masks;
}

// When AddInNew is on and a playlist is current, a fresh one takes what comes (asking for its
// name unless StdName says not to). False when none resulted; the old index is back then.
bool freshPlaylistForNewFiles(TPlaylistModel &playlist)
{
    if (!options().addInNew || playlist.CurrentList() < 0)
        return true;
    const int previous = playlist.CurrentList();
    playlist.setCurrentListIndex(-1);
    if (playlist.EnsurePlaylist(true))
        return true;
    playlist.setCurrentListIndex(previous);
    return false;
}
} // namespace

void MainWindow::OpenFiles()
{
    const QString audio = m_player->GetAudioExts();
    const QString video = m_player->GetVideoExts();
    const QString lists = m_playlist->registry().PlaylistMasks();
    const QList<FileFilter> filters{
        {QStringLiteral("Audio & Video (") + audio + video + QStringLiteral(")"), patterns(audio + video)},
        {QStringLiteral("Audio (") + audio + QStringLiteral(")"), patterns(audio)},
        {QStringLiteral("Video (") + video + QStringLiteral(")"), patterns(video)},
        {QStringLiteral("PlayLists (") + lists + QStringLiteral(")"), patterns(lists)},
    };
    int filter = 0;
    const QStringList files =
        dialogs().chooseOpenFiles(QString(), m_playlist->lastDir(), filters, true, &filter);
    if (files.isEmpty())
        return;
    m_playlist->setLastDir(QFileInfo(files.first()).absolutePath());
    if (filter == 3) {
        for (int i = 0; i < files.size(); ++i)
            m_playlist->OpenPlaylistFile(files[i], i == files.size() - 1);
        return;
    }
    if (!freshPlaylistForNewFiles(*m_playlist))
        return;
    if (m_playlist->EnsurePlaylist(true))
        m_playlist->AddFiles(files);
}

namespace {
// A new playlist named by the time of day, asking for the name unless StdName says not to.
bool newTimeNamedPlaylist(TPlaylistModel &playlist)
{
    return playlist.CreatePlaylist(TimeName(QDateTime::currentMSecsSinceEpoch()), true);
}
} // namespace

void MainWindow::OpenUrl()
{
    const std::optional<QString> url = dialogs().input(Msg(2, QStringLiteral("Введите адрес")),
                                                       Msg(2, QStringLiteral("Введите адрес")), m_lastUrl);
    if (!url || url->trimmed().isEmpty())
        return;
    m_lastUrl = url->trimmed();
    if (!newTimeNamedPlaylist(*m_playlist))
        return;
    m_playlist->AddFiles(QStringList{m_lastUrl});
}

void MainWindow::OpenFolder()
{
    if (!newTimeNamedPlaylist(*m_playlist))
        return;
    const QString folder =
        dialogs().chooseFolder(Msg(3, QStringLiteral("Выбери папку")), m_playlist->lastDir());
    if (folder.isEmpty())
        return;
    m_playlist->setLastDir(folder);
    ScanFolder(folder);
}

void MainWindow::ScanFolder(const QString &folder)
{
    m_playlist->AddFolder(false, folder);
}

void MainWindow::rebuildCdMenu(QMenu *menu)
{
    menu->clear();
    const QList<platform::OpticalDrive> drives = platform::listOpticalDrives();
    for (const platform::OpticalDrive &drive : drives) {
        QAction *a = menu->addAction(QStringLiteral("CD-ROM ") + drive.name);
        a->setToolTip(drive.location());
        connect(a, &QAction::triggered, this, [this, where = drive.location()] { AddAudioDisc(where); });
    }
    menu->menuAction()->setEnabled(!drives.isEmpty());
}

void MainWindow::AddAudioDisc(const QString &drive)
{
    // The disc gets a playlist of its own, so no fresh one is made for AddInNew (it stayed empty).
    const QStringList tracks = medialib::DriveTrackPaths(drive);
    if (tracks.isEmpty())
        return;
    if (m_playlist->CreatePlaylist(QStringLiteral("CD-List ") + QFileInfo(drive).fileName(), false))
        m_playlist->AddFiles(tracks);
}

void MainWindow::ShowFileInfo(int row, bool show)
{
    if (row < 0)
        row = m_playlist->CurrentEntry();
    // Without show, a media library nobody has opened yet is not made for it: the tray hint is
    // all that changes then.
    if (show || m_mediaLibForm) {
        mediaLibraryForm()->ShowFileInfo(row, show);
        return;
    }
    if (m_tray && row >= 0 && row < m_playlist->rowCount()) {
        const EntryPtr &entry = m_playlist->rows().at(row).entry;
        if (entry && entry->InfoRead)
            m_tray->setToolTip(m_port->FormatTitle(options().infoTags, entry->Info));
    }
}

void MainWindow::ShowInternetRadio()
{
    forms::TMediaLibForm *library = mediaLibraryForm();
    library->showPage(3);
    library->show();
    library->raise();
}

namespace {
void toggle(QWidget *w)
{
    w->setVisible(!w->isVisible());
}
} // namespace

void MainWindow::TogglePlaylistWindow()
{
    toggle(m_plsForm);
    m_form->PlsBtn->setChecked(m_plsForm->isVisible());
}

void MainWindow::ToggleEqualizerWindow()
{
    QWidget *equalizer = equalizerForm();
    toggle(equalizer);
    m_form->equa->setChecked(equalizer->isVisible());
}

void MainWindow::ToggleMediaLibraryWindow()
{
    QWidget *library = mediaLibraryForm();
    toggle(library);
    m_form->MediaLib->setChecked(library->isVisible());
}

void MainWindow::ShowAbout()
{
    QWidget *about =
        WindowRegistry::instance().toolWindow(QStringLiteral("ORVAAbout"), [] { return new TORVAAbout; });
    about->show();
    about->raise();
}

void MainWindow::ShowSkinChooser()
{
    // The chooser writes the skin it applies to the settings file.
    QWidget *chooser = WindowRegistry::instance().toolWindow(QStringLiteral("SkinForm"), [this] {
        return new skins::TSkinForm(&Settings::instance(),
                                    [this] { m_commands.run(QStringLiteral("OpenOptions")); });
    });
    chooser->show();
    chooser->raise();
}

void MainWindow::ShowPluginsWindow()
{
    WindowRegistry::instance().run(QStringLiteral("PluginsForm"));
}

void MainWindow::ShowVisualMenu()
{
    WindowRegistry::instance().run(QStringLiteral("VisualMenu"));
}

void MainWindow::SetShuffle(bool on)
{
    m_playlist->setRandomOrder(on);
    announce(QStringLiteral("QELMFORM.RANDOM"));
}

void MainWindow::SetRepeat(bool on)
{
    m_playlist->setReplay(on);
    announce(QStringLiteral("QELMFORM.REPLAY"));
}

void MainWindow::Exit()
{
    m_form->close();
}

void MainWindow::SeekRelease(int x)
{
    m_dragging = false;
    m_form->TrackPosition->setValue(BarValueAt(x, m_form->TrackPosition->width()));
    if (m_player->Mode() != plmPlaying) {
        // Only a playing medium seeks: the bar shows the chosen point until the next refresh.
        m_form->TimeLabel->setText(
            TimeDisplayText(options().timerForward, m_player->Position(), m_player->GetLength()));
        return;
    }
    m_player->SetPosition(
        quint32(std::lround(double(m_player->GetLength()) * m_form->TrackPosition->value() / 100.0)));
    RefreshTimeDisplay();
}

void MainWindow::RefreshTimeDisplay()
{
    const quint32 position = m_player->Position();
    const quint32 length = m_player->GetLength();
    m_form->TimeLabel->setText(TimeDisplayText(options().timerForward, position, length));
    if (length != 0 && !m_dragging) {
        const QSignalBlocker quiet(m_form->TrackPosition);
        m_form->TrackPosition->setValue(BarPercent(position, length));
    }
    if (m_fullScreen) {
        // Keeps the screen saver away while the full-screen picture runs.
        const QPoint at = QCursor::pos();
        const bool odd = (QTime::currentTime().second() % 2) != 0;
        QCursor::setPos(at + QPoint(odd ? 1 : -1, 0));
    }
}

} // namespace orva3::shell
