// Editing commands of the playlist window: removing, enabling, ordering, playlists.
#include "playlist/playlistmodel.h"

#include "base/dialogs.h"
#include "base/freedmemory.h"
#include "base/language.h"
#include "playlist/names.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <limits>

namespace orva3 {

// Calls goes(index, row) once per row of the current playlist, in order, which the Repeated and
// SelectedFromDisk predicates depend on. The known length and size of each removed row come off
// the totals, the current entry keeps its row, and closeIfCurrent closes the player when the
// current row goes.
void TPlaylistModel::removeWhere(const std::function<bool(int, const TPlaylistRow &)> &goes,
                                 bool closeIfCurrent)
{
    TPlaylistRows *list = currentRows();
    if (!list)
        return;
    // One pass that keeps the survivors in order: removing rows one by one from the middle of a
    // long list would be quadratic.
    TPlaylistRows kept;
    kept.reserve(list->size());
    const int current = m_currentEntry;
    // Counts the removed rows above the current one: with current 5 and rows 1 and 3 removed, the
    // current entry becomes 3.
    int before = 0;
    bool currentGone = false;
    for (int i = 0; i < list->size(); ++i) {
        const TPlaylistRow &row = (*list)[i];
        if (!goes(i, row)) {
            kept.append(row);
            continue;
        }
        const TMicroInfo &m = row.entry->Micro;
        if (m.HasInfo) {
            // Totals are kept per removed row; they never go below zero when they were not yet
            // computed by a scan.
            if (m.Duration != 0)
                m_totalDuration = m.Duration > 0 && quint32(m.Duration) > m_totalDuration
                                      ? 0
                                      : m_totalDuration - quint32(m.Duration);
            if (m.FileSize > 0)
                m_totalSize = std::max<qint64>(0, m_totalSize - m.FileSize);
        }
        if (i == current)
            currentGone = true;
        else if (i < current)
            ++before;
    }
    // Nothing removed: the rows stay untouched, but they are still stored back and the totals
    // shown.
    if (kept.size() == list->size())
        return (void)(StoreBack(), ShowTotals());
    *list = std::move(kept);
    if (currentGone) {
        // The current row is gone: no entry is current, and the player is closed only when the
        // caller asked for it.
        m_currentEntry = -1;
        if (closeIfCurrent)
            m_player.Close();
    } else if (current >= 0) {
        m_currentEntry = current - before;
    }
    StoreBack();
    ShowTotals();
    // The removed rows are released only now, after the list has been replaced.
    ReturnFreedMemorySoon();
}

void TPlaylistModel::RemoveRows(RemoveKind kind, const QSet<int> &selected)
{
    switch (kind) {
    case RemoveKind::Selected:
        removeWhere([&](int i, const TPlaylistRow &) { return selected.contains(i); }, true);
        break;
    case RemoveKind::Unselected:
        // With an empty selection every row goes, and the player is closed if it was playing one.
        removeWhere([&](int i, const TPlaylistRow &) { return !selected.contains(i); }, true);
        break;
    case RemoveKind::Missing:
        // Missing and disabled rows go without closing the player, even when the current row is
        // among them.
        removeWhere([](int, const TPlaylistRow &r) { return !EntryPresent(r.entry->Micro.FileName); }, false);
        break;
    case RemoveKind::Disabled:
        removeWhere([](int, const TPlaylistRow &r) { return !r.entry->Micro.Active; }, false);
        break;
    case RemoveKind::Repeated: {
        // The first occurrence of each name (compared without letter case) stays: a hash of the
        // names seen makes this linear instead of comparing every pair.
        QSet<QString> seen;
        seen.reserve(rowCount());
        removeWhere(
            [&seen](int, const TPlaylistRow &r) {
                // Case folding makes names that differ only in letter case count as repeats.
                const QString key = r.entry->Micro.FileName.toCaseFolded();
                if (seen.contains(key))
                    return true;
                seen.insert(key);
                return false;
            },
            false);
        break;
    }
    case RemoveKind::SelectedFromDisk: {
        if (dialogs().message(
                Msg(21, QStringLiteral("Внимание! Эта операция приведет к удалению\r\nфайлов и с "
                                       "жесткого диска! Продолжить?")),
                QString(), DialogButton::Ok | DialogButton::Cancel, DialogIcon::Warning) != DialogButton::Ok)
            return;
        // The names are taken while their rows are removed; the files are deleted only after the
        // list has changed. Internet addresses leave the list but nothing is deleted for them.
        QStringList doomed;
        removeWhere(
            [&](int i, const TPlaylistRow &r) {
                if (!selected.contains(i))
                    return false;
                doomed.append(r.entry->Micro.FileName);
                return true;
            },
            true);
        for (const QString &f : doomed)
            if (!IsInternetAddress(f))
                QFile::remove(f); // a failure to delete is ignored
        break;
    }
    }
}

void TPlaylistModel::ClearPlaylist()
{
    // With no current playlist the player is still closed and the totals zeroed.
    if (TPlaylistRows *list = currentRows())
        list->clear();
    m_player.Close();
    m_currentEntry = -1;
    m_totalDuration = 0;
    m_totalSize = 0;
    StoreBack();
    ShowTotals();
    ReturnFreedMemorySoon();
}

void TPlaylistModel::SetActive(const QSet<int> &selected, bool active)
{
    TPlaylistRows *list = currentRows();
    if (!list)
        return;
    for (int i : selected) {
        // Indexes outside the rows are ignored. The flag lives on the entry, so other rows holding
        // the same entry change too, but only the listed rows are signalled.
        if (i >= 0 && i < list->size()) {
            (*list)[i].entry->Micro.Active = active;
            Q_EMIT rowChanged(i);
        }
    }
}

void TPlaylistModel::ShowCurrent()
{
    m_selectedRow = m_currentEntry;
    Q_EMIT rowSelected(m_currentEntry);
}

void TPlaylistModel::Reverse()
{
    TPlaylistRows *list = currentRows();
    if (!list)
        return;
    std::reverse(list->begin(), list->end());
    if (m_currentEntry >= 0 && m_currentEntry < list->size())
        m_currentEntry = int(list->size()) - m_currentEntry - 1;
    ShowCurrent();
    StoreBack();
}

void TPlaylistModel::Shuffle()
{
    TPlaylistRows *list = currentRows();
    if (!list)
        return;
    // A uniformly random row of the remaining ones, appended in turn, until none remain.
    std::vector<int> remaining(size_t(list->size()));
    for (size_t i = 0; i < remaining.size(); ++i)
        remaining[i] = int(i);
    TPlaylistRows order;
    order.reserve(list->size());
    int newCurrent = -1;
    while (!remaining.empty()) {
        // The picked slot is filled with the last remaining index, so each pick takes constant
        // time; randomBelow uses the injected source, which keeps tests repeatable.
        const size_t j = size_t(randomBelow(int(remaining.size())));
        const int pick = remaining[j];
        remaining[j] = remaining.back();
        remaining.pop_back();
        if (pick == m_currentEntry)
            newCurrent = order.size();
        order.append(std::move((*list)[pick]));
    }
    *list = std::move(order);
    m_currentEntry = newCurrent;
    ShowCurrent();
    StoreBack();
}

void TPlaylistModel::SwapRows(int a, int b)
{
    TPlaylistRows *list = currentRows();
    if (!list || a == b || a < 0 || b < 0 || a >= list->size() || b >= list->size())
        return;
    list->swapItemsAt(a, b);
    // The current entry follows its row to the other position.
    if (m_currentEntry == a)
        m_currentEntry = b;
    else if (m_currentEntry == b)
        m_currentEntry = a;
    StoreBack();
}

void TPlaylistModel::DeletePlaylist(int index)
{
    if (index < 0 || index >= playlistCount())
        return;
    m_listLeft = -1; // the indexes move
    if (index == m_currentList) {
        m_player.Close();
        // The current playlist is deleted, so no playlist stays current and the panel is emptied.
        m_currentList = -1;
        setInfoPanel(QString());
        Q_EMIT currentListChanged(-1);
    } else if (index < m_currentList) {
        // Playlists after the deleted one move down by one, and the current index moves with them.
        --m_currentList;
        Q_EMIT currentListChanged(m_currentList);
    }
    // The entries go once no other list (an editor's, a scan's snapshot) refers to them.
    m_lists.erase(m_lists.begin() + index);
    Q_EMIT listsChanged();
    Q_EMIT rowsChanged();
    ReturnFreedMemorySoon();
}

int TPlaylistModel::indexOfPlaylist(const TPlaylist *playlist) const
{
    for (int i = 0; i < playlistCount(); ++i)
        if (m_lists[size_t(i)].get() == playlist)
            return i;
    return -1;
}

bool TPlaylistModel::ReplaceRows(const TPlaylist *playlist, const TPlaylistRows &rows)
{
    const int index = indexOfPlaylist(playlist);
    if (index < 0)
        return false;
    TPlaylistRows &list = m_lists[size_t(index)]->rows;
    if (index != m_currentList) {
        list = rows;
        return true;
    }
    // The current entry is found again by its entry (the same entry may stand in several rows:
    // the n-th of them stays the n-th).
    int newCurrent = -1;
    if (m_currentEntry >= 0 && m_currentEntry < list.size()) {
        const TMaxInfo *current = list[m_currentEntry].entry.get();
        // Finds which occurrence of the current entry the current row is. With the entry at old
        // rows 1 and 4 and current 4, occurrence is 1; in new rows with the entry at 0, 2 and 5,
        // the current entry becomes 2. With fewer occurrences it lands on the last one, and with
        // none it is -1.
        int occurrence = 0;
        for (int i = 0; i < m_currentEntry; ++i)
            occurrence += list[i].entry.get() == current;
        int seen = 0;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].entry.get() != current)
                continue;
            newCurrent = i;
            if (seen++ == occurrence)
                break;
        }
    }
    // Totals: what the scan counted, less the rows that went, plus the rows that came.
    QHash<const TMaxInfo *, int> balance;
    for (const TPlaylistRow &r : list)
        --balance[r.entry.get()];
    for (const TPlaylistRow &r : rows)
        ++balance[r.entry.get()];
    qint64 duration = qint64(m_totalDuration), size = m_totalSize;
    // Each entry is applied once: its balance is zeroed after use, so later rows of the same entry
    // are skipped.
    for (const TPlaylistRow &r : rows + list) {
        int &n = balance[r.entry.get()];
        if (n == 0)
            continue;
        const TMicroInfo &m = r.entry->Micro;
        if (m.HasInfo) {
            // Negative lengths count as zero.
            duration += qint64(n) * std::max<qint32>(0, m.Duration);
            size += qint64(n) * m.FileSize;
        }
        n = 0;
    }
    // The total length is held within the range of quint32 and the size at or above zero.
    m_totalDuration = quint32(std::clamp<qint64>(duration, 0, std::numeric_limits<quint32>::max()));
    m_totalSize = std::max<qint64>(0, size);
    list = rows;
    m_currentEntry = newCurrent;
    StoreBack();
    ShowTotals();
    return true;
}

bool TPlaylistModel::RenamePlaylist(int index, bool ask, const QString &newName)
{
    if (index < 0 || index >= playlistCount())
        return false;
    QString name = newName;
    if (ask) {
        const std::optional<QString> answer =
            dialogs().input(Msg(26, QStringLiteral("Переименование плэйлиста")),
                            Msg(17, QStringLiteral("Имя плэйлиста")), m_lists[size_t(index)]->name);
        if (!answer)
            return false;
        name = *answer;
    }
    // SanitizeName is applied to asked and given names alike.
    m_lists[size_t(index)]->name = SanitizeName(name);
    Q_EMIT listsChanged();
    return true;
}

void TPlaylistModel::NextPlaylist()
{
    // Wraps around the ends; with no playlist current, this picks playlist 0 and PrevPlaylist
    // picks the last one.
    SelectPlaylist(m_currentList + 1 >= playlistCount() ? 0 : m_currentList + 1);
}

void TPlaylistModel::PrevPlaylist()
{
    SelectPlaylist(m_currentList - 1 < 0 ? playlistCount() - 1 : m_currentList - 1);
}

} // namespace orva3
