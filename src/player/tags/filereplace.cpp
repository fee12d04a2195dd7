#include "player/tags/filereplace.h"

#include "base/tempbeside.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3::tags {

namespace {

thread_local int t_lastError = 0;

// Keeps the first failing call's errno of the running replacement.
void noteError()
{
    if (t_lastError == 0)
        t_lastError = errno ? errno : EIO;
}

bool writeAll(int fd, const char *data, size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            noteError();
            return false;
        }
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

// Gives the temporary file the original's owner and mode (plus owner write), flushes it, renames
// it over the original and closes it; removes it on any failure.
bool commitBeside(int out, const std::string &temp, const std::string &path, const struct stat &st, bool ok)
{
    if (ok && ::fchown(out, st.st_uid, st.st_gid) != 0) {
        // Only the owner's own files can be handed to another owner; keeping ours is fine.
    }
    if (ok && (::fchmod(out, (st.st_mode & 07777) | S_IWUSR) != 0 || ::fsync(out) != 0)) {
        noteError();
        ok = false;
    }
    // Renamed while the descriptor (and with it the lock) is still held: no cleaner can take the
    // finished file for a stale one in between.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        noteError();
        ok = false;
    }
    if (!ok)
        ::unlink(temp.c_str());
    ::close(out);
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
    t_lastError = 0;
    std::string path;
    struct stat st {};
    if (!resolveRegular(givenPath, path, st))
        return false;
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    tempbeside::removeStaleTemporaries(path);
    std::string temp;
    const int out = tempbeside::createBeside(path, keepExtension, temp);
    if (out < 0) {
        noteError();
        ::close(in);
        return false;
    }
    const bool ok = fill(in, out, temp, st);
    ::close(in);
    return commitBeside(out, temp, path, st, ok);
}

} // namespace

std::string lastReplaceError()
{
    const int code = t_lastError;
    if (code == 0)
        return {};
    if (code == ENOSPC || code == EFBIG || code == EDQUOT)
        return "not enough disk space; the file is unchanged";
    return std::strerror(code);
}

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
