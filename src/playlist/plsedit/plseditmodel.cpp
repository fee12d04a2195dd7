/*
 * Backs a two-pane playlist editor. The left pane is a copy of the chosen list, which is either a
 * playlist of the playlist window (held weakly and read back from TPlaylistModel) or one of the
 * editor's own lists, opened from a file or made new. Edits to the left go through storeLeft,
 * which writes them back and then re-reads the list, so the pane shows what was stored. The right
 * pane is a separate list being built: changedRight marks it unsaved until HandOver passes it to
 * the playlist model. Copy, Cut and Paste share one clipboard of entry pointers, so pasted rows
 * share entries with their source.
 */
#include "playlist/plsedit/plseditmodel.h"

#include "base/options.h"
#include "playlist/names.h"
#include "playlist/playlistio.h"
#include "playlist/playlistmodel.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace orva3 {

// Takes the model's playlists as they are now, each as a program list; the first one is chosen, or
// none when there are none.
PlsEditModel::PlsEditModel(TPlaylistModel &playlists, QObject *parent)
    : QObject(parent), m_playlists(playlists)
{
    for (int i = 0; i < playlists.playlistCount(); ++i) {
        const PlaylistPtr &p = playlists.playlist(i);
        m_lists.push_back(EditorList{p->name, p, true, {}});
    }
    choose(m_lists.empty() ? -1 : 0);
}

QStringList PlsEditModel::listNames() const
{
    QStringList names;
    for (const EditorList &l : m_lists)
        names << l.name;
    return names;
}

TPlaylistRows PlsEditModel::chosenRows() const
{
    if (m_chosen < 0)
        return {};
    const EditorList &l = m_lists[size_t(m_chosen)];
    if (!l.isProgram)
        return l.own;
    const PlaylistPtr p = l.program.lock();
    // A playlist the playlist window deleted names nothing any more.
    return p && m_playlists.indexOfPlaylist(p.get()) >= 0 ? p->rows : TPlaylistRows{};
}

void PlsEditModel::choose(int index)
{
    // Any index outside the lists gives -1, and chosenRows then gives an empty left pane.
    m_chosen = index >= 0 && index < int(m_lists.size()) ? index : -1;
    showChosen();
}

void PlsEditModel::showChosen()
{
    m_left = chosenRows();
    Q_EMIT rowsChanged(Side::Left);
}

void PlsEditModel::storeLeft()
{
    if (m_chosen < 0)
        return;
    EditorList &l = m_lists[size_t(m_chosen)];
    // A program list whose playlist is gone stores nothing, and the re-read below shows it empty.
    if (!l.isProgram) {
        l.own = m_left;
    } else if (const PlaylistPtr p = l.program.lock()) {
        m_playlists.ReplaceRows(p.get(), m_left);
    }
    // Re-reading makes the left pane show the rows as the model kept them, not as they were sent.
    showChosen();
}

void PlsEditModel::changedRight()
{
    m_unsaved = true;
    Q_EMIT rowsChanged(Side::Right);
}

void PlsEditModel::NewList(const QString &name)
{
    m_lists.push_back(EditorList{name, {}, false, {}});
    Q_EMIT listsChanged();
    choose(int(m_lists.size()) - 1);
}

void PlsEditModel::AddFiles(Side side, const QStringList &files)
{
    // The right pane always takes files; the left needs a chosen list to store them into.
    if (side == Side::Left && m_chosen < 0)
        return;
    TPlaylistRows added;
    for (const QString &file : files) {
        TEntryInfo info;
        // A file whose information cannot be read adds no row.
        if (!m_playlists.player().GetFileInfo(file, info))
            continue;
        auto e = std::make_shared<TMaxInfo>();
        e->Info = info;
        e->InfoRead = true;
        e->Micro.FileName = file;
        e->Micro.Title = info.Title;
        e->Micro.FileSize = quint32(quint64(info.FileSize));
        e->Micro.Duration = qint32(info.Duration);
        e->Micro.Active = true;
        e->Micro.HasInfo = true;
        added.append({m_playlists.player().FormatTitle(options().infoTags, info), e});
        // Keeps the window painting during a long add; user input is held back so no other command
        // runs in the middle.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (side == Side::Right) {
        m_right += added;
        changedRight();
    } else {
        m_left += added;
        storeLeft();
    }
}

void PlsEditModel::OpenPlaylistFiles(const QStringList &files)
{
    for (const QString &file : files) {
        m_lists.push_back(
            EditorList{QFileInfo(file).fileName(), {}, false, m_playlists.registry().ReadPlaylistFile(file)});
        // Each opened file becomes its own list; the last one opened ends up chosen.
        m_chosen = int(m_lists.size()) - 1;
    }
    Q_EMIT listsChanged();
    showChosen();
}

bool PlsEditModel::SaveList(const QString &path) const
{
    return m_chosen >= 0 &&
           m_playlists.registry().WritePlaylistFile(path, chosenRows(), options().savePathPls);
}

bool PlsEditModel::SaveRight(const QString &path) const
{
    return m_playlists.registry().WritePlaylistFile(path, m_right, options().savePathPls);
}

void PlsEditModel::RemoveList()
{
    if (m_chosen < 0)
        return;
    m_lists.erase(m_lists.begin() + m_chosen);
    // Only the editor's entry goes; a playlist of the playlist window stays in the model.
    m_chosen = -1;
    Q_EMIT listsChanged();
    showChosen();
}

void PlsEditModel::MoveSelected(const QSet<int> &leftRows)
{
    bool any = false;
    // Rows go to the right in left-pane order, whatever order the set holds; the left keeps them,
    // and indices outside it are ignored.
    for (int i = 0; i < m_left.size(); ++i)
        if (leftRows.contains(i)) {
            m_right.append(m_left[i]);
            any = true;
        }
    if (any)
        changedRight();
}

void PlsEditModel::MoveAll()
{
    if (m_left.isEmpty())
        return;
    m_right += m_left;
    changedRight();
}

QList<EntryPtr> PlsEditModel::entriesOf(const TPlaylistRows &rows, const QSet<int> &selected) const
{
    QList<EntryPtr> out;
    for (int i = 0; i < rows.size(); ++i)
        if (selected.contains(i))
            out.append(rows[i].entry);
    return out;
}

void PlsEditModel::Copy(Side side, const QSet<int> &selected)
{
    m_clipboard = entriesOf(rows(side), selected);
}

void PlsEditModel::Cut(Side side, const QSet<int> &selected)
{
    Copy(side, selected);
    TPlaylistRows &half = side == Side::Left ? m_left : m_right;
    TPlaylistRows kept;
    for (int i = 0; i < half.size(); ++i)
        if (!selected.contains(i))
            kept.append(half[i]);
    // When nothing was selected, nothing changes and no signal is sent, though Copy has still
    // filled the clipboard.
    if (kept.size() == half.size())
        return;
    half = kept;
    // The left half's stored rows change with the next left-half command.
    if (side == Side::Right)
        changedRight();
    else
        Q_EMIT rowsChanged(Side::Left);
}

void PlsEditModel::Paste(Side side)
{
    if (m_clipboard.isEmpty())
        return;
    TPlaylistRows &half = side == Side::Left ? m_left : m_right;
    for (const EntryPtr &e : std::as_const(m_clipboard)) {
        // The row text is rebuilt from the entry, so a pasted row shows its title, or the file
        // name when it has none, not the text it had before.
        const QString text = e->Micro.Title.isEmpty() ? FileNamePart(e->Micro.FileName) : e->Micro.Title;
        half.append({text, e});
    }
    // The clipboard empties, so what was copied or cut pastes only once.
    m_clipboard.clear();
    if (side == Side::Right)
        changedRight();
    else
        Q_EMIT rowsChanged(Side::Left);
}

void PlsEditModel::Remove(Side side, Removal kind, const QSet<int> &selected)
{
    if (side == Side::Left && m_chosen < 0)
        return;
    TPlaylistRows &half = side == Side::Left ? m_left : m_right;
    TPlaylistRows kept;
    QSet<QString> seen;
    for (int i = 0; i < half.size(); ++i) {
        const TPlaylistRow &r = half[i];
        bool goes = false;
        switch (kind) {
        case Removal::Missing:
            goes = !EntryFileExists(r.entry->Micro.FileName); // internet addresses too
            break;
        case Removal::Disabled:
            goes = !r.entry->Micro.Active;
            break;
        case Removal::Selected:
            goes = selected.contains(i);
            break;
        case Removal::Unselected:
            goes = !selected.contains(i);
            break;
        case Removal::Repeated: {
            // The first row with a text is kept: "Song", "song" and "SONG" leave only "Song".
            const QString key = r.text.toCaseFolded();
            goes = seen.contains(key);
            seen.insert(key);
            break;
        }
        case Removal::All:
            goes = true;
            break;
        }
        if (!goes)
            kept.append(r);
    }
    const bool changed = kept.size() != half.size();
    half = kept;
    // The left half is always stored and re-read, even when nothing was removed.
    if (side == Side::Left)
        storeLeft();
    else if (changed)
        changedRight();
}

void PlsEditModel::SetActive(Side side, int row, bool active)
{
    const TPlaylistRows &half = rows(side);
    // A row outside the half, or one already in the wanted state, changes nothing.
    if (row < 0 || row >= half.size() || half[row].entry->Micro.Active == active)
        return;
    // The entry is shared: its mark changes wherever it is shown.
    half[row].entry->Micro.Active = active;
    Q_EMIT rowsChanged(Side::Left);
    Q_EMIT rowsChanged(Side::Right);
}

bool PlsEditModel::HandOver(const QString &name, bool play)
{
    // A name that sanitising empties makes no playlist and leaves the right pane marked unsaved.
    if (SanitizeName(name).isEmpty())
        return false;
    if (play) {
        // Both branches give the right pane's entries to the model; m_right itself is kept.
        m_playlists.CreatePlaylist(name, false);
        QList<TAddItem> items;
        for (const TPlaylistRow &r : std::as_const(m_right))
            items.append({r.entry->Micro.FileName, r.entry});
        m_playlists.AddFiles(items);
    } else {
        m_playlists.AddPlaylistFromList(name, m_right);
    }
    m_unsaved = false;
    return true;
}

} // namespace orva3
