/*
 * Creates the named skin widgets that window classes compose, each parented to the given widget
 * and named from a Latin-1 C string.
 */
#include "skins/engine/formparts.h"

namespace orva3::forms {

skins::TspSkinButton *button(QWidget *parent, const char *name, const QString &hint, const QString &caption)
{
    auto *b = component<skins::TspSkinButton>(parent, name);
    b->setToolTip(hint);
    b->setText(caption);
    return b;
}

skins::TspSkinLabel *label(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = component<skins::TspSkinLabel>(parent, name);
    l->setText(caption);
    return l;
}

skins::TspSkinTrackBar *trackBar(QWidget *parent, const char *name, Qt::Orientation orientation, int min,
                                 int max, int value)
{
    // The track bar takes its orientation in the constructor, so component cannot build it.
    auto *t = new skins::TspSkinTrackBar(orientation, parent);
    t->setObjectName(QString::fromLatin1(name));
    // The range comes first because setValue clamps to the current range: with range 0..1000 and
    // value 500, setting the value first would clamp it to the default 0..99.
    t->setRange(min, max);
    t->setValue(value);
    return t;
}

skins::TspSkinCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, bool checked)
{
    auto *c = component<skins::TspSkinCheckBox>(parent, name);
    c->setText(caption);
    c->setChecked(checked);
    return c;
}

QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    // A null or empty name leaves the action unnamed.
    if (name && *name)
        a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace orva3::forms
