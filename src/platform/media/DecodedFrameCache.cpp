/*
 * Keeps copies of decoded frames within a byte limit and finds them again by source and time.
 * asked() notes where each source is being read, cost() measures a frame's distance from there,
 * and keep() gives up the costliest frame when room runs out. A frame can be found only once the
 * time of its successor is known, from keep() itself or from a later link(). Dropped frames
 * usually leave their buffers in the slot for the next frame of the same size. Nothing here takes
 * a lock.
 */
#include "platform/media/DecodedFrameCache.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace pelmora {
namespace {

// The size calculation and the plane layout in allocate() must use the same alignment, or the
// planes would run past the buffer.
constexpr int kAlign = 32;

std::size_t bytesOf(AVPixelFormat format, int width, int height) {
    const int size = av_image_get_buffer_size(format, width, height, kAlign);
    return size > 0 ? std::size_t(size) : 0;
}

}  // namespace

std::size_t DecodedFrameCache::frameBytes(int width, int height) {
    return bytesOf(AV_PIX_FMT_YUV420P, width, height);
}

DecodedFrameCache::DecodedFrameCache(std::size_t limitBytes) : limit_(limitBytes) {}

DecodedFrameCache::~DecodedFrameCache() {
    for (Slot& slot : slots_) av_frame_free(&slot.frame);
}

std::size_t DecodedFrameCache::frames() const {
    return std::size_t(std::count_if(slots_.begin(), slots_.end(),
                                     [](const Slot& s) { return s.used; }));
}

int DecodedFrameCache::capacity(int width, int height) const {
    // Counts frames as 8-bit 4:2:0. At 1920×1080 one takes 3110400 bytes, so a limit of 268435456
    // holds 86; formats with more bytes per pixel fit fewer.
    const std::size_t bytes = frameBytes(width, height);
    return bytes > 0 ? int(limit_ / bytes) : 0;
}

const DecodedFrameCache::Source* DecodedFrameCache::sourceOf(std::uintptr_t source) const {
    for (const Source& s : sources_)
        if (s.id == source) return &s;
    return nullptr;
}

void DecodedFrameCache::asked(std::uintptr_t source, std::int64_t ticks) {
    // Every call moves the count on, so a source's age is measured in asks made to the whole
    // cache, not in time.
    ++asks_;
    for (Source& s : sources_) {
        if (s.id == source) {
            s.near = ticks;
            s.lastAsk = asks_;
            return;
        }
    }
    sources_.push_back({source, ticks, asks_});
}

bool DecodedFrameCache::holds(std::uintptr_t source, std::int64_t ticks) const {
    return std::any_of(slots_.begin(), slots_.end(), [&](const Slot& s) {
        return s.used && s.source == source && s.ticks == ticks;
    });
}

std::int64_t DecodedFrameCache::cost(const Slot& slot) const {
    // Decoders asked within the last few asks are in use (several clips of one frame, each
    // asked per frame); the frames of any other matter less than any of theirs.
    constexpr std::uint64_t kLately = 8;
    // The costs form three tiers that don't overlap: the plain distance for a source asked lately,
    // kStale plus the distance for an older one, and twice kStale for one that was never asked
    // about. A quarter of the number range leaves these sums room.
    constexpr std::int64_t kStale = std::numeric_limits<std::int64_t>::max() / 4;
    const Source* source = sourceOf(slot.source);
    if (!source) return kStale * 2;
    const std::int64_t distance = std::min(std::abs(slot.ticks - source->near), kStale - 1);
    return asks_ - source->lastAsk > kLately ? kStale + distance : distance;
}

void DecodedFrameCache::release(Slot& slot) {
    // Takes back exactly what allocate() added to `held_`. With `bytes` set to 0, a second release
    // of the slot changes nothing.
    held_ -= slot.bytes;
    slot.bytes = 0;
    slot.used = false;
    av_frame_unref(slot.frame);
}

bool DecodedFrameCache::allocate(Slot& slot, const AVFrame& like) {
    const auto format = AVPixelFormat(like.format);
    const std::size_t bytes = bytesOf(format, like.width, like.height);
    // Being over the limit is an ordinary outcome: keep() answers it by freeing something and
    // trying again.
    if (bytes == 0 || held_ + bytes > limit_) return false;
    if (!slot.frame && !(slot.frame = av_frame_alloc())) return false;
    AVFrame* f = slot.frame;
    f->buf[0] = av_buffer_alloc(bytes);
    if (!f->buf[0]) return false;
    if (av_image_fill_arrays(f->data, f->linesize, f->buf[0]->data, format, like.width,
                             like.height, kAlign) < 0) {
        av_frame_unref(f);
        return false;
    }
    f->format = like.format;
    f->width = like.width;
    f->height = like.height;
    slot.bytes = bytes;
    held_ += bytes;
    return true;
}

bool DecodedFrameCache::keep(std::uintptr_t source, const AVFrame& frame, std::int64_t ticks,
                             std::int64_t nextTicks) {
    if (frame.width <= 0 || frame.height <= 0 || !frame.data[0]) return false;
    for (Slot& s : slots_) {
        if (s.used && s.source == source && s.ticks == ticks) {
            // The frame is already kept, so only the successor's time can be new. An unknown one,
            // below 0, doesn't wipe out a known one.
            if (nextTicks >= 0) s.next = nextTicks;
            return true;
        }
    }
    Slot incoming;
    incoming.source = source;
    incoming.ticks = ticks;
    // Measured from the last asked() of this source. Without one the cost is the highest there is,
    // so the frame can use free room but can't push out another.
    const std::int64_t worth = cost(incoming);
    const auto fits = [&](const Slot& s) {
        // A slot whose buffers someone else still holds is not written over.
        return s.frame && s.frame->buf[0] && s.frame->width == frame.width &&
               s.frame->height == frame.height && s.frame->format == frame.format &&
               av_frame_is_writable(s.frame);
    };
    Slot* slot = nullptr;
    for (Slot& s : slots_) {
        if (!s.used && fits(s)) {
            slot = &s;
            break;
        }
    }
    while (!slot) {
        // New buffers where they fit; else free slots of another size give theirs up; else
        // the least worth kept frame, when it is worth less than this one.
        Slot* empty = nullptr;
        for (Slot& s : slots_)
            if (!s.used && !(s.frame && s.frame->buf[0])) empty = &s;
        if (!empty) {
            slots_.push_back({});
            empty = &slots_.back();
        }
        if (allocate(*empty, frame)) {
            slot = empty;
            break;
        }
        Slot* spare = nullptr;
        // An unused slot that still has buffers was passed over above because of its size, its
        // format or a reference held elsewhere. Its bytes still count against the limit, so they
        // are given up before any kept frame is.
        for (Slot& s : slots_)
            if (!s.used && s.frame && s.frame->buf[0]) spare = &s;
        if (spare) {
            release(*spare);
            continue;
        }
        Slot* least = nullptr;
        for (Slot& s : slots_)
            if (s.used && (!least || cost(s) > cost(*least))) least = &s;
        // With the source last asked at 100, a frame at 130 costs 30 and replaces one at 400,
        // which costs 300. A frame at 500 costs 400 and is refused, as is a tie. Every round frees
        // something, fills a slot or returns, so the loop ends.
        if (!least || cost(*least) <= worth) return false;
        const bool reusable = fits(*least);
        least->used = false;
        if (reusable) {
            slot = least;
        } else {
            release(*least);
        }
    }
    // This copies only the pixels, which is why the colour description and timestamps are set by
    // hand below. On failure the slot stays unused but keeps its buffers.
    if (av_frame_copy(slot->frame, &frame) < 0) {
        slot->used = false;
        return false;
    }
    AVFrame& kept = *slot->frame;
    kept.colorspace = frame.colorspace;
    kept.color_range = frame.color_range;
    kept.color_primaries = frame.color_primaries;
    kept.color_trc = frame.color_trc;
    kept.chroma_location = frame.chroma_location;
    kept.sample_aspect_ratio = frame.sample_aspect_ratio;
    kept.pts = frame.pts;
    kept.best_effort_timestamp = frame.best_effort_timestamp;
    slot->used = true;
    slot->source = source;
    slot->ticks = ticks;
    slot->next = nextTicks;
    return true;
}

void DecodedFrameCache::link(std::uintptr_t source, std::int64_t ticks, std::int64_t nextTicks) {
    for (Slot& s : slots_) {
        if (s.used && s.source == source && s.ticks == ticks) {
            s.next = nextTicks;
            return;
        }
    }
}

const AVFrame* DecodedFrameCache::find(std::uintptr_t source, std::int64_t ticks,
                                       std::int64_t tolerance, std::int64_t* frameTicks) const {
    const Slot* best = nullptr;
    for (const Slot& s : slots_) {
        // Picks the latest kept frame that starts no later than the time asked for, with the
        // tolerance allowed.
        if (s.used && s.source == source && s.ticks <= ticks + tolerance &&
            (!best || s.ticks > best->ticks))
            best = &s;
    }
    // A gap in the cache must not be answered with the frame before it. With a frame at 0 whose
    // successor is at 40, tick 39 and tolerance 1 give null unless the frame at 40 is kept as
    // well.
    if (!best || best->next < 0 || best->next <= ticks + tolerance) return nullptr;
    if (frameTicks) *frameTicks = best->ticks;
    return best->frame;
}

void DecodedFrameCache::forget(std::uintptr_t source) {
    // The slots become free but keep their buffers, which stay counted in `held_` until they are
    // reused or released.
    for (Slot& s : slots_)
        if (s.used && s.source == source) s.used = false;
    sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                  [&](const Source& s) { return s.id == source; }),
                   sources_.end());
}

void DecodedFrameCache::clear() {
    for (Slot& s : slots_) release(s);
    slots_.clear();
    sources_.clear();
}

}  // namespace pelmora
