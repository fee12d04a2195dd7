/*
 * Builds the buttons and labels that skin scripts create. Each gets the skin data of the form the
 * manager holds under the key in mainSkinData, so it draws with that form's skin wherever its
 * parent sits.
 */
#include "skins/engine/controls/skinobjectfactory.h"

#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinnedform.h"

namespace orva3::skins {

namespace {

TspSkinData *mainSkinData()
{
    TSkinnedForm *main = TSkinManager::instance().formForKey(QStringLiteral("ORVA3"));
    return main ? main->skinData() : nullptr;
}

} // namespace

QWidget *SkinObjectFactory::createButton(QWidget *parent, std::function<void()> onClick)
{
    auto *button = new TspSkinButton(parent);
    button->setSkinData(mainSkinData());
    // The callback is moved into the slot and checked there, so an empty one makes clicks do
    // nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    return button;
}

QWidget *SkinObjectFactory::createLabel(QWidget *parent)
{
    auto *label = new TspSkinLabel(parent);
    label->setSkinData(mainSkinData());
    return label;
}

} // namespace orva3::skins
