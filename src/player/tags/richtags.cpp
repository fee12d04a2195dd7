// Loads liborva3_taglib.so on the first call and hands it the work; writes go through a copy
// beside the file (filereplace), so TagLib never edits a file in place.
#include "player/tags/richtags.h"

#include "base/ownmodule.h"
#include "player/tags/filereplace.h"
#include "player/tags/taglib/backend.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace orva3::tags {

namespace {

// Guards load() so the module is opened at most once per process, even when several threads make
// the first call together; a failed load is kept and never retried.
std::once_flag g_once;
const RichTagsBackend *g_backend = nullptr; // written once inside g_once
// Receives the failure text from openOwnModule; backend() only reads it after call_once, so it
// needs no lock of its own.
std::string g_loadError;

void load()
{
#ifdef ORVA3_TAGLIB_BUILD_PATH
    const char *buildPath = ORVA3_TAGLIB_BUILD_PATH;
#else
    const char *buildPath = nullptr;
#endif
    // The callback accepts the module only when its entry symbol exists, returns a table and that
    // table's abiVersion equals kRichTagsAbi; any other case returns a message and leaves
    // g_backend null.
    openOwnModule(
        {kRichTagsModuleFile, "ORVA3_TAGLIB_MODULE", buildPath},
        [](void *handle, const std::string &path) -> std::string {
            const auto entry = reinterpret_cast<RichTagsEntry>(dlsym(handle, kRichTagsModuleEntry));
            const RichTagsBackend *backend = entry ? entry() : nullptr;
            if (!backend || backend->abiVersion != kRichTagsAbi)
                return path + ": not a TagLib layer of this version";
            g_backend = backend;
            return {};
        },
        g_loadError);
}

const RichTagsBackend *backend(std::string &error)
{
    // call_once finishes load() before any caller goes on, so g_backend and g_loadError are fully
    // written when they are read here.
    std::call_once(g_once, load);
    if (!g_backend)
        error = "tag library unavailable: " + g_loadError;
    return g_backend;
}

bool regularFile(const std::string &fileName, std::string &error)
{
    struct stat st {};
    // Checked before the module is loaded, so a missing path reports the system's reason (strerror
    // of errno) and a directory reports "not a file", without mapping TagLib.
    if (::stat(fileName.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a file";
        return false;
    }
    return true;
}

} // namespace

bool readRichTags(const std::string &fileName, unsigned parts, RichTags &out, std::string &error)
{
    // Reset first so a failed call leaves no data from an earlier one in out.
    out = RichTags{};
    if (!regularFile(fileName, error))
        return false;
    const RichTagsBackend *b = backend(error);
    return b && b->read(fileName, parts, out, error);
}

bool writeRichTags(const std::string &fileName, const std::map<std::string, std::string> &fields,
                   std::string &error)
{
    if (!regularFile(fileName, error))
        return false;
    const RichTagsBackend *b = backend(error);
    if (!b)
        return false;
    std::string editError;
    // TagLib edits only the copy. On failure the replacement's own reason comes first, then
    // TagLib's editError, and the generic message only when both are empty.
    const bool ok = replaceFileByEditing(
        fileName, [&](const std::string &copy) { return b->write(copy, fields, editError); });
    if (!ok) {
        const std::string why = lastReplaceError();
        error = !why.empty()        ? "cannot rewrite the file: " + why
                : editError.empty() ? std::string("cannot rewrite the file")
                                    : editError;
    }
    return ok;
}

bool richTagsAvailable()
{
    std::string error;
    // Has the side effect of loading the module.
    return backend(error) != nullptr;
}

} // namespace orva3::tags
