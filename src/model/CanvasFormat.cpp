/*
 * Supplies the preset canvas formats and picks or builds a format for a video of a given size. The
 * presets menus offer and the formats a video snaps to are two separate constant tables, so
 * "square-video" can be a video's format without being among the presets. The ratio label is
 * worked out from the size on each call, except for two ids with a fixed label.
 */
#include "model/CanvasFormat.h"
#include "model/Json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace pelmora {

namespace {

const std::array<CanvasFormat, 10>& canvasPresetTable() {
    static const std::array<CanvasFormat, 10> table{{
        {"tiktok", "TikTok video", {1080, 1920}, "iphone", true},
        {"youtube", "YouTube video", {1920, 1080}, "play.rectangle", true},
        {"short", "YouTube Short", {1080, 1920}, "bolt.horizontal", true},
        {"thumbnail", "YouTube thumbnail", {1280, 720}, "photo.on.rectangle", false},
        {"post", "Instagram post", {1080, 1350}, "square.grid.3x3", false},
        {"story", "Story", {1080, 1920}, "rectangle.portrait", false},
        {"square", "Square post", {1080, 1080}, "square", false},
        {"presentation", "Presentation", {1920, 1080}, "rectangle.on.rectangle", false},
        {"logo", "Logo", {1000, 1000}, "seal", false},
        {"a4", "A4 poster", {2480, 3508}, "doc.richtext", false},
    }};
    return table;
}

// The formats a video size snaps to, tried in this order.
const std::array<CanvasFormat, 3>& videoFormats() {
    static const std::array<CanvasFormat, 3> table{{
        {"youtube", "YouTube video", {1920, 1080}, "play.rectangle", true},
        {"tiktok", "TikTok video", {1080, 1920}, "iphone", true},
        {"square-video", "Square video", {1080, 1080}, "play.square", true},
    }};
    return table;
}

// Cut towards zero; sides beyond the integer range are held at its ends.
std::int64_t wholePart(double v) {
    // NaN passes through std::clamp unchanged, and casting it to an integer is undefined, so it is
    // caught first.
    if (std::isnan(v)) return 0;
    // Just below 2^63 (about 9.223e18), so the cast stays in range.
    constexpr double limit = 9.2e18;
    return static_cast<std::int64_t>(std::clamp(std::trunc(v), -limit, limit));
}

}  // namespace

std::string CanvasFormat::getRatioLabel() const {
    if (id == "a4") return "A4";
    if (id == "letter") return "Letter";
    std::int64_t w = wholePart(size.width), h = wholePart(size.height);
    // Euclid's algorithm: 1920 and 1080 leave 840, 240, 120, then 0, so the divisor is 120 and the
    // label "16:9".
    std::int64_t a = w, b = h;
    while (b != 0) {
        std::int64_t r = a % b;
        a = b;
        b = r;
    }
    // Two zero sides leave a divisor of 0; using 1 avoids dividing by zero and gives "0:0".
    std::int64_t g = a < 2 ? 1 : a;
    return fmt::format("{}:{}", w / g, h / g);
}

CanvasFormat CanvasFormat::makeForVideo(double width, double height) {
    const auto& formats = videoFormats();
    // Sizes that are not finite are no video's: they take the first format like tiny ones.
    if (!(width >= 2) || !(height >= 2) || !std::isfinite(width) || !std::isfinite(height))
        return formats[0];
    double ratio = width / height;
    for (const auto& f : formats) {
        // The difference is relative to the video's own ratio. 1366 x 768 (1.7786) is within 0.05
        // per cent of 16:9, so it gets the 1920 x 1080 format, not its own size.
        if (std::abs(ratio - f.size.width / f.size.height) / ratio < 0.01) return f;
    }
    // Only shrinks, never enlarges. 5000 x 3000 gives r = 0.768 and so 3840 x 2304. Halving,
    // rounding and doubling makes each side even; the floor of 2 keeps a very thin video, such as
    // 10000 x 2, from getting a side of 0.
    double r = std::min(3840 / std::max(width, height), 1.0);
    double w = std::max(2 * std::round(width * r / 2), 2.0);
    double h = std::max(2 * std::round(height * r / 2), 2.0);
    CanvasFormat f;
    f.id = "video";
    f.name =
        fmt::format("{} \u00D7 {}", static_cast<std::int64_t>(w), static_cast<std::int64_t>(h));
    f.size = {w, h};
    f.symbol = w >= h ? "play.rectangle" : "iphone";
    f.prefersVideo = true;
    return f;
}

std::span<const CanvasFormat> CanvasFormat::presets() {
    return canvasPresetTable();
}

PELMORA_DEFINE_RECORD(CanvasFormat, id, name, size, symbol, prefersVideo)

}  // namespace pelmora
