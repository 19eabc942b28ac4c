#include "platform/media/VideoDecoder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/imaging/YuvSource.h"
#include "platform/media/DecodedFrameCache.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/ScalerPicture.h"

namespace pelmora {
namespace {

constexpr AVRational kTickBase{1, int(VideoDecoder::kTicksPerSecond)};
// A frame within a tick of the asked time counts as at it: tick rounding of speed changes must
// not show the frame before.
constexpr std::int64_t kTolerance = 1;
// Further ahead than this, a seek beats decoding every frame in between.
constexpr std::int64_t kFarAhead = 3 * VideoDecoder::kTicksPerSecond;
// Pictures kept for reuse.
constexpr std::size_t kPooled = 4;
// A seek a short way back decodes every frame this close before its time, for a drag going on
// backwards to find kept: more makes that one seek dearer than the few it spares.
constexpr int kDecodedBeforeBack = 8;

// A decoded frame's planes, held by reference for a caller that takes them as they are.
struct HeldPlanes {
    av::Frame frame = av::makeFrame();
    YuvSource source;
};

// Whether the frame's conversion to BGRA is the plain one from BT.709 in limited range at its
// own size: then an encoder tagged so takes its planes unchanged.
bool encoderLayout(const AVFrame& frame, const QImage& picture) {
    const bool untagged709 = frame.colorspace == AVCOL_SPC_UNSPECIFIED && frame.height >= 720;
    return frame.format == AV_PIX_FMT_YUV420P && frame.color_range != AVCOL_RANGE_JPEG &&
           (frame.colorspace == AVCOL_SPC_BT709 || untagged709) && frame.width % 2 == 0 &&
           frame.height % 2 == 0 && picture.width() == frame.width &&
           picture.height() == frame.height;
}

struct Decoded {
    av::Frame frame = av::makeFrame();
    std::int64_t ticks = 0;
    bool valid = false;
    bool keepable = false;  // given at or after the first key frame since the seek
    void clear() {
        av_frame_unref(frame.get());
        valid = false;
    }
};

// The frame on screen at a time: the decoder's own or one kept in the cache.
struct Shown {
    const AVFrame* frame = nullptr;
    std::int64_t ticks = 0;
};

}  // namespace

struct VideoDecoder::State {
    av::InputContext input;
    AVStream* stream = nullptr;
    av::CodecContext decoder;
    av::Packet packet = av::makePacket();
    std::int64_t origin = 0;         // stream start, stream time base
    std::int64_t frameTicks = 2000;  // one frame's length
    Decoded current, pending;
    bool drained = false;  // the decoder has given its last frame
    bool flushing = false;
    int seeks = 0;
    // Catching up after a seek: frames that nothing references and that lie well before the
    // time sought are not decoded. The latest such frame's time tells whether one of them
    // would have been the frame on screen after all (a gap in the frames), which redoes the
    // seek decoding everything.
    std::int64_t catchUpTo = -1;                       // none when not catching up
    std::int64_t latestSkippable = AV_NOPTS_VALUE;     // ticks, among packets sent skippable
    bool skipsUnshown = true;
    int skippablePackets = 0;
    // Where the last seek landed: the decoding time of the first packet read after it (ticks);
    // none before that packet.
    bool landing = false;
    std::int64_t landedAt = AV_NOPTS_VALUE;
    // Frames passed are kept here for a time asked again; none without a cache. Only frames
    // from the first key frame given after a seek on are kept (frames before it in display
    // order may lack their references), each linked to the next one given unless a packet
    // dropped unseen lies between them. While catching up only frames from `keepFrom` on are
    // copied.
    std::shared_ptr<DecodedFrameCache> cache;
    bool keyFrameGiven = false;
    std::int64_t droppedUpTo = AV_NOPTS_VALUE;  // ticks: the latest packet dropped since the seek
    std::int64_t keepFrom = -1;
    // A seek back (a playhead dragged back) decodes every frame within this many ticks before
    // its time, so that the frames just before it are kept for the drag going on backwards.
    std::int64_t decodedBefore = 0;
    Shown given;  // what shownAt gave last
    // Asked before each frame decoded; the call under way ends once it answers true.
    const std::function<bool()>* stop = nullptr;
    bool stopped = false;

    // Conversion to 32-bit BGRA.
    SwsContext* scaler = nullptr;            // owned, freed in the destructor
    const SwsContext* configured = nullptr;  // the scaler the colour details were set on
    int scalerColours = -1;  // what the colour details were set from (see convert)
    std::vector<QImage> pool;
    std::size_t nextReplaced = 0;
    int shown = -1;  // pool slot of the picture last given
    std::int64_t shownTicks = -1;
    int maxSide = 0;  // 0: pictures at the stored size
    // The planes of the picture last given, from a pool of holders reused once let go.
    std::vector<std::shared_ptr<HeldPlanes>> heldPlanes;
    std::shared_ptr<const YuvSource> shownPlanes;

    ~State() {
        sws_freeContext(scaler);
        if (cache) cache->forget(cacheSource());
    }

    std::int64_t ticksOf(const AVFrame& frame) const {
        std::int64_t pts = frame.best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = frame.pts;
        if (pts == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
        return av_rescale_q(pts - origin, stream->time_base, kTickBase);
    }

    // The next frame in decoding order into `into`; false at the end or on a failure.
    bool decodeNext(Decoded& into) {
        into.clear();
        for (;;) {
            const int received = avcodec_receive_frame(decoder.get(), into.frame.get());
            if (received == 0) {
                const std::int64_t t = ticksOf(*into.frame);
                if (t == AV_NOPTS_VALUE) {
                    av_frame_unref(into.frame.get());
                    continue;
                }
                into.ticks = t;
                into.valid = true;
                if (into.frame->key_frame) keyFrameGiven = true;
                into.keepable = keyFrameGiven;
                return true;
            }
            if (received != AVERROR(EAGAIN) || flushing) return false;
            const int read = av_read_frame(input.get(), packet.get());
            if (read < 0) {
                flushing = true;
                if (avcodec_send_packet(decoder.get(), nullptr) < 0) return false;
                continue;
            }
            if (packet->stream_index == stream->index) {
                if (landing) {
                    landing = false;
                    const std::int64_t at = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
                    if (at != AV_NOPTS_VALUE)
                        landedAt = av_rescale_q(at - origin, stream->time_base, kTickBase);
                }
                markSkippable(*packet);
                const int sent = avcodec_send_packet(decoder.get(), packet.get());
                av_packet_unref(packet.get());
                if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                    return false;
            } else {
                av_packet_unref(packet.get());
            }
        }
    }

    // Lets the decoder drop the packet's frame when no frame refers to it and at least two
    // frames' time lies between it and the time sought; any other frame is decoded in full.
    void markSkippable(const AVPacket& sent) {
        AVDiscard discard = AVDISCARD_DEFAULT;
        if (catchUpTo >= 0 && sent.pts != AV_NOPTS_VALUE) {
            const std::int64_t t = av_rescale_q(sent.pts - origin, stream->time_base, kTickBase);
            if (t + std::max(2 * frameTicks, decodedBefore) <= catchUpTo) {
                discard = AVDISCARD_NONREF;
                latestSkippable =
                    latestSkippable == AV_NOPTS_VALUE ? t : std::max(latestSkippable, t);
                droppedUpTo = droppedUpTo == AV_NOPTS_VALUE ? t : std::max(droppedUpTo, t);
                ++skippablePackets;
            }
        }
        // Frame threads take the setting with each packet they are handed.
        decoder->skip_frame = discard;
    }

    std::uintptr_t cacheSource() const { return reinterpret_cast<std::uintptr_t>(this); }

    // Keeps a frame leaving the decoder's hands; `next` is the frame given after it, if any.
    void pass(const Decoded& frame, const Decoded* next) {
        if (!cache || !frame.valid || !frame.keepable) return;
        if (catchUpTo >= 0 && frame.ticks < keepFrom) return;
        const bool linked = next && next->valid &&
                            (droppedUpTo == AV_NOPTS_VALUE || frame.ticks >= droppedUpTo);
        cache->keep(cacheSource(), *frame.frame, frame.ticks, linked ? next->ticks : -1);
    }

    void endCatchUp() {
        catchUpTo = -1;
        latestSkippable = AV_NOPTS_VALUE;
        decoder->skip_frame = AVDISCARD_DEFAULT;
    }

    // A seek for `ticks` to the key frame at or before `from` (ticks too, by default the same).
    void seek(std::int64_t ticks, bool skipping, std::int64_t from = -1) {
        ++seeks;
        // A short way back from the frames at hand: a drag going backwards.
        const bool back = cache && current.valid && ticks < current.ticks &&
                          ticks + kFarAhead > current.ticks;
        pass(current, &pending);
        pass(pending, nullptr);
        keyFrameGiven = false;
        droppedUpTo = AV_NOPTS_VALUE;
        const std::int64_t position = from >= 0 ? from : std::max<std::int64_t>(ticks, 0);
        const std::int64_t target = origin + av_rescale_q(position, kTickBase, stream->time_base);
        if (av_seek_frame(input.get(), stream->index, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(input.get(), stream->index, origin, AVSEEK_FLAG_BACKWARD);
        landing = true;
        landedAt = AV_NOPTS_VALUE;
        avcodec_flush_buffers(decoder.get());
        current.clear();
        pending.clear();
        drained = flushing = false;
        endCatchUp();
        if (skipping && skipsUnshown) catchUpTo = std::max<std::int64_t>(ticks, 0);
        // A seek made again for the same time (from earlier) keeps the first one's window.
        if (cache && from < 0) {
            const int kept =
                std::min(cache->capacity(decoder->width, decoder->height), kDecodedBeforeBack);
            const std::int64_t window = back ? kept * frameTicks : 2 * frameTicks;
            decodedBefore = back ? window : 0;
            keepFrom = std::max<std::int64_t>(ticks, 0) - window;
        }
    }

    // The frame on screen at `ticks`, from the frames at hand or kept; null when none.
    const Shown* shownAt(std::int64_t ticks) {
        if (cache) {
            cache->asked(cacheSource(), ticks);
            const bool atHand = current.valid && current.ticks <= ticks + kTolerance &&
                                pending.valid && pending.ticks > ticks + kTolerance;
            if (!atHand) {
                if (const AVFrame* kept =
                        cache->find(cacheSource(), ticks, kTolerance, &given.ticks)) {
                    given.frame = kept;
                    return &given;
                }
            }
        }
        const Decoded* decoded = frameAt(ticks);
        if (!decoded) return nullptr;
        given = {decoded->frame.get(), decoded->ticks};
        return &given;
    }

    // The decoded frame on screen at `ticks`; null when none.
    const Decoded* frameAt(std::int64_t ticks) {
        const Decoded* found = decodeTo(ticks, true);
        // Stopped part way: the catch-up stays, so the next time knows what was skipped.
        if (stopped) return nullptr;
        // A skipped frame later than the one found, yet not after the time: it was the frame
        // on screen (frames with a gap), so the seek is made again without skipping.
        if (latestSkippable != AV_NOPTS_VALUE) {
            const std::int64_t shownAt = found ? found->ticks : AV_NOPTS_VALUE;
            const bool missed = latestSkippable <= ticks + kTolerance &&
                                (shownAt == AV_NOPTS_VALUE || shownAt < latestSkippable ||
                                 shownAt > ticks + kTolerance);
            if (missed) {
                seek(ticks, false);
                found = decodeTo(ticks, false);
                if (stopped) return nullptr;
            }
        }
        endCatchUp();
        return found;
    }

    const Decoded* decodeTo(std::int64_t ticks, bool skipping) {
        // A catch-up stopped part way skipped frames only before its own time: reading on
        // to a later time skips nothing that time shows, an earlier one needs a new seek.
        bool stoppedEarlier = false;
        if (catchUpTo >= 0) {
            if (ticks < catchUpTo)
                stoppedEarlier = true;
            else
                catchUpTo = ticks;
        }
        if (current.valid) {
            const bool behind = ticks + kTolerance < current.ticks;
            const bool farAhead = ticks > current.ticks + kFarAhead &&
                                  (!pending.valid || ticks > pending.ticks + kFarAhead);
            if (behind || farAhead || stoppedEarlier) seek(ticks, skipping);
        } else if ((pending.valid && ticks + kTolerance < pending.ticks && seeks > 0) ||
                   stoppedEarlier) {
            seek(ticks, skipping);
        }
        std::int64_t earlierLanding = AV_NOPTS_VALUE;
        for (;;) {
            if (pending.valid) {
                if (pending.ticks > ticks + kTolerance) {
                    // Nothing at or before the time since the seek: in an open GOP frames shown
                    // before a key frame follow it in decoding order, and a seek to their time
                    // lands on that key frame (its decoding time is before theirs). Seeking
                    // again from before it reaches the key frame before; each seek lands earlier
                    // than the last, so this ends.
                    if (!current.valid && landedAt != AV_NOPTS_VALUE && landedAt > 0 &&
                        (earlierLanding == AV_NOPTS_VALUE || landedAt < earlierLanding)) {
                        earlierLanding = landedAt;
                        seek(ticks, skipping, landedAt - 1);
                        continue;
                    }
                    break;
                }
                pass(current, &pending);
                std::swap(current, pending);
                pending.clear();
                continue;
            }
            if (drained) break;
            if (stop && *stop && (*stop)()) {
                stopped = true;
                return nullptr;
            }
            if (!decodeNext(pending)) {
                drained = true;
                break;
            }
        }
        if (current.valid) {
            // Past the last frame's own time nothing is on screen.
            if (drained && ticks >= current.ticks + 2 * frameTicks) return nullptr;
            return &current;
        }
        return pending.valid ? &pending : nullptr;
    }

    // The frame's planes held by a holder nobody else holds (a new one when all are held).
    std::shared_ptr<const YuvSource> hold(const AVFrame& frame) {
        std::shared_ptr<HeldPlanes> holder;
        for (const std::shared_ptr<HeldPlanes>& h : heldPlanes) {
            if (h.use_count() == 1) {
                holder = h;
                break;
            }
        }
        if (!holder) {
            holder = std::make_shared<HeldPlanes>();
            if (!holder->frame) return nullptr;
            heldPlanes.push_back(holder);
        }
        AVFrame* f = holder->frame.get();
        av_frame_unref(f);
        if (av_frame_ref(f, &frame) < 0) return nullptr;
        holder->source = {{f->data[0], f->data[1], f->data[2], f->linesize[0], f->linesize[1],
                           f->linesize[2]},
                          f->width,
                          f->height};
        return std::shared_ptr<const YuvSource>(holder, &holder->source);
    }

    // A pooled picture nobody else holds (a new one when all are held).
    int freePicture(int width, int height) {
        for (std::size_t i = 0; i < pool.size(); ++i) {
            QImage& picture = pool[i];
            if (picture.width() == width && picture.height() == height && picture.isDetached())
                return int(i);
        }
        QImage made = makeScalerPicture(width, height, QImage::Format_ARGB32_Premultiplied);
        if (made.isNull()) return -1;
        if (pool.size() < kPooled) {
            pool.push_back(std::move(made));
            return int(pool.size() - 1);
        }
        // Every picture is still held: the oldest is left to its holders.
        const int slot = int(nextReplaced++ % pool.size());
        pool[std::size_t(slot)] = std::move(made);
        return slot;
    }

    // The size pictures are made at for a frame of this size.
    std::pair<int, int> pictureSize(int width, int height) const {
        const int longer = std::max(width, height);
        if (maxSide <= 0 || longer <= maxSide) return {width, height};
        const double scale = double(maxSide) / double(longer);
        return {std::max(1, int(width * scale + 0.5)), std::max(1, int(height * scale + 0.5))};
    }

    bool convert(const AVFrame& frame, QImage& picture) {
        const auto format = static_cast<AVPixelFormat>(scalerSourceFormat(frame));
        // Shrinking averages whole areas, with the colours converted at full chroma
        // resolution: the default chroma path leaves a darker edge row on a flat picture.
        const bool shrinks = picture.width() != frame.width || picture.height() != frame.height;
        // 4:2:0 at its own size: libswscale's bytes from our vector code, in bands side by side.
        if (!shrinks &&
            convertYuv420Frame(frame, picture,
                               frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601)) {
            return true;
        }
        const int flags =
            shrinks ? SWS_AREA | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT : SWS_BILINEAR;
        scaler = sws_getCachedContext(scaler, frame.width, frame.height, format, picture.width(),
                                      picture.height(), AV_PIX_FMT_BGRA, flags, nullptr, nullptr,
                                      nullptr);
        if (!scaler) return false;
        // What setScalerColours reads: the matrix tag (with the size class of an untagged
        // frame) and the range (with the "J" formats').
        const int colours = (int(frame.colorspace) * 2 + (frame.height >= 720 ? 1 : 0)) * 16 +
                            int(frame.color_range) * 2 + (format != frame.format ? 1 : 0);
        if (scaler != configured || colours != scalerColours) {
            configured = scaler;
            // An untagged frame: BT.709 from 720 rows up, as high definition is made.
            setScalerColours(*scaler, frame, frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601);
            scalerColours = colours;
        }
        // The picture is held by the pool alone: bits() writes in place.
        return scaleFrameInto(*scaler, frame, picture);
    }
};

std::unique_ptr<VideoDecoder> VideoDecoder::open(const std::filesystem::path& file,
                                                 std::string* error, int threads) {
    auto state = std::make_unique<State>();
    state->input = av::openInput(file, error);
    if (!state->input) return nullptr;
    state->stream = av::firstStream(*state->input, AVMEDIA_TYPE_VIDEO);
    if (!state->stream) {
        if (error) *error = "no video stream";
        return nullptr;
    }
    state->decoder = av::openDecoder(*state->stream, error, threads);
    if (!state->decoder || !state->packet) return nullptr;
    // Only the picture stream is demuxed into packets we keep.
    for (unsigned i = 0; i < state->input->nb_streams; ++i) {
        if (int(i) != state->stream->index) state->input->streams[i]->discard = AVDISCARD_ALL;
    }
    if (state->stream->start_time != AV_NOPTS_VALUE) state->origin = state->stream->start_time;
    const AVRational rate = state->stream->avg_frame_rate.num > 0 ? state->stream->avg_frame_rate
                                                                  : state->stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        state->frameTicks = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), kTickBase));
    return std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(state)));
}

VideoDecoder::VideoDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoDecoder::~VideoDecoder() = default;

QImage VideoDecoder::pictureAt(std::int64_t ticks) {
    return pictureAt(ticks, {});
}

QImage VideoDecoder::pictureAt(std::int64_t ticks, const std::function<bool()>& stop) {
    State& s = *state_;
    s.stopped = false;
    s.stop = &stop;
    const Shown* decoded = s.shownAt(ticks);
    s.stop = nullptr;
    if (!decoded) {
        s.shownPlanes.reset();
        return {};
    }
    if (s.shown >= 0 && s.shownTicks == decoded->ticks) return s.pool[std::size_t(s.shown)];
    s.shownPlanes.reset();
    const AVFrame& frame = *decoded->frame;
    if (frame.width <= 0 || frame.height <= 0) return {};
    s.shown = -1;
    const auto [width, height] = s.pictureSize(frame.width, frame.height);
    const int slot = s.freePicture(width, height);
    if (slot < 0) return {};
    QImage& picture = s.pool[std::size_t(slot)];
    if (!s.convert(frame, picture)) return {};
    s.shown = slot;
    s.shownTicks = decoded->ticks;
    if (encoderLayout(frame, picture)) s.shownPlanes = s.hold(frame);
    return picture;
}

std::shared_ptr<const YuvSource> VideoDecoder::shownPlanes() const {
    return state_->shownPlanes;
}

void VideoDecoder::fitWithin(int side) {
    state_->maxSide = std::max(side, 0);
    state_->shown = -1;  // the next picture is made at the new size
    state_->shownPlanes.reset();
}

int VideoDecoder::codedWidth() const {
    return state_->stream->codecpar->width;
}
int VideoDecoder::codedHeight() const {
    return state_->stream->codecpar->height;
}

std::int64_t VideoDecoder::lastFrameTicks() const {
    return state_->shownTicks;
}
bool VideoDecoder::stopped() const {
    return state_->stopped;
}
int VideoDecoder::seeks() const {
    return state_->seeks;
}
void VideoDecoder::keepFramesIn(std::shared_ptr<DecodedFrameCache> cache) {
    State& s = *state_;
    if (s.cache) s.cache->forget(s.cacheSource());
    s.cache = std::move(cache);
}
void VideoDecoder::setSkipsUnshownFrames(bool skips) {
    state_->skipsUnshown = skips;
}
int VideoDecoder::skippablePackets() const {
    return state_->skippablePackets;
}

}  // namespace pelmora
