/*
 * Loads an asset's sound peaks away from the main thread and turns them into evenly spaced bars
 * for a timeline clip. setValues starts a load when the asset changes; the result returns to the
 * main thread and lands in a State held by shared pointer, which painting reads together with the
 * current values. paint builds the rectangles of the whole width first, while paintBetween works
 * out just the requested stretch with the same spacing and step.
 */
#include "ui/montage/WaveformView.h"

#include <cmath>

#include <QPainter>

#include "platform/core/MainQueue.h"
#include "video/WaveformCache.h"

namespace pelmora {

// Held by shared_ptr so that a load can watch it weakly: when the view goes away mid-load, the
// lock fails and the result is dropped.
struct WaveformView::State {
    std::function<void()> changed;
    std::vector<float> peaks;
    std::uint64_t generation = 0;
};

WaveformView::WaveformView(std::function<void()> changed) : state_(std::make_shared<State>()) {
    state_->changed = std::move(changed);
}

WaveformView::~WaveformView() = default;

const std::vector<float>& WaveformView::peaks() const {
    return state_->peaks;
}

void WaveformView::setValues(const Values& values) {
    // loaded_ makes the first call load even if its id equals the default one. Later calls with
    // the same id replace only trim, duration and colour and keep the peaks.
    const bool newAsset = !loaded_ || values.assetID != values_.assetID;
    values_ = values;
    if (!newAsset) return;
    loaded_ = true;
    state_->peaks.clear();
    // If asset A loads as 1 and B then starts as 2, A's late result finds generation 2 and is
    // dropped.
    const std::uint64_t generation = ++state_->generation;
    // Read on a worker: a long file never holds up the timeline.
    runOnWorker([asset = values.assetID, watch = std::weak_ptr<State>(state_), generation] {
        std::vector<float> peaks = WaveformCache::shared().loadPeaks(asset);
        runOnMain([watch, generation, peaks = std::move(peaks)]() mutable {
            const auto state = watch.lock();
            if (!state || state->generation != generation) return;
            state->peaks = std::move(peaks);
            if (state->changed) state->changed();
        });
    });
}

std::vector<QRectF> WaveformView::bars(const std::vector<float>& peaks, double trimIn,
                                       double sourceDuration, double w, double h) {
    std::vector<QRectF> out;
    if (peaks.empty() || !(w > 0) || !(h > 0)) return out;
    const double perSecond = WaveformCache::kPeaksPerSecond;
    const double first = std::floor(trimIn * perSecond);
    if (!std::isfinite(first)) return out;
    const double span = std::max(std::floor(sourceDuration * perSecond), 1.0);
    // Peaks per bar, never below 1: 600 peaks over w = 100 give 50 bars and a step of 12, while 20
    // peaks keep step 1 and are not stretched.
    const double step = std::isfinite(span) ? std::max(span / (w / kBarSpacing), 1.0) : 1.0;
    double position = std::max(first, 0.0);
    out.reserve(std::size_t(w / kBarSpacing) + 1);
    for (double x = 0; x < w; x += kBarSpacing) {
        const double index = std::trunc(position);
        if (index >= double(peaks.size())) break;
        const double p = peaks[std::size_t(index)];
        const double b = std::max(h * p * kMaxHeight, 1.0);
        out.emplace_back(x, (h - b) / 2, kBarWidth, b);
        position += step;
    }
    return out;
}

void WaveformView::paint(QPainter& painter, const QRectF& rect) const {
    const std::vector<QRectF> shapes = bars(state_->peaks, values_.trimIn, values_.sourceDuration,
                                            rect.width(), rect.height());
    if (shapes.empty()) return;
    QColor fill = values_.color;
    fill.setAlphaF(float(fill.alphaF() * kOpacity));
    for (const QRectF& bar : shapes) painter.fillRect(bar.translated(rect.topLeft()), fill);
}

void WaveformView::paintBetween(QPainter& painter, const QRectF& rect, double from,
                                double to) const {
    const std::vector<float>& peaks = state_->peaks;
    const double w = rect.width(), h = rect.height();
    if (peaks.empty() || !(w > 0) || !(h > 0)) return;
    const double perSecond = WaveformCache::kPeaksPerSecond;
    const double first = std::floor(values_.trimIn * perSecond);
    if (!std::isfinite(first)) return;
    const double span = std::max(std::floor(values_.sourceDuration * perSecond), 1.0);
    const double step = std::isfinite(span) ? std::max(span / (w / kBarSpacing), 1.0) : 1.0;
    const double bars = std::ceil(w / kBarSpacing);
    // One spare bar on each side, clamped to the rect: offsets 10 to 20 give low 4 and high 11, so
    // bars 4 to 10 are painted.
    const double low = std::max(std::floor((from - rect.left()) / kBarSpacing) - 1, 0.0);
    const double high = std::min(std::ceil((to - rect.left()) / kBarSpacing) + 1, bars);
    if (!(high > low) || !std::isfinite(high)) return;
    QColor fill = values_.color;
    fill.setAlphaF(float(fill.alphaF() * kOpacity));
    // Bar by bar: the bars never overlap, and one path of them all is so many spans that the
    // raster engine hands them to its thread pool, which costs far more than it saves.
    for (double k = low; k < high; ++k) {
        // Derived from k instead of summed up, so a bar shows the same peak whichever stretch is
        // painted.
        const double index = std::trunc(std::max(first, 0.0) + k * step);
        if (index >= double(peaks.size())) break;
        const double b = std::max(h * peaks[std::size_t(index)] * kMaxHeight, 1.0);
        painter.fillRect(QRectF(rect.left() + k * kBarSpacing, rect.top() + (h - b) / 2, kBarWidth, b), fill);
    }
}

}  // namespace pelmora
