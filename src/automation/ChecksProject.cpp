/*
 * Lays out a nine-second portrait project from fixed numbers: a wall on the main track, two text
 * tracks written as tables, and a caption track. Each table row becomes a text clip, with its box
 * height measured from the text unless the row fixes one. The positions and times depend on each
 * other across the tables, so moving one row can change which texts meet on screen.
 */
#include "automation/ChecksProject.h"

#include <optional>
#include <string>
#include <vector>

#include "automation/DemoFilms.h"
#include "model/CaptionLooks.h"
#include "model/LayerContent.h"
#include "model/Timeline.h"
#include "render/TextLayout.h"

namespace pelmora::Seed {

namespace {

constexpr double kWidth = 1080;
constexpr double kHeight = 1920;

// One text clip as a table row, with places in canvas units and times in seconds. The rows are
// filled by position, so reordering the fields would silently change their meaning; the outline
// flag comes last because its default lets most rows omit it.
struct CheckText {
    const char* name;  // nullptr: named after its text
    const char* text;
    double size;
    double x, y, width;
    std::optional<double> height;  // absent: as measured at the width
    double start, duration;
    bool stroked = true;
};

Clip makeCheckClip(const CheckText& row) {
    TextStyle style = makeTalkTitleStyle();
    style.size = row.size;
    // makeTalkTitleStyle sets both an outline colour and a width, so both are taken back.
    if (!row.stroked) {
        style.strokeColor.reset();
        style.strokeWidth = 0;
    }
    TextContent content{row.text, style};
    // Measured after the style has its final size and before the content is moved into the layer.
    // A height given in the row wins: the long sentence in a box of 90 keeps 90 however tall its
    // text turns out.
    const double height = row.height.value_or(measureHeight(content, row.width).height);
    Layer layer;
    layer.name = row.name ? row.name : row.text;
    layer.frame = Rect{{row.x, row.y}, {row.width, height}};
    layer.content = LayerContent::text(std::move(content));
    return makePlainClip(std::move(layer), row.start, row.duration);
}

Track makeTrack(TrackKind kind, std::vector<Clip> clips) {
    Track track;
    track.kind = kind;
    for (Clip& clip : clips) track.clips.push_back(std::move(clip));
    return track;
}

}  // namespace

Project makeChecksProject() {
    Project project = Project::create(
        CanvasFormat{"tiktok", "TikTok video", {kWidth, kHeight}, "iphone", true}, "Before export");
    Timeline& timeline = project.timeline;

    const RGBA light{244 / 255.0, 242 / 255.0, 236 / 255.0, 1};
    const RGBA dark{27 / 255.0, 34 / 255.0, 48 / 255.0, 1};
    Layer wall;
    wall.name = "Wall";
    // Equal neighbouring stops keep the wall evenly light up to 0.45 and evenly dark from 0.55,
    // which squeezes the whole change into the tenth between them.
    wall.content =
        LayerContent::color(Fill::linear({GradientStop{light, 0}, GradientStop{light, 0.45},
                                          GradientStop{dark, 0.55}, GradientStop{dark, 1}},
                                         90));
    wall.frame = Rect{{0, 0}, {kWidth, kHeight}};
    Clip wallClip = makePlainClip(std::move(wall), 0, 9);
    timeline.tracks.edit(timeline.findMainTrackIndex(), [&](Track& track) {
        track.clips = {};
        track.clips.push_back(std::move(wallClip));
    });

    const std::vector<CheckText> trackA = {
        {"Cut sooner", "Cut sooner", 110, 140, 380, 800, std::nullopt, 0.3, 3, false},
        {"Rule one", "Rule one", 100, 140, 1300, 800, std::nullopt, 4, 2.5},
        {nullptr, "source: a study of ten thousand videos", 18, 140, 1460, 800, std::nullopt, 7, 2},
        {nullptr, "A box that is far too short for everything written in it", 64, 190, 1050, 700,
         90, 3.5, 3.4},
    };
    // "than it feels" reaches from 520 to 1320, which is 240 past the frame's width of 1080. "Rule
    // two" lies over "Rule one" of the first table, 20 lower, and shares the time from 4.4 to 6.5
    // seconds with it.
    const std::vector<CheckText> trackB = {
        {"than it feels", "than it feels", 90, 520, 1050, 800, std::nullopt, 0.5, 3},
        {"Rule two", "Rule two", 100, 180, 1320, 800, std::nullopt, 4.4, 2.5},
        {nullptr, "And here is a whole sentence nobody has the time to read", 60, 90, 700, 900,
         std::nullopt, 7.2, 0.5},
    };
    for (const auto* rows : {&trackA, &trackB}) {
        std::vector<Clip> clips;
        for (const CheckText& row : *rows) clips.push_back(makeCheckClip(row));
        timeline.tracks.push_back(makeTrack(TrackKind::text, std::move(clips)));
    }

    CaptionContent captions;
    // The last of the five words ends at 0.25 + 4 × 0.42 + 0.357 = 2.287, inside the clip's three
    // seconds.
    captions.words = makeSampleWords(0.25, 0.42);
    captions.style = makeCaptionStyle(CaptionPreset::karaoke, kWidth, kHeight);
    captions.preset = CaptionPreset::karaoke;
    captions.activeColor = RGBA{1, 214 / 255.0, 10 / 255.0, 1};
    captions.wordsPerLine = 5;
    // Only the vertical origin is replaced below. The box meets the bottom edge as long as its
    // height here is 307.2, since 1612.8 + 307.2 = 1920, so a change to that height needs a new
    // origin.
    Rect box = makeCaptionRect(kWidth, kHeight);
    box.origin.y = 1612.8;  // its lower edge on the frame's bottom edge
    Layer captionLayer;
    captionLayer.name = "Captions";
    captionLayer.frame = box;
    captionLayer.content = LayerContent::caption(std::move(captions));
    Clip captionClip = makePlainClip(std::move(captionLayer), 0.2, 3);
    timeline.tracks.push_back(makeTrack(TrackKind::caption, {std::move(captionClip)}));
    return project;
}

}  // namespace pelmora::Seed
