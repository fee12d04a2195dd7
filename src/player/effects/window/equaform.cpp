/*
 * Builds the skinned equalizer window: ten band sliders, ten effect-value sliders, on/off boxes,
 * buttons and a preset popup menu. Each handler is registered by name in m_commands, and the
 * buttons and menu items are then bound through that table. Until attachPlayer supplies a player,
 * the player-facing handlers return early. m_refreshing is raised whenever the window sets its own
 * controls, so the valueChanged and currentIndexChanged handlers do not write those values back to
 * the player or the effect plugins. The effect list is read again when the window is shown and
 * when the pointer enters the combo box, and the chosen effect is kept if it still exists.
 */
#include "player/effects/window/equaform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "player/effects/window/eqlibform.h"
#include "player/player.h"
#include "player/presets/presets.h"
#include "skins/engine/commandbinding.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlists.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/formparts.h"

#include <QEvent>

#include <cmath>

namespace orva3::forms {

std::span<const skins::ButtonCommand> TEQUAForm::buttonCommands()
{
    // The table is static, so the span returned below stays valid after the function returns.
    static const skins::ButtonCommand rows[] = {
        {"SetBtn", "SetBtnClick"},         {"DefBtn", "DefBtnClick"},       {"EQCheck", "EQCheckClick"},
        {"EQEffCheck", "EQEffCheckClick"}, {"DefEffect", "DefEffectClick"}, {"OffAll", "OffAllClick"},
    };
    return rows;
}

TEQUAForm::TEQUAForm(QWidget *parent)
    : skins::TSkinnedForm(QStringLiteral("EQUAFORM"), QStringLiteral("EQUAForm"), QSize(267, 171), parent,
                          Qt::Tool)
{
    setWindowTitle(QStringLiteral("O.R.V.A. Equalizer"));
    setRollEvents(QStringLiteral("EQUAFORM.ROLLUP"), QStringLiteral("EQUAFORM.ROLLDOWN"));
    // Entry i labels band slider i; both take the name suffix i + 1.
    static const char *const bands[10] = {" 80", "170", "310", "600", "1 k",
                                          "3 k", "6 k", "12k", "14k", "16k"};
    EQCheck = checkBox(this, "EQCheck", QStringLiteral("Вкл"), true);
    SetBtn = button(this, "SetBtn", QStringLiteral("Настройки"));
    DefBtn = button(this, "DefBtn", QStringLiteral("Настройки по умолчанию"));
    for (int i = 0; i < 10; ++i) {
        const QByteArray slider = "Slider" + QByteArray::number(i + 1);
        // With the ×10 scale used by RefreshSliders and sliderChanged, a range of -150…150 covers
        // gains of -15…15, starting at 0.
        Sliders[i] = trackBar(this, slider.constData(), Qt::Vertical, -150, 150, 0);
        // "Tag" holds the zero-based band index.
        Sliders[i]->setProperty("Tag", i);
        const QByteArray band = "Band" + QByteArray::number(i + 1);
        BandLabels[i] = label(this, band.constData(), QString::fromLatin1(bands[i]));
    }
    EffectList = component<skins::TspSkinComboBox>(this, "EffectList");
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = "Effect" + QByteArray::number(i + 1);
        // Effect sliders run 0…100 and start at 50. effectSliderChanged clamps to the same range
        // before narrowing to quint8.
        Effects[i] = trackBar(this, name.constData(), Qt::Vertical, 0, 100, 50);
        Effects[i]->setProperty("Tag", i);
    }
    EQEffCheck = checkBox(this, "EQEffCheck", QStringLiteral("Вкл"), true);
    DefEffect = button(this, "DefEffect", QStringLiteral("Значения по умолчанию"));
    OffAll = button(this, "OffAll", QStringLiteral("Отключить все эффекты"));
    LabelLeft = label(this, "LabelLeft");
    LabelRight = label(this, "LabelRight");
    LabelBottm = label(this, "LabelBottm");

    SetMenu = component<skins::TspSkinPopupMenu>(this, "SetMenu");
    QMenu *load = SetMenu->addMenu(QStringLiteral("Загрузить"));
    load->setObjectName(QStringLiteral("N1")); // named so a language file reaches the submenus
    menuItem(load, "N3", QStringLiteral("Из библиотеки"));
    menuItem(load, "N4", QStringLiteral("Из файла"));
    QMenu *save = SetMenu->addMenu(QStringLiteral("Сохранить"));
    save->setObjectName(QStringLiteral("N2"));
    menuItem(save, "N5", QStringLiteral("В файл"));
    menuItem(save, "N6", QStringLiteral("В библиотеку"));

    // The window's commands: the handlers of its controls and menu items, by their names.
    const std::pair<const char *, void (TEQUAForm::*)()> handlers[] = {
        {"EQCheckClick", &TEQUAForm::EQCheckClick},
        {"DefBtnClick", &TEQUAForm::DefBtnClick},
        {"SetBtnClick", &TEQUAForm::SetBtnClick},
        {"EffectListChange", &TEQUAForm::EffectListChange},
        {"EQEffCheckClick", &TEQUAForm::EQEffCheckClick},
        {"DefEffectClick", &TEQUAForm::DefEffectClick},
        {"OffAllClick", &TEQUAForm::OffAllClick},
        {"N3Click", &TEQUAForm::N3Click},
        {"N4Click", &TEQUAForm::N4Click},
        {"N5Click", &TEQUAForm::N5Click},
        {"N6Click", &TEQUAForm::N6Click}};
    // Each lambda holds its own copy of the member-function pointer and calls it on this window.
    for (const auto &[name, handler] : handlers)
        m_commands.add(QString::fromLatin1(name), [this, handler = handler] { (this->*handler)(); });
    skins::bindMenuItems(this, m_commands);

    skins::bindButtons(this, m_commands, buttonCommands());
    // The guard keeps FillEffects' clear and addItem calls from reloading the panel. FillEffects'
    // final setCurrentIndex(0) runs outside the guard, so that call does reach EffectListChange.
    connect(EffectList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            EffectListChange();
    });
    for (int i = 0; i < 10; ++i) {
        // The band index is captured by value, so each slider writes only its own band.
        connect(Sliders[i], &QAbstractSlider::valueChanged, this, [this, i](int v) { sliderChanged(i, v); });
        // Every change applies (drag, wheel and keys alike), so what is heard follows the slider.
        connect(Effects[i], &QAbstractSlider::valueChanged, this, [this] { effectSliderChanged(); });
    }
    // Opening the drop-down reads the list again (plugins may have come or gone).
    EffectList->installEventFilter(this);
    finishCreation();
}

void TEQUAForm::attachPlayer(TPlayer &player)
{
    m_player = &player;
    m_refreshing = true;
    EQCheck->setChecked(player.SoundEffects().testFlag(Equalizer));
    m_refreshing = false;
    // The sliders are refreshed first, then the effect list; FillEffects may select the first
    // effect and load its panel.
    RefreshSliders();
    FillEffects();
}

void TEQUAForm::RefreshSliders()
{
    if (!m_player)
        return;
    m_refreshing = true;
    for (int i = 0; i < 10; ++i)
        Sliders[i]->setValue(int(std::lround(m_player->EqualizerGains()[size_t(i)] * 10)));
    m_refreshing = false;
}

void TEQUAForm::sliderChanged(int band, int value)
{
    // Without this check, RefreshSliders' setValue calls would write rounded values back to the
    // player.
    if (m_refreshing || !m_player)
        return;
    // All ten gains are read, one is replaced and all ten are written back, so the other bands
    // keep their exact values. For example, slider 35 gives a gain of 3.5.
    std::array<float, 10> gains = m_player->EqualizerGains();
    gains[size_t(band)] = float(value) / 10.0f;
    m_player->SetEqualizerGains(gains);
}

void TEQUAForm::EQCheckClick()
{
    if (!m_player)
        return;
    TSoundEffects set = m_player->SoundEffects();
    set.setFlag(Equalizer, EQCheck->isChecked());
    m_player->SetSoundEffects(set);
}

void TEQUAForm::DefBtnClick()
{
    // There is no guard here, so each slider that moves fires sliderChanged and sets its band
    // separately. A slider already at 0 emits nothing.
    for (skins::TspSkinTrackBar *s : Sliders)
        s->setValue(0); // each slider's change applies 0 dB to its band
}

void TEQUAForm::SetBtnClick()
{
    SetMenu->popup(QCursor::pos());
}

void TEQUAForm::FillEffects()
{
    // The chosen entry is copied before m_effects is replaced, because the pointer addresses the
    // old list.
    const effects::EffectListEntry *chosen = selectedEffect();
    const std::optional<effects::EffectListEntry> keep =
        chosen ? std::optional<effects::EffectListEntry>(*chosen) : std::nullopt;
    m_effects = effects::FillEffectList();
    m_refreshing = true;
    EffectList->clear();
    for (const effects::EffectListEntry &e : std::as_const(m_effects))
        EffectList->addItem(e.name);
    // The chosen effect stays chosen (and its panel as it is) when it is still in the list.
    const qsizetype at = keep ? m_effects.indexOf(*keep) : -1;
    // An index of -1 leaves the combo box with no selection.
    EffectList->setCurrentIndex(int(at));
    m_refreshing = false;
    // With nothing chosen yet the panel shows the first effect rather than sliders and a
    // ticked box that belong to no effect.
    if (at < 0 && !m_effects.isEmpty())
        EffectList->setCurrentIndex(0); // runs EffectListChange
}

const effects::EffectListEntry *TEQUAForm::selectedEffect() const
{
    const int i = EffectList->currentIndex();
    // Returns null for -1 and for an index beyond the list, which protects every caller from an
    // empty or shortened list.
    return i >= 0 && i < m_effects.size() ? &m_effects[i] : nullptr;
}

void TEQUAForm::EffectListChange()
{
    const effects::EffectListEntry *e = selectedEffect();
    if (!e)
        return;
    // The values and tooltips come from the plugin. The sliders and the box are then set under the
    // guard, so loading the panel does not send the same values back through SetEffectValues.
    effects::TEffectParams values{};
    effects::GetEffectValues(e->plugin, e->effect, values);
    effects::EffectHints hints;
    effects::GetEffectHints(e->plugin, e->effect, hints);
    m_refreshing = true;
    for (int i = 0; i < 10; ++i) {
        Effects[i]->setValue(values.Values[i]);
        Effects[i]->setToolTip(hints[size_t(i)]);
    }
    EQEffCheck->setChecked(effects::IsEffectEnabled(e->plugin, e->effect));
    m_refreshing = false;
}

void TEQUAForm::effectSliderChanged()
{
    const effects::EffectListEntry *e = selectedEffect();
    if (m_refreshing || !e)
        return;
    effects::TEffectParams values{};
    for (int i = 0; i < 10; ++i)
        values.Values[i] = quint8(std::clamp(Effects[i]->value(), 0, 100));
    effects::SetEffectValues(e->plugin, e->effect, values);
}

void TEQUAForm::AttachAll()
{
    if (m_player)
        effects::AttachEffects(m_player->ForSpFxPlug());
}

void TEQUAForm::EQEffCheckClick()
{
    // The effects are attached to the player's channel before the selected effect's state is
    // changed.
    AttachAll();
    // The box shows the state the effect is to have after the click.
    if (const effects::EffectListEntry *e = selectedEffect())
        effects::SetEffectEnabled(e->plugin, e->effect, EQEffCheck->isChecked());
}

void TEQUAForm::DefEffectClick()
{
    const effects::EffectListEntry *e = selectedEffect();
    if (!e)
        return;
    // After the reset, the panel is read back from the plugin so the sliders and the box show the
    // defaults.
    effects::ResetEffect(e->plugin, e->effect);
    EffectListChange();
}

void TEQUAForm::OffAllClick()
{
    // Every listed effect is switched off, not only the selected one. The box is then unticked
    // under the guard.
    for (const effects::EffectListEntry &e : std::as_const(m_effects))
        effects::SetEffectEnabled(e.plugin, e.effect, false);
    m_refreshing = true;
    EQEffCheck->setChecked(false);
    m_refreshing = false;
}

void TEQUAForm::SetControlsEnabled(bool enabled)
{
    // Only direct children are switched, and each one's own children follow through Qt's enabled
    // inheritance.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->setEnabled(enabled);
}

void TEQUAForm::N3Click()
{
    if (!m_player)
        return;
    // The dialog lives on the stack and exec blocks until it closes, so the captured this outlives
    // every refresh call. Each preview moves the band sliders.
    TEQLib library(
        *m_player, [this] { RefreshSliders(); }, this);
    library.exec();
}

void TEQUAForm::N4Click()
{
    if (!m_player)
        return;
    // filter receives the index of the filter the user picked; readPresetFile returns nothing when
    // the file cannot be read, and then the gains stay unchanged.
    int filter = 0;
    const QStringList files =
        dialogs().chooseOpenFiles(QString(), QString(), presets::openFilters(), false, &filter);
    if (files.isEmpty())
        return;
    // The filter chosen decides the format, not the file's extension; a Winamp library is known by
    // its header whatever the filter.
    const QString &file = files.first();
    if (const auto gains = presets::readPresetFile(
            file, presets::presetFormatOf(file, presets::formatForOpenFilter(filter)))) {
        m_player->SetEqualizerGains(*gains);
        RefreshSliders();
    }
}

void TEQUAForm::N5Click()
{
    if (!m_player)
        return;
    int filter = 0;
    const QString chosen =
        dialogs().chooseSaveFile(QString(), QString(), QString(), presets::saveFilters(), &filter);
    if (chosen.isEmpty())
        return;
    // The preset is always written in the Eq3 format, to the name that eq3FileName derives from
    // the chosen path.
    presets::writePresetFile(presets::eq3FileName(chosen), presets::PresetFormat::Eq3,
                             m_player->EqualizerGains());
}

void TEQUAForm::N6Click()
{
    if (!m_player)
        return;
    presets::seedLibrary(); // a first save keeps the shipped presets
    const QString path = presets::libraryPath();
    // The gains are added before any name is asked for; a number of 0 means nothing was added, and
    // then no name is stored.
    const int number = presets::addToLibrary(path, m_player->EqualizerGains());
    if (number == 0)
        return;
    // Cancelling keeps the initial text: the preset is saved as "NONAME" in any case.
    const QString initial = QString::fromUtf16(presets::kDefaultPresetName);
    const std::optional<QString> name = dialogs().input(Msg(74, QStringLiteral("Сохранение в библиотеку")),
                                                        Msg(75, QStringLiteral("Введите имя")), initial);
    presets::setLibraryName(path, number, name.value_or(initial));
}

bool TEQUAForm::event(QEvent *event)
{
    // Showing the window reads the effect list again.
    if (event->type() == QEvent::Show && m_player)
        FillEffects();
    return skins::TSkinnedForm::event(event);
}

bool TEQUAForm::eventFilter(QObject *watched, QEvent *event)
{
    // The list is refreshed when the pointer enters the combo box, before the user opens the
    // drop-down.
    if (watched == EffectList && event->type() == QEvent::Enter && m_player)
        FillEffects();
    return skins::TSkinnedForm::eventFilter(watched, event);
}

} // namespace orva3::forms
