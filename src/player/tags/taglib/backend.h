#pragma once
// The entry table of liborva3_taglib.so: what richtags.cpp (in the program) calls in the module.
// Both sides are built from this tree with the same compiler, so standard types cross it.

#include "player/tags/richtags.h"

#include <map>
#include <string>

namespace orva3::tags {

struct RichTagsBackend {
    int abiVersion;
    // As readRichTags, on an open-able path.
    bool (*read)(const std::string &fileName, unsigned parts, RichTags &out, std::string &error);
    // Edits the file in place: the caller hands it a copy and renames the copy afterwards.
    bool (*write)(const std::string &fileName, const std::map<std::string, std::string> &fields,
                  std::string &error);
};

// Bumped whenever RichTagsBackend, RichTags or its members change.
inline constexpr int kRichTagsAbi = 1;
inline constexpr char kRichTagsModuleFile[] = "liborva3_taglib.so";
inline constexpr char kRichTagsModuleEntry[] = "orva3_taglib_backend";
using RichTagsEntry = const RichTagsBackend *(*)();

} // namespace orva3::tags
