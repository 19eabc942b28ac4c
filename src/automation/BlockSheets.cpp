/*
 * Builds a small demo film for each block kind or caption look, renders stills of it at chosen
 * moments and paints them into the fixed cells of one large picture. The scene cache supplies the
 * times at which a block is built and starts to leave, and these decide the moments shown. The
 * strips crop full-size stills around the layer, the grid shows whole frames, and the row painter
 * takes pictures that are already made. A still that can't be rendered leaves its cell unpainted,
 * while a sheet that can't be made gives no picture at all.
 */
#include "automation/BlockSheets.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "automation/DemoFilms.h"
#include "automation/SheetPieces.h"
#include "blocks/BlockSceneCache.h"

namespace pelmora::Shots {

namespace {

// Part of a full-size still scaled by `scale`, centred in the cell.
void drawCropInCell(QPainter& painter, const QImage& still, const QRectF& crop, const QRectF& cell,
                    double scale) {
    // The crop is in the still's own pixels, so callers must render at the full canvas size. A
    // crop of 800 by 400 at scale 0.555 is drawn 444 by 222, which in a cell of 470 by 230 leaves
    // 13 at each side and 4 above and below.
    const QSizeF drawn(crop.width() * scale, crop.height() * scale);
    const QRectF target(cell.x() + (cell.width() - drawn.width()) / 2,
                        cell.y() + (cell.height() - drawn.height()) / 2, drawn.width(),
                        drawn.height());
    painter.drawImage(target, still, crop);
}

// Keeps a crop from reaching past the still's edges. A layer wholly off the canvas gives an empty
// rectangle, which callers must test before dividing by its sides.
QRectF intersectCanvas(const QRectF& rect, double width, double height) {
    return rect.intersected(QRectF(0, 0, width, height));
}

}  // namespace

std::optional<QImage> drawBlockSheet(const std::vector<BlockKind>& kinds, double width,
                                     double height) {
    constexpr int kRow = 230;
    if (kinds.empty()) return std::nullopt;
    std::optional<QImage> sheet = makeSheet(3440, kRow * static_cast<int>(kinds.size()));
    if (!sheet) return std::nullopt;
    QPainter painter(&*sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double longest = std::max(width, height);
    for (std::size_t r = 0; r < kinds.size(); ++r) {
        const double top = kRow * static_cast<double>(r);
        const auto [project, clip] = Seed::makeBlockFilm(kinds[r], width, height);
        BlockContent block;
        if (const BlockContent* own = clip.layer.content.get<LayerContent::Block>()) {
            block = *own;
        } else {
            block.kind = kinds[r];
            block.maxWidth = 920;
        }
        const auto scene = Blocks::Kept::fetchScene(block);
        const double built = scene ? scene->built : 0;
        const double exit = scene ? scene->exit : 0;
        const double d = clip.duration;
        // With built 1.2, exit 0.6 and a 5 s clip the moments are 0.18, 0.36, 0.56, 1.3, 2.6, 4.67
        // and 4.91. The minimum holds the fifth at least 0.2 s before the exit starts, and the
        // last two fall inside the exit.
        const double times[] = {0.18,
                                0.36,
                                0.56,
                                built + 0.1,
                                std::min(built + 1.4, d - exit - 0.2),
                                d - 0.55 * exit,
                                d - 0.15 * exit};
        const Rect& frame = clip.layer.frame;
        // A margin of 70 on every side keeps movement just outside the layer's frame in view.
        const QRectF crop = intersectCanvas(QRectF(frame.origin.x - 70, frame.origin.y - 70,
                                                   frame.size.width + 140, frame.size.height + 140),
                                            width, height);
        if (!crop.isEmpty()) {
            // The smaller ratio makes the crop fit both ways, and 222 and 462 leave 4 pixels free
            // on each side of the 470 by 230 cell. One scale serves the whole row, so sizes
            // compare across moments.
            const double scale = std::min(222 / crop.height(), 462 / crop.width());
            for (int i = 0; i < 7; ++i) {
                // On a very short clip the moments counted back from the end can fall below zero,
                // so they are held at the first frame.
                const auto still = renderSheetStill(project, std::max(times[i], 0.0), longest);
                if (!still) continue;
                // The first 150 pixels are left for the label; seven cells of 470 then end exactly
                // at the sheet's width of 3440.
                drawCropInCell(painter, *still, crop, QRectF(150 + 470 * i, top, 470, kRow), scale);
            }
        }
        drawSheetLabel(painter, std::string(getTitle(kinds[r])), 138, 10, top + kRow - 100 - 30);
    }
    // The painter must let go of the image before the sheet is moved out to the caller.
    painter.end();
    return sheet;
}

std::optional<QImage> drawBlockGrid(const std::vector<BlockKind>& kinds, int columns, double width,
                                    double height) {
    // These checks protect the divisions below, by the longer side and by the column count.
    if (kinds.empty() || columns < 1 || width <= 0 || height <= 0) return std::nullopt;
    // The longer side becomes 384, so a 1920 by 1080 frame gets a cell of 384 by 216.
    const double g = 384 / std::max(width, height);
    const int cellWidth = static_cast<int>(std::lround(width * g));
    const int cellHeight = static_cast<int>(std::lround(height * g));
    // Rounds up so that a part-filled last row counts: 23 kinds in 5 columns give 27 / 5 = 5 rows.
    const int rows = static_cast<int>((kinds.size() + columns - 1) / columns);
    std::optional<QImage> sheet =
        makeSheet((cellWidth + 10) * columns + 10, (cellHeight + 10) * rows + 10);
    if (!sheet) return std::nullopt;
    QPainter painter(&*sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const auto [project, clip] = Seed::makeBlockFilm(kinds[k], width, height);
        const BlockContent* block = clip.layer.content.get<LayerContent::Block>();
        const auto scene = block ? Blocks::Kept::fetchScene(*block) : nullptr;
        const double settled = (scene ? scene->built : 0) + 0.3;
        // Rendered at twice the cell's longer side and scaled down smoothly when painted.
        const auto still =
            renderSheetStill(project, settled, 2.0 * std::max(cellWidth, cellHeight));
        if (!still) continue;
        const int column = static_cast<int>(k % columns);
        const int row = static_cast<int>(k / columns);
        painter.drawImage(QRectF((cellWidth + 10) * column + 10, (cellHeight + 10) * row + 10,
                                 cellWidth, cellHeight),
                          *still);
    }
    painter.end();
    return sheet;
}

std::optional<QImage> drawCaptionLooks(const std::vector<CaptionPreset>& presets, double width,
                                       double height) {
    constexpr int kRow = 190;
    if (presets.empty()) return std::nullopt;
    std::optional<QImage> sheet = makeSheet(2700, kRow * static_cast<int>(presets.size()));
    if (!sheet) return std::nullopt;
    QPainter painter(&*sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double longest = std::max(width, height);
    for (std::size_t r = 0; r < presets.size(); ++r) {
        const double top = kRow * static_cast<double>(r);
        const auto [project, clip] = Seed::makeCaptionLookFilm(presets[r], width, height);
        const Rect& f = clip.layer.frame;
        const double cropWidth = f.size.width + 40;
        // Gives the crop the cell's proportions of 430 to 190, centred on the middle of the
        // caption's frame. A frame 820 wide gives a crop of 860 by 380.
        const double cropHeight = cropWidth * kRow / 430;
        const QRectF crop =
            intersectCanvas(QRectF(f.origin.x - 20, f.origin.y + f.size.height / 2 - cropHeight / 2,
                                   cropWidth, cropHeight),
                            width, height);
        if (!crop.isEmpty()) {
            // Clipping at the canvas can change the crop's proportions, so both ratios are still
            // compared.
            const double scale = std::min(182 / crop.height(), 422 / crop.width());
            int i = 0;
            for (double t : {0.22, 0.3, 0.75, 1.56, 1.96, 2.1}) {
                const auto still = renderSheetStill(project, t, longest);
                if (still)
                    drawCropInCell(painter, *still, crop, QRectF(120 + 430 * i, top, 430, kRow),
                                   scale);
                // Counted even when the still failed, so each moment keeps its own column.
                ++i;
            }
        }
        drawSheetLabel(painter, std::string(getTitle(presets[r])), 108, 10, top + kRow - 80 - 30);
    }
    painter.end();
    return sheet;
}

std::optional<QImage> drawImageRows(const std::vector<std::vector<QImage>>& rows, int rowHeight) {
    if (rows.empty() || rowHeight <= 0) return std::nullopt;
    // Measuring and painting share this width, so the sheet always fits its rows. A height below 2
    // counts as 1, which keeps a null picture from dividing by zero.
    auto widthOf = [rowHeight](const QImage& picture) {
        const int height = picture.height() < 2 ? 1 : picture.height();
        return static_cast<int>(static_cast<double>(rowHeight) * picture.width() / height);
    };
    int widest = 0;
    for (const auto& row : rows) {
        int rowWidth = 10;
        for (const QImage& picture : row) rowWidth += widthOf(picture) + 10;
        widest = std::max(widest, rowWidth);
    }
    // A row without pictures measures just its left margin of 10, so this catches rows that are
    // all empty.
    if (widest <= 10) return std::nullopt;
    const int count = static_cast<int>(rows.size());
    std::optional<QImage> sheet = makeSheet(widest, (rowHeight + 10) * count + 10);
    if (!sheet) return std::nullopt;
    QPainter painter(&*sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int r = 0; r < count; ++r) {
        int x = 10;
        const int top = (rowHeight + 10) * r + 10;
        for (const QImage& picture : rows[r]) {
            const int w = widthOf(picture);
            painter.drawImage(QRect(x, top, w, rowHeight), picture);
            x += w + 10;
        }
    }
    painter.end();
    return sheet;
}

}  // namespace pelmora::Shots
