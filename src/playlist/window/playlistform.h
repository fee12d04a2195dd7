#pragma once
// The playlist window's form: the check list of entries, the drop-down of playlists, the total
// labels and the buttons that open its menus. Rolled up and down with the script events
// "PLSFORM.ROLLUP" and "PLSFORM.ROLLDOWN".
//
// Without a model the form only shows itself (the skin viewer). attachModel binds it to the
// playlist set: the list shows the current playlist, every command acts on the model, and what
// the window asks of other windows leaves as the signals below, which the main window connects.

#include "base/commandtable.h"
#include "playlist/playlistmodel.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/skinnedform.h"

#include <QPointer>
#include <QSet>
#include <QStringList>

#include <span>
#include <vector>

class QAction;
class QListWidgetItem;

namespace orva3::skins {
class TspSkinButton;
class TspSkinCheckListBox;
class TspSkinComboBox;
class TspSkinLabel;
class TspSkinPopupMenu;
} // namespace orva3::skins

namespace orva3::forms {

// The scan message: posted to the window (as QEvent::User + this number), it starts a background
// scan of the current playlist.
inline constexpr int kMsgScanPlaylist = 1040;

class TPLSForm : public skins::TSkinnedForm {
    Q_OBJECT
public:
    explicit TPLSForm(QWidget *parent = nullptr);
    ~TPLSForm() override;

    // Binds the window to the playlist set (a later call moves it to another model; a model
    // destroyed first leaves the window without one).
    void attachModel(TPlaylistModel &model);
    TPlaylistModel *model() const { return m_model; }

    // The window's key table: letter keys (Qt::Key_A .. Qt::Key_Z) with Ctrl, Alt or Shift.
    // Answers whether the key was taken. The main window forwards the keys it does not take; the
    // window itself calls it on key release. The menu shortcuts that are not letters (Del,
    // Enter, F1, F2, Ctrl+F1, Ctrl+F2, F4) act only while the list has the focus.
    bool handleKey(int key, Qt::KeyboardModifiers mods);
    // The key tables: the letters (handleKey) and the list's other keys (playlistkeys.cpp).
    static std::span<const skins::KeyRow> letterKeys();
    static std::span<const skins::KeyRow> listKeys();
    // The buttons that run a command (the others open their menus).
    static std::span<const skins::ButtonCommand> buttonCommands();

    // Every command of the window by name (its handlers, the requests to the main window): the
    // menus, keys and skin scripts run them through this table.
    const CommandTable &commands() const { return m_commands; }

    // Rows selected in the list, in ascending order.
    QList<int> selectedRows() const;

    skins::TspSkinCheckListBox *PlayList;
    skins::TspSkinComboBox *PlayLists;
    skins::TspSkinLabel *InfoPanel, *PLSInfo;
    skins::TspSkinButton *AddBtn, *RemoveBtn, *SortBtn, *FindBtn, *MiscBtn, *PlsMenuBtn;
    skins::TspSkinButton *Prevlist, *nextlist, *okbtn;
    skins::TspSkinPopupMenu *AddMenu, *RemoveMenu, *SortMenu, *FindMenu, *MiscMenu, *PlsMenu, *ListMenu;
    // The window menu of the skin's system button.
    skins::TspSkinPopupMenu *WindowMenu;
    // "CD -  ROM": one item per optical drive, rebuilt whenever AddMenu opens.
    QMenu *CDMenu;

public Q_SLOTS:
    // Add
    void N1Click();      // files
    void N2Click();      // folder
    void N3Click();      // playlist files
    void Inet1Click();   // internet radio
    void AddMenuPopup(); // rebuilds the CD-ROM submenu
    // A drive of the CD-ROM submenu (its mount point, else its device): its tracks go to the
    // current playlist.
    void AddAudioDisc(const QString &drive);
    // Remove
    void N6Click();  // selected
    void N8Click();  // all but the selected
    void N7Click();  // all (clear)
    void N10Click(); // missing files
    void N12Click(); // disabled
    void N60Click(); // repeated
    void N11Click(); // selected, and their files from the disk
    // Misc
    void N13Click(); // file information
    void N16Click(); // show current
    void N17Click(); // rescan
    void N14Click(); // copy every file to one folder
    void HTML1Click();
    // Sort: the sender's "Tag" (1 title, 2 file name, 3 length, 4 size)
    void N20Click();
    void sortBy(int tag);
    void N24Click(); // reverse
    void N26Click(); // shuffle
    // Playlist
    void N27Click(); // back to the current playlist in the drop-down
    void N29Click(); // new
    void N31Click(); // save
    void N32Click(); // delete
    void N33Click(); // rename
    // Find
    void N43Click(); // by row text
    void FindThis(); // by file name
    // List
    void PlayListDblClick();
    void N110Click(); // next
    void N111Click(); // previous
    void N101Click(); // ten forward
    void N102Click(); // ten back
    void N64Click();  // last
    void N65Click();  // first
    void N45Click();  // tag editor
    void c1Click();   // previous playlist
    void N36Click();  // disable
    void N37Click();  // enable
    // Window menu
    void N56Click(); // options, playlist page
    void N58Click(); // hide
    // Buttons
    void nextlistClick();
    void PrevlistClick();
    void okbtnClick();

Q_SIGNALS:
    void toggleEqualizerRequested();
    void toggleMediaLibraryRequested();
    void togglePlaylistRequested();
    void internetRadioRequested();
    void openUrlRequested();
    void optionsRequested(int page);
    void fileInfoRequested(int row);
    // A row was clicked: refresh the file-information panel for it without showing it.
    void fileInfoRefreshRequested(int row);
    void tagEditorRequested(const QStringList &files);
    void nextTrackRequested(bool backward);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void buildMenus();
    void buildCommandTable();
    void bindSignals();
    // View over the model.
    void syncRows();
    void syncRow(int row);
    void syncNames();
    void showSelectedRow(int row);
    void applyCheck(QListWidgetItem *item);
    void dropPaths(const QStringList &paths);
    // Commands.
    QSet<int> selectedSet() const;
    int comboIndex() const;
    void find(bool byFileName);
    bool wouldHandleKey(int key, Qt::KeyboardModifiers mods) const;
    bool handleListKey(int key, Qt::KeyboardModifiers mods);
    // The event's key, a letter of another alphabet taken as the Latin letter on the same key.
    static int letterKey(const QKeyEvent &event);

    QPointer<TPlaylistModel> m_model;
    // What each list row shows: its entry (to keep the selection on its entries across edits)
    // and its text and mark as last set, so a refresh compares without asking the items.
    struct ShownRow {
        const TMaxInfo *entry = nullptr;
        QString text;
        bool active = true;
    };
    void showRow(int row, const TPlaylistRow &from);
    std::vector<ShownRow> m_shown;
    bool m_syncing = false;
    bool m_busy = false; // a long command pumps events: do not start another one inside it
    int m_pressedRow = -1;
    QAction *m_sortActions[4] = {};
    CommandTable m_commands;
};

} // namespace orva3::forms
