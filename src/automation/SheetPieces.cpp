/*
 * Makes the projects, layers and canvases from which picture sheets are put together. The layer
 * makers place their content in one common frame of 1920 by 960, and makeSheetProject sets clips
 * of such layers into a project of that size. renderSheetStill then turns the project into an
 * image, while makeSheet and drawSheetLabel supply a background and captions to paint around it.
 * Nothing is kept between calls.
 */
#include "automation/SheetPieces.h"

#include <QPainter>

#include "automation/DemoFilms.h"
#include "model/LayerContent.h"
#include "model/ShapeContent.h"
#include "model/Timeline.h"
#include "render/TextLayout.h"
#include "render/TextRasterizer.h"
#include "video/CompositionStills.h"

namespace pelmora {

namespace Seed {

namespace {

// The project format, the centred title and the full-size gradient all follow these two values;
// the frame in makePresetCard is written out in numbers and does not.
constexpr double kSheetWidth = 1920;
constexpr double kSheetHeight = 960;

Layer makeGradientRectangle(std::string name, RGBA from, RGBA to, double angle, Rect frame) {
    Layer layer;
    layer.name = std::move(name);
    layer.content = LayerContent::shape(ShapeContent(
        ShapeKind::rectangle, Fill::linear({GradientStop{from, 0}, GradientStop{to, 1}}, angle)));
    layer.frame = frame;
    return layer;
}

}  // namespace

Project makeSheetProject(std::vector<Clip> overlayClips, std::vector<Clip> mainClips) {
    Project project = Project::create(makeFilmFormat("sheet", "Sheet", kSheetWidth, kSheetHeight));
    Timeline& timeline = project.timeline;
    // Whatever the new project holds on its main track is replaced. The clips are moved out of the
    // parameters, which are this function's own copies.
    timeline.tracks.edit(timeline.findMainTrackIndex(), [&](Track& track) {
        track.clips = {};
        for (Clip& clip : mainClips) track.clips.push_back(std::move(clip));
    });
    // The overlay track is added behind the existing ones, and only when it has clips, so a plain
    // sheet gets no empty track.
    if (!overlayClips.empty()) {
        Track overlay;
        overlay.kind = TrackKind::overlay;
        for (Clip& clip : overlayClips) overlay.clips.push_back(std::move(clip));
        timeline.tracks.push_back(std::move(overlay));
    }
    return project;
}

Layer makeSampleTitle(const std::string& text) {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.size = 150;
    style.strokeColor = RGBA{0, 0, 0, 1};
    style.strokeWidth = 0.06;
    TextContent content{text, std::move(style)};
    // The height is measured at the text's own width, so the frame fits it closely. A title of 600
    // by 180 gets its corner at 960 - 300 = 660 and 480 - 90 = 390, which centres it. Both
    // measurements must come before the content is moved into the layer.
    const double width = measureWidth(content);
    const double height = measureHeight(content, width).height;
    Layer layer;
    layer.name = "Title";
    layer.frame =
        Rect{{kSheetWidth / 2 - width / 2, kSheetHeight / 2 - height / 2}, {width, height}};
    layer.content = LayerContent::text(std::move(content));
    return layer;
}

Layer makeProductTitle() {
    return makeSampleTitle("Pelmora");
}

// Centred across the sheet, as 640 + 320 = 960, but its middle is at 272 + 200 = 472, 8 above the
// sheet's own middle of 480.
Layer makePresetCard() {
    Layer card = makeGradientRectangle("Card", RGBA{0.36, 0.82, 1.0, 1}, RGBA{0.55, 0.36, 0.96, 1},
                                       135, Rect{{640, 272}, {640, 400}});
    card.cornerRadius = 36;
    return card;
}

Clip makeGradientClip(const std::string& name, RGBA from, RGBA to) {
    return makePlainClip(
        makeGradientRectangle(name, from, to, 120, Rect{{0, 0}, {kSheetWidth, kSheetHeight}}), 0,
        2);
}

}  // namespace Seed

namespace Shots {

std::optional<QImage> makeSheet(int width, int height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    QImage sheet(width, height, QImage::Format_RGBA8888_Premultiplied);
    // Qt gives a null image when the memory can't be had, even for a valid size.
    if (sheet.isNull()) return std::nullopt;
    // A new QImage holds undefined pixels, so the fill is needed before anything is painted over
    // it.
    sheet.fill(QColor::fromRgbF(0.05f, 0.06f, 0.12f));
    return sheet;
}

std::optional<QImage> renderSheetStill(const Project& project, double time, double maxSide) {
    return CompositionBuilder::renderStill(project, time, maxSide);
}

// The point (x, top) is the upper left corner of the label's image. A label that can't be rendered
// is left out, without a sign to the caller.
void drawSheetLabel(QPainter& painter, const std::string& label, double width, double x,
                    double top) {
    TextStyle style;
    style.fontName = "Helvetica Neue";
    style.weight = FontWeight::semibold;
    style.size = 18;
    const std::optional<QImage> text =
        TextRasterizer::render(TextContent{label, std::move(style)}, width, std::nullopt, {}, false,
                               std::nullopt, width, 30, 1, 0);
    if (text) painter.drawImage(QPointF(x, top), *text);
}

}  // namespace Shots

}  // namespace pelmora
