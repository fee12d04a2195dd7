#pragma once
// The main window's form: its named components, skinned on creation and on every skin-apply
// message, rolled up and down with the script events "ORVA3.ROLLUP" and "ORVA3.ROLLDOWN". The
// behaviour of the controls is the main window controller's.

#include "skins/engine/skinnedform.h"

namespace orva3::skins {
class TspSkinButton;
class TspSkinCheckBox;
class TspSkinLabel;
class TspSkinPanel;
class TspSkinPopupMenu;
class TspSkinTrackBar;
} // namespace orva3::skins

namespace orva3::forms {

class TQELMForm : public skins::TSkinnedForm {
    Q_OBJECT
public:
    explicit TQELMForm(QWidget *parent = nullptr);

    skins::TspSkinButton *Play, *Prev, *Pause, *Stop, *Next, *Open;
    skins::TspSkinButton *PlsBtn, *equa, *MediaLib, *VisualMenu;
    skins::TspSkinTrackBar *TrackPosition, *Volumebar, *Speed, *Balance;
    skins::TspSkinLabel *TimeLabel, *FileLabel, *SampleRate, *BitRate, *InfoLabel;
    skins::TspSkinCheckBox *randomtrack, *replay;
    skins::TspSkinPanel *Video;
    skins::TspSkinLabel *Image;
    skins::TspSkinLabel *Label1, *Label2, *Label3, *Test;
    skins::TspSkinPopupMenu *MainPopup, *TrayMenu, *SpeedMenu, *BalanceMenu;
    skins::TspSkinPopupMenu *CDMenu, *VideoMenu, *WindowsMenu;
};

} // namespace orva3::forms
