#pragma once
// The two ends of a conversion: TORVA3ReadStream decodes a source file through the first codec
// record that reads it; TORVA3WriteStream feeds PCM to one encoder for one output file. Each
// serves one file on one thread.

#include "converter/encplugin.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace orva3::converter {

class TORVA3WriteStream {
public:
    // Capacity of the buffer the stream lends an encoder that leaves the writing to it.
    static constexpr uint32_t kBufferSize = 10240;

    // Opens the encoder on pathWithoutExt (it appends its extension). format: the PCM to come
    // and the chosen format index; its Codec is set to the encoder.
    //
    // The encoder writes under a temporary name beside the output ("name~XXXXXX.ext", with an
    // empty "name~XXXXXX" holding the name), and only commit() gives the file its final name: a
    // conversion killed at any point never leaves half a file under the final name, and a
    // stale temporary file of the same output is removed by the next conversion to it (or at
    // the player's next start when the output folder is one of its own).
    TORVA3WriteStream(EncPluginPtr encoder, const QString &pathWithoutExt, const ORVA3_EncFormat &format);
    ~TORVA3WriteStream(); // closes, and removes the output unless it was committed
    TORVA3WriteStream(const TORVA3WriteStream &) = delete;
    TORVA3WriteStream &operator=(const TORVA3WriteStream &) = delete;

    // True after a successful open until a call fails.
    bool ready() const { return m_ready && !m_failed; }
    bool failed() const { return m_failed; }
    // Feeds one PCM block; false (and failed()) when the encoder or the writing failed.
    bool write(const void *pcm, uint32_t bytes);
    // Finishes the file; true only when it was opened, every call succeeded and the file closed
    // cleanly. A second call returns the first's result.
    bool close();

    // Gives the closed output its final name (replacing a file of that name); false, with the
    // reason in errorText(), when the rename fails.
    bool commit();
    // Removes the output written so far.
    void discard();

    QString path() const { return m_path; }           // where the bytes are now, with the encoder's extension
    QString finalPath() const { return m_finalPath; } // where commit() puts them
    int64_t outputBytes() const { return m_outputBytes; }
    QString errorText() const { return m_error; }
    // The last failure was a full disk (or a file size limit, or a quota).
    bool diskFull() const { return m_diskFull; }

private:
    bool call(uint8_t mode, const void *data, uint32_t count);
    bool writeOut(uint32_t bytes);
    void fail(const QString &why);

    EncPluginPtr m_encoder;
    ORVA3_EncFormat m_format{};
    std::vector<char> m_name;    // the path buffer the encoder may rewrite
    std::vector<uint8_t> m_out;  // output buffer when the stream writes
    uint8_t *m_outPtr = nullptr; // what the encoder sees through argument 6
    uint8_t m_hostWrites = 0;
    int m_fd = -1;
    int m_lockFd = -1;   // the encoder's own output, locked against cleaners while it is written
    int m_holderFd = -1; // the empty "name~XXXXXX" that holds the temporary name
    QString m_holder;
    QString m_path;
    QString m_finalPath;
    bool m_diskFull = false;
    bool m_committed = false;
    bool m_ownsPath = false; // m_path is the encoder's output of this run, not a file found there
    QString m_error;
    int64_t m_outputBytes = 0;
    bool m_ready = false;
    bool m_failed = false;
    bool m_closed = false;
    bool m_closeResult = false;
};

class TORVA3ReadStream {
public:
    // Asks every decoding record of `codecs`, in order, whether it reads the file; opens the
    // first that does. Not ready when none does or its open fails.
    TORVA3ReadStream(const QList<EncPluginPtr> &codecs, const QString &fileName);
    ~TORVA3ReadStream();
    TORVA3ReadStream(const TORVA3ReadStream &) = delete;
    TORVA3ReadStream &operator=(const TORVA3ReadStream &) = delete;

    bool ready() const { return m_ready; }
    // The decoder that answered yes (even when its open then failed), or nullptr.
    EncPluginPtr decoder() const { return m_decoder; }
    int sampleRate() const { return m_format.SampleRate; }
    int bitsPerSample() const { return m_format.BitsPerSample; }
    int channels() const { return m_format.Channels; }

    // Reads one block into buffer (at most capacity bytes): the byte count, -1 when the decoder
    // failed or claimed more than the capacity.
    int read(void *buffer, uint32_t capacity);
    // Percent of the source read; 101 once the end was reached.
    int progress() const { return m_progress; }
    bool atEnd() const { return m_progress >= 101; }
    int64_t total() const { return m_total; }
    void close();

private:
    EncPluginPtr m_decoder;
    ORVA3_EncFormat m_format{};
    std::vector<char> m_name;
    int32_t m_progress = 0;
    int64_t m_total = 0;
    bool m_ready = false;
};

// The encoder's output path for a source, when it would replace the source itself: the output
// name (folder + source name without extension + one of the encoder's extensions) names the
// same file. Such a conversion is refused: writing the output would destroy the input first.
bool outputWouldReplaceSource(const TEncPlugin &encoder, const QString &pathWithoutExt,
                              const QString &source);

} // namespace orva3::converter
