#pragma once
// ID3v1 / ID3v1.1 tags at the end of a file, with the Lyrics3 v2.00 block that may stand
// before them (long title, artist, album and comment, author, lyrics, image).

#include "player/tags/bytesource.h"

#include <cstdint>
#include <string>

namespace orva3::tags {

class TID3v1 {
public:
    TID3v1() { ResetData(); }

    void ResetData();
    bool ReadFromFile(const std::string &fileName);
    bool ReadFromSource(const ByteSource &source);
    // Removes the old tag and Lyrics3 block, then writes the tag with a Lyrics3 block when needed.
    bool SaveToFile(const std::string &fileName);
    // What SaveToFile writes: the file is kept up to keepUntil and endBytes follow.
    bool endOfFile(const std::string &fileName, int64_t &keepUntil, std::string &endBytes) const;
    // Removes the tag and the Lyrics3 block; with rewriteID3v1Only the 128-byte tag is written again.
    bool RemoveFromFile(const std::string &fileName, bool rewriteID3v1Only);

    // Texts read back in their long form when there is one.
    std::string Title() const { return LongTitle.empty() ? title_ : LongTitle; }
    std::string Artist() const { return LongArtist.empty() ? artist_ : LongArtist; }
    std::string Album() const { return LongAlbum.empty() ? album_ : LongAlbum; }
    std::string Comment() const { return LongComment.empty() ? comment_ : LongComment; }
    std::string Year() const { return year_; }
    std::string Genre() const;

    void SetTitle(const std::string &text) { setText(text, title_, LongTitle); }
    void SetArtist(const std::string &text) { setText(text, artist_, LongArtist); }
    void SetAlbum(const std::string &text) { setText(text, album_, LongAlbum); }
    void SetComment(const std::string &text) { setText(text, comment_, LongComment); }
    void SetYear(const std::string &text);
    void SetTrack(uint8_t track) { Track = track; }

    // Size of the whole Lyrics3 block (0 when absent) and of everything this tag occupies.
    int64_t Lyrics3BlockSize() const { return Lyrics3Size > 0 ? Lyrics3Size + 15 : 0; }
    int64_t TotalSize() const { return Lyrics3BlockSize() + (Exists ? 128 : 0); }

    bool Exists = false;
    uint8_t VersionID = 0; // 1 = ID3v1.0, 2 = ID3v1.1
    uint8_t Track = 0;     // 0 = none
    uint8_t GenreID = 255; // 255 = none
    bool Lyrics3Exists = false;
    int64_t Lyrics3Size = 0; // the size number of the Lyrics3 footer
    std::string LongTitle, LongArtist, LongAlbum, LongComment;
    std::string Image, Author, Lyrics;

private:
    static void setText(const std::string &text, std::string &shortForm, std::string &longForm);
    bool readTags(const ByteSource &source, bool withFields);
    std::string lyrics3Block() const;
    std::string tagBlock() const;

    std::string title_, artist_, album_, comment_, year_;
};

} // namespace orva3::tags
