#pragma once
// How one glyph of an animated text stands in its text (GlyphSlot) and how a text motion
// poses it at one instant (GlyphPose). The text renderer hands slots to glyph samplers and
// draws each glyph with the poses they return.

#include <algorithm>
#include <optional>
#include <string>

#include "model/Geometry.h"
#include "model/RGBA.h"
#include "motion/AffineTransform.h"

namespace pelmora {

struct GlyphSlot {
    int index = 0;  // among the glyphs of the text, white space not counted
    int count = 0;
    int word = 0;
    int wordCount = 0;
    int line = 0;
    int lineCount = 0;
    Vector2 fromWord;  // from the word's centre to the glyph's centre, in font sizes
    Vector2 fromLine;  // from the line's centre to the glyph's centre, in font sizes
    bool operator==(const GlyphSlot&) const = default;
};

struct GlyphPose {
    double alpha = 1;
    Vector2 offset;  // in font sizes, +y up
    double scale = 1;
    Size stretch{1, 1};     // width and height factors
    double rotation = 0;    // radians
    double skew = 0;        // horizontal shear factor
    double blur = 0;        // in font sizes
    bool lineMask = false;  // clip the glyph to its line's box
    std::optional<RGBA> color;
    std::optional<std::string> substitute;  // one character (UTF-8) drawn in place of the glyph

    // `pose` applied onto `base`: factors multiply, offsets and angles add, the larger blur
    // wins, and the later pose's colour and substitute win when it has them.
    static GlyphPose combined(const GlyphPose& pose, const GlyphPose& base) {
        GlyphPose r;
        r.alpha = base.alpha * pose.alpha;
        r.offset = {base.offset.dx + pose.offset.dx, base.offset.dy + pose.offset.dy};
        r.scale = base.scale * pose.scale;
        r.stretch = {base.stretch.width * pose.stretch.width,
                     base.stretch.height * pose.stretch.height};
        r.rotation = base.rotation + pose.rotation;
        r.skew = base.skew + pose.skew;
        r.blur = std::max(base.blur, pose.blur);
        r.lineMask = base.lineMask || pose.lineMask;
        r.color = pose.color ? pose.color : base.color;
        r.substitute = pose.substitute ? pose.substitute : base.substitute;
        return r;
    }

    bool operator==(const GlyphPose&) const = default;
};

}  // namespace pelmora
