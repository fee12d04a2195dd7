#pragma once
// The equalizer window's form: ten band sliders with their on/off box, the preset and reset
// buttons, and the effect panel (effect list, ten value sliders, on/off box, defaults and
// all-off buttons). Rolled up and down with "EQUAFORM.ROLLUP" and "EQUAFORM.ROLLDOWN".
//
// Without a player the form only shows itself (the skin viewer). attachPlayer binds it: the band
// sliders edit the player's gains, "Вкл" its equalizer, the effect panel the effect list, and the
// preset menu loads and saves presets. Everything runs on the UI thread.

#include "base/commandtable.h"
#include "player/effects/effectlist.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/skinnedform.h"

#include <QList>

#include <array>
#include <span>

namespace orva3 {
class TPlayer;
}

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

    // Binds the window to the player and shows its state (gains, equalizer switch, effects).
    void attachPlayer(TPlayer &player);

    // Slider i := round(gain i × 10).
    void RefreshSliders();
    // The effect list into EffectList, keeping the chosen effect and its panel.
    void FillEffects();
    // Every effect of the list onto the player's current channel.
    void AttachAll();
    // The window is inert while video plays.
    void SetControlsEnabled(bool enabled);
    // Every command of the window by name (menus, skin scripts).
    const CommandTable &commands() const { return m_commands; }
    // The buttons and the commands they run.
    static std::span<const skins::ButtonCommand> buttonCommands();

    std::array<skins::TspSkinTrackBar *, 10> Sliders{};
    std::array<skins::TspSkinTrackBar *, 10> Effects{};
    std::array<skins::TspSkinLabel *, 10> BandLabels{};
    skins::TspSkinCheckBox *EQCheck, *EQEffCheck;
    skins::TspSkinButton *SetBtn, *DefBtn, *DefEffect, *OffAll;
    skins::TspSkinComboBox *EffectList;
    skins::TspSkinPopupMenu *SetMenu;
    skins::TspSkinLabel *LabelLeft, *LabelRight, *LabelBottm;

public Q_SLOTS:
    void EQCheckClick();
    void DefBtnClick();
    void SetBtnClick();
    void EffectListChange();
    void EQEffCheckClick();
    void DefEffectClick();
    void OffAllClick();
    void N3Click(); // from the library
    void N4Click(); // from a file
    void N5Click(); // to a file
    void N6Click(); // to the library

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sliderChanged(int band, int value);
    void effectSliderChanged();
    // The selected effect's address, or nothing.
    const effects::EffectListEntry *selectedEffect() const;

    TPlayer *m_player = nullptr;
    QList<effects::EffectListEntry> m_effects;
    CommandTable m_commands;
    bool m_refreshing = false; // sliders set by the window itself apply nothing
};

} // namespace orva3::forms
