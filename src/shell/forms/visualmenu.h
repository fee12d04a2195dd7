#pragma once
// The visualisation menu: a small stay-on-top window created anew each time it opens, skinned
// on creation under "VISMENU", opening with its top-left corner at the mouse position minus
// (low 16 bits of its Tag, high 16 bits of its Tag).

#include "skins/engine/skinnedform.h"

namespace orva3::skins {
class TspSkinButton;
class TspSkinLabel;
class TspSkinPopupMenu;
} // namespace orva3::skins

namespace orva3::forms {

class TVisualMenu : public skins::TSkinnedForm {
    Q_OBJECT
public:
    explicit TVisualMenu(QWidget *parent = nullptr);

    // Where the window opens for a mouse position, by its Tag.
    QPoint openPosition(const QPoint &mouse) const;
    // Moves there and shows the window.
    void popupAt(const QPoint &mouse);

    skins::TspSkinLabel *Label1, *Label2;
    skins::TspSkinButton *SpeedButton2, *SpeedButton3, *VisBtn, *CloseBtn;
    skins::TspSkinPopupMenu *VisPopup;
};

} // namespace orva3::forms
