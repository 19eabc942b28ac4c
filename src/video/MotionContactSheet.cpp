#include "video/MotionContactSheet.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <QPainter>

#include "model/Timeline.h"
#include "render/TextRasterizer.h"
#include "video/CompositionStills.h"

namespace pelmora::MotionDirector {

namespace {

constexpr int labelBand = 26;
constexpr double restSpan = 0.3;  // seconds sampled when a clip has no entrance
constexpr double lastCellShare = 1.15;
constexpr double endMargin = 0.01;
constexpr double stillOversize = 1.5;
constexpr int cellInset = 2;

double entranceLength(const Clip& clip) {
    return clip.motionIn == MotionPreset::none ? 0 : clip.getMotionInDuration();
}

TextContent labelText(const Clip& clip) {
    TextContent content;
    content.text = makeSheetLabel(clip);
    content.style.fontName = "Helvetica Neue";
    content.style.weight = FontWeight::semibold;
    content.style.size = 15;
    content.style.fill = Fill::color(RGBA{1, 1, 1, 1});
    content.style.alignment = TextAlign::leading;
    content.style.letterSpacing = 0;
    content.style.lineHeight = 1.1;
    return content;
}

bool isShown(const Track& track) {
    return isVisual(track.kind) && !track.isHidden;
}

}  // namespace

std::vector<Clip> collectClips(const Project& project, int limit,
                               const std::optional<std::set<Uuid>>& only) {
    const Timeline& timeline = project.timeline;
    std::vector<Clip> clips;
    for (const Track& track : timeline.tracks)
        if (isShown(track) && (track.kind == TrackKind::overlay || track.kind == TrackKind::text))
            clips.insert(clips.end(), track.clips.begin(), track.clips.end());
    // One caption stands for all.
    for (const Track& track : timeline.tracks) {
        if (!isShown(track) || track.kind != TrackKind::caption) continue;
        if (!track.clips.empty())
            clips.push_back(*std::min_element(
                track.clips.begin(), track.clips.end(),
                [](const Clip& a, const Clip& b) { return a.start < b.start; }));
        break;
    }
    const std::size_t main = timeline.findMainTrackIndex();
    if (main < timeline.tracks.size() && isShown(timeline.tracks[main])) {
        const Track& track = timeline.tracks[main];
        const std::size_t count = std::min<std::size_t>(2, track.clips.size());
        clips.insert(clips.end(), track.clips.begin(), track.clips.begin() + count);
    }
    if (only)
        std::erase_if(clips, [&](const Clip& clip) { return !only->contains(clip.id); });
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip& a, const Clip& b) { return a.start < b.start; });
    clips.resize(std::min(clips.size(), static_cast<std::size_t>(std::max(limit, 0))));
    return clips;
}

double getSheetFrameOffset(const Clip& clip, int j, int n) {
    const double span = std::max(entranceLength(clip), restSpan);
    const double latest = clip.duration - endMargin;
    if (j == n - 1) return std::min(lastCellShare * span, latest);
    const double u = n > 1 ? static_cast<double>(j) / (n - 1) : 1.0;
    return std::min((std::pow(u, 1.6) + 0.02) * span, latest);
}

std::string makeSheetLabel(const Clip& clip) {
    // fmt writes the number the same way whatever the user's locale.
    return fmt::format("{} · in: {} {:.2f} s", clip.layer.name, getRawValue(clip.motionIn),
                       entranceLength(clip));
}

std::optional<QImage> renderContactSheet(const Project& project, const std::vector<Clip>& clips,
                                         int n, int h) {
    if (clips.empty() || n < 1 || h < 1) return std::nullopt;
    const Size canvas = project.format.size;
    // Sizes stay in floating point until they are known to fit: a canvas or a clip list from
    // outside may ask for any size.
    const double cellWidth = std::round(h * canvas.width / std::max(canvas.height, 1.0));
    const double sheetWidth = cellWidth * n;
    const double sheetHeight = static_cast<double>(h + labelBand) * static_cast<double>(clips.size());
    if (!(sheetWidth >= 1 && sheetWidth <= kLargestSheetSide && sheetHeight <= kLargestSheetSide))
        return std::nullopt;
    const int w = static_cast<int>(cellWidth);
    const int width = static_cast<int>(sheetWidth);
    const int height = static_cast<int>(sheetHeight);

    QImage sheet(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (sheet.isNull()) return std::nullopt;
    sheet.fill(QColor::fromRgbF(0.06f, 0.07f, 0.12f));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double stillSide = std::max(h, w) * stillOversize;
    const int labelWidth = width - 16;
    for (std::size_t r = 0; r < clips.size(); ++r) {
        const Clip& clip = clips[r];
        const int rowTop = static_cast<int>(r) * (h + labelBand);
        if (labelWidth >= 1) {
            const std::optional<QImage> label =
                TextRasterizer::render(labelText(clip), labelWidth, std::nullopt, {}, false,
                                       std::nullopt, labelWidth, 22, 1, 0);
            // The label box sits 2 pixels above the band's bottom edge.
            if (label) painter.drawImage(QPointF(8, rowTop + 2), *label);
        }
        if (w <= 2 * cellInset || h <= 2 * cellInset) continue;  // no room for a picture
        for (int j = 0; j < n; ++j) {
            const double time = clip.start + getSheetFrameOffset(clip, j, n);
            const std::optional<QImage> frame = CompositionBuilder::renderStill(project, time, stillSide);
            if (!frame) continue;  // the cell stays background
            const QRectF cell(w * j + cellInset, rowTop + labelBand + cellInset, w - 2 * cellInset,
                              h - 2 * cellInset);
            painter.drawImage(cell, *frame);
        }
    }
    painter.end();
    return sheet;
}

}  // namespace pelmora::MotionDirector
