#pragma once
// The program's entry: decides within its first milliseconds whether this process becomes the
// player (first instance), a messenger that hands its command line to a running player, or the
// tray agent, and brings the player up in a fixed order. The program's own executable runs the
// messenger's part first (messenger.h) and loads this code only for the player and the agent.

#include "shell/startup/messenger.h"

#include <QStringList>

#include <functional>

class QObject;

namespace orva3::shell {

class CommandTarget;

enum class ProcessRole { Player, Messenger, Agent };

// Steps 2 and 3 of the start: "AGENT" as the only first argument with no instance running makes
// the agent; a running instance makes a messenger; otherwise the player.
ProcessRole DecideRole(const QStringList &arguments, const std::function<bool()> &probe);

// Removes the temporary files that saves killed mid-write left beside the settings file, the
// playlists and presets of the Config folder and the per-user registry store: only names of
// our temporary pattern ("name~XXXXXX"), only files no live process (a second start,
// orva3-tool) holds locked and last written before this process started (base/tempbeside.h).
// The player runs it once it is sure to be the player.
void RemoveStaleSaveFiles();

// Seams the later windows fill. Each has a working default.
struct StartupSeams {
    // Whether the audio engine can start (the default starts it: on a device, else on SDL's
    // dummy driver).
    std::function<bool()> audioEngineAvailable;
    // Creates the main window (parented to the application) and returns its command target.
    std::function<CommandTarget *(QObject *app)> createMainWindow;
    // Runs after the main window: lists the encoders, the station directory, the effects.
    std::function<void()> afterMainWindow;
};

// What a termination signal (SIGTERM, SIGINT, SIGHUP) does in the player: open dialogs are
// rejected, the main window closes the ordinary way and the event loop ends, whatever the other
// windows answer.
void QuitOnSignal();

// Runs the process; returns its exit code.
int RunProgram(int argc, char **argv, const StartupSeams &seams = {});

} // namespace orva3::shell
