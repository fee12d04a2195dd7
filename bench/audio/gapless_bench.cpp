// The cost of gapless joins in the mixer: ten minutes of a constant source rendered to an
// unpaced null output as one channel, and as 1-second channels each queued behind the one
// before (599 joins). The two times should be equal within noise.
//   bench_audio_gapless [google-benchmark flags]
#include "audio/engine.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <vector>

using namespace orva3::audio;

namespace {

constexpr int kRate = 44100;
constexpr int64_t kTotalFrames = int64_t(kRate) * 600;

// Yields 0.25 on both channels for a fixed number of frames, so the measured cost does not depend
// on decoding.
class ConstSource final : public Source {
public:
    explicit ConstSource(int64_t frames) : m_frames(frames) {}
    int sampleRate() const override { return kRate; }
    int read(float *out, int frames) override
    {
        // Clamped to the frames left, so the last read returns fewer frames and later reads return
        // 0.
        const int n = int(std::min<int64_t>(frames, m_frames - m_pos));
        std::fill(out, out + 2 * n, 0.25f);
        m_pos += n;
        return n;
    }
    bool atEnd() const override { return m_pos >= m_frames; }
    bool seek(int64_t frame) override
    {
        m_pos = frame;
        return true;
    }
    int64_t lengthFrames() const override { return m_frames; }

private:
    int64_t m_frames;
    int64_t m_pos = 0;
};

void playInPieces(benchmark::State &state)
{
    // 600 pieces give kTotalFrames / 600 = 44100 frames, one second each; 1 gives a single
    // 600-second channel.
    const int pieces = int(state.range(0));
    Engine &e = Engine::instance();
    OutputSpec spec;
    spec.kind = OutputSpec::Null;
    spec.realTime = false;
    e.init(0, kRate, spec);
    for (auto _ : state) {
        // Creating, chaining and freeing the channels all run with timing paused, so only the span
        // from channelPlay to the end sync is measured.
        state.PauseTiming();
        std::vector<Handle> channels;
        for (int i = 0; i < pieces; ++i)
            channels.push_back(e.streamCreateFromSource(std::make_unique<ConstSource>(kTotalFrames / pieces),
                                                        0, ChannelKind::Stream));
        for (int i = 0; i + 1 < pieces; ++i)
            e.channelSetNext(channels[size_t(i)], channels[size_t(i) + 1]);
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        // The end sync on the last channel sets done under the mutex; the predicate wait returns
        // at once if the sync fired before the wait began.
        e.channelSetSync(channels.back(), kSyncEnd, 0, [&](Handle, Handle) {
            std::lock_guard lock(m);
            done = true;
            cv.notify_all();
        });
        state.ResumeTiming();
        e.channelPlay(channels.front());
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return done; });
        }
        state.PauseTiming();
        for (const Handle h : channels)
            e.streamFree(h);
        state.ResumeTiming();
    }
    state.counters["x_realtime"] =
        benchmark::Counter(600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    e.free();
}
// Uses real time because this thread only waits while the engine renders.
BENCHMARK(playInPieces)->Arg(1)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
