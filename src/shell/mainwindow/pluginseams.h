#pragma once
// The plugin records the program's subsystems take from the plugin host: playlist plugins join
// the playlist file registry (ahead of the built-in reader/writer) and effect plugins the
// effect list (InitHost once loaded); unloading takes them out again. The host knows neither.

namespace orva3::plugins {
class PluginRegistries;
}

namespace orva3::shell {

void connectPluginSeams(plugins::PluginRegistries &registries);

} // namespace orva3::shell
