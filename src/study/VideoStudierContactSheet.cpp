// A contact sheet of one video: frames from one time to another, each in a cell over a band
// with its time, marked where a cut of the study falls on it.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QPainter>

#include "model/TextStyle.h"
#include "render/TextRasterizer.h"
#include "study/VideoStudier.h"

namespace pelmora::VideoStudier {
namespace {

constexpr std::size_t kMostCells = 60;
// Adding up the step drifts: ten steps of 0.1 from 0 reach 0.9999999999999999, which without this
// margin would add an eleventh cell to a sheet ending at 1.
constexpr double kEndMargin = 0.0001;
constexpr int kLabelBand = 20;
constexpr int kLabelHeight = 18;

TextContent sheetLabel(double time, bool marked) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2fs%s", time, marked ? " ◆" : "");
    TextContent label;
    label.text = text;
    TextStyle& style = label.style;
    style.fontName = "Menlo";
    style.size = 13;
    style.fill = Fill::color(marked ? RGBA{1, 0.35, 0.4, 1} : RGBA{1, 0.85, 0.2, 1});
    style.alignment = TextAlign::leading;
    return label;
}

}  // namespace

std::optional<QImage> grabFrames(const std::filesystem::path& file, int columns,
                                 std::span<const double> cutTimes, double from, double to,
                                 double step, int cellWidth) {
    // A step of zero would repeat one time up to the cap, and a cell under 3 pixels would leave no
    // width for the picture, which is drawn 2 pixels narrower.
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(step) || !(step > 0) ||
        columns < 1 || cellWidth < 3)
        return std::nullopt;
    std::vector<double> times;
    for (double t = from; t < to - kEndMargin && times.size() < kMostCells; t += step)
        times.push_back(t);
    if (times.empty()) return std::nullopt;

    // Frames are asked for at up to twice the cell's width and scaled down smoothly when drawn.
    const FrameGenerator generator = makeFrameGenerator(file, 2 * cellWidth);
    const std::optional<QImage> first = generator.frameAt(times.front());
    if (!first) return std::nullopt;
    // The first frame sets the shape of every cell: 320 x 180 in cells 160 wide gives a height of
    // 90.
    const int cellHeight = std::max(
        1, int(std::lround(double(cellWidth) * double(first->height()) /
                           double(std::max(first->width(), 1)))));
    // Fewer times than columns narrow the sheet instead of leaving empty columns. Seven times in
    // three columns take (7 + 2) / 3 = 3 rows.
    const int used = std::min(int(times.size()), columns);
    const int rows = (int(times.size()) + used - 1) / used;
    QImage sheet(cellWidth * used, (cellHeight + kLabelBand) * rows,
                 QImage::Format_RGBA8888_Premultiplied);
    if (sheet.isNull()) return std::nullopt;
    sheet.fill(Qt::black);

    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double time = times[i];
        const int column = int(i) % used;
        const int row = int(i) / used;
        const int top = (cellHeight + kLabelBand) * row;
        // The first frame is already at hand, so it is not grabbed twice.
        const std::optional<QImage> frame = i == 0 ? first : generator.frameAt(time);
        if (frame)
            painter.drawImage(QRectF(cellWidth * column + 1, top + 2, cellWidth - 2, cellHeight - 2),
                              *frame);
        const bool marked = std::any_of(cutTimes.begin(), cutTimes.end(), [&](double cut) {
            // Strictly less: with a step of 0.5, a cut at 1.2 marks the cell at 1.0 only, and one
            // at 1.25 marks neither neighbour.
            return std::abs(cut - time) < step / 2;
        });
        const double labelWidth = cellWidth - 8;
        const std::optional<QImage> label =
            TextRasterizer::render(sheetLabel(time, marked), labelWidth, std::nullopt, {}, false,
                                   std::nullopt, labelWidth, kLabelHeight, 1, 0);
        if (label)
            painter.drawImage(QRectF(cellWidth * column + 4, top + cellHeight + 1, labelWidth,
                                     kLabelHeight),
                              *label);
    }
    // The painter still points at the sheet, so it has to finish before the image is handed to the
    // result.
    painter.end();
    return sheet;
}

}  // namespace pelmora::VideoStudier
