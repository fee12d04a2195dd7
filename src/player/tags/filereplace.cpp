#include "player/tags/filereplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3::tags {

namespace {

bool writeAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        data += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

bool copyRange(int in, int out, int64_t from, int64_t to)
{
    std::string buffer(1 << 16, '\0');
    while (from < to) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(to - from, buffer.size()));
        const ssize_t got = ::pread(in, buffer.data(), want, from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (!writeAll(out, buffer.data(), static_cast<size_t>(got)))
            return false;
        from += got;
    }
    return true;
}

// The file a path names, links resolved (a symbolic link stays a link: the file it points to is
// the one rewritten), with its status; false when it is no regular file.
bool resolveRegular(const std::string &givenPath, std::string &path, struct stat &st)
{
    char *resolved = ::realpath(givenPath.c_str(), nullptr);
    if (!resolved)
        return false;
    path = resolved;
    std::free(resolved);
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// When this process started (near enough: when the library was loaded); temporary files last
// written before it can belong to no writer of ours still running.
const struct timespec kProcessStart = [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

// True for prefix + six mkstemp characters + suffix.
bool isOurTemporaryName(const std::string &name, const std::string &prefix, const std::string &suffix)
{
    if (name.size() != prefix.size() + 6 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + 6; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes what an earlier writer killed mid-save left beside path: only our temporary names for
// this very file, only regular files of ours last written before this process started.
void removeStaleTemporaries(const std::string &path)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    const std::string stem = dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
    const std::string ext = dot != std::string::npos && dot > 0 ? name.substr(dot) : std::string();
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (!isOurTemporaryName(candidate, name + "~", "") && !isOurTemporaryName(candidate, stem + "~", ext))
            continue;
        struct stat st {};
        const std::string full = folder + '/' + candidate;
        if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const bool older =
            st.st_mtim.tv_sec < kProcessStart.tv_sec ||
            (st.st_mtim.tv_sec == kProcessStart.tv_sec && st.st_mtim.tv_nsec < kProcessStart.tv_nsec);
        if (older)
            ::unlink(full.c_str());
    }
    ::closedir(dir);
}

// A new temporary file beside path, "name.ext~XXXXXX", or "name~XXXXXX.ext" when it must keep
// the extension (that name shows in a folder listing as a file of the type while it exists, so
// only editors that need it use it); -1 when none can be made.
int createBeside(const std::string &path, bool keepExtension, std::string &temp)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    const bool hasExt =
        keepExtension && dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string ext = hasExt ? path.substr(dot) : std::string();
    temp = path.substr(0, path.size() - ext.size()) + "~XXXXXX" + ext;
    return ::mkstemps(temp.data(), int(ext.size()));
}

// Gives the temporary file the original's owner and mode (plus owner write), flushes and closes
// it, and renames it over the original; removes it on any failure.
bool commitBeside(int out, const std::string &temp, const std::string &path, const struct stat &st, bool ok)
{
    if (ok && ::fchown(out, st.st_uid, st.st_gid) != 0) {
        // Only the owner's own files can be handed to another owner; keeping ours is fine.
    }
    ok = ok && ::fchmod(out, (st.st_mode & 07777) | S_IWUSR) == 0;
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace

bool canRewrite(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Writes the new contents beside the file: `fill` gets the original (open for reading), the
// temporary file and the temporary file's name, and the result replaces the original when it
// says so.
bool replaceBeside(
    const std::string &givenPath, bool keepExtension,
    const std::function<bool(int in, int out, const std::string &temp, const struct stat &st)> &fill)
{
    std::string path;
    struct stat st {};
    if (!resolveRegular(givenPath, path, st))
        return false;
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    removeStaleTemporaries(path);
    std::string temp;
    const int out = createBeside(path, keepExtension, temp);
    if (out < 0) {
        ::close(in);
        return false;
    }
    const bool ok = fill(in, out, temp, st);
    ::close(in);
    return commitBeside(out, temp, path, st, ok);
}

} // namespace

bool replaceFile(const std::string &givenPath, const std::vector<FilePiece> &pieces)
{
    return replaceBeside(givenPath, false, [&](int in, int out, const std::string &, const struct stat &st) {
        for (const FilePiece &piece : pieces) {
            bool ok = true;
            if (!piece.bytes.empty())
                ok = writeAll(out, piece.bytes.data(), piece.bytes.size());
            else if (piece.to > piece.from)
                ok = piece.from >= 0 && piece.to <= st.st_size && copyRange(in, out, piece.from, piece.to);
            if (!ok)
                return false;
        }
        return true;
    });
}

bool replaceFileByEditing(const std::string &givenPath,
                          const std::function<bool(const std::string &copy)> &edit)
{
    return replaceBeside(givenPath, true,
                         [&](int in, int out, const std::string &temp, const struct stat &st) {
                             // The editor opens the copy by name; what it writes goes through its own
                             // descriptor, and the fsync on ours flushes the same file's pages.
                             return copyRange(in, out, 0, st.st_size) && edit(temp);
                         });
}

} // namespace orva3::tags
