#pragma once
// The bytes between the capture thread and the writer: a single-producer, single-consumer ring
// with no lock. The capture thread (SDL's callback) only pushes; the user-interface thread only
// pops. A block that does not fit whole is dropped and counted, never waited for: the capture
// thread must not block.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orva3::recorder {

class CaptureRing {
public:
    explicit CaptureRing(size_t capacity = 131072) : m_data(capacity) {}

    size_t capacity() const { return m_data.size(); }
    // Bytes waiting (either thread may ask; exact for the consumer).
    size_t size() const
    {
        return size_t(m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_acquire));
    }
    uint64_t droppedBytes() const { return m_dropped.load(std::memory_order_relaxed); }
    uint64_t pushedBytes() const { return m_written.load(std::memory_order_relaxed); }

    // Producer: appends the block, or drops all of it when it does not fit.
    bool push(const void *data, size_t bytes)
    {
        const uint64_t w = m_written.load(std::memory_order_relaxed);
        const uint64_t r = m_read.load(std::memory_order_acquire);
        if (bytes > m_data.size() - size_t(w - r)) {
            m_dropped.fetch_add(bytes, std::memory_order_relaxed);
            return false;
        }
        const size_t at = size_t(w % m_data.size());
        const size_t first = std::min(bytes, m_data.size() - at);
        std::memcpy(m_data.data() + at, data, first);
        std::memcpy(m_data.data(), static_cast<const uint8_t *>(data) + first, bytes - first);
        m_written.store(w + bytes, std::memory_order_release);
        return true;
    }

    // Consumer: takes up to bytes from the front; returns how many.
    size_t pop(void *out, size_t bytes)
    {
        const uint64_t r = m_read.load(std::memory_order_relaxed);
        const uint64_t w = m_written.load(std::memory_order_acquire);
        const size_t n = std::min(bytes, size_t(w - r));
        const size_t at = size_t(r % m_data.size());
        const size_t first = std::min(n, m_data.size() - at);
        std::memcpy(out, m_data.data() + at, first);
        std::memcpy(static_cast<uint8_t *>(out) + first, m_data.data(), n - first);
        m_read.store(r + n, std::memory_order_release);
        return n;
    }

    // Consumer, while the producer is stopped: forgets everything waiting and the counters.
    void reset()
    {
        m_read.store(0, std::memory_order_relaxed);
        m_written.store(0, std::memory_order_relaxed);
        m_dropped.store(0, std::memory_order_relaxed);
    }

private:
    std::vector<uint8_t> m_data;
    std::atomic<uint64_t> m_written{0}; // producer's count
    std::atomic<uint64_t> m_read{0};    // consumer's count
    std::atomic<uint64_t> m_dropped{0};
};

} // namespace orva3::recorder
