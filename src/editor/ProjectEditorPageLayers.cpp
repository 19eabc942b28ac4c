// Placing pictures, texts and shapes on the current page, and the wrappers through which
// every view changes the selected layers or one layer.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include <QRect>
#include <QRectF>

#include "editor/ProjectEditor.h"
#include "editor/LayerTextFit.h"
#include "model/AspectFit.h"
#include "model/ColorContrast.h"
#include "render/TextLayout.h"

namespace pelmora {

namespace {

// A picture without a pixel size is placed as if it were this big.
constexpr double unknownPictureSide = 1000;
// Share of the page a placed picture fits into.
constexpr double pictureShareOfPage = 0.6;
// Widest a new text line may be, as a share of the page's width.
constexpr double textShareOfPage = 0.86;
// Side of a new shape, as a share of the page's shorter side.
constexpr double shapeShareOfPage = 0.35;
// Longer side of the page drawing whose pixels give the colour under a new text.
constexpr double underSampleSide = 128;
// The lower bound below which a font size is never scaled.
constexpr double smallestFontSize = 4;

// addShape asks this twice: for the flat box with a stroke instead of a fill, and for a stroke
// colour that shows on the page.
bool isLineKind(ShapeKind kind) {
    return kind == ShapeKind::line || kind == ShapeKind::dashedLine ||
           kind == ShapeKind::arrowLine || kind == ShapeKind::doubleArrowLine;
}

// Length of the line break starting at `at` in UTF-8 text, 0 when there is none. The
// Unicode breaks count too: the layout starts a new line at them as well.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    if (rest.empty()) return 0;
    // A carriage return followed by a newline counts as two breaks of one byte each; the empty
    // line between them does no harm, as makeTextLayerName skips empty lines.
    if (rest[0] == '\n' || rest[0] == '\r' || rest[0] == '\v' || rest[0] == '\f') return 1;
    // These breaks take several bytes, so the full size is returned and the caller steps over the
    // whole mark, not into the middle of it.
    for (std::string_view mark : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
        if (rest.starts_with(mark)) return mark.size();
    return 0;
}

// The first non-empty line of a text, or "Text".
std::string makeTextLayerName(const std::string& text) {
    std::size_t start = 0;
    // Takes one line per round: two newlines followed by "Hello" give "Hello". A line of spaces
    // counts as not empty and is returned as it is.
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && lineBreakLength(text, end) == 0) ++end;
        if (end != start) return text.substr(start, end - start);
        // Past an empty line `end` stands on a break, so the step is at least one byte and the
        // loop is sure to finish.
        start = end + lineBreakLength(text, end);
    }
    return "Text";
}

// Built around a centre, which lets the callers scale or turn a frame without shifting it.
Rect makeRect(double centreX, double centreY, double width, double height) {
    return Rect{{centreX - width / 2, centreY - height / 2}, {width, height}};
}

// The change on each selected layer of the page, in page order, with what the wrappers add:
// text heights follow their text, groups pass their box on, group boxes are refitted.
void changeSelectedLayers(Design& page, const std::set<Uuid>& selection,
                          const ProjectEditor::LayerChange& change) {
    // The ids are collected before anything changes, because a group's change rewrites other
    // layers of the page while the loop below runs.
    std::vector<Uuid> ids;
    for (const Layer& layer : page.layers)
        if (selection.contains(layer.id)) ids.push_back(layer.id);
    bool anyMember = false;
    for (const Uuid& id : ids) {
        const std::optional<std::size_t> index = page.findLayerIndex(id);
        if (!index) continue;
        // The state before the change is needed twice: to refit the text and to work out how far a
        // group was moved, scaled, turned or flipped.
        const Layer before = page.layers[*index];
        page.layers.edit(*index, [&](Layer& layer) {
            change(layer);
            refitTextAfterEdit(layer, before, page.size.width);
        });
        // Must follow the edit, since it compares the group as it now stands in the page with
        // `before`.
        if (before.isGroupLayer()) ProjectEditor::applyGroupChange(page, before);
        anyMember = anyMember || before.parentID.has_value();
    }
    // Group boxes are refitted once, after all changes, rather than after each member.
    if (anyMember) page.updateGroupFrames();
}

// Changes the one layer and refits its text; unlike changeSelectedLayers it does not hand a
// group's new box on to the members.
void changeOneLayer(Design& page, const Uuid& layerID, const ProjectEditor::LayerChange& change) {
    const std::optional<std::size_t> index = page.findLayerIndex(layerID);
    if (!index) return;
    bool member = false;
    page.layers.edit(*index, [&](Layer& layer) {
        const Layer before = layer;
        change(layer);
        refitTextAfterEdit(layer, before, page.size.width);
        // Read after the change, so a layer that the change itself puts into a group has that
        // group refitted too.
        member = layer.parentID.has_value();
    });
    if (member) page.updateGroupFrames();
}

}  // namespace

// Copies in page order, not in the order of the ids; selected ids that are not on the current page
// are left out.
std::vector<Layer> ProjectEditor::getSelectedLayers() const {
    std::vector<Layer> out;
    for (const Layer& layer : getCurrentDesign().layers)
        if (selection_.contains(layer.id)) out.push_back(layer);
    return out;
}

std::optional<Layer> ProjectEditor::getSelectedLayer() const {
    // Several selected layers give none, just like an empty selection.
    if (selection_.size() != 1) return std::nullopt;
    for (const Layer& layer : getCurrentDesign().layers)
        if (selection_.contains(layer.id)) return layer;
    return std::nullopt;
}

// `point` is where the centre goes, not a corner; without one, the frame is centred on the page.
Rect ProjectEditor::makePlacementFrame(std::optional<Point> point, Size size) const {
    const Size page = getCurrentDesign().size;
    const Point centre = point.value_or(Point{page.width / 2, page.height / 2});
    return makeRect(centre.x, centre.y, size.width, size.height);
}

void ProjectEditor::insertLayer(Layer layer, std::string_view name) {
    // The id is kept first because the layer is moved into the page on the next line, and the
    // selection needs it afterwards.
    const Uuid id = layer.id;
    editCurrentDesign(name, [&](Design& page) { page.layers.push_back(std::move(layer)); });
    setSelection({id});
    if (workspace_ == Workspace::design) setImageEditLayerID(std::nullopt);
}

Layer ProjectEditor::addImageLayer(const Asset& asset, std::optional<Point> point, bool fill) {
    // Without a pixel size the picture is treated as a square, which keeps the scaling below from
    // working with a zero side.
    const Size picture =
        asset.pixelWidth < 1 ? Size{unknownPictureSide, unknownPictureSide} : asset.pixelSize();
    const Size page = getCurrentDesign().size;
    Layer layer;
    if (fill) {
        // Filling always centres on the page and ignores `point`. A 2000 by 1000 picture already
        // fills a page of 1000 by 1000 at its own size, with 500 hanging over on either side.
        const Size size = aspectFillSize(picture, page);
        layer.frame = makeRect(page.width / 2, page.height / 2, size.width, size.height);
    } else {
        // The same picture placed normally fits a box of 600 by 600 and becomes 600 by 300.
        const Size box{pictureShareOfPage * page.width, pictureShareOfPage * page.height};
        layer.frame = makePlacementFrame(point, aspectFitSize(picture, box));
    }
    // The crop is in shares of the picture, so 0 to 1 on both axes shows all of it.
    const Rect whole{{0, 0}, {1, 1}};
    layer.content =
        asset.kind == AssetKind::video
            ? LayerContent::video(MediaContent{asset.id, whole})
            : LayerContent::image(ImageContent{asset.id, whole, std::nullopt, std::nullopt});
    layer.name = asset.name;
    insertLayer(layer, "Add image");
    return layer;
}

Rect ProjectEditor::makeTextFrame(const TextContent& content, std::optional<Point> point) const {
    // The width is capped first and the height then measured for that width, so a long text gets
    // room for its wrapped lines. On a page 1000 wide the cap is 860.
    const double width =
        std::min(measureWidth(content), textShareOfPage * getCurrentDesign().size.width);
    const double height = measureHeight(content, width).height;
    return makePlacementFrame(point, Size{width, height});
}

Layer ProjectEditor::addText(const std::string& text, const TextStyle& style,
                             std::optional<Point> point) {
    const TextContent content{text, style};
    Layer layer;
    layer.frame = makeTextFrame(content, point);
    layer.content = LayerContent::text(content);
    layer.name = makeTextLayerName(text);
    insertLayer(layer, "Add text");
    return layer;
}

Layer ProjectEditor::addReadableText(const std::string& text, TextStyle style,
                                     std::optional<Point> point) {
    // An outline of its own keeps a text readable on anything.
    if (style.strokeColor && style.strokeWidth > 0 && style.strokeColor->a > 0.5)
        return addText(text, style, point);
    // The same frame that addText will compute, so the colour is sampled where the text will
    // really stand. Only the fill changes in between, not the measurements.
    const Rect frame = makeTextFrame(TextContent{text, style}, point);
    RGBA under = findColourUnder(frame);
    // The letters stand on their highlight box where it covers them.
    if (style.highlight)
        under = mixColors(under, RGBA{style.highlight->r, style.highlight->g, style.highlight->b, 1},
                          std::clamp(style.highlight->a, 0.0, 1.0));
    // `under` now includes the highlight box, in proportion to its opacity, so the fill is judged
    // against what the letters are seen on.
    style.fill = makeReadableTextFill(style.fill, under);
    return addText(text, style, point);
}

// Mean colour of the page as it is drawn now. Callers ask before they insert the new layer, which
// therefore does not count itself. When nothing can be sampled, the answer is the page's
// background colour.
RGBA ProjectEditor::findColourUnder(const Rect& frame) const {
    const Design& page = getCurrentDesign();
    const RGBA background = page.background.getSolidColor();
    const double longer = std::max(page.size.width, page.size.height);
    // Written this way round, the test also catches a NaN, and it keeps the division below from a
    // zero side.
    if (!(longer > 0)) return background;
    // A small drawing is enough for a mean colour.
    const double scale = std::min(1.0, underSampleSide / longer);
    // A page of 1280 by 640 is drawn at 0.1, as 128 by 64 pixels; a page smaller than that is not
    // enlarged.
    const std::optional<QImage> drawn = renderCurrentPage(std::nullopt, scale);
    if (!drawn) return background;
    // The loop below reads each row as QRgb values and relies on premultiplied channels; this
    // format provides both.
    const QImage picture = drawn->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Widened to whole pixels, so a frame thinner than one pixel still covers something, then cut
    // to the picture, so the loop never reads outside it.
    const QRect box = QRectF(frame.minX() * scale, frame.minY() * scale, frame.width() * scale,
                             frame.height() * scale)
                          .toAlignedRect()
                          .intersected(picture.rect());
    if (box.isEmpty()) return background;
    double r = 0, g = 0, b = 0, a = 0;
    // QRect's bottom and right are the last pixels inside the box, hence <= in both loops.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = box.left(); x <= box.right(); ++x) {
            r += qRed(row[x]);
            g += qGreen(row[x]);
            b += qBlue(row[x]);
            a += qAlpha(row[x]);
        }
    }
    // Wholly transparent pixels have no colour to average, and dividing by their alpha sum would
    // be a division by zero.
    if (a <= 0) return background;
    // Premultiplied sums: dividing by the alpha sum gives the mean unpremultiplied colour.
    const double count = double(box.width()) * box.height();
    // One opaque red pixel beside one empty pixel gives r 255 / 255 = 1 and alpha 255 / (255 * 2)
    // = 0.5: full red at half opacity, not a darkened red.
    return RGBA{r / a, g / a, b / a, a / (255 * count)};
}

Fill ProjectEditor::makeReadableTextFill(const Fill& fill, const RGBA& under) {
    const auto* plain = std::get_if<Fill::Color>(&fill.value);
    // Only a plain colour can be judged by one contrast value; other fills are returned unchanged.
    if (!plain) return fill;
    const auto ratio = [&under](const RGBA& ink) {
        const double one = relativeLuminance(ink), two = relativeLuminance(under);
        // The WCAG contrast ratio, lighter over darker: 1 for equal colours and 1.05 / 0.05 = 21
        // for white on black. Taking max and min makes the order of the two irrelevant.
        return (std::max(one, two) + 0.05) / (std::min(one, two) + 0.05);
    };
    // A see-through colour shows as its mix with what lies under it.
    const RGBA seen = mixColors(under, RGBA{plain->color.r, plain->color.g, plain->color.b, 1},
                                std::clamp(plain->color.a, 0.0, 1.0));
    if (ratio(seen) >= readableContrast) return fill;
    const RGBA white{1, 1, 1, 1};
    // Picks whichever of the two inks stands out more, with white winning a tie.
    return Fill::color(ratio(white) >= ratio(darkTextInk) ? white : darkTextInk);
}

Layer ProjectEditor::addShape(ShapeKind kind, const std::optional<Fill>& fill,
                              std::optional<Point> point) {
    const Size page = getCurrentDesign().size;
    const double base = shapeShareOfPage * std::min(page.width, page.height);
    Size size{base, base};
    ShapeContent shape(kind, makeDefaultShapeFill(), std::nullopt, 0, false);
    if (isLineKind(kind)) {
        // On a page of 1000 by 800 `base` is 280, so a line gets a box of 448 by 16.8 and a stroke
        // of 8.4. The minimum of 12 keeps lines on small pages thick enough to see and grab.
        size = {1.6 * base, std::max(0.06 * base, 12.0)};
        // A line is drawn by its stroke, so the default fill is taken away; a fill passed by the
        // caller is still set further down.
        shape.fill.reset();
        shape.strokeColor = RGBA{1, 1, 1, 1};
        shape.strokeWidth = size.height * 0.5;
    } else if (kind == ShapeKind::speech) {
        size = {base, 0.8 * base};
    }
    if (fill) shape.fill = *fill;
    Layer layer;
    layer.frame = makePlacementFrame(point, size);
    // A white line on a light page would not be seen: it takes the readable colour of text.
    if (isLineKind(kind)) {
        // The stroke colour is set for every line kind above, so it can be read here. The frame
        // has to be known by now, because the colour is sampled under it.
        const Fill ink = makeReadableTextFill(Fill::color(*shape.strokeColor), findColourUnder(layer.frame));
        if (const auto* plain = std::get_if<Fill::Color>(&ink.value)) shape.strokeColor = plain->color;
    }
    layer.content = LayerContent::shape(shape);
    layer.name = std::string(getTitle(kind));
    insertLayer(layer, "Add shape");
    return layer;
}

// Maps each layer's centre from box `from` to box `to`, scales its size, then turns it around the
// centre of `to`. It works on copies and returns as many layers as it got, in the same order.
std::vector<Layer> ProjectEditor::transformLayers(const std::vector<Layer>& layers,
                                                  const Rect& from, const Rect& to,
                                                  double degrees) {
    // A box thinner than a point would blow the scale up; it counts as one point.
    const double sx = to.width() / (from.width() < 1 ? 1 : from.width());
    const double sy = to.height() / (from.height() < 1 ? 1 : from.height());
    // A small tolerance, since two scales from a proportional drag seldom come out exactly equal.
    const bool uniform = std::abs(sx - sy) < 0.001;
    const double radians = degrees * std::numbers::pi / 180;
    const double cosA = std::cos(radians), sinA = std::sin(radians);

    std::vector<Layer> out;
    out.reserve(layers.size());
    for (Layer layer : layers) {
        // Groups and adjustment layers pass through unchanged but keep their place in the result;
        // applyGroupChange has group boxes refitted afterwards.
        if (layer.isGroupLayer() || layer.isAdjustmentLayer()) {
            out.push_back(std::move(layer));
            continue;
        }
        const double w = layer.frame.width(), h = layer.frame.height();
        // With `from` spanning 0 to 100 and `to` 200 to 400, the scale is 2 and a centre at 25
        // moves to 200 + 2 * 25 = 250.
        double nx = to.minX() + sx * (layer.frame.midX() - from.minX());
        double ny = to.minY() + sy * (layer.frame.midY() - from.minY());
        double width = sx * w, height = sy * h;
        if (TextContent* text = layer.content.getMutable<LayerContent::Text>()) {
            if (uniform) {
                text->style.size = std::max(sx * text->style.size, smallestFontSize);
            } else {
                // A text stretched one way keeps its glyphs; only its box widens.
                text->style.size = std::max(text->style.size, smallestFontSize);
                // The height goes back to the old one; the centre has already been moved with the
                // box and stays there.
                height = h;
            }
        }
        // Corner offsets are distances within the frame, so they must grow with it or the
        // distortion would change its shape.
        if (layer.corners) {
            for (Point* p : {&layer.corners->topLeft, &layer.corners->topRight,
                             &layer.corners->bottomRight, &layer.corners->bottomLeft}) {
                p->x *= sx;
                p->y *= sy;
            }
        }
        if (degrees != 0) {
            layer.rotation += degrees;
            // Both distances are taken before `nx` is overwritten, as the new `ny` needs the old
            // one. With y running down, a centre 10 to the right of the box's centre goes to 10
            // below it after 90 degrees.
            const double dx = nx - to.midX(), dy = ny - to.midY();
            nx = to.midX() + dx * cosA - dy * sinA;
            ny = to.midY() + dx * sinA + dy * cosA;
        }
        layer.frame = makeRect(nx, ny, width, height);
        out.push_back(std::move(layer));
    }
    return out;
}

// Called after the group itself was edited: the difference between `groupBefore` and the group in
// the page is handed on to the members, then the group's turn and flips are set back.
void ProjectEditor::applyGroupChange(Design& page, const Layer& groupBefore) {
    const std::optional<std::size_t> groupIndex = page.findLayerIndex(groupBefore.id);
    if (!groupIndex) return;
    const Layer group = page.layers[*groupIndex];
    const bool flipXChanged = group.flipX != groupBefore.flipX;
    const bool flipYChanged = group.flipY != groupBefore.flipY;
    // A change that touched only other properties, such as the name, leaves the members alone.
    if (group.frame == groupBefore.frame && group.rotation == groupBefore.rotation &&
        !flipXChanged && !flipYChanged)
        return;

    // All descendants are taken at once, so layers in nested groups are moved here too and no
    // recursion is needed.
    std::vector<Layer> members =
        transformLayers(page.findDescendants(group.id), groupBefore.frame, group.frame,
                        group.rotation - groupBefore.rotation);
    if (flipXChanged || flipYChanged) {
        const Rect box = group.frame;
        for (Layer& member : members) {
            if (member.isGroupLayer() || member.isAdjustmentLayer()) continue;
            if (flipXChanged) {
                // Mirrors the member within the group's box: in a box from 100 to 300, a member
                // from 120 to 160 gets x 100 + 300 - 160 = 240 and ends at 280.
                member.frame.origin.x = box.minX() + box.maxX() - member.frame.maxX();
                member.flipX = !member.flipX;
            }
            if (flipYChanged) {
                member.frame.origin.y = box.minY() + box.maxY() - member.frame.maxY();
                member.flipY = !member.flipY;
            }
            // One flip reverses the sense of a turn, so 20 degrees become -20; two flips together
            // cancel that out and the angle stays.
            if (flipXChanged != flipYChanged) member.rotation = -member.rotation;
        }
    }
    for (Layer& member : members) {
        const std::optional<std::size_t> index = page.findLayerIndex(member.id);
        // Only members that really differ are written back.
        if (index && !(page.layers[*index] == member)) page.layers.set(*index, std::move(member));
    }
    // The group never carries a turn or a flip of its own.
    page.layers.edit(*groupIndex, [&](Layer& layer) {
        // The turn and flips now live in the members; left on the group, they would be out of step
        // with the next comparison.
        layer.rotation = groupBefore.rotation;
        layer.flipX = groupBefore.flipX;
        layer.flipY = groupBefore.flipY;
    });
    // Comes last, because the box is fitted to the members in their new places.
    page.updateGroupFrames();
}

void ProjectEditor::updateDesign(std::string_view name, const LayerChange& change) {
    // A copy, so the edit works on the layers selected at the call, whatever happens to the
    // selection meanwhile.
    const std::set<Uuid> selection = selection_;
    editCurrentDesign(name, [&](Design& page) { changeSelectedLayers(page, selection, change); });
}

void ProjectEditor::updateSelectedLayersLive(std::string_view name, const LayerChange& change) {
    const std::set<Uuid> selection = selection_;
    const std::size_t index = findCurrentDesignIndex();
    applyLiveEdit(name, [&](Project& p) {
        // The index was found before the edit, so it is checked against the project the edit is
        // given.
        if (index < p.designs.size())
            p.designs.edit(index,
                           [&](Design& page) { changeSelectedLayers(page, selection, change); });
    });
}

void ProjectEditor::updateSelectedLayersDuringDrag(const LayerChange& change) {
    const std::set<Uuid> selection = selection_;
    editDesignLive(findCurrentDesignIndex(),
                   [&](Design& page) { changeSelectedLayers(page, selection, change); });
}

void ProjectEditor::updateLayer(const Uuid& layerID, std::string_view name,
                                const LayerChange& change) {
    // An id that is not on the current page returns before an edit is begun at all.
    if (!getCurrentDesign().findLayerIndex(layerID)) return;
    editCurrentDesign(name, [&](Design& page) { changeOneLayer(page, layerID, change); });
}

void ProjectEditor::updateLayerDuringDrag(const Uuid& layerID, const LayerChange& change) {
    // The same check as in updateLayer, made here before the live edit starts.
    if (!getCurrentDesign().findLayerIndex(layerID)) return;
    editDesignLive(findCurrentDesignIndex(),
                   [&](Design& page) { changeOneLayer(page, layerID, change); });
}

}  // namespace pelmora
