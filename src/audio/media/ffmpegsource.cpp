#include "audio/media/ffmpegsource.h"

#include "audio/errors.h"
#include "audio/media/ffdecoder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace orva3::audio {

namespace {

class FileSource final : public Source {
public:
    int open(const QString &path)
    {
        AVDictionary *opts = nullptr;
        // A local file may only read itself: playlists or segment lists inside it must not
        // reach the network or other files.
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        const int rc = m_dec.open("file:" + QFile::encodeName(path), &opts, nullptr, true);
        av_dict_free(&opts);
        return rc;
    }

    int sampleRate() const override { return m_dec.sampleRate(); }
    int mediumChannels() const override { return m_dec.mediumChannels(); }
    int64_t lengthFrames() const override { return m_dec.lengthFrames(); }
    bool atEnd() const override { return m_ended; }

    int read(float *out, int frames) override
    {
        int done = 0;
        while (done < frames && !m_ended) {
            if (m_dec.pendingFrames() == 0 && !m_dec.decodeNext()) {
                m_ended = true;
                break;
            }
            const int n = std::min(frames - done, m_dec.pendingFrames());
            std::memcpy(out + 2 * done, m_dec.pending(), sizeof(float) * 2 * size_t(n));
            m_dec.consume(n);
            done += n;
        }
        return done;
    }

    bool seek(int64_t frame) override
    {
        if (!m_dec.seek(frame))
            return false;
        m_ended = false;
        return true;
    }

private:
    FfDecoder m_dec;
    bool m_ended = false;
};

} // namespace

std::unique_ptr<Source> openFileSource(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        setLastError(kErrFileOpen);
        return nullptr;
    }
    if (info.size() == 0) {
        setLastError(kErrFileForm);
        return nullptr;
    }
    auto source = std::make_unique<FileSource>();
    const int rc = source->open(path);
    if (rc != kOk) {
        setLastError(rc);
        return nullptr;
    }
    return source;
}

} // namespace orva3::audio
