#pragma once
// Skin pop-up menus: a menu in the colours of its element ("bg", "fg", "selbg", "selfg",
// "border", "disabled"), restyled whenever the skin changes.

#include "skins/engine/controls/skincontrol.h"

#include <QMenu>

namespace orva3::skins {

class TspSkinPopupMenu : public QMenu, public SkinControl {
    Q_OBJECT
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
public:
    explicit TspSkinPopupMenu(QWidget *parent = nullptr);
    // Takes the colours of the current skin (the form calls it after every skin change).
    void applySkin();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace orva3::skins
