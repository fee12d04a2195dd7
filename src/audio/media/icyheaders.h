#pragma once
// The header list of a stream server's answer as the player keeps it.

#include <QByteArray>

namespace orva3::audio {

// FFmpeg gives "key: value\n" lines; the list is the zero-terminated lines as the server sent
// them ("key:value"), then an empty one. Blank lines are dropped.
QByteArray icyHeaderList(const QByteArray &text);

} // namespace orva3::audio
