/*
 * Plays network streams. open connects through FfDecoder with network protocols only, with a
 * time-out enforced by the interrupt callback. It then reads the ICY headers and first metadata,
 * sizes a ring buffer and starts a reader thread. The reader decodes into the ring under m_mutex
 * and sleeps on m_space while the ring is full; read copies frames out, waits once for the
 * prebuffer, and wakes the reader. Metadata is stored with the ring position it arrived at, so
 * metaTags returns the text being heard.
 */
#include "audio/media/urlsource.h"

#include "audio/errors.h"
#include "audio/media/ffdecoder.h"
#include "audio/media/icyheaders.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <QList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace orva3::audio {

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

constexpr int kMaxMetaPackets = 32;

class UrlSource final : public Source {
public:
    // Time-outs below 100 ms are raised to 100, and the network buffer is kept between 0 and 60 s.
    UrlSource(int timeoutMs, int netBufferMs)
        : m_timeoutMs(std::max(timeoutMs, 100)), m_netBufferMs(std::clamp(netBufferMs, 0, 60000))
    {}

    ~UrlSource() override
    {
        // Setting m_stop first lets both the reader's wait and the interrupt callback see it
        // before the join.
        m_stop = true;
        m_space.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    int open(const QString &url)
    {
        QByteArray address = url.toUtf8();
        // Schemes are case-insensitive; FFmpeg's protocol lookup is not.
        const qsizetype scheme = address.indexOf("://");
        if (scheme > 0)
            address = address.left(scheme).toLower() + address.mid(scheme);
        if (address.size() >= 6 && qstrnicmp(address.constData(), "mms://", 6) == 0)
            address = "mmsh://" + address.mid(6); // MMS servers answer MMS over HTTP
        AVDictionary *opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "http,https,tcp,tls,ftp,mmsh,mmst", 0);
        av_dict_set(&opts, "icy", "1", 0);
        // FFmpeg takes these values in microseconds: 5000 ms becomes 5,000,000.
        av_dict_set_int(&opts, "rw_timeout", int64_t(m_timeoutMs) * 1000, 0);
        av_dict_set_int(&opts, "timeout", int64_t(m_timeoutMs) * 1000, 0);
        av_dict_set(&opts, "user_agent", "O.R.V.A. 3", 0);
        av_dict_set(&opts, "probesize", "65536", 0);
        // While the deadline is set, interrupted limits the whole open to one time-out.
        m_deadline = nowMs() + m_timeoutMs;
        AVIOInterruptCB cb{&UrlSource::interrupted, this};
        const int rc = m_dec.open(address, &opts, &cb, false);
        av_dict_free(&opts);
        // kErrNoNet after the server has answered means the data failed, not the network.
        if (rc == kErrNoNet && m_connected)
            return kErrFileForm; // connected, but the answer is no stream we can play
        if (rc != kOk)
            return rc;
        // From here the time-out measures silence: interrupted tracks bytes_read instead of the
        // deadline.
        m_deadline = -1;
        m_lastBytes = -1;
        m_lastProgress = nowMs();

        char *headers = nullptr;
        if (av_opt_get(m_dec.format(), "icy_metadata_headers", AV_OPT_SEARCH_CHILDREN,
                       reinterpret_cast<uint8_t **>(&headers)) >= 0 &&
            headers) {
            m_headers = icyHeaderList(QByteArray(headers));
        }
        av_free(headers);
        // Metadata present at connect time is tagged with frame 0, the start of the ring.
        takeMetadata(0);

        const int rate = m_dec.sampleRate();
        // The ring holds at least four seconds. At 44100 Hz with 10000 ms, capacity is max(176400,
        // 441000) = 441000 frames, and the prebuffer is min(441000, 330750) = 330750, since it may
        // not exceed three quarters of the ring.
        m_capacity = std::max<size_t>(size_t(rate) * 4, size_t(rate) * size_t(m_netBufferMs) / 1000);
        m_ring.assign(m_capacity * 2, 0.0f);
        m_prebuffer = std::min<size_t>(size_t(rate) * size_t(m_netBufferMs) / 1000, m_capacity * 3 / 4);
        // The thread starts only after every field it reads is set; from here on, m_dec belongs to
        // the reader.
        m_thread = std::thread([this] { readerLoop(); });
        return kOk;
    }

    int sampleRate() const override { return m_dec.sampleRate(); }
    int mediumChannels() const override { return m_dec.mediumChannels(); }
    int64_t lengthFrames() const override { return m_dec.lengthFrames(); }
    bool isNetwork() const override { return true; }
    int64_t downloadedBytes() const override { return m_downloaded.load(); }
    QByteArray headerTags() const override { return m_headers; }

    QByteArray metaTags(int64_t playedFrame) const override
    {
        std::lock_guard lock(m_mutex);
        QByteArray current;
        // Entries are in write order, so the last one at or before playedFrame wins; when none
        // qualifies, the first one is used. With entries at 0, 50000 and 90000 and playedFrame
        // 60000, the 50000 text is returned. An empty list gives a null array.
        for (const auto &[frame, text] : m_meta)
            if (frame <= playedFrame || current.isNull())
                current = text;
        return current;
    }

    bool atEnd() const override
    {
        std::lock_guard lock(m_mutex);
        // The end is reached only once the reader has stopped and every written frame has been
        // read.
        return m_readerDone && m_written == m_read;
    }

    bool stalled() const override
    {
        std::lock_guard lock(m_mutex);
        // The stream counts as stalled while the reader still runs but the ring is empty or the
        // prebuffer is not yet reached.
        return !m_readerDone && (m_written == m_read || !m_started);
    }

    int read(float *out, int frames) override
    {
        std::unique_lock lock(m_mutex);
        size_t available = size_t(m_written - m_read);
        // The prebuffer gate applies only to the first playback; after that, an underrun just
        // returns fewer frames. A reader that has ended opens the gate with whatever is buffered.
        if (!m_started) {
            if (available < m_prebuffer && !m_readerDone)
                return 0;
            m_started = true;
        }
        const size_t n = std::min(available, size_t(frames));
        for (size_t i = 0; i < n; ++i) {
            // m_written and m_read only grow. Their difference is the fill level, which never
            // exceeds m_capacity, and the modulo maps each counter to a slot.
            const size_t at = size_t((m_read + int64_t(i)) % int64_t(m_capacity));
            out[2 * i] = m_ring[2 * at];
            out[2 * i + 1] = m_ring[2 * at + 1];
        }
        m_read += int64_t(n);
        lock.unlock();
        if (n > 0)
            m_space.notify_one();
        return int(n);
    }

    bool seek(int64_t) override { return false; }

private:
    // FFmpeg asks this during every blocking read: give up when we are closing, when opening
    // takes longer than the time-out, or when no byte arrived for the time-out.
    static int interrupted(void *opaque)
    {
        // This runs on whichever thread is inside FFmpeg: the opening thread during open, the
        // reader thread afterwards.
        auto *self = static_cast<UrlSource *>(opaque);
        if (self->m_stop)
            return 1;
        const int64_t now = nowMs();
        AVFormatContext *fmt = self->m_dec.format();
        if (self->m_deadline >= 0) {
            if (fmt && fmt->pb)
                self->m_connected = true; // the server answered; what follows is its data
            return now > self->m_deadline ? 1 : 0;
        }
        // Any change in bytes_read resets the stall clock; with a 5000 ms time-out, more than 5000
        // ms without a new byte aborts the read.
        if (fmt && fmt->pb) {
            const int64_t bytes = fmt->pb->bytes_read;
            if (bytes != self->m_lastBytes) {
                self->m_lastBytes = bytes;
                self->m_lastProgress = now;
            }
        }
        return now - self->m_lastProgress > self->m_timeoutMs ? 1 : 0;
    }

    void takeMetadata(int64_t frame)
    {
        char *packet = nullptr;
        if (av_opt_get(m_dec.format(), "icy_metadata_packet", AV_OPT_SEARCH_CHILDREN,
                       reinterpret_cast<uint8_t **>(&packet)) >= 0 &&
            packet && *packet) {
            QByteArray text(packet);
            std::lock_guard lock(m_mutex);
            // Text equal to the last stored entry is not stored again.
            if (m_meta.empty() || m_meta.back().second != text) {
                m_meta.emplace_back(frame, text);
                if (m_meta.size() > kMaxMetaPackets)
                    m_meta.pop_front();
            }
        }
        av_free(packet);
    }

    void readerLoop()
    {
        while (!m_stop) {
            // The end of the data or a fatal error ends the loop and marks the reader done.
            if (!m_dec.decodeNext())
                break;
            if (AVFormatContext *fmt = m_dec.format(); fmt && fmt->pb)
                m_downloaded = avio_tell(fmt->pb);
            int64_t writtenBefore;
            {
                std::lock_guard lock(m_mutex);
                // The write position before this batch is where the batch's metadata starts to be
                // heard.
                writtenBefore = m_written;
            }
            if (m_dec.takeMetadataUpdate())
                takeMetadata(writtenBefore);
            while (m_dec.pendingFrames() > 0 && !m_stop) {
                std::unique_lock lock(m_mutex);
                // The 100 ms limit lets the loop recheck m_stop; if the ring is still full, n is 0
                // and the loop waits again.
                m_space.wait_for(lock, std::chrono::milliseconds(100),
                                 [this] { return m_stop || size_t(m_written - m_read) < m_capacity; });
                const size_t space = m_capacity - size_t(m_written - m_read);
                const size_t n = std::min(space, size_t(m_dec.pendingFrames()));
                const float *src = m_dec.pending();
                for (size_t i = 0; i < n; ++i) {
                    const size_t at = size_t((m_written + int64_t(i)) % int64_t(m_capacity));
                    m_ring[2 * at] = src[2 * i];
                    m_ring[2 * at + 1] = src[2 * i + 1];
                }
                m_written += int64_t(n);
                lock.unlock();
                m_dec.consume(int(n));
            }
        }
        // m_readerDone is set under the mutex, so read, atEnd and stalled see it consistently with
        // the counters.
        std::lock_guard lock(m_mutex);
        m_readerDone = true;
    }

    FfDecoder m_dec; // used by the opening call, then by the reader thread only
    const int m_timeoutMs;
    const int m_netBufferMs;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_deadline{-1};
    bool m_connected = false;   // the opening call's thread (interrupt callback)
    int64_t m_lastBytes = -1;   // reader thread (interrupt callback)
    int64_t m_lastProgress = 0; // reader thread (interrupt callback)
    std::atomic<int64_t> m_downloaded{0};
    QByteArray m_headers; // written before the reader starts, then read-only
    std::thread m_thread;

    // Guarded by m_mutex: the ring, its counters, the metadata list, the reader's end.
    mutable std::mutex m_mutex;
    std::condition_variable m_space;
    std::vector<float> m_ring;
    size_t m_capacity = 0;
    size_t m_prebuffer = 0;
    int64_t m_written = 0;
    int64_t m_read = 0;
    bool m_started = false;
    bool m_readerDone = false;
    std::deque<std::pair<int64_t, QByteArray>> m_meta;
};

} // namespace

std::unique_ptr<Source> openUrlSource(const QString &url, int timeoutMs, int netBufferMs)
{
    auto source = std::make_unique<UrlSource>(timeoutMs, netBufferMs);
    const int rc = source->open(url);
    if (rc != kOk) {
        // kErrFileOpen from the decoder is reported as a network error for a URL.
        setLastError(rc == kErrFileOpen ? kErrNoNet : rc);
        return nullptr;
    }
    return source;
}

} // namespace orva3::audio
