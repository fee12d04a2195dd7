/*
 * Reads the fixed 44-byte header of a .cda stub and derives the track number, start and length
 * from it.
 */
#include "player/tags/cdafile.h"

#include "player/tags/textconv.h"

#include <cstring>

namespace orva3::tags {

void TCDAFile::ResetData()
{
    Valid = false;
    Title.clear(), Artist.clear(), Album.clear();
    Duration = 0;
    Position = 0;
    TrackNumber = 0;
    FileSize = 0;
    std::memset(TrackData, 0, sizeof TrackData);
}

bool TCDAFile::ReadFromFile(const std::string &fileName)
{
    ResetData();
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    return ReadFromSource(source);
}

bool TCDAFile::ReadFromSource(const ByteSource &source)
{
    ResetData();
    if (!source.readExact(0, TrackData, sizeof TrackData))
        return false;
    // Not a CDDA stub: true is returned with Valid still false, so only a short read counts as
    // failure.
    if (std::memcmp(TrackData, "RIFF", 4) != 0 || std::memcmp(TrackData + 8, "CDDAfmt ", 8) != 0)
        return true;
    Valid = true;
    TrackNumber = readLE16(TrackData + 22);
    // Disc positions are counted in CD frames, 75 per second: 33750 frames give 450 s.
    Position = readLE32(TrackData + 28) / 75.0;
    Duration = readLE32(TrackData + 32) / 75.0;
    FileSize = readLE32(TrackData + 4);
    return true;
}

} // namespace orva3::tags
