/*
 * Finds the skin data a plain Qt window should follow and turns that skin's pop-up menu and list
 * colours into a QPalette. skinDataNear tries the window under the given widget, then the form the
 * skin manager knows as "ORVA3", then the first skinned form in the manager's list. skinPalette
 * reads every colour through paint::elementColour, so a missing element field falls back to the
 * same field of [FORMINFO] and the result carries the current shading. A nullptr from skinDataNear
 * passed to skinPalette gives back the fallback palette unchanged.
 */
#include "skins/engine/skinpalette.h"

#include "skins/engine/skindata.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinnedform.h"
#include "skins/engine/skinpaint.h"

namespace orva3::skins {

const TspSkinData *skinDataNear(const QWidget *over)
{
    // window() gives the top-level window; qobject_cast yields nullptr when that window is not a
    // TSkinnedForm.
    const auto *form = over ? qobject_cast<const TSkinnedForm *>(over->window()) : nullptr;
    if (!form || !form->skinData())
        form = TSkinManager::instance().formForKey(QStringLiteral("ORVA3"));
    if (!form || !form->skinData()) {
        // Cleared so that an "ORVA3" form without skin data is not kept; the loop then takes the
        // first form, in the manager's order, that has skin data.
        form = nullptr;
        for (QWidget *w : TSkinManager::instance().forms())
            if (const auto *skinned = qobject_cast<const TSkinnedForm *>(w); skinned && skinned->skinData()) {
                form = skinned;
                break;
            }
    }
    return form ? form->skinData() : nullptr;
}

QPalette skinPalette(const TspSkinData *data, const QPalette &fallback)
{
    // The pop-up menu carries the skin's colours for a plain panel with text; without it the
    // skin says nothing a dialog could follow.
    const SkinElement *menu = data ? data->ini().control(QStringLiteral("popupmenu")) : nullptr;
    // A menu that gives no "bg" colour counts as a skin without colours.
    if (!menu || !menu->colour(QStringLiteral("bg")))
        return fallback;
    // List colours come from "listbox", else "combo"; with neither, list is nullptr and pick then
    // reads only [FORMINFO] and the default.
    const SkinElement *list = data->ini().control(QStringLiteral("listbox"));
    if (!list)
        list = data->ini().control(QStringLiteral("combo"));
    auto pick = [data](const SkinElement *e, const char *field, const QColor &def) {
        return paint::elementColour(data, e, QString::fromLatin1(field), def);
    };
    const QColor window = pick(menu, "bg", fallback.color(QPalette::Window));
    // The menu's "fg" wins; without it the default is [FORMINFO]'s "textcolor", else the fallback
    // palette's window text.
    const QColor text = pick(menu, "fg", pick(nullptr, "textcolor", fallback.color(QPalette::WindowText)));
    const QColor base = pick(list, "bg", window.darker(130));
    const QColor disabled = pick(menu, "disabled", text.darker(180));
    // Buttons stand a little out of the panel, the way the skin's own buttons do.
    const QColor button = window.lightness() < 128 ? window.lighter(125) : window.darker(110);

    // The constructor derives the shade roles (Light, Dark, Mid, Shadow) from button; the loop
    // below overrides only the roles it names.
    QPalette p(button, window);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Only the Disabled group swaps the text roles for the skin's "disabled" colour;
        // PlaceholderText uses it in every group.
        const bool off = g == QPalette::Disabled;
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, off ? disabled : text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, pick(list, "altbg", base.lighter(110)));
        p.setColor(g, QPalette::Text, off ? disabled : pick(list, "fg", text));
        p.setColor(g, QPalette::PlaceholderText, disabled);
        p.setColor(g, QPalette::Button, button);
        p.setColor(g, QPalette::ButtonText, off ? disabled : text);
        p.setColor(g, QPalette::BrightText, Qt::white);
        p.setColor(g, QPalette::Highlight, pick(menu, "selbg", fallback.color(QPalette::Highlight)));
        p.setColor(g, QPalette::HighlightedText, pick(menu, "selfg", Qt::white));
        p.setColor(g, QPalette::ToolTipBase, window);
        p.setColor(g, QPalette::ToolTipText, text);
        p.setColor(g, QPalette::Link, pick(nullptr, "accent", fallback.color(QPalette::Link)));
    }
    return p;
}

} // namespace orva3::skins
