#pragma once
// The pieces of the TagLib module, each in a file of its own.

#include "player/tags/richtags.h"

#include <taglib/tfile.h>

#include <map>
#include <string>

namespace orva3::tags::taglib {

// The entry points (module.cpp's table).
bool read(const std::string &fileName, unsigned parts, RichTags &out, std::string &error);
bool write(const std::string &fileName, const std::map<std::string, std::string> &fields, std::string &error);

// The stream facts of an opened file (read.cpp); false when TagLib has none.
bool readFacts(TagLib::File &file, AudioFacts &facts);
// Every text field (read.cpp).
void readFields(TagLib::File &file, std::map<std::string, std::string> &fields);
// The embedded pictures, each at most kMaxPictureBytes (pictures.cpp).
void readPictures(TagLib::File &file, std::vector<Picture> &pictures);

// UTF-8 of a TagLib string.
std::string utf8(const TagLib::String &text);

} // namespace orva3::tags::taglib
