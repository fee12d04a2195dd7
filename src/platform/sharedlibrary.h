#pragma once
// Loading shared objects (plugins) into the process. A library is opened with RTLD_NOW |
// RTLD_LOCAL, so a missing dependency fails the open rather than a later call, and one plugin's
// symbols never satisfy another's. Nothing is ever closed: plugin code may still run on other
// threads, and pointers into a library (header blocks, texts) stay valid for the process.
//
// Opening a library runs its constructors; code that only wants to know what a file exports
// reads it with readElfExportsFromFile (elfsymbols.h) instead.

#include <QString>

namespace orva3::platform {

class SharedLibrary {
public:
    // The handle of the loaded library, or nullptr with the loader's message in *error.
    static void *open(const QString &path, QString *error = nullptr);
    // True when a library of that path is already loaded in the process (RTLD_NOLOAD); loads
    // nothing.
    static bool isLoaded(const QString &path);
    // The address of an exported symbol, nullptr when the library has none of that name.
    static void *symbol(void *handle, const char *name);
};

} // namespace orva3::platform
