/*
 * Creates locked temporary files beside a target and sweeps away the ones a dead writer left
 * behind. createBeside and lockExisting hold an exclusive flock for as long as their descriptor
 * stays open. The three removal entry points differ only in the name filter they hand to
 * removeMatching, which walks one folder and passes each matching entry to removeIfStale. That
 * check removes only a regular file of the effective user that is older than kProcessStart and
 * whose lock can be taken at once; for a "~XXXXXX.ext" copy, the lock on the name it was made
 * under must be free as well.
 */
#include "base/tempbeside.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace orva3::tempbeside {

namespace {

// When this process started (near enough: when the program was loaded).
const struct timespec kProcessStart = [] {
    // Evaluated once during static initialisation, so every later comparison uses the same
    // instant; a file written at or after it is treated as possibly live.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

bool isMkstempChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// "~" and six mkstemp characters at `at`.
bool markerAt(const std::string &candidate, size_t at)
{
    // At least seven characters must remain from at: for "a~Ab12Cd" with at 1, the size 8 equals 1
    // + 7, so the loop runs.
    if (candidate.size() < at + 7 || candidate[at] != '~')
        return false;
    for (size_t i = at + 1; i < at + 7; ++i)
        if (!isMkstempChar(candidate[i]))
            return false;
    return true;
}

// Where the name a writer held ends in a temporary name ("…~XXXXXX", before any extension);
// npos when the name has no such part.
size_t holderEnd(const std::string &candidate)
{
    // Scans "~" from the right, so the last marker that fits wins; the at > 0 bound skips a
    // leading "~" and keeps at - 1 from wrapping. For "song~Ab12Cd.flac" the marker at 4 is
    // followed by ".", so the result is 11, the end of "song~Ab12Cd".
    for (size_t at = candidate.rfind('~'); at != std::string::npos && at > 0;
         at = candidate.rfind('~', at - 1)) {
        if (markerAt(candidate, at) && (candidate.size() == at + 7 || candidate[at + 7] == '.'))
            return at + 7;
    }
    return std::string::npos;
}

void splitPath(const std::string &path, std::string &folder, std::string &name)
{
    const auto slash = path.rfind('/');
    // A bare name lives in ".", and a file directly under the root keeps "/" as its folder rather
    // than an empty string.
    folder = slash == std::string::npos ? std::string(".")
             : slash == 0               ? std::string("/")
                                        : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes folder/candidate when it is stale (see the header); true when removed.
bool removeIfStale(const std::string &folder, const std::string &candidate)
{
    const std::string full = folder + '/' + candidate;
    struct stat st {};
    // lstat, not stat, so a symlink is seen as not regular and is left alone instead of followed.
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    const bool older =
        st.st_mtim.tv_sec < kProcessStart.tv_sec ||
        (st.st_mtim.tv_sec == kProcessStart.tv_sec && st.st_mtim.tv_nsec < kProcessStart.tv_nsec);
    if (!older)
        return false;
    // A family of files made under one held name ("name~XXXXXX" held, "name~XXXXXX.ext"
    // written by a library that opens it by name) is live while the held name is locked.
    const size_t end = holderEnd(candidate);
    // Only a name that goes on past its marker (the ".ext" copy) has a separate holder; a bare
    // "name~XXXXXX" is judged by its own lock below. A holder that cannot be opened does not keep
    // the family alive.
    if (end != std::string::npos && end < candidate.size()) {
        const int holder = ::open((folder + '/' + candidate.substr(0, end)).c_str(),
                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (holder >= 0) {
            // Failing to lock without waiting means another descriptor holds the lock; the probe's
            // own lock, if taken, is dropped by close.
            const bool live = ::flock(holder, LOCK_EX | LOCK_NB) != 0;
            ::close(holder);
            if (live)
                return false;
        }
    }
    const int fd = ::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    // Unlinked while the lock is held: a writer cannot take this file in between.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(full.c_str()) == 0;
    ::close(fd);
    return removed;
}

int removeMatching(const std::string &folder, const std::function<bool(const std::string &)> &matches)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    // Every entry goes through matches(), and "." and ".." never fit the pattern; the count covers
    // only files actually unlinked.
    while (const dirent *entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (matches(candidate) && removeIfStale(folder, candidate))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace

int createBeside(const std::string &path, bool keepExtension, std::string &temp)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash is ignored, as is a dot that starts the name right after a
    // slash, so "dir.d/file" and "dir/.hidden" keep no extension.
    const bool hasExt =
        keepExtension && dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string ext = hasExt ? path.substr(dot) : std::string();
    // Example: "a/b.mp3" with keepExtension gives "a/b~XXXXXX.mp3", and mkstemps is told to leave
    // the 4-character suffix untouched.
    temp = path.substr(0, path.size() - ext.size()) + "~XXXXXX" + ext;
    const int fd = ::mkstemps(temp.data(), int(ext.size()));
    if (fd < 0)
        return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Blocks until the lock is granted; only an interruption by a signal is retried.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return fd;
}

int lockExisting(const std::string &path)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO at that name; the lock wait itself still
    // blocks until any other holder lets go.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    return fd;
}

bool isTemporaryName(const std::string &candidate, const std::string &prefix, const std::string &suffix)
{
    // An empty prefix never matches, so a sweep cannot take every "~XXXXXX" file. Example:
    // "a.cue~Ab12Cd" is prefix "a.cue", marker at 5, empty suffix, size 5 + 7 = 12.
    return !prefix.empty() && candidate.size() == prefix.size() + 7 + suffix.size() &&
           candidate.compare(0, prefix.size(), prefix) == 0 && markerAt(candidate, prefix.size()) &&
           candidate.compare(prefix.size() + 7, suffix.size(), suffix) == 0;
}

void removeStaleTemporaries(const std::string &path)
{
    std::string folder, name;
    splitPath(path, folder, name);
    const auto dot = name.rfind('.');
    // A dot at position 0 is not an extension, so ".conf" is matched only as a whole name.
    const bool hasExt = dot != std::string::npos && dot > 0;
    const std::string stem = hasExt ? name.substr(0, dot) : name;
    const std::string ext = hasExt ? name.substr(dot) : std::string();
    removeMatching(folder, [&](const std::string &candidate) {
        // Both forms createBeside can make are accepted: for "x.ini" that is "x.ini~Ab12Cd" and
        // "x~Ab12Cd.ini".
        return isTemporaryName(candidate, name, {}) || (hasExt && isTemporaryName(candidate, stem, ext));
    });
}

void removeStaleTemporariesOf(const std::string &folder, const std::string &prefix,
                              const std::vector<std::string> &suffixes)
{
    removeMatching(folder, [&](const std::string &candidate) {
        for (const std::string &suffix : suffixes)
            if (isTemporaryName(candidate, prefix, suffix))
                return true;
        return false;
    });
}

int removeStaleTemporariesIn(const std::string &folder,
                             const std::function<bool(const std::string &target)> &acceptTarget)
{
    return removeMatching(folder, [&](const std::string &candidate) {
        const size_t end = holderEnd(candidate);
        // The target is the name with the seven marker characters cut out: "x~Ab12Cd.ini" offers
        // "x.ini" to acceptTarget.
        return end != std::string::npos && acceptTarget(std::string(candidate).erase(end - 7, 7));
    });
}

} // namespace orva3::tempbeside
