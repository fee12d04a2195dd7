// Window commands of the playlist set that ask the user something first.
#include "playlist/playlistmodel.h"

#include "base/dialogs.h"
#include "base/options.h"
#include "playlist/names.h"
#include "playlist/playlistio.h"

#include <QFileInfo>

#include <algorithm>

namespace orva3 {

namespace {
// The absolute folder that holds path; it becomes the start folder of the next open dialog.
QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}
} // namespace

void TPlaylistModel::AddFilesFromDialog()
{
    // One mask string serves as both the filter's label and its patterns, video masks first, then
    // audio masks.
    const QString masks = m_player.GetVideoExts() + m_player.GetAudioExts();
    const QStringList files = dialogs().chooseOpenFiles(
        QString(), m_lastDir, {FileFilter{QStringLiteral("Audio & Video (") + masks + u')', masks}}, true);
    if (files.isEmpty())
        return;
    // The start folder follows the first chosen file even when no playlist can be made and nothing
    // is added.
    m_lastDir = folderOf(files.first());
    if (EnsurePlaylist(true))
        AddFiles(files);
}

void TPlaylistModel::DropFiles(const QStringList &paths)
{
    if (!EnsurePlaylist(true))
        return;
    // Masks and extension are both upper-cased so the match ignores letter case. A file matches
    // when "*" + extension + ";" occurs in the list, so a mask is found only when a ';' follows
    // it: "a.mp3" gives ".MP3" and looks for "*.MP3;".
    const QString media = (m_player.GetVideoExts() + m_player.GetAudioExts()).toUpper();
    const QString lists = registry().PlaylistMasks().toUpper();
    QStringList mediaFiles;
    for (const QString &path : paths) {
        const QString ext = UpperFileExt(path);
        // Files without an extension are skipped, and so are folders even when their name has a
        // dot.
        if (ext.isEmpty() || QFileInfo(path).isDir())
            continue;
        const QString key = u'*' + ext + u';';
        // Media masks are tried first, so an extension listed in both masks is added as a media
        // file.
        if (media.contains(key))
            mediaFiles << path;
        else if (lists.contains(key)) {
            const TPlaylistRows rows = registry().ReadPlaylistFile(path);
            // A CUE sheet that gave no tracks has said why; no empty playlist is left.
            if (!rows.isEmpty() || ext != QLatin1String(".CUE"))
                AddPlaylistFromList(FileNamePart(path), rows);
        }
    }
    // All media files of the drop are added in one call after every playlist file has been read.
    if (!mediaFiles.isEmpty())
        AddFiles(mediaFiles);
}

void TPlaylistModel::OpenPlaylistFilesFromDialog()
{
    const QString masks = registry().PlaylistMasks();
    const QStringList files = dialogs().chooseOpenFiles(
        QString(), m_lastDir, {FileFilter{QStringLiteral("PlayLists (") + masks + u')', masks}}, true);
    // Only the last file is opened with select set, so the last one opened ends up selected.
    for (int i = 0; i < files.size(); ++i)
        OpenPlaylistFile(files[i], i == files.size() - 1);
    if (!files.isEmpty())
        m_lastDir = folderOf(files.first());
}

void TPlaylistModel::SavePlaylistFromDialog(int index)
{
    if (index < 0 || index >= playlistCount())
        return;
    QList<FileFilter> filters;
    // Each writable mask such as "*.pls" becomes a filter labelled "pls - Playlist"; mid(2) drops
    // the "*.".
    for (const QString &mask : registry().WritableMasks().split(u';', Qt::SkipEmptyParts))
        filters.append({mask.mid(2) + QStringLiteral(" - Playlist"), mask});
    // With no writable format there is nothing to offer, so no dialog is shown.
    if (filters.isEmpty())
        return;
    int selected = 0;
    const QString chosen =
        dialogs().chooseSaveFile(QString(), m_lastDir, m_lists[size_t(index)]->name, filters, &selected);
    if (chosen.isEmpty())
        return;
    // The index the dialog reports is held to the filters offered before it picks the extension.
    selected = std::clamp(selected, 0, int(filters.size()) - 1);
    // The chosen filter's extension replaces whatever extension the typed name had.
    const QString ext = filters[selected].patterns.mid(1); // "*.pls" -> ".pls"
    SavePlaylistFile(ChangeFileExt(chosen, ext), index);
}

void TPlaylistModel::HtmlReportFromDialog()
{
    QString path =
        dialogs().chooseSaveFile(QString(), m_lastDir, QString(),
                                 {FileFilter{QStringLiteral("HTML Text (*.htm)"), QStringLiteral("*.htm")}});
    if (path.isEmpty())
        return;
    // Only a name with no extension gets ".html"; a name with any extension, ".htm" or another, is
    // kept as typed.
    if (UpperFileExt(path).isEmpty())
        path += QStringLiteral(".html");
    WriteHtmlReport(path);
}

void TPlaylistModel::RestoreAtStart(int listIndex, const QString &liStr, int trackIndex, bool playOnStart)
{
    // Selecting here only makes the list current: the saved entry is what starts (or nothing, with
    // PLAYONSTART off), never the list's first entry on the way there.
    if (listIndex >= 0 && listIndex < playlistCount() &&
        (liStr.isEmpty() || liStr.compare(m_lists[size_t(listIndex)]->name, Qt::CaseInsensitive) == 0)) {
        selectPlaylist(listIndex, false);
    } else {
        // The saved name wins over a saved index that now points at another playlist; when no
        // playlist has that name, the current playlist stays as it was.
        const int named = findPlaylist(liStr);
        if (named >= 0)
            selectPlaylist(named, false);
    }
    if (playOnStart) {
        PlayEntry(trackIndex);
    } else {
        // Without play-on-start the saved entry is only marked current and the player is closed,
        // so nothing is left open.
        m_currentEntry = trackIndex;
        m_player.Close();
    }
}

void TPlaylistModel::Sort(int tag)
{
    TPlaylistRows *list = currentRows();
    if (!list || tag < 1 || tag > 4)
        return;
    // The scan is only started here; the keys use whatever information the entries have already
    // read.
    StartScan();
    auto key = [tag](const TMaxInfo &e) -> QString {
        // Unread entries sort with an empty key for title and file name, and as ten zeros for
        // length and size, so they sort together with zero values.
        if (!e.InfoRead)
            return tag >= 3 ? QStringLiteral("0000000000") : QString();
        switch (tag) {
        case 1:
            return e.Info.Title;
        case 2:
            return e.Info.FileName;
        case 3:
            // Zero-padding to ten digits makes the string comparison numeric: 95 gives
            // "0000000095", which sorts before 120, "0000000120".
            return QStringLiteral("%1").arg(e.Info.Duration, 10, 10, QLatin1Char('0'));
        default:
            // Only the low 32 bits of the file size go into the key.
            return QStringLiteral("%1").arg(quint32(quint64(e.Info.FileSize)), 10, 10, QLatin1Char('0'));
        }
    };
    // Keys are made once per row, then the rows are sorted by them.
    std::vector<std::pair<QString, int>> keyed;
    keyed.reserve(size_t(list->size()));
    for (int i = 0; i < list->size(); ++i)
        keyed.emplace_back(key(*(*list)[i].entry), i);
    // A stable sort keeps the old order among rows with equal keys, compared without letter case.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    TPlaylistRows sorted;
    sorted.reserve(list->size());
    int newCurrent = -1;
    const QString tmpl = options().infoTags;
    for (const auto &[k, i] : keyed) {
        // The current entry follows its row into the new order.
        if (i == m_currentEntry)
            newCurrent = sorted.size();
        TPlaylistRow row = (*list)[i];
        // The template needs information; an entry not yet read keeps the text it shows.
        row.text =
            row.entry->InfoRead ? m_player.FormatTitle(tmpl, row.entry->Info) : DisplayText(*row.entry);
        sorted.append(std::move(row));
    }
    *list = std::move(sorted);
    m_currentEntry = newCurrent;
    StoreBack();
    // The current row is selected again at its new place.
    ShowCurrent();
}

} // namespace orva3
