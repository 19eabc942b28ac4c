/*
 * Builds a small two-clip project for a transition kind and works out which moment of it to show.
 * `sample` builds through `makeSample` on the first request and returns the kept project after
 * that. The time functions share `baseTime`, half the kind's default duration before the cut, so
 * picture and project stay in step as long as both use `cutTime`.
 */
#include "ui/montage/TransitionSamples.h"

#include <cmath>
#include <map>

#include "model/TransitionDuration.h"
#include "render/TextLayout.h"

namespace pelmora::TransitionSamples {

namespace {

constexpr double sampleWidth = 320;
constexpr double sampleHeight = 180;
// Equal to `cutTime`, so page A ends exactly where page B starts.
constexpr double clipLength = 1.4;

Design samplePage(const std::string& letter, RGBA from, RGBA to) {
    Design page;
    page.name = letter;
    page.size = Size{sampleWidth, sampleHeight};
    page.duration = 5;
    page.guides.reset();
    page.background = Fill::linear({{from, 0}, {to, 1}}, 125);
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.size = 110;
    style.strokeColor.reset();
    style.strokeWidth = 0;
    style.highlight.reset();
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    const TextContent text{letter, style};
    const double width = measureWidth(text);
    const double height = measureHeight(text, width).height;
    Layer layer;
    layer.name = letter;
    layer.content = LayerContent::text(text);
    // Centres the measured text: a width of 100 puts the left edge at 160 - 50 = 110.
    layer.frame = Rect{{sampleWidth / 2 - width / 2, sampleHeight / 2 - height / 2}, {width, height}};
    page.layers.push_back(std::move(layer));
    return page;
}

Clip pageClip(const Design& page, double start) {
    Clip clip;
    clip.layer.name = page.name;
    clip.layer.content = LayerContent::design(page.id);
    clip.layer.frame = Rect{{0, 0}, {sampleWidth, sampleHeight}};
    clip.start = start;
    clip.duration = clipLength;
    return clip;
}

}  // namespace

Project makeSample(TransitionKind kind) {
    Project project = Project::create(
        CanvasFormat{"tr", "Transition", Size{sampleWidth, sampleHeight}, "film", true});
    const Design a = samplePage("A", RGBA{0.37, 0.82, 1.0, 1}, RGBA{0.55, 0.36, 0.96, 1});
    const Design b = samplePage("B", RGBA{0.98, 0.50, 0.62, 1}, RGBA{1.0, 0.82, 0.35, 1});
    project.designs = CowVector<Design>(std::vector<Design>{a, b});
    const std::size_t main = project.timeline.ensureMainTrack();
    Track& track = project.timeline.tracks.mutableAt(main);
    Clip clipB = pageClip(b, cutTime);
    // The transition sits on the incoming clip; page A's clip has none.
    clipB.transition = Transition{kind, getDefaultDuration(kind)};
    track.clips = CowVector<Clip>(std::vector<Clip>{pageClip(a, 0), clipB});
    return project;
}

const Project& sample(TransitionKind kind) {
    static std::map<TransitionKind, Project> samples;
    auto found = samples.find(kind);
    // Map nodes do not move, so references handed out earlier stay valid when another kind is
    // added.
    if (found == samples.end()) found = samples.emplace(kind, makeSample(kind)).first;
    return found->second;
}

double baseTime(TransitionKind kind) { return cutTime - 0.5 * getDefaultDuration(kind); }

double stillTime(TransitionKind kind) { return baseTime(kind) + 0.32 * getDefaultDuration(kind); }

double hoverTime(TransitionKind kind, double now) {
    // With a default duration of 0.5 the loop is 1.4 long and runs from 0.8 up to 2.2: 0.35 of
    // lead-in, the 0.5 from `baseTime`, then 0.55 of page B.
    const double window = getDefaultDuration(kind) + 0.9;
    return std::fmod(now, window) + baseTime(kind) - 0.35;
}

}  // namespace pelmora::TransitionSamples
