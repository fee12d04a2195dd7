#pragma once
// One entry point over all readers: which readers apply to a file, every field they fill as
// name=value pairs, and writing a few common fields through the format's own writer.

#include "formats/formattable.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace orva3::tags {

// The format table's tag formats.
using orva3::TagFormat;

// By extension (the format table's tag column), else by the first bytes.
TagFormat detectFormat(const std::string &fileName);

struct ReaderReport {
    std::string reader; // the class name, e.g. "TID3v2"
    std::vector<std::pair<std::string, std::string>> fields;
};

// Fills the reports of every applicable reader. False (with a reason) when the file cannot
// be read or no reader knows its format.
bool describeFile(const std::string &fileName, std::vector<ReaderReport> &reports, std::string &error);

// Keys: title, artist, album, year, comment, genre, track. MPEG files get an ID3v2 tag and
// their ID3v1 tag updated when they have one; Ogg files their Vorbis comment; WMA files
// their ASF descriptions.
bool writeTags(const std::string &fileName, const std::map<std::string, std::string> &values,
               std::string &error);

} // namespace orva3::tags
