#pragma once
// Sleeps the mixer so that blocks leave at the speed they would be heard.

#include <chrono>
#include <thread>

namespace orva3::audio {

class Pacer {
public:
    explicit Pacer(int rate) : m_rate(rate) {}
    void reset() { m_running = false; }
    void pace(int frames)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!m_running || now - m_due > std::chrono::milliseconds(200)) {
            m_due = now; // (re)start, or we fell far behind: do not rush to catch up
            m_running = true;
        }
        m_due += std::chrono::microseconds(int64_t(frames) * 1000000 / m_rate);
        std::this_thread::sleep_until(m_due);
    }

private:
    int m_rate;
    bool m_running = false;
    std::chrono::steady_clock::time_point m_due;
};

} // namespace orva3::audio
