#pragma once
// Small frames of video assets for the timeline's filmstrips: at most 160 x 160, upright, one
// per half second of source time (every time within a half second shares the frame made for
// the first of them), at most 600 kept. One decoder is kept open per asset, at most 8, the
// least recently used closed first. Emptied under memory pressure ("filmstrips").
//
// `frame` decodes: call it off the main thread. Thread-safe.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QImage>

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

    // Empties the frames and closes every decoder.
    void removeAll();
    // Keeps at most `share` of the frame limit (the memory watch lowers it under pressure).
    void setLimitShare(double share) { frames_.setLimitShare(share); }
    // Decoders open now, and whether the asset's is among them.
    std::size_t openDecoders() const;
    bool hasDecoder(const Uuid& assetID) const;

    FilmstripCache();
    ~FilmstripCache();

private:
    struct Generator;
    std::shared_ptr<Generator> generator(const Uuid& assetID);

    CostCache<std::string, QImage> frames_{{0, kMaxFrames}};
    mutable std::mutex lock_;  // guards generators_
    std::list<std::pair<Uuid, std::shared_ptr<Generator>>> generators_;  // most recent first
};

}  // namespace pelmora
