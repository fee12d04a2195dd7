/*
 * Maps settings priority classes to nice levels and applies them through setpriority.
 */
#include "processpriority.h"

#include <sys/resource.h>

namespace orva3::platform {

int niceLevelForPriorityClass(int priorityClass)
{
    switch (priorityClass) {
    case 0:
        return 19;
    case 2:
        return -10;
    case 3:
        return -20;
    default:
        return 0;
    }
}

bool setProcessPriorityClass(int priorityClass)
{
    // Argument 0 selects the calling process.
    return ::setpriority(PRIO_PROCESS, 0, niceLevelForPriorityClass(priorityClass)) == 0;
}

} // namespace orva3::platform
