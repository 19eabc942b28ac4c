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
    Scene makeFollow() const;
    Scene makeNotification() const;
    Scene makeComment() const;
    Scene makeCountUp() const;
    Scene makeProgress() const;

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
    // The width of a card that is as wide as `maxWidth`; a block without a positive width
    // (an older block, a project file) takes its kind's width in units instead of none.
    double widthOr(double kindWidth) const;
};

// A text's content in a spec's style (the text defaults of the blocks; an empty text becomes
// one space). Not measured.
TextContent makeTextContent(const std::string& text, const TextSpec& spec);
// The height of a text layer's text when it wraps at `width`.
double measureTextHeight(const Layer& textLayer, double width);

// The notification banner's height: the margin below the lower of the icon and the body.
double notificationHeight(double textBottom, double u);

// The comment as it types: the full "Text" layer, the comment as typed, where each of its
// characters (grapheme clusters) ends, and the typing time.
struct TypedBody {
    TypedBody(Layer full, std::string typed, double typingTime);
    Layer full;
    std::string typed;
    std::vector<std::size_t> ends;
    double typingTime = 0;
};
// The comment text at a local time: the first k of n characters and a space while typing
// (k = floor(clamp((t - 0.55) / T, 0, 1) x n)), the whole comment after.
Layer typedBodyLayer(const TypedBody& body, double t);

// The count-up's captured state: the target, the texts around it and the final number layer.
struct CountUp {
    double target = 0;
    std::string prefix;
    std::string typed;
    std::string suffix;
    Layer number;
};
// The typed value read as a number: commas, spaces and no-break spaces left out, then finite
// decimal syntax only.
std::optional<double> readTypedNumber(const std::string& typed);
// The count of numeric characters in a piece of text, at most 2.
int fractionDigits(const std::string& piece);
// x in en-US form with as many fraction digits as the typed text shows (its second piece
// between points), halves to even; the typed text when x cannot be written.
std::string formatNumber(double x, const std::string& typed);
// The number layer at a local time: eased from 0 (0.2 s) to the target (1.85 s).
Layer countUpLayer(const CountUp& count, double t);

// The progress card's captured state.
struct ProgressFill {
    double percent = 0;  // 0...100
    Rect track;
    Layer bar;
    Layer number;
};
// The typed percentage clamped to 0...100; 0 when it does not read as a number.
double progressPercent(const std::string& typed);
// The eased share of the fill at a local time (0.4 s to 1.5 s).
double progressFill(double t);
Layer progressBarLayer(const ProgressFill& fill, double t);
Layer progressPercentLayer(const ProgressFill& fill, double t);

// A layer with the part defaults (fresh id, neutral adjustments, no effects).
Layer makePartLayer(const std::string& name, LayerContent content, const Rect& frame);
// A rectangle (or another shape kind) with a solid fill and no stroke.
Layer makeShapeLayer(const std::string& name, const RGBA& fill, const Rect& frame,
                     double cornerRadius = 0);
// A drop shadow on a layer.
void setShadow(Layer& layer, const RGBA& color, double blur, double offsetY);

}  // namespace pelmora::Blocks
