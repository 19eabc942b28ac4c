#include "ui/montage/FilmstripView.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

#include <QPainter>

#include "model/PlaybackRate.h"
#include "platform/core/MainQueue.h"
#include "render/AssetImageCache.h"
#include "video/FilmstripCache.h"

namespace pelmora {
namespace {

std::string number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace

struct FilmstripView::State {
    std::function<void()> changed;
    std::map<int, QImage> frames;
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

double FilmstripView::tileWidth(double height) {
    return std::max(kTileShare * height, kMinTileWidth);
}

int FilmstripView::tileCount(double width, double height) {
    const double tiles = std::ceil(width / tileWidth(height));
    if (!std::isfinite(tiles)) return 1;
    return std::max(int(std::min(tiles, 100000.0)), 1);
}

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
    const std::string key = loadKey(values_, count) + (values_.isVideo ? "" : "-picture");
    if (key == key_) return;
    key_ = key;
    state_->frames.clear();
    const std::uint64_t generation = ++state_->generation;
    std::weak_ptr<State> watch = state_;
    // Each frame goes to the view as soon as it is made; a newer load drops the older's.
    auto deliver = [watch, generation](int index, QImage picture) {
        runOnMain([watch, generation, index, picture = std::move(picture)] {
            const auto state = watch.lock();
            if (!state || state->generation != generation) return;
            state->frames[index] = picture;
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

void FilmstripView::paint(QPainter& painter, const QRectF& rect) {
    if (rect.isEmpty()) return;
    const double tile = tileWidth(rect.height());
    const int count = tileCount(rect.width(), rect.height());
    load(count);
    const std::map<int, QImage>& frames = state_->frames;
    const QImage* first = frames.empty() ? nullptr : &frames.begin()->second;
    if (const auto zero = frames.find(0); zero != frames.end()) first = &zero->second;

    // Only the tiles that the clip shows are drawn.
    const QRectF visible =
        painter.hasClipping() ? painter.clipBoundingRect().intersected(rect) : rect;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int from = std::max(int(std::floor((visible.left() - rect.left()) / tile)), 0);
    const int to = std::min(int(std::ceil((visible.right() - rect.left()) / tile)), count);
    for (int i = from; i < to; ++i) {
        const QRectF box(rect.left() + i * tile, rect.top(), tile, rect.height());
        const auto found = frames.find(i);
        const QImage* picture = found != frames.end() ? &found->second : first;
        if (!picture || picture->isNull()) {
            painter.fillRect(box, QColor::fromRgbF(1, 1, 1, kPlaceholderOpacity));
            continue;
        }
        // Aspect fill: the picture's middle, cut to the tile's shape.
        const double scale =
            std::max(box.width() / picture->width(), box.height() / picture->height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        const QRectF source((picture->width() - shown.width()) / 2,
                            (picture->height() - shown.height()) / 2, shown.width(),
                            shown.height());
        painter.drawImage(box, *picture, source);
    }
    painter.restore();
}

}  // namespace pelmora
