#pragma once
// Tags, stream facts and pictures of the containers our own readers do not know (FLAC, Ogg FLAC,
// Opus, MP4/M4A with AAC or ALAC, WavPack, APE, AIFF, the INFO and ID3 chunks of WAV), and the
// free-form fields and pictures of every format, through TagLib. TagLib lives in the module
// liborva3_taglib.so, loaded on the first call, so a process that never asks maps none of it.
//
// Plain C++ without Qt, like the rest of orva3_tags. Every function may run on any thread; each
// call opens the file on its own.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orva3::tags {

struct AudioFacts {
    int sampleRate = 0;    // Hz
    int channels = 0;      //
    int bitRate = 0;       // kbit/s, the average over the file
    int bitsPerSample = 0; // 0 when the codec has none (lossy)
    int64_t lengthMs = 0;  //
    std::string codec;     // "FLAC", "Opus", "AAC", "ALAC", "WavPack", "APE", "PCM", …
};

struct Picture {
    std::string mimeType;    // "image/jpeg", "image/png"; may be empty when the file says none
    int type = 3;            // the ID3v2 picture type: 3 is the front cover
    std::string description; // UTF-8
    std::string data;        // the image file's bytes
    // The tag element it came from: "APIC", "PICTURE", "METADATA_BLOCK_PICTURE", "covr",
    // "WM/Picture" or "APEv2".
    std::string origin;
};

enum RichParts : unsigned {
    kRichFacts = 0x1,    // AudioFacts
    kRichFields = 0x2,   // every text field
    kRichPictures = 0x4, // embedded pictures (capped: see kMaxPictureBytes)
};

// A picture larger than this is left out of what is read.
inline constexpr size_t kMaxPictureBytes = 16u << 20;

struct RichTags {
    bool hasFacts = false;
    AudioFacts facts;
    // Every text field under its upper-case name as TagLib's property maps spell them (TITLE,
    // ARTIST, ALBUM, DATE, GENRE, TRACKNUMBER, COMMENT, REPLAYGAIN_TRACK_GAIN, R128_TRACK_GAIN,
    // …); several values of one name are joined with "; ".
    std::map<std::string, std::string> fields;
    std::vector<Picture> pictures;
};

// False (with a reason) when the module cannot be loaded, the file cannot be opened or TagLib
// does not know its format. `parts` is a RichParts mask; what is not asked is left empty.
bool readRichTags(const std::string &fileName, unsigned parts, RichTags &out, std::string &error);

// Sets the named fields (upper-case names as above; an empty value removes the field) and keeps
// every other one. The file is rewritten beside itself and put in place by rename, so a failure
// leaves it as it was.
bool writeRichTags(const std::string &fileName, const std::map<std::string, std::string> &fields,
                   std::string &error);

// True when the module loads (loads it).
bool richTagsAvailable();

} // namespace orva3::tags
