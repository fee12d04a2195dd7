#pragma once
// The controls skin scripts create with CREATEOBJ: skin buttons and labels that draw with the
// main window's skin data.

#include "skins/script/scriptobjects.h"

namespace orva3::skins {

class SkinObjectFactory : public script::ScriptObjectFactory {
public:
    QWidget *createButton(QWidget *parent, std::function<void()> onClick) override;
    QWidget *createLabel(QWidget *parent) override;
};

} // namespace orva3::skins
