#pragma once
// Memory the program freed in bulk (a playlist's rows, a finished scan's results) stays with
// the C allocator: glibc keeps each thread's arena at its high-water mark, and the scan and
// decoder threads come and go, so without a hand-back the resident size of a long session
// creeps up by what every scan of a large folder touched. These hand the free pages back.

namespace orva3 {

// Hands free memory of every allocator arena back to the system now; does nothing where the
// C library offers no way. Returns whether it could.
bool ReturnFreedMemory();
// The same once the event loop of the calling (UI) thread is idle again; the calls before
// that share one pass. Without an application object it runs at once.
void ReturnFreedMemorySoon();

} // namespace orva3
