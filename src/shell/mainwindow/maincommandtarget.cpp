/*
 * Forwards the command letters' operations to the playlist model, to named commands of the command
 * table, or to the skin manager. Playlist operations first write a line to the command log when
 * ORVA3_COMMAND_LOG is set. addFiles and addFolder change a shared option for just one call and
 * then put the user's value back.
 */
#include "maincommandtarget.h"

#include "base/commandtable.h"
#include "base/options.h"
#include "playlist/playlistmodel.h"
#include "skins/engine/skinmanager.h"

#include <QFile>

namespace orva3::shell {

MainCommandTarget::MainCommandTarget(TPlaylistModel &playlist, const CommandTable &commands)
    : m_playlist(playlist), m_commands(commands), m_logPath(qEnvironmentVariable("ORVA3_COMMAND_LOG"))
{}

void MainCommandTarget::record(const QString &line) const
{
    if (m_logPath.isEmpty())
        return;
    QFile f(m_logPath);
    // The file is opened and closed for every line; if it cannot be opened, that line is dropped
    // without notice.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

QString MainCommandTarget::currentName() const
{
    const int i = m_playlist.CurrentList();
    // An index outside the list set, such as -1, gives an empty name in the log line.
    return i >= 0 && i < m_playlist.playlistCount() ? m_playlist.playlist(i)->name : QString();
}

void MainCommandTarget::save2Restore()
{
    m_playlist.Save2Restore();
}

int MainCommandTarget::currentPlaylistIndex() const
{
    return m_playlist.CurrentList();
}

void MainCommandTarget::setCurrentPlaylistIndex(int index)
{
    m_playlist.setCurrentListIndex(index);
}

bool MainCommandTarget::ensurePlaylist()
{
    return m_playlist.EnsurePlaylist(false);
}

void MainCommandTarget::addFiles(const QStringList &files, bool mayPlay)
{
    record(QStringLiteral("addFiles %1: %2").arg(currentName(), files.join(QLatin1String(" | "))));
    const bool autoPlay = options().autoPlay;
    // mayPlay can only switch autoplay off: false turns it off for this call, and true leaves the
    // user's setting as it was.
    options().autoPlay = autoPlay && mayPlay;
    m_playlist.AddFiles(files);
    // The setting is restored as soon as AddFiles returns, so the override only holds for what
    // AddFiles reads during the call.
    options().autoPlay = autoPlay;
}

void MainCommandTarget::openPlaylistFile(const QString &path)
{
    record(QStringLiteral("openPlaylistFile %1").arg(path));
    m_playlist.OpenPlaylistFile(path, true);
}

void MainCommandTarget::addFolder(const QString &folder)
{
    record(QStringLiteral("addFolder %1: %2").arg(currentName(), folder));
    // The command line's subfolder switch holds for this scan only.
    const bool userSetting = options().subDir;
    // The subfolder flag is set from the command line (true unless changed), not from the user's
    // setting, during this scan.
    options().subDir = m_subfolders;
    m_playlist.AddFolder(false, folder);
    options().subDir = userSetting;
}

bool MainCommandTarget::busy() const
{
    return m_playlist.folderWalkRunning();
}

void MainCommandTarget::openBurner(BurnerDiscKind kindIfNew, const QString &existingFile)
{
    // The disc kind goes as the text "audio" or "data", with the existing file as the second
    // argument.
    m_commands.run(QStringLiteral("OpenBurner"),
                   {kindIfNew == BurnerDiscKind::Audio ? QStringLiteral("audio") : QStringLiteral("data"),
                    existingFile});
}

void MainCommandTarget::addToConverter(const QString &file)
{
    m_commands.run(QStringLiteral("AddToConverter"), {file});
}

void MainCommandTarget::openTagEditor(const QString &file)
{
    m_commands.run(QStringLiteral("OpenTagEditor"), {file});
}

void MainCommandTarget::applySkinPackage(const QString &path)
{
    skins::TSkinManager::instance().ApplySkinFile(path); // a package that fails is ignored
}

void MainCommandTarget::sendAddonText(const QString &addonFile, const QString &text)
{
    m_commands.run(QStringLiteral("SendAddonText"), {addonFile, text});
}

} // namespace orva3::shell
