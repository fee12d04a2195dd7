#pragma once
// What the player plays after a successful open; the format table maps each media kind to one.

namespace orva3 {

enum TStreamKind { skNone, skFile, skWindowsMedia, skMusic, skCDAudio, skInternet, skVideo };

} // namespace orva3
