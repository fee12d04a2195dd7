#pragma once
// The file managers' context-menu module (liborva3_menu.so): the program never writes the menus
// itself; it loads the module and calls its registration entry points.
//   int DllRegisterServer(void), int DllUnregisterServer(void): 0 on success;
//   int orva3_menu_registered(void): 1 when the file managers' menus are in place.

namespace orva3::shell {

// Some copy of the module exists where the program looks for it (ORVA3_MENU_MODULE, beside the
// program, <prefix>/lib/orva3, the build tree).
bool MenuModuleAvailable();
// The module's own answer; false when it is missing or does not load.
bool MenuModuleRegistered();
// Registers (on) or removes the menus; false when the module is missing, does not load or fails.
bool SetMenuModuleRegistered(bool on);

} // namespace orva3::shell
