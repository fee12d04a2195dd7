#pragma once
// Importing a playlist into a compilation, and the self-playing disc: a data disc that carries
// the player, its media module, a settings file that opens the imported playlist, and the start
// files a desktop offers to run when the disc is inserted (autorun.sh; autorun.inf for the
// systems that read it).
//
// The files written for the disc (the playlist, the settings, the start files) go into a folder
// the caller keeps until the disc has been written. User-interface thread.

#include "burner/compilation.h"

#include <QString>
#include <QStringList>

namespace orva3::burner {

// What a self-playing disc copies from the running program.
struct SelfPlayingSources {
    QString program;          // the running executable
    QStringList modules;      // the media module(s) it loads from its own folder
    QString languageFile;     // the current language file (left out when it does not exist)
    QString visualisation;    // Plugins/PixelBallet.svp (left out when it does not exist)
    QString settingsFileName; // "orva3.ini"

    // The running program's files.
    static SelfPlayingSources current();
};

// Names on the disc.
inline constexpr char kAutoPlaylistName[] = "Orva3.~s~";
inline constexpr char kPlayerFolder[] = "ORVA";

// Adds the existing files among entries to the compilation. A data disc gets them in a folder of
// the root named "AUDIO" (autoplay) or after the playlist file, unless the root has "AUDIO"
// already (then the current folder takes them); with autoplay the player and its files join
// (workDir receives the files written for the disc). An audio disc takes them as tracks.
// Returns the number of files added.
int importPlaylist(Compilation &compilation, const QString &playlistPath, const QStringList &entries,
                   bool autoplay, const QString &workDir, const SelfPlayingSources &sources);

} // namespace orva3::burner
