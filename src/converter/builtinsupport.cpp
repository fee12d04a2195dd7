#include "builtinsupport.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orva3::converter::builtins {

bool appendExtension(char *fileName, const char *ext)
{
    const size_t used = strnlen(fileName, ORVA3_ENC_PATH_MAX);
    const size_t add = std::strlen(ext);
    if (used + add >= ORVA3_ENC_PATH_MAX)
        return false;
    std::memcpy(fileName + used, ext, add + 1);
    return true;
}

OutFile::~OutFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OutFile::create(const char *path)
{
    m_fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_failed = m_fd < 0;
    return !m_failed;
}

bool OutFile::write(const void *data, size_t bytes)
{
    if (m_failed || m_fd < 0)
        return false;
    const auto *p = static_cast<const uint8_t *>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(m_fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        p += n;
        bytes -= size_t(n);
        m_size += uint64_t(n);
    }
    return true;
}

bool OutFile::writeAt(uint64_t offset, const void *data, size_t bytes)
{
    if (m_failed || m_fd < 0)
        return false;
    const ssize_t n = ::pwrite(m_fd, data, bytes, off_t(offset));
    if (n != ssize_t(bytes))
        m_failed = true;
    return !m_failed;
}

bool OutFile::close()
{
    if (m_fd < 0)
        return false;
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        m_failed = true;
    if (::close(m_fd) != 0)
        m_failed = true;
    m_fd = -1;
    return !m_failed;
}

bool PcmInput::setup(int srcBits, int srcRate, int srcChannels, int dstBits, int dstRate, int dstChannels)
{
    return m_filter.setup(srcBits, srcRate, srcChannels, dstBits, dstRate, dstChannels) > 0;
}

const uint8_t *PcmInput::convert(const void *data, uint32_t count, bool last, size_t &bytes)
{
    static const uint8_t kNothing = 0;
    if (count > uint32_t(INT32_MAX))
        return nullptr;
    const int n = m_filter.convert(data ? data : &kNothing, data ? int(count) : 0, last, m_out);
    if (n < 0)
        return nullptr;
    bytes = size_t(n);
    return n > 0 ? m_out.data() : &kNothing;
}

} // namespace orva3::converter::builtins
