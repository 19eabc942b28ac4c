#pragma once
// The forty shapes a shape layer can show, and the paint of a shape layer. Outlines and
// drawing belong to the renderer; here are the values, their titles and their JSON.

#include <optional>
#include <string_view>
#include <utility>

#include "model/Fill.h"
#include "model/JsonRecord.h"
#include "model/RGBA.h"

namespace pelmora {

enum class ShapeKind {
    rectangle,
    roundedRectangle,
    ellipse,
    triangle,
    diamond,
    pentagon,
    hexagon,
    octagon,
    star,
    star4,
    heart,
    arrowRight,
    arrowLeft,
    chevron,
    plus,
    cross,
    speech,
    cloud,
    blob,
    moon,
    bolt,
    ring,
    halfCircle,
    parallelogram,
    speedLines,
    burst,
    explosion,
    halftone,
    sparkles,
    spotlights,
    viewfinder,
    gridFloor,
    confetti,
    sparks,
    debris,
    embers,
    line,
    dashedLine,
    arrowLine,
    doubleArrowLine,
};
PELMORA_ENUM_NAMES(ShapeKind, rectangle, roundedRectangle, ellipse, triangle, diamond, pentagon,
                   hexagon, octagon, star, star4, heart, arrowRight, arrowLeft, chevron, plus,
                   cross, speech, cloud, blob, moon, bolt, ring, halfCircle, parallelogram,
                   speedLines, burst, explosion, halftone, sparkles, spotlights, viewfinder,
                   gridFloor, confetti, sparks, debris, embers, line, dashedLine, arrowLine,
                   doubleArrowLine)

// The name in the shape pickers, also the default name of a new shape layer.
std::string_view getTitle(ShapeKind kind);
// Strokes without an interior: line, dashedLine, arrowLine, doubleArrowLine.
bool isLine(ShapeKind kind);
// Drawn by the video composition as moving particles: confetti, sparks, debris, embers.
bool isParticle(ShapeKind kind);

struct ShapeContent {
    ShapeKind kind = ShapeKind::rectangle;
    // The blue fill is only for shapes made in code: a shape read without "fill" has none.
    std::optional<Fill> fill = Fill::color(RGBA::accentBlue);
    std::optional<RGBA> strokeColor;  // absent: no outline
    double strokeWidth = 0;
    bool dashed = false;

    ShapeContent() = default;
    // A shape is normally made from its kind alone; the other members keep their defaults.
    explicit ShapeContent(ShapeKind kind, std::optional<Fill> fill = Fill::color(RGBA::accentBlue),
                          std::optional<RGBA> strokeColor = std::nullopt, double strokeWidth = 0,
                          bool dashed = false)
        : kind(kind),
          fill(std::move(fill)),
          strokeColor(strokeColor),
          strokeWidth(strokeWidth),
          dashed(dashed) {}

    bool operator==(const ShapeContent&) const = default;
};
PELMORA_RECORD(ShapeContent)

}  // namespace pelmora
