#pragma once
// The first step of every start, on QtCore alone (library orva3_handover): the command line read
// into hand-over lines, the modules initialised, and, when a player is already running, the
// lines handed to it. Only a start that becomes the player goes on to load the rest of the
// program (the widgets, the skins, the engine), so a messenger start maps nothing of it.

#include <QStringList>

namespace orva3::shell {

// Module initialisation before any window: the settings template when the settings file is
// missing, the write test, the interface language.
void InitialiseModules();

// The start's arguments (argv[1..]) as text.
QStringList ProgramArguments(int argc, char **argv);

// Steps 1 to 3 for a start that finds a player running: initialises the modules, queues each
// of the start's lines and posts them to the player. Returns false, having done nothing, when
// no player listens (the caller becomes the player, or the tray agent, through RunProgram).
bool HandOverToRunningPlayer(int argc, char **argv);

} // namespace orva3::shell
