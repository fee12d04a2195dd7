#pragma once
// The playlist window's form: the check list of entries, the drop-down of playlists, the total
// labels and the buttons that open its menus. Rolled up and down with the script events
// "PLSFORM.ROLLUP" and "PLSFORM.ROLLDOWN".

#include "skins/engine/skinnedform.h"

namespace orva3::skins {
class TspSkinButton;
class TspSkinCheckListBox;
class TspSkinComboBox;
class TspSkinLabel;
class TspSkinPopupMenu;
} // namespace orva3::skins

namespace orva3::forms {

class TPLSForm : public skins::TSkinnedForm {
    Q_OBJECT
public:
    explicit TPLSForm(QWidget *parent = nullptr);

    skins::TspSkinCheckListBox *PlayList;
    skins::TspSkinComboBox *PlayLists;
    skins::TspSkinLabel *InfoPanel, *PLSInfo;
    skins::TspSkinButton *AddBtn, *RemoveBtn, *SortBtn, *FindBtn, *MiscBtn, *PlsMenuBtn;
    skins::TspSkinButton *Prevlist, *nextlist, *okbtn;
    skins::TspSkinPopupMenu *AddMenu, *RemoveMenu, *SortMenu, *FindMenu, *MiscMenu, *PlsMenu, *ListMenu;
};

} // namespace orva3::forms
