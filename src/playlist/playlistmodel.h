#pragma once
// The playlist set: every named playlist of the program, the current one, navigation (next,
// previous, random, repeat, continuing into the neighbouring playlist), opening entries through
// the player, the running totals and the background information scan. The playlist window is
// a view over this model; tests drive it without widgets.
//
// Threading: the model and every entry belong to the UI thread. The scan worker only reads file
// names it was given and the player's GetFileInfo; its results come back as queued calls (see
// scanworker.h for the guard).

#include "playlist/entry.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

namespace orva3 {

class PlaylistRegistry;
class ScanWorker;
struct ScanBatch;
struct PendingFolderAdd;

// A file to add, with the entry a caller may already have for it.
struct TAddItem {
    QString path;
    EntryPtr entry; // null: a new entry is made from the path
};

class TPlaylistModel : public QObject {
    Q_OBJECT
public:
    explicit TPlaylistModel(PlaylistPlayer &player, QObject *parent = nullptr);
    ~TPlaylistModel() override;

    // Injected time (ms since the epoch) and random source (0 .. n-1), for tests.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setRandom(std::function<int(int)> random) { m_random = std::move(random); }
    // The model's time (ms since the epoch): the clock above.
    qint64 currentTime() const { return m_clock(); }
    // The reader/writer list (defaults to the process-wide one).
    void setRegistry(PlaylistRegistry *registry) { m_registry = registry; }
    PlaylistRegistry &registry() const;
    PlaylistPlayer &player() const { return m_player; }

    // --- state ---
    int playlistCount() const { return int(m_lists.size()); }
    const PlaylistPtr &playlist(int i) const { return m_lists[size_t(i)]; }
    QStringList playlistNames() const;
    int CurrentList() const { return m_currentList; }
    // The index alone, without showing or playing anything: how a caller makes "no playlist
    // current" while a new one is made, and puts the old index back when none was. The playlist
    // left for none is remembered for CreatePlaylist's reuse of "Default".
    void setCurrentListIndex(int index)
    {
        m_listLeft = index == -1 ? m_currentList : -1;
        m_currentList = index;
    }
    int CurrentEntry() const { return m_currentEntry; }
    void setCurrentEntry(int i) { m_currentEntry = i; }
    // Rows of the current playlist (empty when none).
    const TPlaylistRows &rows() const;
    int rowCount() const { return rows().size(); }
    quint32 TotalDuration() const { return m_totalDuration; }
    qint64 TotalSize() const { return m_totalSize; }
    qint64 LastDefaultUse() const { return m_lastDefaultUse; }
    void setLastDefaultUse(qint64 ms) { m_lastDefaultUse = ms; }
    QString restoreName() const { return m_restoreName; }
    int restoreEntry() const { return m_restoreEntry; }
    void setRestore(const QString &name, int entry);
    QString PLSInfo() const { return m_plsInfo; }
    QString InfoPanel() const { return m_infoPanel; }
    int selectedRow() const { return m_selectedRow; }
    // The first playlist whose upper-cased name contains "DEFAULT", or -1.
    int findDefault() const;
    // The playlist named so (ignoring case), or -1.
    int findPlaylist(const QString &name) const;

    // MAIN.Replay and MAIN.RANDOM: the main window owns and saves them.
    bool replay() const { return m_replay; }
    void setReplay(bool on) { m_replay = on; }
    bool randomOrder() const { return m_randomOrder; }
    void setRandomOrder(bool on) { m_randomOrder = on; }

    // Set when the program closes: a running scan stops at once and changes nothing more.
    void setScanAbort(bool abort);
    bool ScanAbort() const { return m_scanAbort->load(); }
    bool scanRunning() const { return !m_workers.empty(); }

    // --- operations ---
    bool EnsurePlaylist(bool ask);
    bool CreatePlaylist(const QString &name, bool ask);
    void SelectPlaylist(int index);
    void AddFiles(const QList<TAddItem> &items);
    void AddFiles(const QStringList &paths);
    void AddPlaylistFromList(const QString &name, const TPlaylistRows &rows);
    void StoreBack();
    // (entry, playlist) that navigation would go to.
    std::pair<int, int> NextIndex(bool backward);
    bool PlayEntry(int index);
    // Next or previous entry at the user's request: every row gets one attempt.
    bool PlayNext(bool backward);
    // The next entry after the current one ended (AutoTrack): rows that failed since an entry
    // last played a while are passed over, and the walk stops when every row has failed.
    bool PlayNextAfterEnd();
    // The file PlayNextAfterEnd would open when the current entry ends, without opening it (a
    // random pick is kept for that end); "" when it would be none, or an entry of another
    // playlist (switching playlists closes the player, so no gapless hand-over there).
    QString PeekNextAfterEnd();
    // How long an entry must have played for its end to count as played (not failed).
    static constexpr qint64 kPlayedEnoughMs = 1000;
    // Ten steps of NextIndex, then plays the entry reached. keepPlaylist (the hotkey slots): a step
    // that would leave the current playlist wraps inside it instead.
    void JumpTen(bool backward, bool keepPlaylist = false);
    void PlayFirst();
    void PlayLast();
    void Save2Restore();
    void PlayPreviousPlaylist();
    void RefreshCurrentEntry(const TEntryInfo &info);
    void ShowTotals();
    void ReloadStrings();
    // Starts a background scan of the current playlist (a running one is asked to stop).
    void StartScan();
    // The scan message: starts a scan from the event loop (several posts make one scan).
    void postScan();

    // --- playlist files ---
    void OpenPlaylistFile(const QString &path, bool select);
    bool SavePlaylistFile(const QString &path, int playlistIndex);
    void SaveAllPlaylists();
    void LoadAllPlaylists();
    // The HTML report of the current playlist, as CR LF lines; written whole or not at all.
    QStringList HtmlReportLines() const;
    bool WriteHtmlReport(const QString &path);

    // --- folders ---
    // Adds every media file below folder (asks for the folder with ask) to the current playlist.
    // The walk runs on a worker; the rows arrive when it ends, in the order the walks began, in
    // the playlist that was current at the start (dropped when that playlist is gone by then).
    // The options (masks, subfolders, ignore lists, auto-play, auto-scan) are taken at the start.
    void AddFolder(bool ask, const QString &folder);
    bool folderWalkRunning() const { return !m_folderWalks.empty(); }

    // --- window commands that ask the user ---
    // MAIN.LASTDIR: start folder of the open dialogs (the main window loads and saves it).
    QString lastDir() const { return m_lastDir; }
    void setLastDir(const QString &dir) { m_lastDir = dir; }
    // "Файлы": asks for media files and adds them.
    void AddFilesFromDialog();
    // Files dropped on the list: media files are added, playlist files become new playlists,
    // anything else (folders included) is ignored.
    void DropFiles(const QStringList &paths);
    // "Открыть": asks for playlist files and opens each (the last one selected).
    void OpenPlaylistFilesFromDialog();
    // "Сохранить": asks for a name and a format and saves playlist index.
    void SavePlaylistFromDialog(int index);
    // "Сгенерировать HTML страницу": asks for a name and writes the report.
    void HtmlReportFromDialog();
    // Start-up: reselects the saved playlist (by LI_STR, else by index) and the saved entry.
    void RestoreAtStart(int listIndex, const QString &liStr, int trackIndex, bool playOnStart);

    // --- editing (window commands) ---
    // Sort by 1 title, 2 file name, 3 length, 4 size.
    void Sort(int tag);
    enum class RemoveKind { Selected, Unselected, Missing, Disabled, Repeated, SelectedFromDisk };
    void RemoveRows(RemoveKind kind, const QSet<int> &selected = {});
    void ClearPlaylist();
    void SetActive(const QSet<int> &rows, bool active);
    void Reverse();
    void Shuffle();
    void SwapRows(int a, int b);
    void DeletePlaylist(int index);
    // The index of a playlist of the set, or -1 (deleted since it was taken).
    int indexOfPlaylist(const TPlaylist *playlist) const;
    // Replaces the stored rows of a playlist of the set (the playlist editor's edits). In the
    // current playlist the current entry stays on its entry (-1 when its row is gone; the
    // player keeps playing) and the totals follow the rows that went and came. False when the
    // playlist is no longer in the set.
    bool ReplaceRows(const TPlaylist *playlist, const TPlaylistRows &rows);
    bool RenamePlaylist(int index, bool ask, const QString &newName = {});
    void ShowCurrent();
    void NextPlaylist();
    void PrevPlaylist();

Q_SIGNALS:
    void listsChanged(); // names or order of the playlists
    void currentListChanged(int index);
    void rowsChanged();        // the shown rows were replaced or reordered
    void rowChanged(int row);  // text or check mark of one row
    void rowSelected(int row); // select (and show) this row
    void entryOpened(int row); // an entry started playing (counters, info panel)
    void infoPanelChanged(const QString &text);
    void plsInfoChanged(const QString &text);
    void runningTitleChanged(const QString &title);
    void scanFinished();
    void folderAdded(); // a folder walk ended and its rows (if any) were added
    void htmlReportWritten(const QString &path);

private:
    friend class ScanWorker;
    qint64 now() const { return m_clock(); }
    int randomBelow(int n) { return n > 0 ? m_random(n) : 0; }
    TPlaylistRows *currentRows();
    void selectPlaylist(int index, bool playOnSwitch);
    void setInfoPanel(const QString &text);
    void setPlsInfo(const QString &text);
    // Applies a batch of scan results (UI thread).
    void drainScan(ScanWorker *worker);
    bool scanWorkerKnown(const ScanWorker *worker) const;
    // Results are applied a slice of time per turn of the event loop (one pass queued at most).
    void scheduleScanApply();
    void applyScanBacklog();
    void applyScanBatch(ScanWorker *worker, const ScanBatch &batch);
    void finishScan(ScanWorker *worker, bool failed);
    void folderWalkDone(PendingFolderAdd *walk, const QStringList &found);
    // The info panel of the current playlist while a walk for it runs.
    void showFolderWalkProgress(const PendingFolderAdd *walk, int found);
    bool advance(bool backward);
    void removeWhere(const std::function<bool(int, const TPlaylistRow &)> &goes, bool closeIfCurrent);

    PlaylistPlayer &m_player;
    PlaylistRegistry *m_registry = nullptr;
    std::function<qint64()> m_clock;
    std::function<int(int)> m_random;

    std::vector<PlaylistPtr> m_lists;
    int m_currentList = -1;
    int m_listLeft = -1; // the playlist setCurrentListIndex(-1) left, until the next switch
    int m_currentEntry = -1;
    int m_selectedRow = -1;
    quint32 m_totalDuration = 0;
    qint64 m_totalSize = 0;
    qint64 m_lastDefaultUse = 0;
    QString m_restoreName;
    int m_restoreEntry = -1;
    QString m_plsInfo;
    QString m_infoPanel;
    QString m_lastDir;

    std::shared_ptr<std::atomic<bool>> m_scanAbort;
    std::vector<std::unique_ptr<ScanWorker>> m_workers;          // the newest last; older ones are stopping
    std::deque<std::unique_ptr<PendingFolderAdd>> m_folderWalks; // in the order they began
    // Entries that failed in the current pass. Held, not just their addresses: a row removed
    // meanwhile must not lend its address to a new row that was never tried.
    std::unordered_set<EntryPtr> m_failedThisPass;
    qint64 m_openedAt = 0; // model time of the last successful open
    bool m_scanPosted = false;
    bool m_scanApplyPosted = false;
    bool m_replay = false;
    bool m_randomOrder = false;
    // A random pick made by PeekNextAfterEnd, taken by the next step from the same entry.
    struct RandomPick {
        int from = -1, list = -1, entry = -1;
    };
    std::optional<RandomPick> m_randomPick;
};

} // namespace orva3
