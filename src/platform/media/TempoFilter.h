#pragma once
// Changes the tempo of interleaved float sound while keeping its pitch (libavfilter's atempo,
// chained for factors beyond one stage's range). Feed a stretch in, mark its end, and take
// out about input / tempo frames.
//
// One thread at a time. Once set up, pushing and pulling reuse pooled buffers.

#include <cstddef>
#include <memory>

#include "platform/media/MediaError.h"

namespace pelmora {

class TempoFilter {
public:
    // Throws MediaError `format` when the filters cannot be made.
    TempoFilter(int sampleRate, int channels);
    ~TempoFilter();
    TempoFilter(const TempoFilter&) = delete;
    TempoFilter& operator=(const TempoFilter&) = delete;

    // Starts a new stretch played `tempo` times as fast (source frames per output frame),
    // dropping whatever was buffered. Throws MediaError `range` for a tempo not above 0 or not
    // finite, `format` when the filters cannot be made.
    void reset(double tempo);
    double tempo() const;
    // Largest push.
    static constexpr std::size_t kMaxPush = 4096;
    // Hands up to kMaxPush source frames in.
    void push(const float* in, std::size_t frames);
    // The stretch has ended: what is buffered comes out.
    void finish();
    // Takes up to `capacity` frames out; 0 when nothing is ready (push more, or the stretch
    // is over).
    std::size_t pull(float* out, std::size_t capacity);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace pelmora
