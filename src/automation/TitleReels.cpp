/*
 * Assembles nine short square projects, each wrapping a title or card in clips that carry the
 * motion presets to show. makeMotionTextReels styles most visuals through makeTitleLayer and
 * makeCardLayer, and makeSingleReel turns one of them into a clip with an entrance and an exit.
 * makeWhipPanReel lays three titles over three cards of its own instead. Both paths end in
 * makeReelProject, which fills the main track and adds a separate text track.
 */
#include "automation/TitleReels.h"

#include <algorithm>

#include "automation/DemoFilms.h"
#include "model/LayerContent.h"
#include "model/ShapeContent.h"
#include "model/Timeline.h"
#include "render/TextLayout.h"

namespace pelmora::Seed {

namespace {

constexpr double kReelSide = 1080;
// Leaves 50 units free on each side of the 1080 reel.
constexpr double kWidestTitle = 980;

Layer makeNightLayer() {
    Layer night;
    night.name = "Night";
    // The outer stop repeats the canvas colour set in makeReelProject, so the glow fades into the
    // same dark blue.
    night.content = LayerContent::shape(ShapeContent(
        ShapeKind::rectangle, Fill::radial({GradientStop{RGBA{0.12, 0.10, 0.32, 1}, 0},
                                            GradientStop{RGBA{0.02, 0.03, 0.09, 1}, 1}})));
    night.frame = Rect{{0, 0}, {kReelSide, kReelSide}};
    return night;
}

Fill whiteFill() {
    return Fill::color(RGBA{1, 1, 1, 1});
}

// One title or card entering with one preset and leaving with another.
LabelledReel makeSingleReel(std::string label, Layer visual, MotionPreset in, MotionPreset out) {
    // Runs from 0.15 s to 3.25 s, inside the 3.4 s night clip that makeReelProject supplies; a
    // longer clip here needs a longer night.
    Clip clip = makePlainClip(std::move(visual), 0.15, 3.1);
    clip.motionIn = in;
    clip.motionOut = out;
    return {std::move(label), makeReelProject({std::move(clip)})};
}

LabelledReel makeWhipPanReel() {
    const RGBA sky{0.37, 0.82, 1.0, 1}, violet{0.55, 0.36, 0.96, 1};
    const RGBA rose{0.96, 0.45, 0.71, 1}, amber{1.0, 0.8, 0.3, 1};
    const std::pair<RGBA, RGBA> cards[] = {{sky, violet}, {rose, amber}, {sky, violet}};
    std::vector<Clip> mainClips;
    for (int i = 0; i < 3; ++i) {
        Layer card = makeCardLayer(cards[i].first, cards[i].second);
        card.frame = Rect{{0, 0}, {kReelSide, kReelSide}};
        // The cards follow each other without a gap: 0 to 1.2, 1.2 to 2.4 and 2.4 to 3.6 s.
        Clip clip = makePlainClip(std::move(card), 1.2 * i, 1.2);
        // The first card has no predecessor to whip away from, so it gets no transition.
        if (i > 0) clip.transition = Transition{TransitionKind::whip, 0.4};
        mainClips.push_back(std::move(clip));
    }
    auto title = [](const char* text, double start, double duration) {
        return makePlainClip(makeTitleLayer(text, whiteFill(), FontWeight::heavy, 260), start,
                             duration);
    };
    // The titles leave gaps from 1.0 to 1.4 s and from 2.2 to 2.6 s, each centred on a cut between
    // cards (1.2 and 2.4 s) and as long as the 0.4 s transition. Changing the card timing means
    // moving the titles with it.
    Clip first = title("Whip", 0, 1.0);
    first.motionOut = MotionPreset::whip;
    first.motionOutDuration = 0.25;
    // Entrance and exit take 0.3 + 0.25 of the 0.8 s, which leaves the word 0.25 s at rest.
    Clip middle = title("Pan", 1.4, 0.8);
    middle.motionIn = MotionPreset::whip;
    middle.motionInDuration = 0.3;
    middle.motionOut = MotionPreset::whip;
    middle.motionOutDuration = 0.25;
    Clip last = title("Whip", 2.6, 1.0);
    last.motionIn = MotionPreset::whip;
    last.motionInDuration = 0.3;
    return {"whip-pan", makeReelProject({std::move(first), std::move(middle), std::move(last)},
                                        std::move(mainClips))};
}

}  // namespace

std::vector<LabelledReel> makeMotionTextReels() {
    using enum MotionPreset;
    const RGBA sky{0.37, 0.82, 1.0, 1}, violet{0.55, 0.36, 0.96, 1}, rose{0.96, 0.45, 0.71, 1};
    auto title = [](const char* text, FontWeight weight, double size, Fill fill = whiteFill()) {
        return makeTitleLayer(text, std::move(fill), weight, size);
    };
    std::vector<LabelledReel> reels;
    reels.push_back(makeSingleReel("line-reveal", title("Make it\nmove", FontWeight::heavy, 250),
                                   lineReveal, lineReveal));
    reels.push_back(
        makeSingleReel("kinetic", title("BIG\nIDEAS", FontWeight::heavy, 280), kinetic, whip));
    reels.push_back(
        makeSingleReel("spring", title("Hello!", FontWeight::heavy, 290), springy, pop));
    reels.push_back(
        makeSingleReel("tracking",
                       title("CINEMA", FontWeight::heavy, 230,
                             Fill::linear({GradientStop{sky, 0}, GradientStop{violet, 1}}, 0)),
                       tracking, blur));
    reels.push_back(
        makeSingleReel("decode", title("SYSTEM\nONLINE", FontWeight::heavy, 190), decode, glitch));
    reels.push_back(
        makeSingleReel("blur-in", title("Out of\nthe blur", FontWeight::bold, 230), blurIn, fade));
    reels.push_back(makeSingleReel("punch", makeCardLayer(rose, violet), punch, whip));
    reels.push_back(makeSingleReel("flip", makeCardLayer(sky, violet), flip, flip));
    reels.push_back(makeWhipPanReel());
    return reels;
}

Project makeReelProject(std::vector<Clip> titleClips, std::optional<std::vector<Clip>> mainClips) {
    Project project = Project::create(makeFilmFormat("reel", "Reel", kReelSide, kReelSide));
    Timeline& timeline = project.timeline;
    timeline.canvas = CanvasFill::color(RGBA{0.02, 0.03, 0.09, 1});
    // An empty vector differs from none: it is taken as given and leaves the main track without
    // clips.
    std::vector<Clip> main = mainClips ? std::move(*mainClips)
                                       : std::vector<Clip>{makePlainClip(makeNightLayer(), 0, 3.4)};
    timeline.tracks.edit(timeline.findMainTrackIndex(), [&](Track& track) {
        track.clips = {};
        for (Clip& clip : main) track.clips.push_back(std::move(clip));
    });
    Track text;
    text.kind = TrackKind::text;
    for (Clip& clip : titleClips) text.clips.push_back(std::move(clip));
    timeline.tracks.push_back(std::move(text));
    return project;
}

Layer makeTitleLayer(const std::string& text, Fill fill, FontWeight weight, double size) {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = weight;
    style.size = size;
    style.fill = std::move(fill);
    TextContent content{text, std::move(style)};
    // The height is measured at the capped width, so lines that wrap count towards it. A title
    // 1200 wide is held to 980 and starts at x = 540 - 490 = 50; one 400 wide starts at 340.
    const double width = std::min(measureWidth(content), kWidestTitle);
    const double height = measureHeight(content, width).height;
    Layer layer;
    layer.name = text;
    layer.frame = Rect{{kReelSide / 2 - width / 2, kReelSide / 2 - height / 2}, {width, height}};
    // Moves the content away, so this has to follow both measurements.
    layer.content = LayerContent::text(std::move(content));
    return layer;
}

Layer makeCardLayer(RGBA from, RGBA to) {
    Layer card;
    card.name = "Card";
    card.content = LayerContent::shape(ShapeContent(
        ShapeKind::rectangle, Fill::linear({GradientStop{from, 0}, GradientStop{to, 1}}, 135)));
    // 230 + 620 + 230 = 1080 centres the card; the numbers are fixed and do not follow kReelSide.
    card.frame = Rect{{230, 230}, {620, 620}};
    card.cornerRadius = 64;
    return card;
}

}  // namespace pelmora::Seed
