#pragma once
// Temporary files beside a file being saved, and the removal of those a killed writer left.
// Plain C++ without Qt: the tag writers use it as well as the settings and playlist saves.
//
// A writer makes "name~XXXXXX" (or "stem~XXXXXX.ext" when the copy must keep its extension)
// with createBeside(), which holds an exclusive advisory lock (flock) on it for as long as the
// descriptor is open; the kernel drops the lock when the writer ends in any way, kill -9
// included. A temporary file counts as stale, and may be removed, only when
//   - its name is one of ours (the mkstemp pattern above),
//   - it is a regular file of this user, not a link,
//   - it was last written before this process started (a writer that started later is live),
//   - and its lock can be taken at once (no live writer, in any process, holds it).
// The lock is what keeps a second player or orva3-tool saving right now safe; the age rule
// covers the moment between a writer's mkstemp and its flock.

#include <functional>
#include <string>
#include <vector>

namespace orva3::tempbeside {

// A new temporary file beside path, opened for writing and locked; -1 when none can be made.
int createBeside(const std::string &path, bool keepExtension, std::string &temp);

// Locks a file a writer made by other means (an encoder that opens its output by name): the
// descriptor holds the lock until it is closed; -1 when the file cannot be opened.
int lockExisting(const std::string &path);

// True when `candidate` (a bare file name) is prefix + "~" + six mkstemp characters + suffix.
bool isTemporaryName(const std::string &candidate, const std::string &prefix, const std::string &suffix);

// Removes the stale temporary files of `path` ("name~XXXXXX", "stem~XXXXXX.ext") beside it.
void removeStaleTemporaries(const std::string &path);

// Removes the stale temporary files "prefix~XXXXXX<suffix>" in folder, for each suffix given.
void removeStaleTemporariesOf(const std::string &folder, const std::string &prefix,
                              const std::vector<std::string> &suffixes);

// Removes every stale temporary file of our pattern in folder (not in its subfolders) whose
// target (its name without "~XXXXXX") `acceptTarget` takes; returns how many were removed.
int removeStaleTemporariesIn(const std::string &folder,
                             const std::function<bool(const std::string &target)> &acceptTarget);

} // namespace orva3::tempbeside
