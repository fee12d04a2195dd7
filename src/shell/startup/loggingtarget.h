#pragma once
// The command target of the player until its windows exist: it keeps the state the commands
// change (playlists by name, the current one, the subfolder switch) and writes one line per
// operation to standard error and, when ORVA3_COMMAND_LOG names a file, appends it there, so a
// hand-over can be watched from outside.

#include "shell/startup/commandtarget.h"

#include <QStringList>

namespace orva3::shell {

class LoggingCommandTarget : public CommandTarget {
public:
    LoggingCommandTarget();

    QStringList log; // every operation, in order

    void save2Restore() override;
    int currentPlaylistIndex() const override { return m_current; }
    void setCurrentPlaylistIndex(int index) override;
    bool ensurePlaylist() override;
    void addFiles(const QStringList &files, bool mayPlay) override;
    void openPlaylistFile(const QString &path) override;
    void addFolder(const QString &folder) override;
    void setScanSubfolders(bool on) override;
    void openBurner(BurnerDiscKind kindIfNew, const QString &existingFile) override;
    void addToConverter(const QString &file) override;
    void openTagEditor(const QString &file) override;
    void applySkinPackage(const QString &path) override;
    void sendAddonText(const QString &addonFile, const QString &text) override;

private:
    void record(const QString &line);
    QString m_logPath;
    int m_current = -1;
    QStringList m_playlists;
    bool m_subfolders = true;
};

} // namespace orva3::shell
