/*
 * Implements the logging command target: each operation builds one text line and hands it to
 * record(), which appends it to the public log, prints it to standard error and, when a log path
 * was read from the environment, appends it to that file. The playlist names, the current index
 * and the subfolder switch are kept here, so later lines show the effect of earlier ones.
 */
#include "loggingtarget.h"

#include <QFile>

#include <cstdio>

namespace orva3::shell {

LoggingCommandTarget::LoggingCommandTarget() : m_logPath(qEnvironmentVariable("ORVA3_COMMAND_LOG"))
{}

void LoggingCommandTarget::record(const QString &line)
{
    log << line;
    // UTF-8 bytes plus a newline. The file is opened again for each line in append mode, and a
    // line is simply not written to it when it cannot be opened.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fputs(bytes.constData(), stderr);
    if (!m_logPath.isEmpty()) {
        QFile f(m_logPath);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(bytes);
    }
}

void LoggingCommandTarget::save2Restore()
{
    record(QStringLiteral("save2Restore"));
}

void LoggingCommandTarget::setCurrentPlaylistIndex(int index)
{
    // An index outside the known playlists makes none current (-1), yet the requested number is
    // logged: with one playlist, index 3 gives current -1 and the line "setCurrentPlaylistIndex
    // 3".
    m_current = index >= 0 && index < m_playlists.size() ? index : -1;
    record(QStringLiteral("setCurrentPlaylistIndex %1").arg(index));
}

bool LoggingCommandTarget::ensurePlaylist()
{
    // Acts only when none is current: the "Default" playlist is reused when it exists, else
    // appended. It always reports success.
    if (m_current < 0) {
        qsizetype idx = m_playlists.indexOf(QStringLiteral("Default"));
        if (idx < 0) {
            m_playlists << QStringLiteral("Default");
            idx = m_playlists.size() - 1;
        }
        m_current = int(idx);
    }
    record(QStringLiteral("ensurePlaylist -> %1").arg(m_playlists.value(m_current)));
    return true;
}

// The mayPlay flag does not appear in the line; value() gives an empty name when no playlist is
// current.
void LoggingCommandTarget::addFiles(const QStringList &files, bool)
{
    record(QStringLiteral("addFiles %1: %2")
               .arg(m_playlists.value(m_current), files.join(QLatin1String(" | "))));
}

void LoggingCommandTarget::openPlaylistFile(const QString &path)
{
    record(QStringLiteral("openPlaylistFile %1").arg(path));
}

void LoggingCommandTarget::addFolder(const QString &folder)
{
    record(QStringLiteral("addFolder %1 subfolders=%2").arg(folder).arg(m_subfolders ? 1 : 0));
}

void LoggingCommandTarget::setScanSubfolders(bool on)
{
    // Records nothing itself; the switch shows up as subfolders=0 or 1 in the next addFolder line.
    m_subfolders = on;
}

void LoggingCommandTarget::openBurner(BurnerDiscKind kindIfNew, const QString &existingFile)
{
    record(QStringLiteral("openBurner %1 %2")
               .arg(kindIfNew == BurnerDiscKind::Data ? QStringLiteral("data") : QStringLiteral("audio"),
                    existingFile));
}

void LoggingCommandTarget::addToConverter(const QString &file)
{
    record(QStringLiteral("addToConverter %1").arg(file));
}

void LoggingCommandTarget::openTagEditor(const QString &file)
{
    record(QStringLiteral("openTagEditor %1").arg(file));
}

void LoggingCommandTarget::applySkinPackage(const QString &path)
{
    record(QStringLiteral("applySkinPackage %1").arg(path));
}

void LoggingCommandTarget::sendAddonText(const QString &addonFile, const QString &text)
{
    record(QStringLiteral("sendAddonText %1: %2").arg(addonFile, text));
}

} // namespace orva3::shell
