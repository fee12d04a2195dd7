#pragma once
// The one table of the file formats the program knows. A row says, for one extension, everything
// each part of the program needs: the media kind the player opens it as (and through the kind its
// road and stream kind), the reader of its information, the lists it shows up in, the tag reader
// that knows it by name, whether the tag editor writes it, whether the converter's built-in
// decoder reads it, whether video seeks in it by bytes, its file-type category and the MIME types
// its launcher claims.
//
// Plain C++ without Qt: the tag readers (Qt-free) read it as well as the player. Constant data,
// safe from any thread. The Qt lists built from it (patterns, the open dialog's filter) are in
// mediakinds.h.
//
// Adding a format: one row in kFormatRows (formattable.cpp), plus its reader. Its place among the
// rows is its place in the pattern lists and in the launcher's MIME list.

#include "formats/streamkind.h"

#include <span>
#include <string>
#include <string_view>

namespace orva3 {

// The groups of the lists and of the open dialog's filter. None: the player does not open it.
enum class MediaKind { None, Audio, Module, WindowsMedia, CDAudio, Video, Internet };

// How TPlayer::Open makes a channel for a kind.
enum class OpenRoad { None, File, WindowsMedia, Music, CDAudio, Video, Internet };

// Which reader fills the information record; None leaves the file to the input plugins. Rich:
// the TagLib layer (player/tags/richtags.h).
enum class InfoReader { None, Wav, Mpeg, Ogg, Module, Wma, Cda, Video, Rich };

// The tag reader that knows a file by its extension; Unknown: the first bytes decide. Rich: the
// TagLib layer, for the containers our own readers do not know.
enum class TagFormat { Unknown, Mpeg, Ogg, Wma, Wav, Cda, Rich };

// The file-type page's category: its icon (0 audio, 1 video, 2 skin package, 3 playlist) and the
// verb its class runs. None: not a file type of ours.
enum class FileCategory { None = -1, Audio = 0, Video = 1, SkinPackage = 2, Playlist = 3 };

// Where a row shows up in the lists.
enum MediaListFlag : unsigned {
    kListed = 0x1,         // in GetAudioExts / GetVideoExts
    kInFilter = 0x2,       // in the open dialog's filter ("All Supports" and its kind's section)
    kFirstInSection = 0x4, // the filter section lists it ahead of the table order
};

// What else the program does with a row.
enum FormatTrait : unsigned {
    kTagsEditable = 0x1, // the built-in tag plugin writes its tags
    kByteSeeking = 0x2,  // video seeks in it by byte position (MPEG program and elementary streams)
};

struct FormatRow {
    const char *ext; // lower case with its dot; "http://" for network addresses
    MediaKind kind;
    InfoReader reader;
    unsigned lists; // MediaListFlag
    TagFormat tags;
    unsigned traits; // FormatTrait
    // Its place in the converter's built-in decoder list ("*.mp3;*.mod;…", the order that list
    // has always shown); 0: that decoder does not read it.
    int decodeOrder;
    FileCategory category;
    const char *mimeTypes; // "audio/x-wav;audio/wav": what its launcher claims; "" none
};

// What a kind needs before its rows count, besides the engine itself.
enum class MediaNeed { Nothing, WindowsMedia, CDAudio };

struct MediaKindInfo {
    MediaKind kind;
    OpenRoad road;
    TStreamKind stream; // the player's stream kind after a successful open
    MediaNeed need;
    // The filter section's label: "%1" the kind's patterns, "%2" the same without the last
    // ";". nullptr: the kind has no section.
    const char *filterLabel;
};

struct MediaReady {
    bool wmaReady = true;
    bool cdReady = true;
};

std::span<const FormatRow> FormatRows();
const MediaKindInfo &KindInfo(MediaKind kind);
bool KindReady(MediaKind kind, const MediaReady &ready);

// The row of an extension with its dot ("http://" for network addresses), letters compared
// without regard to ASCII case; nullptr when the table has none.
const FormatRow *FindFormat(std::string_view ext);
// The extension of a path with its dot (after the last '/'), as written; "" when it has none.
std::string_view ExtensionOf(std::string_view path);
// FindFormat(ExtensionOf(path)).
const FormatRow *FormatOfFile(std::string_view path);

// The launchers that open files: the player itself, its playlist entry and its skin entry.
enum class Launcher { Player, Playlist, Skin };
// The MIME types a launcher claims, in table order without repeats: "audio/x-wav;audio/wav;…;".
std::string LauncherMimeTypes(Launcher launcher);

} // namespace orva3
