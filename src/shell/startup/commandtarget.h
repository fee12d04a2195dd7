#pragma once
// What the command letters act on. The main window implements it over the playlist, converter,
// burner, tag editor, skin and plugin windows; until those exist the player uses a logging
// target, and tests use a recording one.

#include <QString>
#include <QStringList>

namespace orva3::shell {

enum class BurnerDiscKind { Data, Audio };

class CommandTarget {
public:
    virtual ~CommandTarget() = default;

    // Playlist window.
    virtual void save2Restore() = 0;              // remember current playlist and track
    virtual int currentPlaylistIndex() const = 0; // -1 when none
    virtual void setCurrentPlaylistIndex(int index) = 0;
    // Makes sure a playlist is current without asking for a name ("Default" rule); false when
    // none became current.
    virtual bool ensurePlaylist() = 0;
    // mayPlay false: the files only join the playlist, whatever AutoPlay says (later files of a
    // burst handed over together).
    virtual void addFiles(const QStringList &files, bool mayPlay) = 0;
    virtual void openPlaylistFile(const QString &path) = 0;
    // Folder scan with the scanner's current subfolder switch.
    virtual void addFolder(const QString &folder) = 0;
    virtual void setScanSubfolders(bool on) = 0;
    // True while a line's work goes on in the background (a folder walk): the lines after it
    // wait, so they act in the order they came.
    virtual bool busy() const { return false; }

    // Other windows.
    virtual void openBurner(BurnerDiscKind kindIfNew, const QString &existingFile) = 0;
    virtual void addToConverter(const QString &file) = 0;
    virtual void openTagEditor(const QString &file) = 0;
    virtual void applySkinPackage(const QString &path) = 0;
    virtual void sendAddonText(const QString &addonFile, const QString &text) = 0;
};

} // namespace orva3::shell
