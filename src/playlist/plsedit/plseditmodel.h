#pragma once
// The playlist editor's state and commands: the editor lists (the program's playlists, by
// reference, and lists opened or made here), the left half showing the chosen one, the new
// list on the right, the private clipboard and the unsaved flag. The window (window/plsedit)
// is a view over it; tests drive it without widgets.
//
// The program's playlists are edited through TPlaylistModel::ReplaceRows, so the playlist
// window's current entry stays on its song. An editor list of a playlist that the playlist
// window deleted since names nothing (its rows read as empty, and storing into it does
// nothing). UI thread only.

#include "playlist/entry.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace orva3 {

class TPlaylistModel;

class PlsEditModel : public QObject {
    Q_OBJECT
public:
    enum class Side { Left, Right };
    enum class Removal { Missing, Disabled, Selected, Unselected, Repeated, All };

    // Fills the editor lists from the playlist set, chooses the first and shows it.
    explicit PlsEditModel(TPlaylistModel &playlists, QObject *parent = nullptr);

    TPlaylistModel &playlists() const { return m_playlists; }
    QStringList listNames() const;
    int chosen() const { return m_chosen; }
    // ComboBox1Change: shows the rows of list index (none: -1).
    void choose(int index);
    const TPlaylistRows &rows(Side side) const { return side == Side::Left ? m_left : m_right; }
    // The stored rows of the chosen list (empty when none is chosen).
    TPlaylistRows chosenRows() const;
    bool unsaved() const { return m_unsaved; }
    int clipboardCount() const { return int(m_clipboard.size()); }

    // "Новый лист": appends an empty list, chooses and shows it.
    void NewList(const QString &name);
    // Adds readable media files (GetFileInfo; unreadable ones are left out). The left half
    // only while a list is chosen.
    void AddFiles(Side side, const QStringList &files);
    // Each playlist file becomes an editor list named after the file, chosen and shown.
    void OpenPlaylistFiles(const QStringList &files);
    // Writes the chosen list's stored rows, or the right half, as a playlist file.
    bool SaveList(const QString &path) const;
    bool SaveRight(const QString &path) const;
    // Takes the chosen list out of the editor (a program playlist stays in the set).
    void RemoveList();

    void MoveSelected(const QSet<int> &leftRows);
    void MoveAll();
    void Cut(Side side, const QSet<int> &selected);
    void Copy(Side side, const QSet<int> &selected);
    void Paste(Side side);
    void Remove(Side side, Removal kind, const QSet<int> &selected = {});
    // A check mark of a row: its entry's Active.
    void SetActive(Side side, int row, bool active);

    // Hands the right half to the playlist set as a new playlist (played at once with play).
    // False, with nothing changed, when the name is unusable (SanitizeName gives "").
    bool HandOver(const QString &name, bool play);

Q_SIGNALS:
    void listsChanged();
    void rowsChanged(orva3::PlsEditModel::Side side);

private:
    struct EditorList {
        QString name;
        std::weak_ptr<TPlaylist> program; // a playlist of the set
        bool isProgram = false;
        TPlaylistRows own; // the rows of a list made or opened here
    };
    // The shown left rows become the chosen list's stored rows.
    void storeLeft();
    void showChosen();
    void changedRight();
    QList<EntryPtr> entriesOf(const TPlaylistRows &rows, const QSet<int> &selected) const;

    TPlaylistModel &m_playlists;
    std::vector<EditorList> m_lists;
    int m_chosen = -1;
    TPlaylistRows m_left, m_right;
    QList<EntryPtr> m_clipboard;
    bool m_unsaved = false;
};

} // namespace orva3
