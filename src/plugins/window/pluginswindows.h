#pragma once
// The plugins window in the window registry: running "PluginsForm" shows it, modal, over parent
// and registered as "PluginsForm" while it is open; closed runs after it closes.

#include <functional>

class QObject;
class QWidget;

namespace orva3 {
class TPlayer;
}

namespace orva3::plugins {

class PluginRegistries;

// The registration lapses when context goes; registries and player outlive it.
void registerPluginsWindows(PluginRegistries &registries, TPlayer *player, QWidget *parent,
                            std::function<void()> closed, QObject *context);

} // namespace orva3::plugins
