// Adding a folder's media files to the current playlist.
#include "playlist/playlistmodel.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "base/options.h"
#include "playlist/cuetracks.h"
#include "playlist/folderwalk.h"
#include "playlist/wildcard.h"

namespace orva3 {

void TPlaylistModel::AddFolder(bool ask, const QString &folder)
{
    QString dir = folder;
    if (ask) {
        dir = dialogs().chooseFolder(Msg(3, QStringLiteral("Выбери папку")), folder);
        if (dir.isEmpty())
            return;
    }
    if (m_currentList < 0 || m_currentList >= playlistCount())
        return;
    QString masks;
    if (options().scanAudio)
        masks += m_player.GetAudioExts().toUpper();
    if (options().scanVideo)
        masks += m_player.GetVideoExts().toUpper();
    const FolderScanOptions scan = PlaylistFolderScanOptions(masks, options());

    auto pending = std::make_unique<PendingFolderAdd>();
    pending->target = m_lists[size_t(m_currentList)];
    pending->autoPlay = options().autoPlay;
    pending->autoScan = options().autoScan;
    PendingFolderAdd *raw = pending.get();
    m_folderWalks.push_back(std::move(pending));
    showFolderWalkProgress(raw, 0);
    raw->walk = std::make_unique<FolderWalk>(
        dir, std::move(scan), this, [this, raw](const QStringList &found) { folderWalkDone(raw, found); },
        [this, raw](int found) { showFolderWalkProgress(raw, found); });
}

void TPlaylistModel::showFolderWalkProgress(const PendingFolderAdd *walk, int found)
{
    // A long walk says that it is still going and how far it got.
    const PlaylistPtr target = walk->target.lock();
    if (target && currentRows() == &target->rows)
        setInfoPanel(Msg(557, QStringLiteral("Поиск файлов... найдено: %1")).arg(found));
}

void TPlaylistModel::folderWalkDone(PendingFolderAdd *walk, const QStringList &found)
{
    walk->finished = true;
    walk->found = found;
    // Walks that began earlier add their rows first.
    while (!m_folderWalks.empty() && m_folderWalks.front()->finished) {
        const std::unique_ptr<PendingFolderAdd> done = std::move(m_folderWalks.front());
        m_folderWalks.pop_front();
        const PlaylistPtr target = done->target.lock();
        if (!target)
            continue;
        const int first = target->rows.size();
        target->rows.reserve(first + done->found.size());
        CueRefCache cues;
        for (const QString &path : done->found) {
            TMicroInfo micro;
            micro.FileName = path;
            if (cues.fill(micro)) { // a CUE track shows its title from the start
                target->rows.append({micro.Title, NewEntry(micro)});
                continue;
            }
            target->rows.append({FileNamePart(path), NewEntry(path)});
        }
        const bool isCurrent = currentRows() == &target->rows;
        if (!isCurrent)
            continue;
        StoreBack();
        if (done->autoPlay)
            PlayEntry(first);
        // The totals come back in place of the walk's progress (a scan started here replaces
        // them with its own).
        ShowTotals();
        if (done->autoScan)
            StartScan();
    }
    Q_EMIT folderAdded();
}

} // namespace orva3
