#pragma once
// The ID3v1 genre list as extended by Winamp: 148 names, IDs 0-147, in Winamp's spelling.

#include <cstddef>
#include <string>

namespace orva3::tags {

constexpr size_t kID3v1GenreCount = 148;

// The name for an ID; empty for any other ID (255 means "no genre").
std::string ID3v1GenreName(int id);
// The ID of a name compared without regard to ASCII case; -1 when it is not in the list.
int ID3v1GenreID(const std::string &name);

} // namespace orva3::tags
