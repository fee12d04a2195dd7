#pragma once
// The fields a conversion carries from its source into its output: title, artist, album, year,
// genre, track and comment, under the keys of tags::writeTags. Read from the source before it is
// decoded (MP3, Ogg Vorbis and WMA by our own readers, every other container through the TagLib
// layer); written by the built-in encoders that make their own comment headers (FLAC, Opus)
// while they open, else into the finished output by the format's own tag writer.

#include <QString>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orva3::converter {

using CarriedTags = std::map<std::string, std::string>; // key → UTF-8 value, no empty values

// The source's fields; empty when it has none or no reader knows it.
CarriedTags readCarriedTags(const QString &source);

// The same as Vorbis comment fields (TITLE, ARTIST, ALBUM, DATE, GENRE, TRACKNUMBER, COMMENT).
std::vector<std::pair<std::string, std::string>> vorbisComments(const CarriedTags &tags);

// The fields offered to the encoder the batch opens next on this thread. An encoder that writes
// them itself takes them while it opens; the batch then leaves the output's tags alone.
class OfferedTags {
public:
    explicit OfferedTags(const CarriedTags &tags);
    ~OfferedTags();
    OfferedTags(const OfferedTags &) = delete;
    OfferedTags &operator=(const OfferedTags &) = delete;

    bool taken() const { return m_taken; }
    // The offer of this thread (nullptr when there is none), marked as taken.
    static const CarriedTags *take();

private:
    const CarriedTags &m_tags;
    OfferedTags *m_previous;
    bool m_taken = false;
};

// Writes the fields into a finished output through the format's own writer (ID3v2 for MP3,
// the Vorbis comment for Ogg Vorbis, ASF for WMA), other containers of the format table through
// the TagLib layer. True when written or when there is nothing to write or no writer for the
// format (a WAV output, a plugin's own format); false with the reason when writing failed.
bool writeCarriedTags(const QString &output, const CarriedTags &tags, QString &error);

} // namespace orva3::converter
