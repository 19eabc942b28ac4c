#pragma once
// Turns a block's settings into its scene: the dispatch from a kind to its builder and the
// building rules the builders share (text parts and their fitting, colours, the common exit,
// the avatar). Builders are pure: equal blocks give scenes that differ only in the fresh ids
// of their part layers (the renderer replaces those).

#include <string>
#include <vector>

#include "blocks/BlockScene.h"
#include "model/BlockContent.h"
#include "model/Layer.h"
#include "model/RGBA.h"
#include "model/TextStyle.h"

namespace pelmora::Blocks {

// The shared colours.
inline constexpr RGBA kWhite{1, 1, 1, 1};
inline constexpr RGBA kDarkInk{17.0 / 255, 19.0 / 255, 24.0 / 255, 1};
inline constexpr RGBA kMutedInk{90.0 / 255, 97.0 / 255, 112.0 / 255, 1};
inline constexpr RGBA kAvatarBlue{47.0 / 255, 107.0 / 255, 1, 1};

// How one text of a block is set, before fitting.
struct TextSpec {
    std::string font;
    FontWeight weight = FontWeight::regular;
    double size = 0;
    RGBA fill = kWhite;
    TextAlign alignment = TextAlign::leading;
    double letterSpacing = 0;
    double lineHeight = 1.12;
    bool uppercase = false;
};

// A text part as built: its layer and the measures the builders lay the rest out by.
struct TextPart {
    Layer layer;
    double width = 0;   // measured, after fitting
    double height = 0;  // measured at that width
    double size = 0;    // the final font size
    // The width of the ink: the measured width less the 0.2 x size allowance, at least 0.
    double ink() const;
};

struct Maker {
    BlockContent block;

    // The scene of `block` by its kind. Kinds without a builder here (the social and number
    // blocks) and blocks whose unit or size cannot be drawn give the empty scene.
    Scene makeScene() const;

    Scene makeUnderline() const;
    Scene makeBoldBlock() const;
    Scene makeCleanBar() const;
    Scene makeColorBlock() const;
    Scene makeDarkCard() const;
    Scene makeKicker() const;
    Scene makeMaskReveal() const;
    Scene makeSideRule() const;
    Scene makeSoftPill() const;
    Scene makeStackBars() const;

    // The two leaves of the common exit: y to -distance and opacity to 0, both at 0 over
    // `length` with bezier(0.32, 0, 0.67, 0).
    static std::vector<Leave> leaveUpward(double distance, double length);
    // White unless dark ink reads better on the fill by more than a factor of 1 / 0.72.
    static RGBA inkColor(const RGBA& fill);
    // True when the role, trimmed of white space, is not empty.
    bool hasRole() const;
    // The avatar in a rectangle: the picture, or a gradient disc and the name's initial.
    std::vector<Layer> makeAvatar(const Rect& rect, double cornerRadius,
                                  const std::string& name) const;

    // The accent, else the kind's default.
    RGBA accent() const;
    // The text under a field; an empty text becomes one space.
    std::string text(BlockField field) const;
    // A text part at (x, y): measured, fitted to `limit` when 0 < limit < width (the size
    // becomes max(size x limit / width x 0.98, 8) and the text is measured again), then its
    // height measured at that width.
    TextPart makeText(const std::string& layerName, const std::string& text, const TextSpec& spec,
                      double limit, double x, double y) const;
};

// A layer with the part defaults (fresh id, neutral adjustments, no effects).
Layer makePartLayer(const std::string& name, LayerContent content, const Rect& frame);
// A rectangle (or another shape kind) with a solid fill and no stroke.
Layer makeShapeLayer(const std::string& name, const RGBA& fill, const Rect& frame,
                     double cornerRadius = 0);
// A drop shadow on a layer.
void setShadow(Layer& layer, const RGBA& color, double blur, double offsetY);

}  // namespace pelmora::Blocks
