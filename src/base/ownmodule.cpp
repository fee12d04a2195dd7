/*
 * Lists the places one of the program's own shared modules may be and opens the first good one. A
 * candidate is skipped when no file is there; otherwise it is loaded with dlopen and passed to the
 * caller's accept check, and the first accepted handle is returned open. A refused module is
 * closed again. The first failure's reason becomes the error; when nothing failed, the error is a
 * "not found" text naming every path tried.
 */
#include "base/ownmodule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace orva3 {

namespace {

// The folder of the running program, links resolved; "" when /proc is not there.
std::string executableFolder()
{
    char path[PATH_MAX];
    if (!realpath("/proc/self/exe", path))
        return {};
    std::string folder(path);
    const auto slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

} // namespace

std::vector<std::string> ownModuleCandidates(const OwnModule &module)
{
    // A variable that is set but empty counts as unset, so the search falls back to the usual
    // places.
    if (const char *env = std::getenv(module.environment); env && *env)
        return {env};
    std::vector<std::string> paths;
    const std::string dir = executableFolder();
    if (!dir.empty()) {
        paths.push_back(dir + '/' + module.fileName);
        paths.push_back(dir + "/../lib/orva3/" + module.fileName);
    }
    if (module.buildPath && *module.buildPath)
        paths.emplace_back(module.buildPath);
    return paths;
}

void *openOwnModule(const OwnModule &module, const AcceptModule &accept, std::string &error)
{
    std::string tried;
    error.clear();
    for (const std::string &path : ownModuleCandidates(module)) {
        tried += (tried.empty() ? "" : ", ") + path;
        // A missing file is not an error: only candidates that exist can set the error text.
        if (access(path.c_str(), F_OK) != 0)
            continue;
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        std::string why;
        if (!handle) {
            const char *text = dlerror();
            why = text ? text : path + ": cannot be loaded";
        } else {
            why = accept(handle, path);
            if (why.empty())
                return handle;
            dlclose(handle);
        }
        if (error.empty())
            error = why; // the first broken module tells most
    }
    if (error.empty())
        error = std::string(module.fileName) + " not found (tried " + tried + ")";
    return nullptr;
}

} // namespace orva3
