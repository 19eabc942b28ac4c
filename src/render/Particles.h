#pragma once
// The four particle shape kinds (confetti, sparks, debris, embers): bursts of small particles
// in and around a shape layer's frame. Every particle is a pure function of the kind, the
// frame size, the time since the clip began and its index, drawn from hashToUnit, so any frame
// looks the same whenever, wherever and in whatever order it is drawn. Nothing is stored
// between frames. All functions may be called from any thread.
//
// Entry points for other renderers:
//   - the shape paths of the particle kinds take their still outline from renderBurst;
//   - the video compositor lays makeLayerImage's picture over a particle clip's frame, moved
//     out by the returned margin.

#include <optional>
#include <vector>

#include "model/Fill.h"
#include "model/Geometry.h"
#include "model/RGBA.h"
#include "model/ShapeContent.h"
#include "platform/imaging/Image.h"

class QPainter;

namespace pelmora {

struct Layer;

struct Particles {
    // One particle; lengths in pixels of the drawing, origin at the frame's top-left, y down.
    struct Particle {
        Point center;
        double angle = 0;    // radians (confetti and debris)
        Point velocity;      // (dx, dy) in pixels per second (spark streaks)
        double size = 0;     // pixels
        double alpha = 0;    // 0 to 1
        double flutter = 0;  // -1 to 1: a confetti strip's apparent width; below 0 its back
        int color = 0;       // palette index (taken modulo the palette's length)
        int seed = 0;        // the particle's own seed (debris outline)
        bool operator==(const Particle&) const = default;
    };

    // The particles' picture and how far (pixels) it reaches beyond the frame on every side.
    struct LayerImage {
        Image image;
        int margin = 0;
    };

    // The particles alive at `time` (seconds since the clip began) for a frame of width x
    // height pixels, in index order. Empty for a kind that is not a particle kind, a time
    // below 0, and sizes or times that are not finite numbers.
    static std::vector<Particle> renderBurst(ShapeKind kind, double width, double height,
                                             double time);

    // The kind's colours from the shape's fill (opaque white without one); components may
    // exceed 1 only where the fill's own do (confetti's first colour).
    static std::vector<RGBA> makePalette(ShapeKind kind, const std::optional<Fill>& fill);

    // Draws the particles with the painter, whose origin is the frame's top-left corner with y
    // downward. `motion` (seconds) sets the length of spark streaks: max(2.5 motion, 0.02) s of
    // a spark's velocity.
    static void drawParticles(ShapeKind kind, const std::optional<Fill>& fill, QPainter& context,
                              double width, double height, double time, double motion);

    // The particles of a shape layer at `time` and `scale` (pixels per point) as an image of
    // (W + 2M) x (H + 2M) pixels whose extent starts at (0, 0), W x H being the scaled frame and
    // M = round(max(W, H) / 4) the margin. None when a side falls outside 1 to 11999 pixels,
    // a value is not finite, or no bitmap can be made. The video compositor passes half a frame
    // interval as `motion` when the timeline's motion blur is on, else 0.
    static std::optional<LayerImage> makeLayerImage(const ShapeContent& content, const Layer& layer,
                                                    double time, double scale, double motion);
};

}  // namespace pelmora
