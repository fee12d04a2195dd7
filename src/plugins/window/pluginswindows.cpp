/*
 * Registers an opener under "PluginsForm" in the window registry. A run while the window is
 * registered raises it; otherwise the opener builds a modal TPluginsForm on its own stack,
 * registers it, runs it and then calls closed.
 */
#include "pluginswindows.h"

#include "base/settings.h"
#include "plugins/window/pluginsform.h"
#include "ui/windowregistry.h"

#include <QPointer>

namespace orva3::plugins {

void registerPluginsWindows(PluginRegistries &registries, TPlayer *player, QWidget *parent,
                            std::function<void()> closed, QObject *context)
{
    const QString name = QStringLiteral("PluginsForm");
    // The parent is held in a QPointer, so a parent deleted since registration leaves the form
    // without a parent. registries is captured by reference and must outlive the opener.
    const auto open = [&registries, player, owner = QPointer<QWidget>(parent), closed,
                       name](const QStringList &) {
        ui::WindowRegistry &registry = ui::WindowRegistry::instance();
        if (QWidget *shown = registry.find(name)) {
            shown->raise();
            return;
        }
        // Modal, made for each showing and freed when closed.
        TPluginsForm form(
            registries, player, Settings::instance(),
            [] {
                // "Настройки" asks the registry for the options window at its plugins page.
                ui::WindowRegistry::instance().run(QStringLiteral("OpenOptions"),
                                                   {QStringLiteral("plugins")});
            },
            owner);
        registry.registerWindow(name, &form);
        form.exec();
        // Runs after the dialog closes, whatever its result.
        if (closed)
            closed();
    };
    ui::WindowRegistry::instance().registerOpener(name, open, context);
}

} // namespace orva3::plugins
