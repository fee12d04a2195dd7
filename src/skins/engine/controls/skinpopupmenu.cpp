/*
 * Styles a pop-up menu from its skin element through a style sheet built from the element's
 * colours and font. showEvent reapplies it, so each opening reflects the current skin.
 */
#include "skins/engine/controls/skinpopupmenu.h"

#include "skins/engine/skinpaint.h"

namespace orva3::skins {

TspSkinPopupMenu::TspSkinPopupMenu(QWidget *parent)
    : QMenu(parent), SkinControl(this, QStringLiteral("popupmenu"))
{}

void TspSkinPopupMenu::applySkin()
{
    const QColor bg = colour(QStringLiteral("bg"), QColor(0x22, 0x25, 0x2c));
    const QColor fg = colour(QStringLiteral("fg"), paint::fallbackText());
    const QColor selbg = colour(QStringLiteral("selbg"), paint::fallbackAccent().darker(140));
    const QColor selfg = colour(QStringLiteral("selfg"), QColor(Qt::white));
    const QColor border = colour(QStringLiteral("border"), QColor(0x3a, 0x40, 0x4a));
    const QColor disabled = colour(QStringLiteral("disabled"), QColor(0x6a, 0x70, 0x7a));
    const QFont f = skinFont(12);
    setFont(f);
    // QColor::name() gives #rrggbb and drops any alpha; %5, the border colour, serves both the
    // frame and the separators.
    setStyleSheet(QStringLiteral("QMenu{background:%1;color:%2;border:1px solid %5;padding:3px;}"
                                 "QMenu::item{padding:4px 18px 4px 22px;border-radius:3px;}"
                                 "QMenu::item:selected{background:%3;color:%4;}"
                                 "QMenu::item:disabled{color:%6;}"
                                 "QMenu::separator{height:1px;background:%5;margin:3px 6px;}")
                      .arg(bg.name(), fg.name(), selbg.name(), selfg.name(), border.name(), disabled.name()));
}

void TspSkinPopupMenu::showEvent(QShowEvent *event)
{
    // Runs on every show, so a skin changed while the menu was hidden is picked up the next time
    // it opens.
    applySkin();
    QMenu::showEvent(event);
}

} // namespace orva3::skins
