// The player's entry point. A start that finds a player running hands its command line over and
// ends here, on QtCore alone; any other start loads the player's code (liborva3_app.so, with the
// widgets, the skins and the engine) and runs the shell's start-up from it.
#include "app/playermodule.h"
#include "shell/startup/messenger.h"

int main(int argc, char **argv)
{
    if (orva3::shell::HandOverToRunningPlayer(argc, argv))
        return 0;
    return orva3::app::RunPlayerModule(argc, argv);
}
