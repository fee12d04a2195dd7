#pragma once
// Process priority classes of the settings (0 idle, 1 normal, 2 high, 3 real-time) as nice
// levels. Raising the priority needs rights the user may lack; that fails silently.

namespace orva3::platform {

// Nice level of a priority class (out-of-range classes count as normal).
int niceLevelForPriorityClass(int priorityClass);
// Applies the class to this process; false when the system refused.
bool setProcessPriorityClass(int priorityClass);

} // namespace orva3::platform
