#pragma once
// The player's code lives in a module of ours (liborva3_app.so, built from appentry.cpp), loaded
// only by a start that becomes the player or the tray agent: the executable itself links QtCore
// and the hand-over, so a messenger start maps none of the GUI's libraries.

namespace orva3::app {

// The module's one export: shell::RunProgram.
inline constexpr const char *kPlayerModuleFile = "liborva3_app.so";
inline constexpr const char *kPlayerModuleEntry = "orva3_app_run";
using PlayerModuleEntry = int (*)(int argc, char **argv);

// Loads the module and runs the program from it; returns the exit code (1, with the reason on
// standard error, when no module loads).
int RunPlayerModule(int argc, char **argv);

} // namespace orva3::app
