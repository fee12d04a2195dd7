/*
 * Implements the byte sources: a base helper that sizes a block to what was read, a POSIX file
 * reader built on pread, and a bounds-checked memory reader.
 */
#include "player/tags/bytesource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orva3::tags {

std::vector<uint8_t> ByteSource::readBlock(int64_t offset, size_t n) const
{
    std::vector<uint8_t> block;
    if (offset < 0 || offset >= size())
        return block;
    // Clamps n to the bytes left, then shrinks the vector to the count actually read, so a short
    // read gives a shorter block, not trailing zeros.
    n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size() - offset));
    block.resize(n);
    block.resize(readAt(offset, block.data(), n));
    return block;
}

FileSource::FileSource(const std::string &path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    struct stat st {};
    // Anything but a regular file, such as a directory or pipe, is closed again, leaving isOpen
    // false and size 0.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = st.st_size;
}

FileSource::~FileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

size_t FileSource::readAt(int64_t offset, void *buffer, size_t n) const
{
    if (fd_ < 0 || offset < 0)
        return 0;
    size_t done = 0;
    auto *out = static_cast<char *>(buffer);
    while (done < n) {
        const ssize_t got = ::pread(fd_, out + done, n - done, offset + static_cast<int64_t>(done));
        // An interrupted pread is retried; end of file (0) or another error ends the loop with the
        // partial count.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t MemorySource::readAt(int64_t offset, void *buffer, size_t n) const
{
    if (offset < 0 || static_cast<uint64_t>(offset) >= size_)
        return 0;
    n = std::min(n, size_ - static_cast<size_t>(offset));
    if (n)
        std::memcpy(buffer, data_ + offset, n);
    return n;
}

} // namespace orva3::tags
