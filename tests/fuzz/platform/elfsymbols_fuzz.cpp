// Any bytes through the exported-symbol reader: a result or an error, never a crash, and every
// name it gives is a terminated text within the limits.
#include "platform/elfsymbols.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const orva3::platform::ElfExports r = orva3::platform::readElfExports(data, size);
    if (!r.ok && !r.names.empty())
        std::abort();
    for (const std::string &name : r.names)
        if (name.empty() || name.size() >= orva3::platform::kElfMaxNameLength)
            std::abort();
    return 0;
}
