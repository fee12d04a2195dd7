/*
 * Implements what the built-in encoders share: an output file over plain descriptors that keeps
 * the errno of a failed write in a thread-local slot, a PCM converter over the WAV filter, and one
 * encode routine. runEncoder drives an EncoderState through open, block and close, and keeps the
 * state in the format record's Instance between calls. Each block passes through the state's
 * PcmInput before feed, and close drains the converter's tail before finish. The format-list
 * helpers and encoderRecord build the texts and header slots that every built-in record fills the
 * same way.
 */
#include "builtinsupport.h"

#include "converter/builtins.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orva3::converter::builtins {

bool appendExtension(char *fileName, const char *ext)
{
    // strnlen stops at the limit, so a buffer with no terminator inside it counts as full and is
    // refused. The >= keeps room for the terminator that is copied with add + 1: with a limit of
    // 260, 255 bytes used and ".mp3" (4), the sum is 259, which fits with the zero at index 259.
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
    // O_TRUNC empties an existing file. O_CLOEXEC keeps the descriptor out of child processes. The
    // process umask narrows 0666.
    m_fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // A failed create also marks the file failed, so every later write returns false at once.
    m_failed = m_fd < 0;
    return !m_failed;
}

namespace {
thread_local int t_writeError = 0;
} // namespace

int takeWriteError()
{
    const int code = t_writeError;
    t_writeError = 0;
    return code;
}

bool OutFile::write(const void *data, size_t bytes)
{
    if (m_failed || m_fd < 0)
        return false;
    const auto *p = static_cast<const uint8_t *>(data);
    // write may take fewer bytes than asked, so the loop repeats until all are written. A call cut
    // short by a signal (EINTR) is retried. A return of 0 writes nothing and is recorded as
    // ENOSPC, like a full disk.
    while (bytes > 0) {
        const ssize_t n = ::write(m_fd, p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            t_writeError = n < 0 ? errno : ENOSPC;
            m_failed = true;
            return false;
        }
        p += n;
        bytes -= size_t(n);
        // m_size counts only the bytes appended here; writeAt leaves it unchanged.
        m_size += uint64_t(n);
    }
    return true;
}

bool OutFile::writeAt(uint64_t offset, const void *data, size_t bytes)
{
    if (m_failed || m_fd < 0)
        return false;
    // Rewrites bytes at a fixed offset without moving the append position. A short pwrite is not
    // retried and counts as a failure.
    const ssize_t n = ::pwrite(m_fd, data, bytes, off_t(offset));
    if (n != ssize_t(bytes)) {
        t_writeError = n < 0 ? errno : ENOSPC;
        m_failed = true;
    }
    return !m_failed;
}

bool OutFile::close()
{
    if (m_fd < 0)
        return false;
    // fsync makes a full disk show up here, not after the file is closed. EINVAL and EROFS mean
    // this file cannot be synced, so they are not counted as failures. A failed close marks the
    // file failed but records no errno.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        t_writeError = errno;
        m_failed = true;
    }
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
    // kNothing gives a non-null pointer for an empty result, so a caller can tell "no bytes" from
    // an error (nullptr). It also replaces null data at the tail, where the count is 0.
    static const uint8_t kNothing = 0;
    // The filter takes an int count, so a larger block is refused rather than wrapped.
    if (count > uint32_t(INT32_MAX))
        return nullptr;
    const int n = m_filter.convert(data ? data : &kNothing, data ? int(count) : 0, last, m_out);
    if (n < 0)
        return nullptr;
    bytes = size_t(n);
    return n > 0 ? m_out.data() : &kNothing;
}

uint8_t runEncoder(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
                   uint32_t *produced, const EncoderOpen &open)
{
    if (produced)
        *produced = 0;
    if (!format)
        return 0;
    auto *s = static_cast<EncoderState *>(format->Instance);
    switch (mode) {
    case ORVA3_ENC_OPEN: {
        if (!fileName)
            return 0;
        // open appends the extension to fileName and sets up the state's input. release hands
        // ownership to the format record until CLOSE deletes it.
        std::unique_ptr<EncoderState> state = open(fileName, *format);
        if (!state)
            return 0;
        format->Instance = state.release();
        return 1;
    }
    case ORVA3_ENC_BLOCK: {
        if (!s || s->failed())
            return 0;
        size_t bytes = 0;
        const uint8_t *pcm = s->input.convert(data, count, false, bytes);
        return pcm && s->feed(pcm, bytes);
    }
    case ORVA3_ENC_CLOSE: {
        if (!s)
            return 0;
        // finish runs even after an earlier failure, so the output is still closed. "finish(ok) &&
        // ok" keeps a failure of the tail in the result. Clearing Instance makes a second CLOSE
        // return 0.
        bool ok = !s->failed();
        if (ok) {
            size_t bytes = 0;
            const uint8_t *pcm = s->input.convert(nullptr, 0, true, bytes);
            ok = pcm && s->feed(pcm, bytes);
        }
        ok = s->finish(ok) && ok;
        delete s;
        format->Instance = nullptr;
        return ok;
    }
    default:
        return 0;
    }
}

std::string formatListText(const std::vector<RateKbps> &table, const char *rateUnit, const char *kbpsUnit)
{
    std::string t;
    for (const RateKbps &f : table)
        t += std::to_string(f.rate / 1000) + rateUnit + std::to_string(f.kbps) + kbpsUnit + "|";
    return t;
}

const RateKbps *chosenFormat(const std::vector<RateKbps> &table, const ORVA3_EncFormat &format)
{
    // A negative index or one past the end gives nullptr.
    return format.FormatIndex >= 0 && size_t(format.FormatIndex) < table.size()
               ? &table[size_t(format.FormatIndex)]
               : nullptr;
}

const char *builtInAuthor()
{
    return "ORVA3";
}

const char *readsNoTypes()
{
    return "";
}

uint8_t readsNoFile(const char *)
{
    return 0;
}

EncPluginPtr encoderRecord(const char *(*name)(), const char *(*description)(), const char *(*filter)(),
                           const char *(*formats)(), ORVA3_EncRoutine encode)
{
    auto record = std::make_shared<TEncPlugin>();
    // The slot just before the encode routine is left null.
    record->Header = ORVA3_EncHeader{builtInAuthor, name,        description, filter, readsNoTypes,
                                     formats,       readsNoFile, nullptr,     encode};
    // Every built-in gets the program's file name; plugin lists tell the standard records by it.
    record->FileName = programFileName();
    return record;
}

} // namespace orva3::converter::builtins
