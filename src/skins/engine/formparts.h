#pragma once
// Small helpers the window classes use to create their named components.

#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinlists.h"
#include "skins/engine/controls/skinpopupmenu.h"
#include "skins/engine/controls/skintrackbar.h"

#include <QAction>
#include <QString>

namespace orva3::forms {

template <class T> T *component(QWidget *parent, const char *name)
{
    auto *c = new T(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

skins::TspSkinButton *button(QWidget *parent, const char *name, const QString &hint = {},
                             const QString &caption = {});
skins::TspSkinLabel *label(QWidget *parent, const char *name, const QString &caption = {});
skins::TspSkinTrackBar *trackBar(QWidget *parent, const char *name, Qt::Orientation orientation, int min,
                                 int max, int value);
skins::TspSkinCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, bool checked);
// A menu item named name ("" = unnamed) with a caption.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption);

} // namespace orva3::forms
