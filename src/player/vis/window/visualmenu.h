#pragma once
// The visualisation menu: a small stay-on-top window created anew each time it opens, skinned
// on creation under "VISMENU", opening with its top-left corner at the mouse position minus
// (low 16 bits of its Tag, high 16 bits of its Tag). It shows the current visualisation's name
// and steps or chooses the player's visualisation.

#include "base/commandtable.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/skinnedform.h"

#include <QPointer>

#include <span>

class QActionGroup;

namespace orva3 {
class TPlayer;
}

namespace orva3::skins {
class TspSkinButton;
class TspSkinLabel;
class TspSkinPopupMenu;
} // namespace orva3::skins

namespace orva3::forms {

class TVisualMenu : public skins::TSkinnedForm {
    Q_OBJECT
public:
    // Without a player the window only shows its skin (orva3-skinview).
    explicit TVisualMenu(QWidget *parent = nullptr);
    explicit TVisualMenu(TPlayer *player, QWidget *parent = nullptr);

    // Where the window opens for a mouse position, by its Tag.
    QPoint openPosition(const QPoint &mouse) const;
    // Moves there and shows the window.
    void popupAt(const QPoint &mouse);

    // Fills VisPopup: "(отключено)" (tag 0) and one radio item per visualisation (tag = its
    // position from 1), the current one checked. VisBtnClick pops it up at the mouse.
    void FillVisPopup();
    // Chooses the visualisation at position tag (0 = none).
    void ChooseVis(int tag);
    // Label2 := the current visualisation's name.
    void RefreshName();

    // The window's commands (its buttons, skin scripts' "VISUALMENU.…") and the buttons that run
    // them.
    const CommandTable &commands() const { return m_commands; }
    static std::span<const skins::ButtonCommand> buttonCommands();

    skins::TspSkinLabel *Label1, *Label2;
    skins::TspSkinButton *SpeedButton2, *SpeedButton3, *VisBtn, *CloseBtn;
    skins::TspSkinPopupMenu *VisPopup;

public Q_SLOTS:
    void SpeedButton2Click(); // "<"
    void SpeedButton3Click(); // ">"
    void VisBtnClick();
    void CloseBtnClick();

Q_SIGNALS:
    // The choice changed: the main window repaints its logo picture.
    void VisualisationChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    void afterStep();

    QPointer<TPlayer> m_player;
    QPointer<QActionGroup> m_group;
    bool m_wasActive = false;
    CommandTable m_commands;
};

} // namespace orva3::forms
