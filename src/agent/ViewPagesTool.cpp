// view_pages: every page of the open project on one sheet, in order, as a JPEG.

#include <cmath>
#include <memory>
#include <utility>

#include <QPainter>

#include "agent/AgentTools.h"
#include "agent/CarouselTools.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "render/ImageEncoders.h"
#include "render/RenderScope.h"

namespace pelmora::CarouselTools {

namespace view_pages {

constexpr std::string_view noPageMessage = "This project has no page.";
constexpr std::string_view renderFailedMessage = "Render failed";
constexpr int sheetGap = 12;
// Nominal width the columns share: four columns give cells of 1600 / 4 - 12 = 388, and with the
// outer gap the sheet comes to 4 x (388 + 12) + 12 = 1612 pixels.
constexpr double sheetWidth = 1600;

// round(scale x side), halves away from zero, as the page renderer sizes its pictures.
int renderedSide(double scale, double side) {
    return static_cast<int>(std::round(scale * side));
}

}  // namespace view_pages

int sheetColumns(std::size_t pages) {
    // 2 pages give 2 columns, 8 give 4 and 9 give 5. No pages give 0, so runViewPages rejects an
    // empty project before dividing by the result.
    if (pages <= 3) return static_cast<int>(pages);
    return pages <= 8 ? 4 : 5;
}

std::optional<std::pair<int, int>> sheetSize(int columns, std::size_t count, int w, int h) {
    using namespace view_pages;
    if (columns <= 0 || count == 0 || w <= 0 || h <= 0) return std::nullopt;
    // Rounds up, so a part-filled last row counts: 5 pages in 4 columns give (5 + 3) / 4 = 2 rows.
    const std::int64_t rows = (static_cast<std::int64_t>(count) + columns - 1) / columns;
    const std::int64_t width = static_cast<std::int64_t>(columns) * (w + sheetGap) + sheetGap;
    // Kept in 64 bits, so that the area is compared with the cap before the sides are narrowed to
    // int.
    const std::int64_t height = rows * (static_cast<std::int64_t>(h) + sheetGap) + sheetGap;
    if (width * height > largestSheetPixels) return std::nullopt;
    return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<QImage> makeSheet(const std::vector<QImage>& pictures, int columns) {
    using namespace view_pages;
    if (pictures.empty()) return std::nullopt;
    // The first picture sets the cell size; the others are drawn at their own size from the top
    // left corner of their cell, without scaling.
    const int w = pictures.front().width(), h = pictures.front().height();
    const std::optional<std::pair<int, int>> size = sheetSize(columns, pictures.size(), w, h);
    if (!size) return std::nullopt;
    QImage sheet(size->first, size->second, QImage::Format_ARGB32_Premultiplied);
    // Qt gives a null image when it cannot allocate the pixels.
    if (sheet.isNull()) return std::nullopt;
    sheet.fill(QColor::fromRgbF(0.2f, 0.2f, 0.2f, 1.0f));
    QPainter painter(&sheet);
    for (std::size_t j = 0; j < pictures.size(); ++j) {
        // `columns` is above zero here, since sheetSize returns nothing otherwise.
        const int x = sheetGap + static_cast<int>(j % columns) * (w + sheetGap);
        const int y = sheetGap + static_cast<int>(j / columns) * (h + sheetGap);
        painter.drawImage(QPoint(x, y), pictures[j]);
    }
    // Ends painting before the image is moved into the result.
    painter.end();
    return sheet;
}

Task<ToolOutput> runViewPages(Json) {
    using namespace view_pages;
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Project& project = editor->getProject();
    if (project.designs.empty()) throw AIError(std::string(noPageMessage));
    const int columns = sheetColumns(project.designs.size());
    const double cellWidth = sheetWidth / columns - sheetGap;
    // Too large a sheet fails before any page is drawn: the first page that can be drawn
    // gives the cells' size.
    const Design* first = nullptr;
    for (const Design& page : project.designs)
        if (page.size.width > 0 && page.size.height > 0 && !first) first = &page;
    // For five pages of 1080 x 1350, the scale 388 / 1080 gives cells of 388 x 485, and so a sheet
    // of 1612 x 1006.
    if (!first ||
        !sheetSize(columns, project.designs.size(),
                   renderedSide(cellWidth / first->size.width, first->size.width),
                   renderedSide(cellWidth / first->size.width, first->size.height)))
        throw AIError(std::string(renderFailedMessage));

    // The worker holds its own copy of the pages and a render scope made beforehand, so it does
    // not read the editor's page list while it runs.
    auto rendering = onWorker([pages = project.designs, scope = editor->makeRenderScope(),
                               columns, cellWidth]() -> std::optional<std::string> {
        std::vector<QImage> pictures;
        for (const Design& page : pages) {
            // Written as a negation so that a NaN width is skipped too. A page left out leaves no
            // empty cell: the pictures after it move up.
            if (!(page.size.width > 0)) continue;
            if (std::optional<QImage> picture =
                    RenderScope::renderDesignAtScale(page, scope, cellWidth / page.size.width))
                pictures.push_back(std::move(*picture));
        }
        const std::optional<QImage> sheet = makeSheet(pictures, columns);
        if (!sheet) return std::nullopt;
        return encodeJPEG(*sheet, 0.82);
    });
    const std::optional<std::string> jpeg = co_await rendering;
    // An empty result includes the case where no page yielded a picture.
    if (!jpeg) throw AIError(std::string(renderFailedMessage));
    co_return ToolOutput::image(*jpeg, "image/jpeg");
}

}  // namespace pelmora::CarouselTools
