#pragma once
// The breaking-glass look: cracks spread from an impact point while the picture shakes, then
// the pieces fly outward, turn, change size a little, fall and fade. It serves the shatter
// transition between two clips (transition) and a clip's shatter motion (shatterImage without
// the flash).
//
// Everything works in image space (y up) on a rectangle, the frame of the picture. The pieces
// of a rectangle depend on nothing else, so they are built once (outlines, masks, highlights
// and the crack lines) and kept in a small process-wide cache; each frame only composites.
// All functions may be called from any thread; only the cache is shared.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/imaging/Image.h"

namespace pelmora {

struct ShardPlanes;

struct Shatter {
    // One piece of glass.
    struct Shard {
        std::vector<ImagePoint> polygon;  // corners, in the rectangle's coordinates
        ImagePoint centroid;              // the mean of the corners
        Image mask;                       // opaque grey, white inside the polygon, over its box
        Image edge;    // the outline's highlight, clipped to the inside, over the same box
        int seed = 0;  // the polygon's number, the source of the piece's random values
        // The mask and edge as float pixels over the same box, for the per-frame path.
        std::shared_ptr<const ShardPlanes> planes;
    };

    struct Pattern {
        std::vector<Shard> shards;
        Image cracks;  // every outline over the whole rectangle
        ImagePoint impact;
        // The cracks' alpha (8-bit, in `mask`) over the rectangle's whole pixels, for the
        // per-frame path; the lines are white, so alpha says everything.
        std::shared_ptr<const ShardPlanes> crackPlane;
    };

    // The rectangle's pattern from the cache, built on a miss. The whole lookup runs under one
    // lock, so concurrent requests for one rectangle build it once; a miss that finds more than
    // 12 patterns empties the cache first. An empty pattern (not cached) for a rectangle that
    // is not finite, empty, or wider or taller than 19999 pixels.
    static std::shared_ptr<const Pattern> pattern(const ImageRect& rect);

    // Builds the pattern of a rectangle: eleven jittered spokes from the impact and five rings
    // give 55 to 77 polygons that tile the rectangle.
    static Pattern makePattern(const ImageRect& rect);

    // The picture shattered at `progress` (0 to 1): below 0.2 the cracks spread over the shaking
    // picture (under a fading white flash when asked), from 0.2 the pieces fly. Empty for a
    // progress or rectangle that is not a finite number.
    static Image shatterImage(const Image& image, bool flash, double progress,
                              const ImageRect& rect);

    // The shatter transition's frame: the outgoing picture breaks, with the flash, over black
    // and then over the incoming picture settling from 1.12 to its own size; cropped to rect.
    static Image transition(const Image& outgoing, const Image& incoming, double progress,
                            const ImageRect& rect);

    // The cache key: "minX,minY,widthxheight", each truncated to a whole number.
    static std::string patternKey(const ImageRect& rect);
    // Patterns in the cache now.
    static std::size_t cachedPatternCount();
    // Empties the cache (its purge slot runs this).
    static void purgePatterns();
};

}  // namespace pelmora
