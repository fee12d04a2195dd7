#include "app/playermodule.h"

#include "base/ownmodule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace orva3::app {

int RunPlayerModule(int argc, char **argv)
{
#ifdef ORVA3_APP_BUILD_PATH
    const char *buildPath = ORVA3_APP_BUILD_PATH;
#else
    const char *buildPath = nullptr;
#endif
    std::string error;
    for (const std::string &path : ownModuleCandidates({kPlayerModuleFile, "ORVA3_APP_MODULE", buildPath})) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Lazy binding, as the libraries linked into an executable get: the module brings most
        // of the program's libraries, and binding each of their calls up front costs start-up
        // time for calls this run may never make.
        void *handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            const char *text = dlerror();
            if (error.empty())
                error = text ? text : path + ": cannot be loaded";
            continue;
        }
        if (const auto entry = reinterpret_cast<PlayerModuleEntry>(dlsym(handle, kPlayerModuleEntry)))
            return entry(argc, argv); // the module stays loaded until the process ends
        if (error.empty())
            error = path + ": not the player module";
        dlclose(handle);
    }
    if (error.empty())
        error = std::string(kPlayerModuleFile) + " not found";
    std::fprintf(stderr, "orva3: cannot load the player: %s\n", error.c_str());
    return 1;
}

} // namespace orva3::app
