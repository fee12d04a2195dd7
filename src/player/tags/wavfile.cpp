#include "player/tags/wavfile.h"

#include "player/tags/textconv.h"

#include <cstring>

namespace orva3::tags {

void TWAVfile::ResetData()
{
    Valid = false;
    ChannelModeID = 0;
    SampleRate = 0;
    BitsPerSample = 0;
    FileSize = 0;
}

bool TWAVfile::ReadFromFile(const std::string &fileName)
{
    ResetData();
    FileSource source(fileName);
    if (!source.isOpen())
        return false;
    return ReadFromSource(source);
}

bool TWAVfile::ReadFromSource(const ByteSource &source)
{
    ResetData();
    uint8_t h[44];
    if (!source.readExact(0, h, sizeof h))
        return false;
    const uint16_t channels = readLE16(h + 22);
    if (std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0 ||
        std::memcmp(h + 12, "fmt ", 4) != 0 || (channels != 1 && channels != 2))
        return true;
    Valid = true;
    ChannelModeID = static_cast<uint8_t>(channels);
    SampleRate = static_cast<uint16_t>(readLE32(h + 24));
    BitsPerSample = h[34];
    FileSize = int64_t(readLE32(h + 4)) + 8;
    return true;
}

double TWAVfile::Duration() const
{
    if (!Valid || SampleRate == 0 || BitsPerSample == 0 || ChannelModeID == 0)
        return 0;
    return double(FileSize - 44) * 8 / SampleRate / BitsPerSample / ChannelModeID;
}

} // namespace orva3::tags
