// liborva3_taglib.so: the program's TagLib layer. Only the entry table is exported.
#include "player/tags/taglib/backend.h"
#include "player/tags/taglib/taglibparts.h"

namespace {

const orva3::tags::RichTagsBackend kBackend{
    orva3::tags::kRichTagsAbi,
    &orva3::tags::taglib::read,
    &orva3::tags::taglib::write,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const orva3::tags::RichTagsBackend *orva3_taglib_backend()
{
    return &kBackend;
}
