#pragma once
// What the player makes of the format table (formattable.h) in Qt's terms: the media row of a
// key, the row that serves a file now (with the reason logged), the playable pattern lists and
// the open dialog's filter.
//
// QtCore only: the playlist's test double and the command-line tool read the same lists without
// linking the engine or the tag readers. Every function may run on any thread (the table is
// constant).

#include "formats/formattable.h"

#include <QString>
#include <QStringView>

namespace orva3 {

// The media row of a key (RoadKey for opening, the lower-cased extension for reading), whatever
// is ready; nullptr when the table has none or the player does not open its format.
const FormatRow *FindMediaRow(QStringView key);

// The row that serves the key now, or nullptr when the input plugins get the file (no row, or
// its kind is not ready). Logs the reason to lcPlayer; `what` names the asker ("open", "info").
const FormatRow *ProbeMedia(const QString &fileName, QStringView key, const MediaReady &ready,
                            const char *what);

// "*.wav;*.mp3;…;" for every ready non-video row in table order, then pluginPatterns.
QString AudioPatterns(const MediaReady &ready, const QString &pluginPatterns);
// "*.wmv;*.avi;…;" for every video row in table order.
QString VideoPatterns();
// The open dialog's filter: "All Supports|…|" then one section per ready kind, then the plugins.
QString OpenDialogFilter(const MediaReady &ready, const QString &pluginPatterns);

} // namespace orva3
