/*
 * Fills a compilation from a playlist's file list. For a self-playing data disc, it also writes a
 * playlist, a settings file and start files into a work folder, and adds them with the running
 * program's files. importPlaylist chooses or makes the target folder, adds each existing entry,
 * and collects its disc path from the root. It then hands those lines to addPlayer. The
 * compilation's current path is the state these steps share: it is set before each group of files
 * is added, and addPlayer leaves it at the root.
 */
#include "playlistimport.h"

#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/settings.h"
#include "burner/discbackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace orva3::burner {

namespace {

const QString kAudioFolder = QStringLiteral("AUDIO");

// Only names directly in the root are compared, so an "AUDIO" deeper in the tree does not count.
bool rootHas(const Compilation &c, const QString &name)
{
    for (const TObjectItem::Child &child : c.root()->children)
        if (child.name == name)
            return true;
    return false;
}

// Makes a folder in the current folder and enters it.
bool enterNewFolder(Compilation &c, const QString &name)
{
    TObjectItem *folder = c.newFolder(name);
    // False when the folder could not be made or entered. Callers then skip whatever would have
    // gone inside it.
    return folder && c.setCurrentPath(c.pathOf(folder));
}

bool writeText(const QString &path, const QByteArray &text, bool executable = false)
{
    QFile f(path);
    // Truncate drops any tail of an older, longer file. A short write returns false, so the caller
    // never adds a partly written file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    // Permissions are set after the file is closed. A failure to set them is not reported, and the
    // file is still added.
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                         QFileDevice::ExeOther);
    return true;
}

// The settings the copied player starts with: the imported playlist, its first track, the
// visualisation and the language of the program that made the disc.
bool writeSettings(const QString &path, const SelfPlayingSources &s)
{
    // The old file is removed first, so the ini holds only the keys written below.
    QFile::remove(path);
    const IniFile ini(path);
    // Each write runs only while all earlier ones succeeded. After the first failure the function
    // returns false, and addPlayer leaves the settings file out.
    bool ok = ini.writeInteger(QStringLiteral("PLAYLISTS"), QStringLiteral("Count"), 1);
    // The playlist lies in the disc root and the settings in the player folder, hence "../" before
    // the playlist's name.
    ok = ok && ini.writeString(QStringLiteral("PLAYLISTS"), QStringLiteral("File1"),
                               QStringLiteral("../") + QLatin1String(kAutoPlaylistName));
    ok = ok && ini.writeInteger(QStringLiteral("MAIN"), QStringLiteral("LISTINDEX"), 0);
    ok = ok && ini.writeInteger(QStringLiteral("MAIN"), QStringLiteral("VisIndex"), 1);
    ok = ok && ini.writeInteger(QStringLiteral("MAIN"), QStringLiteral("TrackIndex"), 0);
    ok = ok && ini.writeString(QStringLiteral("Visual"), QStringLiteral("Count"), QStringLiteral("1"));
    ok = ok && ini.writeString(QStringLiteral("Visual"), QStringLiteral("Plugin1"),
                               QStringLiteral("PixelBallet.svp"));
    ok = ok && ini.writeBool(QStringLiteral("SYSTEM"), QStringLiteral("FIRST"), false);
    ok = ok && ini.writeString(QStringLiteral("MAIN"), QStringLiteral("LAngFile"),
                               QFileInfo(s.languageFile).fileName());
    return ok;
}

// The start script: the player runs from the disc with the disc's folder as its home, so it reads
// the settings and the playlist written here (the disc is read-only: nothing is saved back).
QByteArray startScript()
{
    return QByteArrayLiteral("#!/bin/sh\n"
                             "# Plays this disc with the player it carries.\n"
                             "here=$(dirname \"$0\")\n"
                             "cd \"$here/ORVA\" || exit 1\n"
                             "ORVA3_HOME=\"$(pwd)\" exec ./orva3 \"$@\"\n");
}

void addPlayer(Compilation &c, const QStringList &lines, const QString &workDir, const SelfPlayingSources &s)
{
    // The trailing slash lets file names be appended directly.
    const QString dir = QDir(workDir).absolutePath() + QLatin1Char('/');
    c.setCurrentPath(c.pathOf(c.root()));
    const QString playlist = dir + QLatin1String(kAutoPlaylistName);
    // The lines are joined with CRLF and end with a final CRLF. The playlist joins the compilation
    // only when the whole text was written.
    if (writeText(playlist, lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n"))
        c.addFile(playlist);

    // If the player folder cannot be made, none of the player's files are added, but the playlist
    // already added stays.
    if (!enterNewFolder(c, QLatin1String(kPlayerFolder)))
        return;
    // Kept so that, after entering Config or Plugins, the current folder can return to the player
    // folder for the next group of files.
    const QString player = c.currentPath();
    c.addFile(s.program);
    for (const QString &module : s.modules)
        c.addFile(module);
    const QString settings = dir + s.settingsFileName;
    if (writeSettings(settings, s))
        c.addFile(settings);
    // The language file and the visualisation are optional. Each is left out when its file is
    // missing or its subfolder cannot be made.
    if (QFileInfo(s.languageFile).isFile() && enterNewFolder(c, QStringLiteral("Config"))) {
        c.addFile(s.languageFile);
        c.setCurrentPath(player);
    }
    if (QFileInfo(s.visualisation).isFile() && enterNewFolder(c, QStringLiteral("Plugins"))) {
        c.addFile(s.visualisation);
        c.setCurrentPath(player);
    }

    c.setCurrentPath(c.pathOf(c.root()));
    const QString inf = dir + QStringLiteral("autorun.inf");
    // The autorun.inf command uses a backslash path from the root; for example, a program file
    // "player" gives "ORVA\player" for both OPEN and ICON.
    const QString exe = QLatin1String(kPlayerFolder) + QLatin1Char('\\') + QFileInfo(s.program).fileName();
    if (writeText(inf, (QStringLiteral("[AUTORUN]\r\nOPEN=") + exe + QStringLiteral("\r\nICON=") + exe +
                        QStringLiteral("\r\n"))
                           .toUtf8()))
        c.addFile(inf);
    const QString sh = dir + QStringLiteral("autorun.sh");
    if (writeText(sh, startScript(), true))
        c.addFile(sh);
}

} // namespace

SelfPlayingSources SelfPlayingSources::current()
{
    SelfPlayingSources s;
    s.program = paths::executablePath();
    // The media module is listed only when it sits beside the executable. Otherwise modules stays
    // empty and addPlayer adds no module.
    const QString media = paths::executableFolder() + QStringLiteral("/liborva3_media.so");
    if (QFileInfo(media).isFile())
        s.modules << media;
    s.languageFile = Language::current().filePath();
    s.visualisation = paths::pluginsFolder() + QStringLiteral("/PixelBallet.svp");
    s.settingsFileName = QFileInfo(Settings::instance().path()).fileName();
    return s;
}

int importPlaylist(Compilation &c, const QString &playlistPath, const QStringList &entries, bool autoplay,
                   const QString &workDir, const SelfPlayingSources &sources)
{
    const bool data = c.kind() == DiscKind::Data;
    // A data disc without a root "AUDIO" gets a new root folder, which becomes current. With
    // autoplay it is "AUDIO"; otherwise it is named after the playlist without its extension
    // ("mix" for "/home/u/mix.m3u"). When "AUDIO" already exists, or the folder cannot be made,
    // the current folder takes the files.
    if (data && !rootHas(c, kAudioFolder)) {
        c.setCurrentPath(c.pathOf(c.root()));
        enterNewFolder(c, autoplay ? kAudioFolder : QFileInfo(playlistPath).completeBaseName());
    }
    // Lines of the playlist on the disc: paths from the root, where the playlist lies.
    QString folderPath = c.currentPath().mid(c.pathOf(c.root()).size());
    folderPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList lines;
    int added = 0;
    for (const QString &entry : entries) {
        // Entries that are missing or are folders are skipped and not counted.
        if (!QFileInfo(entry).isFile())
            continue;
        const QString row = c.addFile(entry);
        // An empty name from addFile means the compilation did not take the file. It is neither
        // counted nor written to the playlist.
        if (row.isEmpty())
            continue;
        ++added;
        lines << folderPath + row;
    }
    // The player joins only a data disc with autoplay. This happens even when no entry was added;
    // the playlist then holds just a line break.
    if (data && autoplay)
        addPlayer(c, lines, workDir, sources);
    return added;
}

} // namespace orva3::burner
