#include "templates/DesignTemplates.h"

#include <algorithm>

#include "model/Effects.h"
#include "model/Fill.h"
#include "model/Layer.h"
#include "model/LayerContent.h"
#include "model/RGBA.h"
#include "model/ShapeContent.h"
#include "model/TextStyle.h"

namespace pelmora {

namespace {

Fill twoStops(std::uint32_t from, std::uint32_t to, double angle) {
    return Fill::linear({{RGBA::fromHexValue(from), 0}, {RGBA::fromHexValue(to), 1}}, angle);
}

Layer textLayer(std::string name, std::string text, FontWeight weight, double size, Fill fill,
                Rect frame) {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = weight;
    style.size = size;
    style.fill = std::move(fill);
    style.alignment = TextAlign::center;
    Layer layer;
    layer.name = std::move(name);
    layer.content = LayerContent::text(TextContent{std::move(text), style});
    layer.frame = frame;
    return layer;
}

Layer shapeLayer(std::string name, ShapeKind kind, Fill fill, Rect frame) {
    Layer layer;
    layer.name = std::move(name);
    layer.content = LayerContent::shape(ShapeContent(kind, std::move(fill)));
    layer.frame = frame;
    return layer;
}

}  // namespace

Design makeLaunchDesign(Size size) {
    const double w = size.width;
    const double h = size.height;
    const double m = std::min(w, h);
    Design design;
    design.name = "Launch";
    design.size = size;
    design.background = Fill::radial({{RGBA::fromHexValue(0x312E81), 0},
                                      {RGBA::fromHexValue(0x070A1B), 1}});
    design.duration = 5;

    Layer sparkle = shapeLayer("Sparkle", ShapeKind::star4, Fill::color(RGBA::fromHexValue(0xFFFFFF)),
                               {{0.5 * w - 0.08 * m, 0.28 * h - 0.08 * m}, {0.16 * m, 0.16 * m}});
    sparkle.effects.glow = GlowEffect{RGBA::fromHexValue(0x22D3EE), 40, 0.9};
    design.layers.push_back(std::move(sparkle));
    design.layers.push_back(textLayer("Title", "It's live", FontWeight::heavy, 0.12 * m,
                                      twoStops(0x22D3EE, 0xA78BFA, 0),
                                      {{0.08 * w, 0.4 * h}, {0.84 * w, 0.16 * m}}));
    design.layers.push_back(textLayer("Subtitle", "Discover what's new today",
                                      FontWeight::regular, 0.045 * m,
                                      Fill::color(RGBA::fromHexValue(0xC7D2FE)),
                                      {{0.1 * w, 0.58 * h}, {0.8 * w, 0.1 * m}}));
    design.layers.push_back(shapeLayer("Button", ShapeKind::roundedRectangle,
                                       twoStops(0x3B82F6, 0x8B5CF6, 0),
                                       {{0.5 * w - 0.25 * m, 0.76 * h - 0.055 * m},
                                        {0.5 * m, 0.11 * m}}));
    design.layers.push_back(textLayer("Button text", "Try it", FontWeight::bold, 0.045 * m,
                                      Fill::color(RGBA::fromHexValue(0xFFFFFF)),
                                      {{0.5 * w - 0.25 * m, 0.76 * h - 0.035 * m},
                                       {0.5 * m, 0.07 * m}}));
    return design;
}

const std::vector<DesignTemplate>& DesignTemplate::all() {
    static const std::vector<DesignTemplate> catalogue{
        {"launch", "Galaxy launch", {"announcement", "product", "launch", "promo"}, makeLaunchDesign},
    };
    return catalogue;
}

std::optional<DesignTemplate> DesignTemplate::find(std::string_view id) {
    for (const DesignTemplate& entry : all())
        if (entry.id == id) return entry;
    return std::nullopt;
}

}  // namespace pelmora
