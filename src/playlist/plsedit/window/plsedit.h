#pragma once
// The playlist editor window, "O.R.V.A. Pls Editor": the editor lists on the left, the new
// playlist on the right, the commands of both halves (buttons, their menus, the context menus
// and keys) over PlsEditModel, and the hand-over to the playlist set.
//
// The window registry holds it (plseditwindows.h): at most one exists, made on first use; it frees
// itself when closed. UI thread only.

#include "base/commandtable.h"
#include "playlist/plsedit/plseditmodel.h"
#include "skins/engine/commandbinding.h"

#include <QWidget>

#include <functional>
#include <span>

class QAction;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace orva3::forms {

class TPLSEdit : public QWidget {
    Q_OBJECT
public:
    explicit TPLSEdit(TPlaylistModel &playlists, QWidget *parent = nullptr);
    ~TPLSEdit() override;

    PlsEditModel &model() { return m_model; }
    void setOptionsOpener(std::function<void()> open) { m_openOptions = std::move(open); }
    // The window's commands (its menus, buttons and keys run them by name) and the buttons that
    // run them.
    const CommandTable &commands() const { return m_commands; }
    static std::span<const skins::ButtonCommand> buttonCommands();

    // Handlers, by their names (tag: 0 left / cut, 1 right / copy).
    void SpeedButton1Click();
    void N2Click(int tag);
    void N4Click();
    void SpeedButton3Click();
    void N31Click();
    void N39Click();
    void LeftRemoval(PlsEditModel::Removal kind);
    void RightRemoval(PlsEditModel::Removal kind);
    void SpeedButton9Click(int tag);
    void SpeedButton11Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void N43Click();
    void N44Click();
    void ComboBox1Change();

    // Components, by their names.
    QGroupBox *GroupBox1, *GroupBox2;
    QListWidget *ORVA3CheckList1, *ORVA3CheckList2;
    QComboBox *ComboBox1;
    QLineEdit *Edit1;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton5, *SpeedButton6, *SpeedButton7,
        *SpeedButton9, *SpeedButton10, *SpeedButton11, *SpeedButton12, *SpeedButton13;
    QPushButton *Button1;
    QMenu *LeftPopup, *RightPopup, *ListsMenu, *OpenMenu, *DeleteMenu, *AddMenu;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void buildCommandTable();
    // A menu item that runs command with tag as its argument (none when negative).
    QAction *item(QMenu *menu, const char *name, const QString &caption, const QString &keys,
                  const char *command, int tag = -1);
    void showRows(PlsEditModel::Side side);
    void showLists();
    QListWidget *focusedHalf() const;
    QSet<int> selectedRows(QListWidget *half) const;
    bool handOver(bool play);
    void saveRows(bool right);

    PlsEditModel m_model;
    CommandTable m_commands;
    std::function<void()> m_openOptions;
    bool m_filling = false;
};

} // namespace orva3::forms
