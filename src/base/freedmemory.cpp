#include "freedmemory.h"

#include <QCoreApplication>
#include <QMetaObject>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orva3 {

bool ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0); // also releases free pages inside the heaps, not only at their tops
    return true;
#else
    return false;
#endif
}

void ReturnFreedMemorySoon()
{
    static bool pending = false; // UI thread only
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        ReturnFreedMemory();
        return;
    }
    if (pending)
        return;
    pending = true;
    QMetaObject::invokeMethod(
        app,
        [] {
            pending = false;
            ReturnFreedMemory();
        },
        Qt::QueuedConnection);
}

} // namespace orva3
