#pragma once
// What the built-in encoders share: their output file and the conversion of the PCM they are
// given to the format they encode.

#include "converter/encplugin.h"
#include "converter/wavfilter.h"
#include "orva3/encoder_plugin.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orva3::converter::builtins {

// Appends ext to the routine's zero-terminated path buffer; false when it does not fit.
bool appendExtension(char *fileName, const char *ext);

// The errno of the last failed write of an OutFile on this thread (0 when none), cleared by the
// call: the stream tells a full disk from other encoder failures by it.
int takeWriteError();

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

// One output of a built-in encoder, between its open and its close.
class EncoderState {
public:
    virtual ~EncoderState() = default;
    // Encodes PCM already converted by `input` to what the encoder takes.
    virtual bool feed(const uint8_t *pcm, size_t bytes) = 0;
    // After the last block: completes the output when ok and closes it; false when that failed.
    virtual bool finish(bool ok) = 0;
    // A block or the output failed before: the rest of the file is refused.
    virtual bool failed() const { return false; }

    PcmInput input;
};

// What opening an output makes: the state (with its input set up and its output created), or
// nullptr. fileName is the routine's path buffer, to which the encoder appends its extension.
using EncoderOpen =
    std::function<std::unique_ptr<EncoderState>(char *fileName, const ORVA3_EncFormat &format)>;

// The encode routine (slot 8) every built-in encoder shares: mode 0 opens a state and keeps it in
// the format record's Instance, mode 1 converts a block and feeds it, mode 2 feeds the
// converter's tail, finishes and frees the state. The built-ins write their own files, so
// nothing is ever produced into the host's buffer.
uint8_t runEncoder(uint8_t mode, char *fileName, ORVA3_EncFormat *format, const void *data, uint32_t count,
                   uint32_t *produced, const EncoderOpen &open);

// A rate and bit rate of an encoder's format list.
struct RateKbps {
    int rate;
    int kbps;
};
// The list's text: rate in kHz + rateUnit + bit rate + kbpsUnit, each ended by "|".
std::string formatListText(const std::vector<RateKbps> &table, const char *rateUnit, const char *kbpsUnit);
// The chosen entry of the table, or nullptr for an index outside it.
const RateKbps *chosenFormat(const std::vector<RateKbps> &table, const ORVA3_EncFormat &format);

// The slots the encoders answer alike: the author, no file types read, never reading a file.
const char *builtInAuthor();
const char *readsNoTypes();
uint8_t readsNoFile(const char *);
// A built-in encoder's record over its own texts, format list and encode routine.
EncPluginPtr encoderRecord(const char *(*name)(), const char *(*description)(), const char *(*filter)(),
                           const char *(*formats)(), ORVA3_EncRoutine encode);

} // namespace orva3::converter::builtins
