/*
 * Maps ID3v1 genre numbers to names and back through one fixed table whose index is the genre ID.
 * Lookup by ID is a bounds-checked index, and lookup by name is a linear scan over the same table.
 */
#include "player/tags/id3v1genres.h"

#include "player/tags/textconv.h"

#include <array>

namespace orva3::tags {

namespace {

// The position of each name is its genre ID, so names may only be appended, never reordered. The
// length comes from kID3v1GenreCount, and any entries past the listed names would be null
// pointers.
constexpr std::array<const char *, kID3v1GenreCount> kGenres = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40",
    "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave",
    "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical",
    "Rock & Roll", "Hard Rock",
    // Winamp's extensions.
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic",
    "Bluegrass", "Avantgarde", "Gothic Rock", "Progessive Rock", "Psychedelic Rock", "Symphonic Rock",
    "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam",
    "Club", "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet",
    "Punk Rock", "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House",
    "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap",
    "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue",
    "Salsa", "Trash Metal", "Anime", "JPop", "Synthpop"};

} // namespace

std::string ID3v1GenreName(int id)
{
    // Negative IDs and IDs past the table, such as 255 for no genre, give an empty string instead
    // of indexing out of range.
    if (id < 0 || static_cast<size_t>(id) >= kGenres.size())
        return {};
    return kGenres[static_cast<size_t>(id)];
}

int ID3v1GenreID(const std::string &name)
{
    // Whole names are compared in ID order and the first match wins; e.g. "rock" gives 17.
    for (size_t i = 0; i < kGenres.size(); ++i)
        if (equalsNoCase(name, kGenres[i]))
            return static_cast<int>(i);
    // An empty or unknown name gives -1.
    return -1;
}

} // namespace orva3::tags
