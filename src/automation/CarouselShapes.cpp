/*
 * Makes a carousel project once per shape, renders its pages to pictures and pastes them onto one
 * sheet. Rendering comes first and painting second, because the sheet's width is only known once
 * the widest row has been measured. The rows keep the order of the shapes, and the painting pass
 * finds each row's place from its index alone.
 */
#include "automation/CarouselShapes.h"

#include <algorithm>

#include <QPainter>

#include "model/Design.h"
#include "render/RenderScope.h"
#include "templates/Carousel.h"

namespace pelmora {

namespace Shots {

QImage drawCarouselShapes(const std::vector<CarouselScript::Slide>& slides, CarouselLook look,
                          const CarouselBrand& brand, const std::vector<CarouselPhoto>& photos) {
    constexpr int rowPitch = carouselPageHeight + carouselSheetGap;
    std::vector<std::vector<QImage>> rows;
    int width = carouselSheetGap;
    for (CarouselShape shape :
         {CarouselShape::portrait, CarouselShape::tall, CarouselShape::square}) {
        const std::vector<Design> pages = Carousel::makeProject(slides, look, shape, brand, photos);
        const RenderScope scope = RenderScope::init(pages, {});
        std::vector<QImage> row;
        int rowWidth = carouselSheetGap;
        for (const Design& page : pages) {
            // Written as a negated comparison so that a NaN height is dropped along with zero and
            // negative ones, before the division below.
            if (!(page.size.height > 0)) continue;
            std::optional<QImage> picture = RenderScope::renderDesignAtScale(
                page, scope, carouselPageHeight / page.size.height);
            if (!picture || picture->isNull()) continue;
            // The width has to be read before the next line moves the picture away.
            rowWidth += picture->width() + carouselSheetGap;
            row.push_back(std::move(*picture));
        }
        width = std::max(width, rowWidth);
        // A row without any picture is pushed too, so the shapes after it keep their vertical
        // place.
        rows.push_back(std::move(row));
    }
    // Three pitches of 344 and a closing gap: 1046 pixels.
    const int height = 3 * rowPitch + carouselSheetGap;
    QImage sheet(width, height, QImage::Format_RGBA8888_Premultiplied);
    // The generic-RGB grey (0.2, 0.21, 0.26) as sRGB.
    sheet.fill(QColor(51, 54, 66));
    QPainter painter(&sheet);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Pages stand on a common lower edge. In the first row it is at 344, so a page 330 high
        // begins at y = 14, the gap above it.
        const int bottom = rowPitch * static_cast<int>(r + 1);
        int x = carouselSheetGap;
        for (const QImage& page : rows[r]) {
            painter.drawImage(QPoint(x, bottom - page.height()), page);
            x += page.width() + carouselSheetGap;
        }
    }
    painter.end();
    return sheet;
}

}  // namespace Shots

}  // namespace pelmora
