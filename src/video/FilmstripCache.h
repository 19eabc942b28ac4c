#pragma once
// Small frames of video assets for the timeline's filmstrips: at most 160 x 160, upright, one
// per half second of source time (every time within a half second shares the frame made for
// the first of them), at most 600 kept and at most 48 MiB. One decoder is kept open per asset,
// on few threads and making its pictures at the frames' size, at most 8 and at most an
// estimated 192 MiB of decoding frames, the least recently used closed first; a decoder unused
// for 5 s is closed with its frame pool (on the scheduler's clock), and the freed heap goes
// back to the system. A warning of memory
// pressure closes every decoder, a critical one (or a closed project) empties everything
// ("filmstrips").
//
// Beside the frames it keeps them pre-scaled to the tiles that show them (aspect fill, the
// frame's middle), so that a timeline repaint, at any zoom, copies pixels instead of scaling.
//
// `frame` decodes: call it off the main thread. Thread-safe.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QImage>
#include <QSize>

#include "model/Uuid.h"
#include "platform/core/CostCache.h"
#include "platform/core/Scheduler.h"

namespace pelmora {

class FilmstripCache {
public:
    static constexpr std::size_t kMaxFrames = 600;
    static constexpr std::size_t kMaxFrameBytes = 48u << 20;
    static constexpr int kMaxSide = 160;
    static constexpr std::size_t kMaxDecoders = 8;
    // What the open decoders may hold in decoding frames, by estimate (see decoderBytes).
    static constexpr std::size_t kMaxDecoderBytes = 192u << 20;
    // A filmstrip reads a frame now and then: two threads decode, each keeping frames of its own.
    static constexpr int kDecoderThreads = 2;
    // How long a decoder nobody asked stays open.
    static constexpr Scheduler::Clock::duration kDecoderIdle = std::chrono::seconds(5);
    // How far from the asked time a frame may be (the decoder reads on to the nearest).
    static constexpr double kTolerance = 0.25;

    static FilmstripCache& shared();

    // The frame at `time` seconds into the asset's source (the nearest frame within the
    // tolerance); none without a file or when it cannot be decoded (nothing is stored then).
    std::optional<QImage> frame(const Uuid& assetID, double time);
    // "<asset UUID>-<whole half seconds of the time>".
    static std::string key(const Uuid& assetID, double time);

    // `picture` filling `pixels` (aspect fill, its middle cut to the shape), made once per
    // picture and size; a null image for an empty picture or size. Cheap when kept: no decoding,
    // no allocation.
    QImage scaledTile(const QImage& picture, QSize pixels);
    static constexpr std::size_t kMaxTileBytes = 24u << 20;

    // Empties the frames, their scaled tiles, and closes every decoder.
    void removeAll();
    // Closes every decoder with its pictures; the frames made stay.
    void closeDecoders();
    // Closes the decoders unused for kDecoderIdle by the scheduler's clock, then hands the
    // freed heap back when it closed any. Runs by itself on that clock after a decoder was
    // last used.
    void closeIdleDecoders();
    // The clock idle decoders are measured on and closed by (the application's by default).
    // Main thread, before any frame is asked of this cache.
    void useScheduler(Scheduler& scheduler);
    // What a decoder of pictures this size is taken to hold: its reference frames and those in
    // flight on its threads, at 12 bits a pixel.
    static std::size_t decoderBytes(int width, int height);
    // The estimate for the decoders open now.
    std::size_t openDecoderBytes() const;
    std::size_t frameBytes() const { return frames_.totalCost(); }
    // Keeps at most `share` of the frame limit (the memory watch lowers it under pressure).
    void setLimitShare(double share) {
        frames_.setLimitShare(share);
        tiles_.setLimitShare(share);
    }
    // Decoders open now, and whether the asset's is among them.
    std::size_t openDecoders() const;
    bool hasDecoder(const Uuid& assetID) const;

    FilmstripCache();
    ~FilmstripCache();

private:
    struct Generator;
    struct Sweep;
    std::shared_ptr<Generator> generator(const Uuid& assetID);
    // Closes the least recently used decoders until both limits hold. Under the lock.
    void fitDecoderLimits();
    // Makes sure a sweep of idle decoders is due (from any thread).
    void wantSweep();
    void scheduleSweep(Scheduler::Clock::duration delay);

    struct TileKey {
        qint64 picture = 0;  // the picture's cache key
        int width = 0, height = 0;
        bool operator==(const TileKey&) const = default;
    };
    struct TileKeyHash {
        std::size_t operator()(const TileKey& key) const noexcept;
    };

    CostCache<std::string, QImage> frames_{{kMaxFrameBytes, kMaxFrames}};
    CostCache<TileKey, QImage, TileKeyHash> tiles_{{kMaxTileBytes, 0}};
    mutable std::mutex lock_;  // guards generators_ and the sweep's state
    std::list<std::pair<Uuid, std::shared_ptr<Generator>>> generators_;  // most recent first
    Scheduler* scheduler_ = nullptr;
    // Reached from work posted to the main thread, which does nothing once the cache is gone.
    std::shared_ptr<Sweep> sweep_;
};

}  // namespace pelmora
