#pragma once
// The playlist editor in the window registry: "PlsEditor", made on first use over the playlist set
// (it reads the playlists then).

class QObject;

namespace orva3 {
class TPlaylistModel;
}

namespace orva3::forms {

// The registration lapses when context goes; playlists outlives it.
void registerPlsEditWindows(TPlaylistModel &playlists, QObject *context);

} // namespace orva3::forms
