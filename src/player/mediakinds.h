#pragma once
// The one table of what the player opens: for each extension its media kind, and through the
// kind the road that opens it and the stream kind it plays as; for each extension the reader of
// its information. The playable pattern lists and the open dialog's filter are built from it.
//
// Plain data over QtCore only: the playlist's test double and the command-line tool read the
// same lists without linking the engine or the tag readers. Every function may run on any
// thread (the table is constant).
//
// Adding a decoder: one row in kMediaRows (mediakinds.cpp). Its place among the rows is its
// place in the pattern lists.

#include "player/streaminfo.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringView>

#include <span>

namespace orva3 {

// Off by default: QT_LOGGING_RULES="orva3.player.debug=true" says why a file took its road.
Q_DECLARE_LOGGING_CATEGORY(lcPlayer)

// The groups of the lists and of the open dialog's filter.
enum class MediaKind { Audio, Module, WindowsMedia, CDAudio, Video, Internet };

// How TPlayer::Open makes a channel for a kind.
enum class OpenRoad { File, WindowsMedia, Music, CDAudio, Video, Internet };

// Which reader fills the information record; None leaves the file to the input plugins.
enum class InfoReader { None, Wav, Mpeg, Ogg, Module, Wma, Cda, Video };

// Where a row shows up in the lists.
enum MediaListFlag : unsigned {
    kListed = 0x1,         // in GetAudioExts / GetVideoExts
    kInFilter = 0x2,       // in the open dialog's filter ("All Supports" and its kind's section)
    kFirstInSection = 0x4, // the filter section lists it ahead of the table order
};

struct MediaRow {
    const char *ext; // lower case with its dot; "http://" for network addresses (see RoadKey)
    MediaKind kind;
    InfoReader reader;
    unsigned lists; // MediaListFlag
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

std::span<const MediaRow> MediaRows();
const MediaKindInfo &KindInfo(MediaKind kind);
bool KindReady(MediaKind kind, const MediaReady &ready);

// True when key is ext, letters compared without regard to ASCII case only (the callers have
// upper- or lower-cased the key already; other characters must match exactly).
bool SameExtension(QStringView key, const char *ext);

// The row of a key (RoadKey for opening, the lower-cased extension for reading), whatever is
// ready; nullptr when the table has none.
const MediaRow *FindMediaRow(QStringView key);

// The row that serves the key now, or nullptr when the input plugins get the file (no row, or
// its kind is not ready). Logs the reason to lcPlayer; `what` names the asker ("open", "info").
const MediaRow *ProbeMedia(const QString &fileName, QStringView key, const MediaReady &ready,
                           const char *what);

// "*.wav;*.mp3;…;" for every ready non-video row in table order, then pluginPatterns.
QString AudioPatterns(const MediaReady &ready, const QString &pluginPatterns);
// "*.wmv;*.avi;…;" for every video row in table order.
QString VideoPatterns();
// The open dialog's filter: "All Supports|…|" then one section per ready kind, then the plugins.
QString OpenDialogFilter(const MediaReady &ready, const QString &pluginPatterns);

} // namespace orva3
