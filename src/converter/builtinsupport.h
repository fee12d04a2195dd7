#pragma once
// What the built-in encoders share: their output file and the conversion of the PCM they are
// given to the format they encode.

#include "converter/wavfilter.h"
#include "orva3/encoder_plugin.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orva3::converter::builtins {

// Appends ext to the routine's zero-terminated path buffer; false when it does not fit.
bool appendExtension(char *fileName, const char *ext);

// An output file written with plain system calls, so every error (a full disk, the file size
// limit) shows at the call that met it.
class OutFile {
public:
    ~OutFile();
    bool create(const char *path);
    bool write(const void *data, size_t bytes);
    bool writeAt(uint64_t offset, const void *data, size_t bytes);
    // Flushes to the disk and closes; false when that or any earlier write failed.
    bool close();
    bool failed() const { return m_failed; }
    uint64_t size() const { return m_size; }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    bool m_failed = false;
};

// The encoder side of a built-in: PCM as the host gives it (format record) converted to what
// the encoder takes.
class PcmInput {
public:
    bool setup(int srcBits, int srcRate, int srcChannels, int dstBits, int dstRate, int dstChannels);
    // The converted block, or nullptr on error; bytes gets its size.
    const uint8_t *convert(const void *data, uint32_t count, bool last, size_t &bytes);

private:
    TORVA3WavFilter m_filter;
    std::vector<uint8_t> m_out;
};

} // namespace orva3::converter::builtins
