/*
 * Holds what is read from a Windows Media file: stream and file properties in FileData, with
 * summary copies in the plain fields, and fifteen texts in TagData, indexed by Field. ReadFromFile
 * or ReadFromSource fills them, and SaveTag or RemoveTag writes the description objects back to a
 * named file. The constructor calls ResetData, so a fresh object starts in the same state as one
 * that has been reset.
 */
#pragma once
// Windows Media files: the ASF header objects (file and stream properties, content
// descriptions, codec list) read, and the two description objects rewritten.

#include "player/tags/bytesource.h"

#include <array>
#include <cstdint>
#include <string>

namespace orva3::tags {

class TWMAFile {
public:
    // The fifteen texts, by the extended-content names they come from.
    enum Field {
        fTitle,
        fArtist,
        fAlbum,
        fTrack,
        fYear,
        fGenre,
        fComment,
        fSDKVersion,
        fGenreID,
        fLink,
        fCopyright,
        fRating,
        fEncoder,
        fStreamType,
        fLyrics,
        // Must stay last: it sizes TTagData, so a Field added above it gets its own slot in the
        // array.
        kFieldCount
    };
    static const char *FieldName(Field field);

    struct TFileData {
        int64_t FileSize = 0;
        int64_t HeaderSize = 0;
        uint32_t ObjectCount = 0;
        uint32_t MaxBitRate = 0;
        uint16_t Channels = 0;
        uint32_t SampleRate = 0;
        uint32_t ByteRate = 0;
        double PlayDuration = 0; // seconds, preroll removed
    };
    using TTagData = std::array<std::string, kFieldCount>;

    TWMAFile() { ResetData(); }

    void ResetData();
    bool ReadFromFile(const std::string &fileName);
    bool ReadFromSource(const ByteSource &source);
    bool SaveTag(const std::string &fileName);
    bool RemoveTag(const std::string &fileName);

    // The mutable reference lets a caller change a text in place. The field must be below
    // kFieldCount, because std::array's operator[] does no bounds check.
    std::string &Text(Field field) { return TagData[field]; }
    const std::string &Text(Field field) const { return TagData[field]; }
    const std::string &Title() const { return TagData[fTitle]; }
    const std::string &Artist() const { return TagData[fArtist]; }
    const std::string &Album() const { return TagData[fAlbum]; }
    const std::string &Track() const { return TagData[fTrack]; }
    const std::string &Year() const { return TagData[fYear]; }
    const std::string &Genre() const { return TagData[fGenre]; }
    const std::string &Comment() const { return TagData[fComment]; }

    bool Valid = false;
    int64_t FileSize = 0;
    int64_t HeaderSize = 0;
    uint32_t MaxBitRate = 0;
    uint16_t ChannelModeID = 0;
    uint32_t SampleRate = 0;
    double Duration = 0;
    int BitRate = 0;
    bool IsVBR = false;
    TFileData FileData;
    TTagData TagData;
};

} // namespace orva3::tags
