// The entry of liborva3_app.so (app/playermodule.h): the whole start-up of the player and of the
// tray agent.
#include "shell/startup/startup.h"

extern "C" __attribute__((visibility("default"))) int orva3_app_run(int argc, char **argv)
{
    return orva3::shell::RunProgram(argc, argv);
}
