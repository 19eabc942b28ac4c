#pragma once
// Small frames of video assets for the timeline's filmstrips: at most 160 x 160, upright, one
// per half second of source time (every time within a half second shares the frame made for
// the first of them), at most 600 kept. One decoder is kept open per asset, at most 8, the
// least recently used closed first. Emptied under memory pressure ("filmstrips").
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

namespace pelmora {

class FilmstripCache {
public:
    static constexpr std::size_t kMaxFrames = 600;
    static constexpr int kMaxSide = 160;
    static constexpr std::size_t kMaxDecoders = 8;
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
    std::shared_ptr<Generator> generator(const Uuid& assetID);

    struct TileKey {
        qint64 picture = 0;  // the picture's cache key
        int width = 0, height = 0;
        bool operator==(const TileKey&) const = default;
    };
    struct TileKeyHash {
        std::size_t operator()(const TileKey& key) const noexcept;
    };

    CostCache<std::string, QImage> frames_{{0, kMaxFrames}};
    CostCache<TileKey, QImage, TileKeyHash> tiles_{{kMaxTileBytes, 0}};
    mutable std::mutex lock_;  // guards generators_
    std::list<std::pair<Uuid, std::shared_ptr<Generator>>> generators_;  // most recent first
};

}  // namespace pelmora
