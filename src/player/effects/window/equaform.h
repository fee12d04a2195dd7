#pragma once
// The equalizer window's form: ten band sliders with their on/off box, the preset and reset
// buttons, and the effect panel (effect list, ten value sliders, on/off box, defaults and
// all-off buttons). Rolled up and down with "EQUAFORM.ROLLUP" and "EQUAFORM.ROLLDOWN".

#include "skins/engine/skinnedform.h"

#include <array>

namespace orva3::skins {
class TspSkinButton;
class TspSkinCheckBox;
class TspSkinComboBox;
class TspSkinLabel;
class TspSkinPopupMenu;
class TspSkinTrackBar;
} // namespace orva3::skins

namespace orva3::forms {

class TEQUAForm : public skins::TSkinnedForm {
    Q_OBJECT
public:
    explicit TEQUAForm(QWidget *parent = nullptr);

    std::array<skins::TspSkinTrackBar *, 10> Sliders{};
    std::array<skins::TspSkinTrackBar *, 10> Effects{};
    std::array<skins::TspSkinLabel *, 10> BandLabels{};
    skins::TspSkinCheckBox *EQCheck, *EQEffCheck;
    skins::TspSkinButton *SetBtn, *DefBtn, *DefEffect, *OffAll;
    skins::TspSkinComboBox *EffectList;
    skins::TspSkinPopupMenu *SetMenu;
    skins::TspSkinLabel *LabelLeft, *LabelRight, *LabelBottm;
};

} // namespace orva3::forms
