// Setting text fields through TagLib's property map: the named fields change, the others stay.
#include "player/tags/taglib/taglibparts.h"

#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

namespace orva3::tags::taglib {

// Starts from the file's current property map, so fields not named keep their values. An empty
// value erases the name, and any other value replaces every value of that name with the single one
// given.
bool write(const std::string &fileName, const std::map<std::string, std::string> &fields, std::string &error)
{
    // Opened without audio properties, since only the tag is changed.
    TagLib::FileRef ref(fileName.c_str(), false);
    if (ref.isNull() || !ref.file() || !ref.file()->isValid()) {
        error = "unknown file format";
        return false;
    }
    TagLib::File &file = *ref.file();
    TagLib::PropertyMap properties = file.properties();
    for (const auto &[name, value] : fields) {
        const TagLib::String key(name, TagLib::String::UTF8);
        if (value.empty())
            properties.erase(key);
        else
            properties.replace(key, TagLib::StringList(TagLib::String(value, TagLib::String::UTF8)));
    }
    // setProperties returns what the tag format could not store. Only fields given a non-empty
    // value are checked, and the first refused one stops the call before save(), so the file on
    // disk is not written.
    const TagLib::PropertyMap refused = file.setProperties(properties);
    for (const auto &[name, value] : fields) {
        if (!value.empty() && refused.contains(TagLib::String(name, TagLib::String::UTF8))) {
            error = "the file's tag cannot hold the field '" + name + "'";
            return false;
        }
    }
    if (!file.save()) {
        error = "cannot write the tag";
        return false;
    }
    return true;
}

} // namespace orva3::tags::taglib
