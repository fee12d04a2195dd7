#pragma once
// Our own modules that load on first use (the media backend, the disc backend, the video
// graph, the TagLib layer): where they may be, and opening the first good one. Plain C++
// without Qt (library orva3_ownmodule), so the Qt-free tag readers load theirs too.

#include <functional>
#include <string>
#include <vector>

namespace orva3 {

struct OwnModule {
    const char *fileName;    // e.g. "liborva3_media.so"
    const char *environment; // a variable naming the one module to try
    const char *buildPath;   // the build tree's copy, or nullptr
};

// In order: the module the environment names, and only it (a wrong name must show, not be
// replaced silently by another copy); else beside the program, in <prefix>/lib/orva3/ and in
// the build tree.
std::vector<std::string> ownModuleCandidates(const OwnModule &module);

// Opens the first candidate that exists and that `accept` takes. accept gets the handle and the
// path and answers "" when it took the module, else why not (the handle is then closed). An
// accepted module is never closed: what it made lives as long as the process. Returns the
// handle, or nullptr with the first candidate's error (or "not found (tried …)") in `error`.
using AcceptModule = std::function<std::string(void *handle, const std::string &path)>;
void *openOwnModule(const OwnModule &module, const AcceptModule &accept, std::string &error);

} // namespace orva3
