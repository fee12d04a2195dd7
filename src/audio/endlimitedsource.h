#pragma once
// A decoder that ends at a given frame, as if its file ended there: what the engine puts in front
// of a channel's decoder for Engine::channelSetEndPosition (a track of an album's CUE sheet ends
// where the next track starts). Internal to the engine.

#include "audio/source.h"

#include <algorithm>
#include <memory>

namespace orva3::audio {

class EndLimitedSource final : public Source {
public:
    EndLimitedSource(std::unique_ptr<Source> inner, int64_t endFrame)
        : m_inner(std::move(inner)), m_end(std::max<int64_t>(endFrame, 0))
    {}

    void setEnd(int64_t endFrame) { m_end = std::max<int64_t>(endFrame, 0); }

    int sampleRate() const override { return m_inner->sampleRate(); }
    int mediumChannels() const override { return m_inner->mediumChannels(); }
    int read(float *out, int frames) override
    {
        const int64_t left = m_end - m_frame;
        if (left <= 0)
            return 0;
        const int got = m_inner->read(out, int(std::min<int64_t>(frames, left)));
        m_frame += got;
        return got;
    }
    bool atEnd() const override { return m_frame >= m_end || m_inner->atEnd(); }
    bool seek(int64_t frame) override
    {
        if (frame > m_end || !m_inner->seek(frame))
            return false;
        m_frame = frame;
        return true;
    }
    int64_t lengthFrames() const override
    {
        const int64_t inner = m_inner->lengthFrames();
        return inner < 0 ? m_end : std::min(inner, m_end);
    }
    QString title() const override { return m_inner->title(); }

private:
    std::unique_ptr<Source> m_inner;
    int64_t m_end;
    int64_t m_frame = 0;
};

} // namespace orva3::audio
