/*
 * Builds the demo projects in memory. Each one starts from Project::create, has the content of its
 * main track replaced by a ground or a video, and then gets its texts, blocks or captions on
 * tracks appended after it. Clips are made complete, with their frames measured or placed, before
 * they are moved into a track. Where a film is returned together with a clip, that clip is a copy
 * of the one in the project, equal to it at the time of return.
 */
#include "automation/DemoFilms.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "blocks/BlockPlacement.h"
#include "model/CaptionLooks.h"
#include "model/Timeline.h"
#include "render/TextLayout.h"

namespace pelmora::Seed {

namespace {

// Seconds of bare ground between one block of the reel and the next.
constexpr double kBlockGap = 0.15;

// The ground on the main track, in place of whatever it held.
void setGround(Project& project, double width, double height, double duration,
               bool kenBurns = false) {
    Timeline& timeline = project.timeline;
    const std::size_t main = timeline.findMainTrackIndex();
    Clip ground = makePlainClip(makeGroundLayer(width, height), 0, duration);
    ground.kenBurns = kenBurns;
    timeline.tracks.edit(main, [&](Track& track) {
        track.clips = {};
        track.clips.push_back(std::move(ground));
    });
}

void appendTrack(Project& project, TrackKind kind, std::vector<Clip> clips) {
    Track track;
    track.kind = kind;
    for (Clip& clip : clips) track.clips.push_back(std::move(clip));
    project.timeline.tracks.push_back(std::move(track));
}

Clip makeBlockClip(BlockKind kind, double width, double height, double start, double duration) {
    BlockContent block = makeDemoBlock(kind, width, height);
    Layer layer;
    layer.name = std::string(getTitle(kind));
    // The frame is worked out from the block, so this has to come before the block is moved into
    // the layer.
    layer.frame = Blocks::placeOnCanvas(block, width, height);
    layer.content = LayerContent::block(std::move(block));
    return makePlainClip(std::move(layer), start, duration);
}

// NaN and the infinities become 0, which keeps the clamping in makeBehindProject to numbers that
// compare properly. An infinite length therefore ends up as the one-second minimum there, not as
// the whole video.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0;
}

// Splits at the space character only and drops empty pieces, so leading, trailing and doubled
// spaces leave no trace. "trust the cut" gives the pieces that begin at 0, 6 and 10.
std::vector<std::string> splitAtBlanks(std::string_view line) {
    std::vector<std::string> pieces;
    std::size_t at = 0;
    while (at <= line.size()) {
        // Without a further blank, find returns npos, and the minimum turns that into the end of
        // the line. The last piece is then taken, and the position moves one past the size, which
        // ends the loop.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) pieces.emplace_back(line.substr(at, end - at));
        at = end + 1;
    }
    return pieces;
}

}  // namespace

// Everything but the layer and the two times stays at the defaults of Clip; callers set volume,
// trim or other flags on the result.
Clip makePlainClip(Layer layer, double start, double duration) {
    Clip clip;
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

CanvasFormat makeFilmFormat(std::string id, std::string name, double width, double height) {
    return CanvasFormat{std::move(id), std::move(name), {width, height}, "film", true};
}

Layer makeGroundLayer(double width, double height) {
    Layer ground;
    ground.name = "Ground";
    ground.content = LayerContent::color(
        Fill::linear({GradientStop{RGBA{78 / 255.0, 110 / 255.0, 115 / 255.0, 1}, 0},
                      GradientStop{RGBA{35 / 255.0, 28 / 255.0, 43 / 255.0, 1}, 1}},
                     125));
    ground.frame = Rect{{0, 0}, {width, height}};
    return ground;
}

// Sizes a block for the canvas. The unit is 1 when the shorter side is 1080 and grows with the
// factor for portrait: at 1080 × 1920 a follow block gets 1.2 and a progress block 1.3, while at
// 1920 × 1080 both get 1.
BlockContent makeDemoBlock(BlockKind kind, double width, double height) {
    // Slightly tall canvases do not count as portrait: at a width of 1080 the height has to exceed
    // 1296.
    const bool portrait = height > 1.2 * width;
    const bool social =
        kind == BlockKind::follow || kind == BlockKind::notification || kind == BlockKind::comment;
    const double m = portrait ? (social ? 1.2 : 1.3) : 1.0;
    BlockContent block;
    block.kind = kind;
    block.unit = m * std::min(width, height) / 1080;
    switch (kind) {
        case BlockKind::progress:
            // The share of the canvas width caps the block once its unit has grown: at 1080 ×
            // 1920, 760 × 1.3 = 988 is cut to 928.8, while at 1920 × 1080 the 760 stands.
            block.maxWidth = std::min(760 * block.unit, 0.86 * width);
            break;
        case BlockKind::comment:
            block.maxWidth = std::min(920 * block.unit, 0.86 * width);
            break;
        case BlockKind::notification:
            // Portrait takes its share of the width directly, 950.4 of 1080. On other canvases the
            // block stays under half the width: at 1920 × 1080 the limit is 844.8, so 760 is used.
            block.maxWidth = portrait ? 0.88 * width : std::min(760 * block.unit, 0.44 * width);
            break;
        default:
            block.maxWidth = 0.86 * width;
            break;
    }
    return block;
}

double blockFilmDuration(BlockKind kind) {
    switch (kind) {
        case BlockKind::follow:
            return 4.5;
        case BlockKind::notification:
            return 4.0;
        case BlockKind::comment:
            return 6.0;
        case BlockKind::countUp:
            return 4.0;
        case BlockKind::progress:
            return 4.0;
        default:
            return 4.8;
    }
}

FilmAndClip makeBlockFilm(BlockKind kind, double width, double height) {
    Project project = Project::create(makeFilmFormat("blocks", "Blocks", width, height));
    const double duration = blockFilmDuration(kind);
    setGround(project, width, height, duration);
    Clip clip = makeBlockClip(kind, width, height, 0, duration);
    // The braces copy the clip into the track, which leaves the original free to be moved into the
    // result.
    appendTrack(project, TrackKind::overlay, {clip});
    return {std::move(project), std::move(clip)};
}

Project makeBlocksReelProject(double width, double height) {
    Project project =
        Project::create(makeFilmFormat("blocks-reel", "Blocks", width, height), "Blocks");
    std::vector<Clip> clips;
    double start = 0.3;
    for (BlockKind kind : allCases<BlockKind>()) {
        const double full = blockFilmDuration(kind);
        // Blocks with the default length of blockFilmDuration are shortened to 3 seconds in the
        // reel. The exact comparison works because that function returns the same literal, so the
        // two numbers have to be changed together.
        const double duration = full == 4.8 ? 3.0 : full;
        clips.push_back(makeBlockClip(kind, width, height, start, duration));
        // A 3-second block that starts at 0.3 is followed by the next one at 3.45.
        start += duration + kBlockGap;
    }
    // The ground can only be sized after the loop. The start already lies one gap past the last
    // block's end, so the ground outlasts that block by 0.15 + 0.3 = 0.45 seconds.
    setGround(project, width, height, start + 0.3);
    appendTrack(project, TrackKind::overlay, std::move(clips));
    return project;
}

// Five words, the first at a and each next one b later, each held for 0.85 of that step so that a
// short pause follows it. With a = 0.25 and b = 0.42, the word "40" runs from 1.51 to 1.867; it
// alone is marked as key, and the others leave the mark unset.
std::vector<CaptionWord> makeSampleWords(double a, double b) {
    const char* texts[] = {"This", "saved", "me", "40", "hours"};
    std::vector<CaptionWord> words;
    for (int i = 0; i < 5; ++i) {
        const double start = a + b * i;
        CaptionWord word{texts[i], start, start + 0.85 * b, std::nullopt};
        if (i == 3) word.key = true;
        words.push_back(std::move(word));
    }
    return words;
}

Clip makeCaptionLookClip(CaptionPreset preset, double width, double height, double start,
                         double duration) {
    CaptionContent captions;
    captions.words = makeSampleWords(0.25, 0.42);
    captions.style = makeCaptionStyle(preset, width, height);
    captions.preset = preset;
    captions.activeColor = makeCaptionActiveColor(preset);
    // Slam gets one word to a line; the other looks have room for the whole five-word sample on
    // one.
    captions.wordsPerLine = preset == CaptionPreset::slam ? 1 : 5;
    Layer layer;
    layer.name = std::string(getTitle(preset));
    // Reads the style's size, so it must stand before the captions are moved into the layer.
    layer.frame = makeCaptionFrame(preset, width, height, captions.style.size);
    layer.content = LayerContent::caption(std::move(captions));
    return makePlainClip(std::move(layer), start, duration);
}

FilmAndClip makeCaptionLookFilm(CaptionPreset preset, double width, double height) {
    Project project = Project::create(makeFilmFormat("captions", "Captions", width, height));
    setGround(project, width, height, 3);
    Clip clip = makeCaptionLookClip(preset, width, height, 0, 3);
    appendTrack(project, TrackKind::caption, {clip});
    return {std::move(project), std::move(clip)};
}

Project makeCaptionLooksProject(double width, double height) {
    Project project = Project::create(makeFilmFormat("captions-reel", "Captions", width, height),
                                      "Caption looks");
    std::vector<Clip> clips;
    int i = 0;
    for (CaptionPreset preset : allCases<CaptionPreset>())
        clips.push_back(makeCaptionLookClip(preset, width, height, 0.2 + 2.8 * i++, 2.6));
    // This length is fixed and does not follow the number of looks. It covers nine: the ninth
    // starts at 0.2 + 8 × 2.8 = 22.6 and ends at 25.2. A tenth would run to 28 and past the
    // ground.
    setGround(project, width, height, 25.6);
    appendTrack(project, TrackKind::caption, std::move(clips));
    return project;
}

// The size is left at its default, so callers set their own before they measure a text in this
// style.
TextStyle makeTalkTitleStyle() {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.strokeColor = RGBA{0, 0, 0, 1};
    style.strokeWidth = 0.08;
    return style;
}

Project makeTalkProject(double width, double height) {
    Project project = Project::create(makeFilmFormat("talk", "Talk", width, height), "Talk");
    setGround(project, width, height, 16, true);

    TextStyle titleStyle = makeTalkTitleStyle();
    titleStyle.size = 110;
    TextContent title{"Cut sooner", titleStyle};
    Layer titleLayer;
    titleLayer.name = "Cut sooner";
    // The box is given in fixed numbers and does not scale with the canvas: 140 + 800 leaves an
    // equal margin of 140 at a width of 1080. Only its height follows the text, measured before
    // the title is moved.
    titleLayer.frame = Rect{{140, 380}, {800, measureHeight(title, 800).height}};
    titleLayer.content = LayerContent::text(std::move(title));
    appendTrack(project, TrackKind::text, {makePlainClip(std::move(titleLayer), 0.5, 3)});

    const char* lines[] = {
        "This saved me 40 hours",     "and nobody told me", "cut sooner than feels right",
        "the viewer is ahead of you", "trust the cut",      "then watch it again"};
    std::vector<Clip> captionClips;
    for (int i = 0; i < 6; ++i) {
        CaptionContent captions;
        int j = 0;
        for (const std::string& piece : splitAtBlanks(lines[i])) {
            // Word times count from the start of their own clip, which is why each line begins
            // again at 0.1. In the first line the fifth word, "hours", runs from 1.7 to 2.05.
            const double start = 0.1 + 0.4 * j++;
            captions.words.push_back(CaptionWord{piece, start, start + 0.35, std::nullopt});
        }
        captions.style = makeCaptionStyle(CaptionPreset::karaoke, width, height);
        captions.preset = CaptionPreset::karaoke;
        captions.activeColor = RGBA{1, 214 / 255.0, 10 / 255.0, 1};
        captions.wordsPerLine = 5;
        Layer layer;
        layer.name = lines[i];
        layer.frame = makeCaptionFrame(CaptionPreset::karaoke, width, height, captions.style.size);
        layer.content = LayerContent::caption(std::move(captions));
        // Lines start 2.6 seconds apart and last 2.4, so 0.2 seconds without a caption separate
        // them. The sixth runs from 13 to 15.4, inside the 16 seconds of the ground.
        captionClips.push_back(makePlainClip(std::move(layer), 2.6 * i, 2.4));
    }
    appendTrack(project, TrackKind::caption, std::move(captionClips));
    return project;
}

std::optional<FilmAndClip> makeBehindProject(const Asset& asset, double start, double length,
                                             const std::string& word) {
    // Without a picture size or a length the film would have no frame to encode.
    if (asset.kind != AssetKind::video || asset.pixelWidth <= 0 || asset.pixelHeight <= 0 ||
        !std::isfinite(asset.duration) || asset.duration <= 0)
        return std::nullopt;
    const double width = static_cast<double>(asset.pixelWidth);
    const double height = static_cast<double>(asset.pixelHeight);
    const double duration = asset.duration;
    // The start is held back so that a second of video remains where the asset is long enough: in
    // a 10-second video a start of 9.5 becomes 9. The inner maximum keeps the upper bound from
    // falling below 0, which std::clamp does not allow.
    const double from = std::clamp(finiteOrZero(start), 0.0, std::max(duration - 1, 0.0));
    // The length is cut to what is left after the start and then raised to at least one second:
    // from 4 in a 10-second video, 20 becomes 6, and 0 or a negative length becomes 1.
    const double kept = std::max(std::min(finiteOrZero(length), duration - from), 1.0);

    Project project =
        Project::create(makeFilmFormat("behind", "Behind", width, height), "Behind the subject");
    Layer video;
    video.name = "Video";
    video.content = LayerContent::video(MediaContent{asset.id});
    video.frame = Rect{{0, 0}, {width, height}};
    Clip videoClip = makePlainClip(std::move(video), 0, kept);
    // The clip sits at 0 in the film, and the trim is what makes it begin at the chosen moment of
    // the video.
    videoClip.trimIn = from;
    project.timeline.tracks.edit(project.timeline.findMainTrackIndex(), [&](Track& track) {
        track.clips = {};
        track.clips.push_back(std::move(videoClip));
    });

    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    // The smaller of the two limits wins, so the word suits both directions: 259.2 from the width
    // at 1080 × 1920, and 216 from the height at 1920 × 1080.
    style.size = std::min(0.24 * width, 0.2 * height);
    style.fill = Fill::color(RGBA{1, 210 / 255.0, 63 / 255.0, 1});
    TextContent text{word, style};
    const double textHeight = measureHeight(text, width).height;
    Layer layer;
    layer.name = "Word";
    // Puts the middle of the box, not its top, at 0.3 of the height: on a height of 1920 the
    // middle is at 576, and a text 300 high starts at 426.
    layer.frame = Rect{{0, 0.3 * height - textHeight / 2}, {width, textHeight}};
    layer.content = LayerContent::text(std::move(text));
    Clip wordClip = makePlainClip(std::move(layer), 0, kept);
    // Set before the clip is copied into the track, so the clip in the project and the returned
    // one agree.
    wordClip.behindSubject = true;
    appendTrack(project, TrackKind::text, {wordClip});
    return FilmAndClip{std::move(project), std::move(wordClip)};
}

// The script is made on the first call and the same object is returned from then on. The slides'
// random ids therefore stay the same for as long as the program runs, and differ in the next run.
const CarouselScript& fiveMistakesScript() {
    static const CarouselScript script = [] {
        const std::pair<const char*, const char*> slides[] = {
            {"5 mistakes that ruin your video edits", "Fix them and people watch to the end."},
            {"Too many effects",
             "One effect an idea. Past that, people watch the edit and not the message."},
            {"Music over the voice", "Keep it 12 dB under the speech."},
            {"Shots that run long", "Cut as soon as the point is made."},
            {"No captions", "Most people watch with the sound off."},
            {"A slow first second", "Open on the result, then explain how you got there."},
            {"Save this for your next edit", ""},
        };
        CarouselScript made;
        for (const auto& [title, text] : slides)
            made.slides.push_back(CarouselScript::Slide{Uuid::random(), title, text});
        made.caption = "Five mistakes everyone makes at first, and the fix for each.";
        made.hashtags = {"videoediting", "editingtips", "contentcreator", "reels"};
        return made;
    }();
    return script;
}

}  // namespace pelmora::Seed
