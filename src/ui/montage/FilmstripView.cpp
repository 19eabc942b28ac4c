/*
 * Loads and paints a clip's strip of frames. Each paint works out the tile count and calls load(),
 * which does nothing while the values and count stay the same; otherwise it starts a worker that
 * hands pictures back to the main thread one by one. The worker and the view share a State: the
 * view owns it, the worker watches it weakly, and a generation number marks which load a picture
 * belongs to. Every arrival calls the owner's callback, whose repaint then finds the new frame.
 */
#include "ui/montage/FilmstripView.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#include <QPainter>
#include <QTransform>

#include "model/PlaybackRate.h"
#include "platform/core/MainQueue.h"
#include "render/AssetImageCache.h"
#include "video/FilmstripCache.h"

namespace pelmora {
namespace {

// to_chars writes the shortest text that reads back as the same double, whatever the locale, so
// different values give different keys. 32 characters are enough for any double.
std::string number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

// What outlives a single call of the view. The maps and counts are touched on the main thread
// only; the generation is atomic because workers read it as they go.
struct FilmstripView::State {
    std::function<void()> changed;
    std::map<int, QImage> frames;
    // The frames of the load before, of the same asset, shown where a new one has not come yet
    // (a zoom changes the tile count): `previousCount` tiles' worth.
    std::map<int, QImage> previous;
    int previousCount = 0;
    int count = 0;  // tiles of the load under way
    std::atomic<std::uint64_t> generation{0};
};

FilmstripView::FilmstripView(std::function<void()> changed) : state_(std::make_shared<State>()) {
    state_->changed = std::move(changed);
}

FilmstripView::~FilmstripView() = default;

FilmstripView::Values FilmstripView::valuesOf(const Clip& clip, const Uuid& assetID, bool isVideo) {
    return {assetID, clip.trimIn, getMeanRate(clip), clip.duration, isVideo};
}

void FilmstripView::setValues(const Values& values) {
    values_ = values;
}

// A height of 60 gives 36; a height of 30 would give 18 and is raised to 24. The minimum also
// keeps tileCount from dividing by zero.
double FilmstripView::tileWidth(double height) {
    return std::max(kTileShare * height, kMinTileWidth);
}

// Rounds up, so the last tile may reach past the edge: 100 wide and 50 high gives tiles of 30 and
// a count of 4. The result is at least 1, and the cap is applied before the cast, as a double too
// large for int has no defined conversion.
int FilmstripView::tileCount(double width, double height) {
    const double tiles = std::ceil(width / tileWidth(height));
    if (!std::isfinite(tiles)) return 1;
    return std::max(int(std::min(tiles, 100000.0)), 1);
}

// Takes the middle of each tile. With trimIn 2, duration 8, speed 2 and 4 tiles, the 16 source
// seconds from 2 to 18 give the times 4, 8, 12 and 16.
std::vector<double> FilmstripView::sourceTimes(const Values& values, int count) {
    std::vector<double> times;
    times.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        times.push_back(values.trimIn + (i + 0.5) / count * values.duration * values.speed);
    return times;
}

std::string FilmstripView::loadKey(const Values& values, int count) {
    return values.assetID.toString() + "-" + number(values.trimIn) + "-" + number(values.duration) +
           "-" + number(values.speed) + "-" + std::to_string(count);
}

void FilmstripView::load(int count) {
    // A picture fills every tile with its one frame, whatever their count and the clip's length.
    Values wanted = values_;
    if (!wanted.isVideo) {
        count = 1;
        wanted = {wanted.assetID, 0, 1, 0, false};
    }
    if (count == loadedCount_ && wanted == loadedValues_) return;
    // The key is empty only before the first load, so the default loaded values are never taken
    // for an earlier asset.
    const bool sameAsset = !key_.empty() && wanted.assetID == loadedValues_.assetID &&
                           wanted.isVideo == loadedValues_.isVideo;
    loadedValues_ = wanted;
    loadedCount_ = count;
    key_ = loadKey(values_, count) + (values_.isVideo ? "" : "-picture");
    // Frames are kept only if some have come. When a second zoom arrives before any frame of the
    // first, the older previous set stays, with its own count. This must run before the count is
    // overwritten below.
    if (sameAsset && !state_->frames.empty()) {
        state_->previous = std::move(state_->frames);
        state_->previousCount = state_->count;
    } else if (!sameAsset) {
        state_->previous.clear();
        state_->previousCount = 0;
    }
    state_->frames.clear();
    state_->count = count;
    // From here on, pictures and loops of earlier loads no longer match and give up.
    const std::uint64_t generation = ++state_->generation;
    std::weak_ptr<State> watch = state_;
    // Each frame goes to the view as soon as it is made; a newer load drops the older's.
    auto deliver = [watch, generation](int index, QImage picture) {
        runOnMain([watch, generation, index, picture = std::move(picture)] {
            const auto state = watch.lock();
            // Checked again on the main thread, since a picture may have been queued just before a
            // newer load began.
            if (!state || state->generation != generation) return;
            state->frames[index] = picture;
            // A frame that could not be made keeps the total short, so the previous set goes on
            // filling its gap.
            if (int(state->frames.size()) >= state->count) {
                state->previous.clear();
                state->previousCount = 0;
            }
            if (state->changed) state->changed();
        });
    };
    if (!values_.isVideo) {
        runOnWorker([asset = values_.assetID, deliver] {
            if (auto picture = loadAssetImage(asset, kPictureSize)) deliver(0, std::move(*picture));
        });
        return;
    }
    runOnWorker(
        [asset = values_.assetID, times = sourceTimes(values_, count), watch, generation, deliver] {
            for (std::size_t i = 0; i < times.size(); ++i) {
                {
                    // The lock ends with this block, so the slow work below does not keep the
                    // state of a closed view alive.
                    const auto state = watch.lock();  // a newer load makes the rest pointless
                    if (!state || state->generation.load() != generation) return;
                }
                if (auto picture = FilmstripCache::shared().frame(asset, times[i]))
                    deliver(int(i), std::move(*picture));
            }
        });
}

std::map<int, QImage> FilmstripView::frames() const {
    return state_->frames;
}

// Holds one picture at one size, which suits neighbouring tiles that share a picture. The
// reference is good until the next call, which may replace the image.
const QImage& FilmstripView::scaledTile(const QImage& picture, QSize pixels) {
    if (picture.cacheKey() != scaledSource_ || pixels != scaled_.size()) {
        scaled_ = FilmstripCache::shared().scaledTile(picture, pixels);
        scaledSource_ = picture.cacheKey();
    }
    return scaled_;
}

void FilmstripView::paint(QPainter& painter, const QRectF& rect) {
    if (rect.isEmpty()) return;
    const double tile = tileWidth(rect.height());
    const int count = tileCount(rect.width(), rect.height());
    load(count);
    const State& state = *state_;
    const std::map<int, QImage>& frames = state.frames;
    const QImage* first = frames.empty() ? nullptr : &frames.begin()->second;
    if (const auto zero = frames.find(0); zero != frames.end()) first = &zero->second;
    // Tries the tile's own frame, then the earlier load's, then the first arrived, else null.
    // Going from 4 tiles to 8, tile 5 looks at int(5.5 / 8 * 4) = 2 of the earlier load.
    auto pictureOf = [&](int i) -> const QImage* {
        if (const auto found = frames.find(i); found != frames.end()) return &found->second;
        if (state.previousCount > 0) {
            // The frame of the load before that stood at the same place in the clip.
            const int j = std::clamp(int((i + 0.5) / count * state.previousCount), 0, state.previousCount - 1);
            if (const auto found = state.previous.find(j); found != state.previous.end())
                return &found->second;
        }
        return first;
    };

    // Tiles are drawn from pictures scaled once to their size in device pixels: a repaint, at
    // any zoom, copies them.
    const QTransform device = painter.deviceTransform();
    // A rotated or sheared painter has no single scale to read from its diagonal, so it uses 1.
    const double scale = device.type() <= QTransform::TxScale
                             ? std::clamp(std::max(std::abs(device.m11()), std::abs(device.m22())), 0.25, 8.0)
                             : 1.0;
    // The small subtraction stops a rounding error from adding a pixel, as 72.0000000001 would
    // become 73. Dividing by the scale again makes one picture pixel cover one device pixel: a
    // tile of 30.3 at scale 2 becomes 61 pixels, drawn 30.5 wide.
    const QSize pixels(int(std::ceil(tile * scale - 1e-6)), int(std::ceil(rect.height() * scale - 1e-6)));
    const QSizeF drawn(pixels.width() / scale, pixels.height() / scale);

    // Only the tiles that the clip shows are drawn.
    const QRectF visible =
        painter.hasClipping() ? painter.clipBoundingRect().intersected(rect) : rect;
    painter.save();
    // Cuts off the part of the last tile that passes the edge.
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With tiles of 30 and a visible span from 70 to 130, tiles 2 to 4 are drawn.
    const int from = std::max(int(std::floor((visible.left() - rect.left()) / tile)), 0);
    const int to = std::min(int(std::ceil((visible.right() - rect.left()) / tile)), count);
    for (int i = from; i < to; ++i) {
        const QRectF box(rect.left() + i * tile, rect.top(), tile, rect.height());
        const QImage* picture = pictureOf(i);
        if (!picture || picture->isNull()) {
            painter.fillRect(box, QColor::fromRgbF(1, 1, 1, kPlaceholderOpacity));
            continue;
        }
        const QImage& scaled = scaledTile(*picture, pixels);
        if (scaled.isNull()) continue;
        painter.drawImage(QRectF(box.topLeft(), drawn), scaled, QRectF(scaled.rect()));
    }
    painter.restore();
}

}  // namespace pelmora
