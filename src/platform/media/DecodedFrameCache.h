#pragma once
// Decoded video frames kept after they were shown or passed, so that a time asked again (a
// playhead dragged back) is shown without decoding from the key frame before it. Each frame
// is kept by its time, with the time of the frame after it in display order where that is
// known: a time is answered only where the kept frame is certainly the one on screen.
//
// Frames are copies in buffers of the cache's own, which never hold more than the limit's
// bytes all told; slots are reused for frames of the same size, so once warm keeping a frame
// allocates nothing. When full, the frames of decoders not asked lately go first, then those
// farthest from their decoder's latest time. Several decoders may share one cache (one thread
// at a time).

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace pelmora {

class DecodedFrameCache {
public:
    // Bytes of 4:2:0 pictures of this size as the cache holds them.
    static std::size_t frameBytes(int width, int height);

    explicit DecodedFrameCache(std::size_t limitBytes);
    ~DecodedFrameCache();
    DecodedFrameCache(const DecodedFrameCache&) = delete;
    DecodedFrameCache& operator=(const DecodedFrameCache&) = delete;

    std::size_t limitBytes() const { return limit_; }
    // The bytes of every buffer the cache holds, frames kept or slots free.
    std::size_t heldBytes() const { return held_; }
    std::size_t frames() const;
    // How many frames of this size fit within the limit.
    int capacity(int width, int height) const;

    // The time `source` (any number naming one decoder) asked last: its frames farthest from
    // it go first.
    void asked(std::uintptr_t source, std::int64_t ticks);
    bool holds(std::uintptr_t source, std::int64_t ticks) const;
    // Keeps a copy of `frame`, shown from `ticks`; `nextTicks` is the next frame's time, or -1
    // when not known yet. False when it is not kept (no room nearer the latest time).
    bool keep(std::uintptr_t source, const AVFrame& frame, std::int64_t ticks,
              std::int64_t nextTicks);
    // The frame after the kept one at `ticks` is at `nextTicks`.
    void link(std::uintptr_t source, std::int64_t ticks, std::int64_t nextTicks);
    // The kept frame on screen at `ticks` (the latest at or before `ticks + tolerance` whose
    // next frame lies after it), with its own time; null when none is known to be.
    const AVFrame* find(std::uintptr_t source, std::int64_t ticks, std::int64_t tolerance,
                        std::int64_t* frameTicks) const;
    // Lets go of one source's frames (its buffers stay for others), or of everything.
    void forget(std::uintptr_t source);
    void clear();

private:
    struct Slot {
        AVFrame* frame = nullptr;  // buffers of our own; empty when never filled
        std::size_t bytes = 0;
        bool used = false;
        std::uintptr_t source = 0;
        std::int64_t ticks = 0;
        std::int64_t next = -1;
    };
    struct Source {
        std::uintptr_t id = 0;
        std::int64_t near = 0;
        std::uint64_t lastAsk = 0;
    };
    const Source* sourceOf(std::uintptr_t source) const;
    // How little a kept frame is worth: those of sources not asked lately first, then the
    // farthest from their source's time.
    std::int64_t cost(const Slot& slot) const;
    void release(Slot& slot);
    bool allocate(Slot& slot, const AVFrame& like);

    std::size_t limit_;
    std::size_t held_ = 0;
    std::vector<Slot> slots_;
    std::vector<Source> sources_;
    std::uint64_t asks_ = 0;
};

}  // namespace pelmora
