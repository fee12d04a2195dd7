#include "playlist/playlistmodel.h"

#include "base/dialogs.h"
#include "base/freedmemory.h"
#include "base/language.h"
#include "base/options.h"
#include "playlist/cuetracks.h"
#include "playlist/folderwalk.h"
#include "playlist/names.h"
#include "playlist/playlistio.h"
#include "playlist/scanworker.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <random>
#include <tuple>
#include <utility>

namespace orva3 {

namespace {
// "Default" piles up files arriving within this time of its last use (0.0001 day).
constexpr qint64 kDefaultReuseMs = 8640;
// Scan results applied per turn of the event loop, in milliseconds.
constexpr qint64 kScanSliceMs = 8;

const TPlaylistRows &noRows()
{
    static const TPlaylistRows empty;
    return empty;
}
} // namespace

TPlaylistModel::TPlaylistModel(PlaylistPlayer &player, QObject *parent)
    : QObject(parent), m_player(player), m_scanAbort(std::make_shared<std::atomic<bool>>(false))
{
    m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // Seeded once: seeding from the clock before every pick repeats the pick within a tick.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    m_random = [engine](int n) { return std::uniform_int_distribution<int>(0, n - 1)(*engine); };
}

TPlaylistModel::~TPlaylistModel()
{
    for (auto &w : m_workers)
        w->terminate();
    m_workers.clear();     // joins
    m_folderWalks.clear(); // stops and joins
}

PlaylistRegistry &TPlaylistModel::registry() const
{
    return m_registry ? *m_registry : playlistRegistry();
}

QStringList TPlaylistModel::playlistNames() const
{
    QStringList names;
    for (const auto &p : m_lists)
        names.append(p->name);
    return names;
}

const TPlaylistRows &TPlaylistModel::rows() const
{
    if (m_currentList < 0 || m_currentList >= playlistCount())
        return noRows();
    return m_lists[size_t(m_currentList)]->rows;
}

TPlaylistRows *TPlaylistModel::currentRows()
{
    if (m_currentList < 0 || m_currentList >= playlistCount())
        return nullptr;
    return &m_lists[size_t(m_currentList)]->rows;
}

void TPlaylistModel::setRestore(const QString &name, int entry)
{
    m_restoreName = name;
    m_restoreEntry = entry;
}

int TPlaylistModel::findDefault() const
{
    for (int i = 0; i < playlistCount(); ++i)
        if (m_lists[size_t(i)]->name.toUpper().contains(QLatin1String("DEFAULT")))
            return i;
    return -1;
}

int TPlaylistModel::findPlaylist(const QString &name) const
{
    for (int i = 0; i < playlistCount(); ++i)
        if (m_lists[size_t(i)]->name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TPlaylistModel::setScanAbort(bool abort)
{
    m_scanAbort->store(abort);
}

void TPlaylistModel::setInfoPanel(const QString &text)
{
    m_infoPanel = text;
    Q_EMIT infoPanelChanged(text);
}

void TPlaylistModel::setPlsInfo(const QString &text)
{
    m_plsInfo = text;
    Q_EMIT plsInfoChanged(text);
}

// ---------------------------------------------------------------- playlists

bool TPlaylistModel::EnsurePlaylist(bool ask)
{
    if (m_currentList == -1) {
        if (ask)
            CreatePlaylist(TimeName(now()), true);
        else
            CreatePlaylist(QStringLiteral("Default"), false);
    }
    return m_currentList != -1;
}

bool TPlaylistModel::CreatePlaylist(const QString &proposed, bool ask)
{
    QString name = proposed;
    if (ask && !options().stdName) {
        const std::optional<QString> answer =
            dialogs().input(Msg(16, QStringLiteral("Введите имя плэйлиста")),
                            Msg(17, QStringLiteral("Имя плэйлиста:")), name);
        if (!answer)
            return false;
        name = *answer;
    }
    const int left = std::exchange(m_listLeft, -1);
    if (!ask && name == QLatin1String("Default")) {
        const int d = findDefault();
        if (d >= 0) {
            const qint64 t = now();
            const bool emptied = m_lastDefaultUse != 0 && t - m_lastDefaultUse > kDefaultReuseMs;
            if (emptied) {
                m_lists[size_t(d)]->rows.clear();
                if (d == m_currentList) {
                    m_currentEntry = -1;
                    Q_EMIT rowsChanged();
                }
                ReturnFreedMemorySoon();
            }
            m_lastDefaultUse = t;
            // Files handed over one by one while "Default" is the playlist in use join it where
            // it stands. Switching to it again would close what plays and walk it from its first
            // row for every file handed over: the first file restarted each time, and a box for
            // every damaged row before a playable one, again with each file.
            if (!emptied && m_currentList == -1 && d == left) {
                m_currentList = d;
                return true;
            }
            m_currentList = -1;
            SelectPlaylist(d);
            return true;
        }
    }
    auto p = std::make_shared<TPlaylist>();
    p->name = SanitizeName(name);
    m_lists.push_back(std::move(p));
    Q_EMIT listsChanged();
    SelectPlaylist(playlistCount() - 1);
    m_lastDefaultUse = now();
    return true;
}

void TPlaylistModel::SelectPlaylist(int index)
{
    selectPlaylist(index, true);
}

void TPlaylistModel::selectPlaylist(int index, bool playOnSwitch)
{
    if (index == m_currentList)
        return;
    m_listLeft = -1;
    Save2Restore();
    if (index >= playlistCount())
        return;
    setPlsInfo(QStringLiteral("00:00:00:00"));
    setInfoPanel(QString());
    m_player.Close();
    m_currentList = index;
    m_selectedRow = -1;
    Q_EMIT currentListChanged(m_currentList);
    Q_EMIT rowsChanged();
    if (index < 0)
        return;
    if (playOnSwitch && !rows().isEmpty()) {
        m_currentEntry = -1;
        PlayNext(false);
    }
    if (options().autoScan)
        postScan();
}

void TPlaylistModel::AddFiles(const QStringList &paths)
{
    QList<TAddItem> items;
    items.reserve(paths.size());
    for (const QString &p : paths)
        items.append({p, nullptr});
    AddFiles(items);
}

namespace {
// A CUE sheet added as a file opens as its tracks; a bad sheet says why and adds nothing.
bool appendCueSheet(TPlaylistRows &list, const QString &path)
{
    if (IsInternetAddress(path) || !path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive))
        return false;
    const CueSheetEntries sheet = ReadCueSheetEntries(path);
    if (!sheet.error.isEmpty())
        dialogs().message(sheet.error, QStringLiteral("CUE"), DialogButton::Ok, DialogIcon::Warning);
    for (const TMicroInfo &m : sheet.entries)
        list.append({m.Title, NewEntry(m)});
    return true;
}
} // namespace

void TPlaylistModel::AddFiles(const QList<TAddItem> &items)
{
    if (!EnsurePlaylist(true))
        return;
    TPlaylistRows &list = *currentRows();
    const int first = list.size();
    list.reserve(first + items.size());
    for (const TAddItem &item : items) {
        if (!item.entry && appendCueSheet(list, item.path))
            continue;
        EntryPtr e = item.entry ? item.entry : NewEntry(item.path);
        list.append({DisplayText(*e), std::move(e)});
    }
    Q_EMIT rowsChanged();
    if (options().autoPlay)
        PlayEntry(first);
    if (options().autoScan)
        postScan();
    StoreBack();
}

void TPlaylistModel::AddPlaylistFromList(const QString &name, const TPlaylistRows &rows)
{
    auto p = std::make_shared<TPlaylist>();
    p->name = SanitizeName(name);
    p->rows = rows;
    m_lists.push_back(std::move(p));
    Q_EMIT listsChanged();
}

void TPlaylistModel::StoreBack()
{
    // The shown rows are the current playlist's own rows, so there is nothing to copy back;
    // views refresh from here.
    Q_EMIT rowsChanged();
}

// ---------------------------------------------------------------- navigation

std::pair<int, int> TPlaylistModel::NextIndex(bool backward)
{
    int entry = m_currentEntry;
    int list = m_currentList;
    if (m_replay)
        return {entry, list};
    const int lists = playlistCount();
    if (list < 0 || list >= lists)
        return {entry, list}; // no current playlist: the computation ends here
    auto count = [this](int l) { return int(m_lists[size_t(l)]->rows.size()); };
    if (m_randomOrder) {
        // The pick announced for the gapless hand-over, when it was made from here.
        if (m_randomPick && m_randomPick->from == entry && m_randomPick->list == list &&
            m_randomPick->entry < count(list)) {
            const int picked = m_randomPick->entry;
            m_randomPick.reset();
            return {picked, list};
        }
        m_randomPick.reset();
        return {randomBelow(count(list)), list};
    }
    if (backward) {
        if (entry - 1 >= 0)
            return {entry - 1, list};
        if (options().autoList)
            list = list - 1 < 0 ? lists - 1 : list - 1;
        return {count(list) - 1, list};
    }
    if (entry + 1 < count(list))
        return {entry + 1, list};
    if (options().autoList) {
        list = list + 1 >= lists ? 0 : list + 1;
        return {count(list) > 0 ? 0 : -1, list};
    }
    return {0, list};
}

bool TPlaylistModel::PlayEntry(int index)
{
    m_currentEntry = index;
    TPlaylistRows *list = currentRows();
    if (!list || index < 0 || index >= list->size())
        return false;
    // Held, not referred to: opening can show a box whose event loop runs hand-overs that empty
    // this very list.
    const EntryPtr entry = (*list)[index].entry;
    TMaxInfo &e = *entry;
    if (!EntryPresent(e.Micro.FileName)) {
        e.Micro.Active = false;
        Q_EMIT rowChanged(index);
        return false;
    }
    if (!e.Micro.Active)
        return false;
    const bool opened = m_player.Open(e.Micro.FileName);
    if (!opened)
        m_failedThisPass.insert(entry);
    if (opened) {
        m_openedAt = now();
        m_player.Play();
        m_selectedRow = index;
        Q_EMIT rowSelected(index);
        Q_EMIT entryOpened(index);
    }
    return opened;
}

bool TPlaylistModel::PlayNext(bool backward)
{
    m_failedThisPass.clear(); // the user asks again: every row gets its chance (and its box)
    return advance(backward);
}

bool TPlaylistModel::PlayNextAfterEnd()
{
    // An entry that ended at once (a damaged file that opened) fails the pass like one that did
    // not open; one that played a while starts a new pass.
    const TPlaylistRows &shown = rows();
    if (now() - m_openedAt < kPlayedEnoughMs && m_currentEntry >= 0 && m_currentEntry < shown.size())
        m_failedThisPass.insert(shown[m_currentEntry].entry);
    else
        m_failedThisPass.clear();
    return advance(false);
}

QString TPlaylistModel::PeekNextAfterEnd()
{
    const int lists = playlistCount();
    if (m_currentList < 0 || m_currentList >= lists)
        return {};
    int entry = -1, list = m_currentList;
    if (m_randomOrder && !m_replay) {
        if (!m_randomPick || m_randomPick->from != m_currentEntry || m_randomPick->list != m_currentList)
            m_randomPick = RandomPick{m_currentEntry, m_currentList, randomBelow(rowCount())};
        entry = m_randomPick->entry;
    } else {
        std::tie(entry, list) = NextIndex(false);
    }
    const TPlaylistRows &shown = rows();
    if (list != m_currentList || entry < 0 || entry >= shown.size())
        return {};
    const TMaxInfo &e = *shown[entry].entry;
    if (!e.Micro.Active || m_failedThisPass.contains(shown[entry].entry) || !EntryPresent(e.Micro.FileName))
        return {};
    return e.Micro.FileName;
}

bool TPlaylistModel::advance(bool backward)
{
    // One attempt per row and pass. With AutoList the walk may cross playlists, so the bound is
    // every row of the set: bounding by the shown playlist alone could loop for ever between lists
    // of different lengths when nothing is playable. Rows that failed earlier in the pass count as
    // attempts without being opened again, so a playlist of damaged files shows each box once
    // and then stops instead of wrapping around.
    int attempts = 0;
    while (true) {
        const auto [entry, list] = NextIndex(backward);
        if (list != m_currentList)
            selectPlaylist(list, false);
        int bound = rowCount();
        if (options().autoList) {
            bound = 0;
            for (const auto &p : m_lists)
                bound += p->rows.size();
        }
        if (attempts >= bound)
            return false;
        ++attempts;
        const TPlaylistRows &shown = rows();
        if (entry >= 0 && entry < shown.size() && m_failedThisPass.contains(shown[entry].entry)) {
            m_currentEntry = entry;
            continue;
        }
        if (PlayEntry(entry))
            return true;
    }
}

void TPlaylistModel::JumpTen(bool backward, bool keepPlaylist)
{
    int entry = m_currentEntry;
    for (int i = 0; i < 10; ++i) {
        auto [e, l] = NextIndex(backward);
        if (l != m_currentList) {
            if (keepPlaylist)
                e = backward ? rowCount() - 1 : 0;
            else
                selectPlaylist(l, false);
        }
        m_currentEntry = entry = e;
    }
    if (!PlayEntry(entry))
        PlayNext(backward);
}

void TPlaylistModel::PlayFirst()
{
    if (!PlayEntry(0))
        PlayNext(false);
}

void TPlaylistModel::PlayLast()
{
    if (!PlayEntry(rowCount() - 1))
        PlayNext(false);
}

void TPlaylistModel::Save2Restore()
{
    m_restoreName = (m_currentList >= 0 && m_currentList < playlistCount())
                        ? m_lists[size_t(m_currentList)]->name
                        : QString();
    m_restoreEntry = m_currentEntry;
}

void TPlaylistModel::PlayPreviousPlaylist()
{
    const int target = findPlaylist(m_restoreName);
    if (target < 0)
        return;
    const int entry = m_restoreEntry;
    SelectPlaylist(target);
    if (!PlayEntry(entry))
        PlayNext(false);
}

void TPlaylistModel::RefreshCurrentEntry(const TEntryInfo &info)
{
    TPlaylistRows *list = currentRows();
    if (!list || m_currentEntry < 0 || m_currentEntry >= list->size())
        return;
    TPlaylistRow &row = (*list)[m_currentEntry];
    TMaxInfo &e = *row.entry;
    e.Info = info;
    const QString title = m_player.FormatTitle(options().infoTags, info);
    row.text = title;
    e.Micro.FileSize = quint32(quint64(info.FileSize));
    e.Micro.Duration = qint32(info.Duration);
    e.Micro.Active = true;
    e.Micro.Title = title;
    e.InfoRead = true;
    e.Micro.HasInfo = true;
    Q_EMIT rowChanged(m_currentEntry);
    Q_EMIT runningTitleChanged(title);
    StoreBack();
}

void TPlaylistModel::ShowTotals()
{
    setPlsInfo(FormatTotalDuration(m_totalDuration));
    setInfoPanel(Msg(19, QStringLiteral("Размер:")) + m_player.FormatFileSize(quint32(quint64(m_totalSize))) +
                 QStringLiteral("  ") + Msg(20, QStringLiteral("Файлов:")) + QString::number(rowCount()));
}

void TPlaylistModel::ReloadStrings()
{
    TPlaylistRows *list = currentRows();
    if (!list)
        return;
    for (TPlaylistRow &row : *list)
        if (row.entry->InfoRead && !row.entry->Micro.Title.isEmpty())
            row.text = row.entry->Micro.Title;
    Q_EMIT rowsChanged();
}

// ---------------------------------------------------------------- scan

void TPlaylistModel::postScan()
{
    if (m_scanPosted)
        return;
    m_scanPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scanPosted = false;
            StartScan();
        },
        Qt::QueuedConnection);
}

void TPlaylistModel::StartScan()
{
    for (auto &w : m_workers)
        w->terminate();
    if (m_currentList < 0 || m_currentList >= playlistCount())
        return;
    const PlaylistPtr &p = m_lists[size_t(m_currentList)];
    std::vector<ScanWorker::Item> items;
    items.reserve(size_t(p->rows.size()));
    for (const TPlaylistRow &row : p->rows)
        items.push_back({row.entry, row.entry->Micro.FileName, row.entry->InfoRead});
    m_workers.push_back(std::make_unique<ScanWorker>(this, m_player, p, std::move(items), m_scanAbort));
    m_workers.back()->start();
}

bool TPlaylistModel::scanWorkerKnown(const ScanWorker *worker) const
{
    return std::any_of(m_workers.begin(), m_workers.end(), [worker](auto &w) { return w.get() == worker; });
}

void TPlaylistModel::drainScan(ScanWorker *worker)
{
    // A worker already finished (and destroyed) leaves no more calls behind its end, so a
    // drain for an unknown worker is simply stale.
    if (!scanWorkerKnown(worker))
        return;
    bool ended = false, failed = false;
    for (auto &batch : worker->takeBatches(&ended, &failed))
        worker->backlog.push_back(std::move(batch));
    if (ended) {
        worker->endTaken = true;
        worker->failedTaken = failed;
    }
    scheduleScanApply();
}

void TPlaylistModel::scheduleScanApply()
{
    if (m_scanApplyPosted)
        return;
    m_scanApplyPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scanApplyPosted = false;
            applyScanBacklog();
        },
        Qt::QueuedConnection);
}

void TPlaylistModel::applyScanBacklog()
{
    // One slice of time per turn of the event loop, whatever the number of scans and batches
    // waiting: the rest waits for the next turn, so keys and clicks are served in between
    // however fast the files are read.
    QElapsedTimer slice;
    slice.start();
    std::vector<ScanWorker *> workers;
    for (const auto &w : m_workers)
        workers.push_back(w.get());
    for (ScanWorker *worker : workers) {
        while (scanWorkerKnown(worker) && !worker->backlog.empty()) {
            if (slice.elapsed() >= kScanSliceMs) {
                scheduleScanApply();
                return;
            }
            const std::shared_ptr<ScanBatch> batch = std::move(worker->backlog.front());
            worker->backlog.pop_front();
            applyScanBatch(worker, *batch);
        }
        // A handler of the results may have run the event loop, and the scan ended there.
        if (scanWorkerKnown(worker) && worker->endTaken)
            finishScan(worker, worker->failedTaken);
    }
}

void TPlaylistModel::applyScanBatch(ScanWorker *worker, const ScanBatch &batch)
{
    if (m_scanAbort->load())
        return;
    const PlaylistPtr scanned = worker->playlist().lock();
    const bool shown = scanned && m_currentList >= 0 && m_currentList < playlistCount() &&
                       m_lists[size_t(m_currentList)] == scanned;
    const QString tmpl = options().infoTags;
    for (const ScanResult &r : batch.results) {
        EntryPtr e = r.entry.lock();
        if (!e)
            continue; // every list let go of the entry meanwhile: nothing to update
        if (r.missing) {
            e->Micro.Active = false;
        } else {
            e->Info = r.info;
            e->InfoRead = true;
            e->Micro.Title = m_player.FormatTitle(tmpl, e->Info);
            e->Micro.FileSize = quint32(quint64(e->Info.FileSize));
            e->Micro.Duration = qint32(e->Info.Duration);
            e->Micro.HasInfo = true;
        }
        // Refresh the row only while it still shows this entry (edits may have moved rows).
        if (shown && r.index < scanned->rows.size() && scanned->rows[r.index].entry == e)
            Q_EMIT rowChanged(r.index);
    }
    if (batch.progress && shown && batch.total > 0) {
        const int percent = int(qint64(batch.done) * 100 / batch.total);
        setInfoPanel(Msg(18, QStringLiteral("Сканирую")) + u' ' +
                     QStringLiteral("%1").arg(percent, 2, 10, QLatin1Char('0')) + u'%');
    }
}

void TPlaylistModel::finishScan(ScanWorker *worker, bool failed)
{
    auto it =
        std::find_if(m_workers.begin(), m_workers.end(), [worker](auto &w) { return w.get() == worker; });
    if (it == m_workers.end())
        return;
    const PlaylistPtr scanned = (*it)->playlist().lock();
    m_workers.erase(it); // joins the finished thread
    // The worker's batches are gone; what it allocated for them stays in its arena otherwise.
    ReturnFreedMemorySoon();
    if (m_scanAbort->load() || failed)
        return;
    // The end steps belong to the playlist that was scanned; after a switch the new playlist's
    // own scan computes its totals. Totals are summed over the rows as they are now, so rows
    // removed during the scan do not count.
    if (!scanned || m_currentList < 0 || m_currentList >= playlistCount() ||
        m_lists[size_t(m_currentList)] != scanned)
        return;
    quint32 duration = 0;
    qint64 size = 0;
    for (const TPlaylistRow &row : scanned->rows) {
        if (row.entry->InfoRead) {
            duration += row.entry->Info.Duration;
            size += row.entry->Info.FileSize;
        }
    }
    m_totalDuration = duration;
    m_totalSize = size;
    ReloadStrings();
    ShowTotals();
    StoreBack();
    Q_EMIT scanFinished();
}

} // namespace orva3
