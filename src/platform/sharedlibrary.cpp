#include "sharedlibrary.h"

#include <QFile>

#include <dlfcn.h>

namespace orva3::platform {

void *SharedLibrary::open(const QString &path, QString *error)
{
    // A bare name would make dlopen search the library path; plugins are always given by path.
    if (!path.contains(QLatin1Char('/'))) {
        if (error)
            *error = QStringLiteral("not a path: ") + path;
        return nullptr;
    }
    dlerror();
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char *why = dlerror();
        *error = why ? QString::fromLocal8Bit(why) : QStringLiteral("cannot load ") + path;
    }
    return handle;
}

bool SharedLibrary::isLoaded(const QString &path)
{
    if (!path.contains(QLatin1Char('/')))
        return false;
    // RTLD_NOLOAD takes a reference when the library is there; it is never given back, like
    // every other reference of ours.
    return dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD) != nullptr;
}

void *SharedLibrary::symbol(void *handle, const char *name)
{
    if (!handle || !name)
        return nullptr;
    dlerror();
    return dlsym(handle, name);
}

} // namespace orva3::platform
