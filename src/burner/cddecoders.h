#pragma once
// The CD decoder list: the decoders that turn audio files into the WAV tracks of an audio disc.
// The program's own "Multi decoder" comes first (it decodes whatever the audio engine plays to
// 44.1 kHz 16-bit stereo), then every decoder plugin of the plugin registry (kind 8, section
// CDBURNER), in list order.
//
// A list is a snapshot: the window takes one for each job on the user-interface thread, and the
// job's worker thread decodes through it.

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace orva3::burner {

// Percent done; answering false asks the decoder to stop (the built-in one stops at once,
// plugins finish the file).
using DecodeProgress = std::function<bool(int percent)>;

struct CdDecoder {
    QString fileName; // module: the program's file name for the built-in one
    QString author, info, name;
    std::function<bool(const QString &path)> canDecode;
    std::function<QString()> masks;
    std::function<bool(const QString &source, const QString &target, const DecodeProgress &progress)> decode;
    std::function<int64_t(const QString &path)> length; // ms, 0 when unreadable
};

class CdDecoderList {
public:
    // The built-in decoder and the loaded decoder plugins (user-interface thread).
    static CdDecoderList current();

    QList<CdDecoder> entries;

    // The masks of all entries in list order (a trailing NUL cut off).
    QString masks() const;
    // True when some entry can decode the file.
    bool accepts(const QString &path) const;
    // -1 when no entry accepts the file, else the first accepting entry's length.
    int64_t length(const QString &path) const;
    // Decodes with the first entry that accepts the source; false when none does or it failed.
    bool decode(const QString &source, const QString &target, const DecodeProgress &progress) const;
};

// The program's own decoder.
CdDecoder multiDecoder();

// Where the PCM of a WAV file lies; burnable only for 16-bit PCM, two channels, 44100 Hz.
struct WavData {
    bool valid = false;    // a RIFF/WAVE file with a format and a data chunk
    bool burnable = false; // valid and in the CD's own format
    int64_t offset = 0;
    int64_t bytes = 0;         // whole frames, never past the end of the file
    int64_t declaredBytes = 0; // what the data chunk says it holds
    bool truncated = false;    // it says more than the file holds
};
WavData readWavLayout(const QString &path);

} // namespace orva3::burner
