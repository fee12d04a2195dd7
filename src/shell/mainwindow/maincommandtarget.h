#pragma once
// What the command letters act on in the player process: the playlist set for "F", "P", "C",
// "U", "A" and "R", the skin manager for "S"; the converter, burner, tag editor and add-ons are
// the main window's commands of those windows.

#include "shell/startup/commandtarget.h"

namespace orva3 {
class CommandTable;
class TPlaylistModel;
} // namespace orva3

namespace orva3::shell {

class MainCommandTarget : public CommandTarget {
public:
    // Letters for other windows run the main window's commands of those windows.
    MainCommandTarget(TPlaylistModel &playlist, const CommandTable &commands);

    void save2Restore() override;
    int currentPlaylistIndex() const override;
    void setCurrentPlaylistIndex(int index) override;
    bool ensurePlaylist() override;
    void addFiles(const QStringList &files, bool mayPlay) override;
    void openPlaylistFile(const QString &path) override;
    void addFolder(const QString &folder) override;
    void setScanSubfolders(bool on) override { m_subfolders = on; }
    bool scanSubfolders() const { return m_subfolders; }
    bool busy() const override;

    void openBurner(BurnerDiscKind kindIfNew, const QString &existingFile) override;
    void addToConverter(const QString &file) override;
    void openTagEditor(const QString &file) override;
    void applySkinPackage(const QString &path) override;
    void sendAddonText(const QString &addonFile, const QString &text) override;

private:
    // One line per operation to the file ORVA3_COMMAND_LOG names, when it is set, so a
    // hand-over can be watched from outside.
    void record(const QString &line) const;
    QString currentName() const;

    TPlaylistModel &m_playlist;
    const CommandTable &m_commands;
    QString m_logPath;
    bool m_subfolders = true;
};

} // namespace orva3::shell
