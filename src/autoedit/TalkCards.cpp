// The text card of a talk cue and the clip of a 3D icon: sizes, colours and entrances by
// kind, the widest word fitted within the canvas.

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "autoedit/TalkDesigner.h"
#include "render/TextLayout.h"

namespace pelmora::TalkDesigner {

namespace {

// Builds the clips shown over a talk: a text card for a cue, or a layer showing a 3D scene. For a
// card, lookOf turns the kind of cue into text, size, colour and entrance, makeCardStyle adds the
// shared lettering, and makeDesignClip fits the widest word before it measures the box. That order
// matters, because the frame must match the final font size. Positions and sizes are shares of the
// canvas, so the layout follows any format.
constexpr double cardWidthShare = 0.88;
constexpr double cardFitSpare = 0.97;

struct CardLook {
    std::string text;
    // Font size as a share of the canvas height, multiplied by H in makeDesignClip.
    double sizeFactor = 0.075;
    RGBA color{1, 1, 1, 1};
    MotionPreset entrance = MotionPreset::kinetic;
};

// A step puts its number before its title, so step 2 with "PLAN AHEAD" reads "2. PLAN AHEAD".
// Kinds not tested here, such as key words, take the last look.
CardLook lookOf(const Cue& cue) {
    if (const auto* step = std::get_if<Cue::Step>(&cue.kind))
        return {std::to_string(step->number) + ". " + cue.text, 0.06, RGBA{1, 1, 1, 1},
                MotionPreset::slideWords};
    if (std::holds_alternative<Cue::Question>(cue.kind))
        return {cue.text, 0.045, RGBA{1, 1, 1, 1}, MotionPreset::words};
    if (std::holds_alternative<Cue::Number>(cue.kind))
        return {cue.text, 0.1, RGBA{1, 0.84, 0.25, 1}, MotionPreset::count};
    return {cue.text, 0.075, RGBA{1, 1, 1, 1}, MotionPreset::kinetic};
}

TextStyle makeCardStyle(const RGBA& color, double size) {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.italic = false;
    style.size = size;
    style.fill = Fill::color(color);
    style.alignment = TextAlign::center;
    style.letterSpacing = 0;
    style.lineHeight = 1.1;
    style.uppercase = false;
    style.underline = false;
    style.strokeColor = RGBA{0.05, 0.04, 0.1, 1};
    style.strokeWidth = 0.1;
    style.highlight.reset();
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    return style;
}

// The widest of the text's words measured alone in the content's style.
double measureWidestWord(const TextContent& content) {
    double widest = 0;
    std::size_t at = 0;
    const std::string_view text = content.text;
    while (at < text.size()) {
        // With no space left, the rest of the text is the last word. Consecutive spaces make end
        // equal to at, and the empty piece is not measured.
        const std::size_t space = text.find(' ', at);
        const std::size_t end = space == std::string_view::npos ? text.size() : space;
        if (end > at) widest = std::max(widest, measureWidth({std::string(text.substr(at, end - at)), content.style}));
        at = end + 1;
    }
    return widest;
}

}  // namespace

// Holds a duration between 1.2 and 4: 0.5 becomes 1.2 and 9 becomes 4. makeDesignClip uses its
// duration as given, so this has to be applied beforehand where the range is wanted.
double clampCardDuration(double duration) {
    return std::max(std::min(duration, 4.0), 1.2);
}

Clip makeDesignClip(const Cue& cue, double W, double H, double start, double duration) {
    const CardLook look = lookOf(cue);
    TextContent content{look.text, makeCardStyle(look.color, look.sizeFactor * H)};
    const double limit = cardWidthShare * W;
    const double widest = measureWidestWord(content);
    // On a canvas 1080 wide the limit is 950.4; a widest word of 1200 scales the size by 0.792 and
    // then 0.97, about 0.77. Text that already fits is never enlarged.
    if (limit < widest) content.style.size *= limit / widest * cardFitSpare;
    // Measured again because the size may have changed. Longer text is held to the limit and
    // wraps, and the height is taken at that width.
    const double w = std::min(measureWidth(content), limit);
    const double h = measureHeight(content, w).height;

    Layer layer;
    layer.id = Uuid::random();
    layer.name = look.text;
    // Centred across the canvas, with the middle of the box at a fifth of the height, so extra
    // lines grow both up and down.
    layer.frame = Rect{{W / 2 - w / 2, 0.2 * H - h / 2}, {w, h}};
    layer.effects.shadow = ShadowEffect{RGBA{0.05, 0.04, 0.1, 1}, 0, 0, 0.006 * H};
    // The content is moved away here, so all measuring has to be finished.
    layer.content = LayerContent::text(std::move(content));

    Clip clip;
    clip.id = Uuid::random();
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    clip.motionIn = look.entrance;
    clip.motionOut = MotionPreset::zoomIn;
    clip.motionOutDuration = 0.25;
    return clip;
}

// Only refers to the scene by its id and does not create it. The entrance is not set, so it stays
// at the clip's default.
Clip makeIconClip(Primitive3D shape, const Uuid& sceneID, double W, double H, double start,
                  double duration) {
    Layer layer;
    layer.id = Uuid::random();
    layer.name = std::string(makeTitle(shape));
    layer.content = LayerContent::scene3D(sceneID);
    const double w = 0.42 * W;
    const double h = 0.42 * H;
    // The box takes 42 % of each dimension and is centred right of the middle: it spans 0.55 to
    // 0.97 of the width and 0.13 to 0.55 of the height, which keeps it inside the canvas.
    layer.frame = Rect{{0.76 * W - w / 2, 0.34 * H - h / 2}, {w, h}};

    Clip clip;
    clip.id = Uuid::random();
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    clip.motionOut = MotionPreset::zoomOut;
    return clip;
}

}  // namespace pelmora::TalkDesigner
