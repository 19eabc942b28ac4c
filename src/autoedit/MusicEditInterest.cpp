// How lively a video is from moment to moment: picture detail and change between neighbouring
// samples, on 12 x 12 grey grids of tiny pictures grabbed at exact times.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "autoedit/MusicEdit.h"
#include "platform/media/VideoDecoder.h"

namespace pelmora::MusicEdit {
namespace {

constexpr double quarterSecond = 0.25;
constexpr double mostSamples = 480;
constexpr double shortestSpan = 0.01;
constexpr double smallestPeak = 0.000001;
// A step longer than this was not a quarter of a second: the curve is resampled.
constexpr double resampleAbove = 0.250000001;

double samplingStep(double duration) {
    return std::max(duration / mostSamples, quarterSecond);
}

double gridActivity(const Grid& grid, const Grid* previous) {
    const double n = double(grid.size());
    // Measured from the first value, so that a flat grid has no deviation at all (a mean of
    // equal values need not come out equal to them).
    double sum = 0;
    double squares = 0;
    for (const double v : grid) {
        sum += v - grid[0];
        squares += (v - grid[0]) * (v - grid[0]);
    }
    const double shift = sum / n;
    const double deviation = std::sqrt(std::max(squares / n - shift * shift, 0.0));
    double change = 0;
    if (previous) {
        for (std::size_t j = 0; j < grid.size(); ++j) change += std::abs(grid[j] - (*previous)[j]);
        change /= n;
    }
    return 2 * deviation + 4 * change;
}

}  // namespace

std::optional<Grid> lumaGrid(const QImage& picture) {
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1) return std::nullopt;
    // Premultiplied pixels are already the picture over black.
    const QImage* source = &picture;
    QImage converted;
    if (picture.format() != QImage::Format_ARGB32_Premultiplied &&
        picture.format() != QImage::Format_RGB32) {
        converted = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (converted.isNull()) return std::nullopt;
        source = &converted;
    }
    Grid grid{};
    const int width = source->width();
    const int height = source->height();
    for (int y = 0; y < gridSide; ++y) {
        const int sy = std::min(int((y + 0.5) * height / gridSide), height - 1);
        const auto* row = reinterpret_cast<const QRgb*>(source->constScanLine(sy));
        for (int x = 0; x < gridSide; ++x) {
            const int sx = std::min(int((x + 0.5) * width / gridSide), width - 1);
            grid[std::size_t(y * gridSide + x)] = qGray(row[sx]) / 255.0;
        }
    }
    return grid;
}

std::vector<double> interestTimes(double duration) {
    if (!std::isfinite(duration)) duration = 0;
    const double span = std::max(duration, shortestSpan);
    const double step = samplingStep(duration);
    std::vector<double> times;
    for (std::size_t k = 0;; ++k) {
        const double t = double(k) * step;
        if (t >= span) break;
        times.push_back(t);
    }
    return times;
}

std::vector<double> scoreInterest(std::span<const std::optional<Grid>> grids, double duration) {
    if (grids.empty()) return {};
    if (!std::isfinite(duration)) duration = 0;
    std::vector<double> activity(grids.size(), 0.0);
    for (std::size_t i = 0; i < grids.size(); ++i) {
        if (!grids[i]) continue;
        const Grid* previous = i > 0 && grids[i - 1] ? &*grids[i - 1] : nullptr;
        activity[i] = gridActivity(*grids[i], previous);
    }
    const double peak = std::max(*std::max_element(activity.begin(), activity.end()), smallestPeak);
    for (double& value : activity) value = std::min(value / peak, 1.0);

    const double step = samplingStep(duration);
    if (step <= resampleAbove) return activity;
    const auto count = std::size_t(duration * 4);
    std::vector<double> curve(count);
    for (std::size_t j = 0; j < count; ++j) {
        const auto index = std::size_t(double(j) * quarterSecond / step);
        curve[j] = activity[std::min(activity.size() - 1, index)];
    }
    return curve;
}

std::vector<double> measureInterestNow(const std::filesystem::path& file, double duration) {
    const std::vector<double> times = interestTimes(duration);
    std::vector<std::optional<Grid>> grids(times.size());
    // One decoder read forward: the times ascend, so no grab seeks. Pictures stay as stored
    // (not turned upright): a quarter turn only moves the cells of a grid, and the activity
    // reads none of their places.
    std::unique_ptr<VideoDecoder> decoder = VideoDecoder::open(file);
    if (decoder) {
        decoder->fitWithin(grabSide);
        for (std::size_t i = 0; i < times.size(); ++i) {
            const auto ticks = std::int64_t(std::llround(times[i] * VideoDecoder::kTicksPerSecond));
            grids[i] = lumaGrid(decoder->pictureAt(ticks));
        }
    }
    return scoreInterest(grids, duration);
}

Task<std::vector<double>> measureInterest(std::filesystem::path file, double duration) {
    // Named: GCC 12 destroys a temporary of a co_await expression twice.
    auto measuring = onWorker(
        [file = std::move(file), duration] { return measureInterestNow(file, duration); });
    co_return co_await measuring;
}

}  // namespace pelmora::MusicEdit
