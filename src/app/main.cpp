// The player's entry point: everything happens in the shell's start-up.
#include "shell/startup/startup.h"

int main(int argc, char **argv)
{
    return orva3::shell::RunProgram(argc, argv);
}
