#include "menumodule.h"

#include "base/ownmodule.h"

#include <dlfcn.h>
#include <unistd.h>

namespace orva3::shell {

namespace {

OwnModule menuModule()
{
#ifdef ORVA3_MENU_BUILD_PATH
    const char *buildPath = ORVA3_MENU_BUILD_PATH;
#else
    const char *buildPath = nullptr;
#endif
    return {"liborva3_menu.so", "ORVA3_MENU_MODULE", buildPath};
}

using EntryPoint = int (*)();

// Loads the module and finds one entry point; nullptr when either is missing. The module stays
// loaded: what it registered may keep pointers into it (Qt plugins, atexit handlers).
EntryPoint entryPoint(const char *name)
{
    std::string error;
    void *handle = openOwnModule(
        menuModule(),
        [name](void *h, const std::string &) {
            return dlsym(h, name) ? std::string() : std::string("no ") + name;
        },
        error);
    return handle ? reinterpret_cast<EntryPoint>(dlsym(handle, name)) : nullptr;
}

} // namespace

bool MenuModuleAvailable()
{
    for (const std::string &path : ownModuleCandidates(menuModule()))
        if (access(path.c_str(), F_OK) == 0)
            return true;
    return false;
}

bool MenuModuleRegistered()
{
    if (!MenuModuleAvailable())
        return false;
    const EntryPoint fn = entryPoint("orva3_menu_registered");
    return fn && fn() == 1;
}

bool SetMenuModuleRegistered(bool on)
{
    if (!MenuModuleAvailable())
        return false; // nothing to load, nothing done
    const EntryPoint fn = entryPoint(on ? "DllRegisterServer" : "DllUnregisterServer");
    return fn && fn() == 0;
}

} // namespace orva3::shell
