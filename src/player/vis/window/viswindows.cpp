/*
 * Registers the visualisation menu with the window registry under "VisualMenu": a factory that
 * builds a new menu bound to the player, and an opener that pops that menu up at the mouse
 * position.
 */
#include "viswindows.h"

#include "player/vis/window/visualmenu.h"
#include "ui/windowregistry.h"

#include <QCursor>

namespace orva3::forms {

void registerVisualisationWindows(TPlayer *player, QObject *context)
{
    ui::WindowRegistry &registry = ui::WindowRegistry::instance();
    const QString name = QStringLiteral("VisualMenu");
    registry.registerToolWindow(name, {[player] { return new TVisualMenu(player); }, {}, {}}, context);
    registry.registerOpener(
        name,
        [name](const QStringList &) {
            if (auto *menu = ui::WindowRegistry::instance().window<TVisualMenu>(name))
                menu->popupAt(QCursor::pos());
        },
        context);
}

} // namespace orva3::forms
