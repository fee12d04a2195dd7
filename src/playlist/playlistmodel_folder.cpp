// Adding a folder's media files to the current playlist.
#include "playlist/playlistmodel.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "base/options.h"
#include "playlist/folderscan.h"
#include "playlist/wildcard.h"

namespace orva3 {

void TPlaylistModel::AddFolder(bool ask, const QString &folder, const std::function<void()> &pump)
{
    QString dir = folder;
    if (ask) {
        dir = dialogs().chooseFolder(Msg(3, QStringLiteral("Выбери папку")), folder);
        if (dir.isEmpty())
            return;
    }
    TPlaylistRows *list = currentRows();
    if (!list)
        return;
    const int first = list->size();
    QString masks;
    if (options().scanAudio)
        masks += m_player.GetAudioExts().toUpper();
    if (options().scanVideo)
        masks += m_player.GetVideoExts().toUpper();
    FolderScanOptions scan;
    scan.extensions = ExtensionsFromMasks(masks);
    scan.subfolders = options().subDir;
    scan.ignoreFiles = SplitPatternList(options().ignoreExts);
    scan.ignoreFolders = SplitPatternList(options().ignoreNames);
    scan.pump = pump;
    const QStringList found = ScanFolder(dir, scan);
    // The pump may have let the user switch or delete playlists meanwhile.
    list = currentRows();
    if (list) {
        list->reserve(list->size() + found.size());
        for (const QString &path : found)
            list->append({FileNamePart(path), NewEntry(path)});
    }
    StoreBack();
    if (options().autoPlay)
        PlayEntry(first);
    if (options().autoScan)
        StartScan();
}

} // namespace orva3
