/*
 * Makes the clips of a rebuilt montage from a study's shots, texts and times, then lays them into
 * the project's timeline. The makers only read their arguments and return new clips, so they can
 * all run before the edit; rebuildTracks then takes the gathered clips by value and moves most of
 * them into place. Boxes arrive as fractions of the canvas and become page units in boxRect. The
 * order in which rebuildTracks adds tracks matters, since later ones are drawn over earlier ones.
 */
#include "editor/DecalRebuild.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/AspectFit.h"
#include "render/TextLayout.h"

namespace pelmora::DecalRebuild {

namespace {

// The measured change of zoom times the factor, held between lowest and highest, is the strength
// of the impact; the share is how much of the shot it lasts. The shake values below work the same
// way.
constexpr double zoomFactor = 4, zoomLowest = 0.2, zoomHighest = 2, zoomShare = 0.95;
constexpr double shakeFactor = 60, shakeLowest = 0.4, shakeHighest = 2;
constexpr double cameraShakeDelay = 0.02, shakeShare = 0.8, shakeLongest = 0.5;
constexpr double textSizeShare = 0.9, smallestText = 0.018, largestText = 0.075;

Layer makeRebuildLayer(std::string name, LayerContent content, Rect frame) {
    Layer layer;
    layer.name = std::move(name);
    layer.content = std::move(content);
    layer.frame = frame;
    return layer;
}

Clip makeRebuildClip(Layer layer, double start, double duration) {
    Clip clip;
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// A shot's length, never under one frame.
double shotLength(const VideoStudy::Shot& shot, int fps) {
    // A frame rate under 1 counts as 1, which avoids dividing by zero.
    return std::max(shot.end - shot.start, 1.0 / std::max(fps, 1));
}

Rect centredInBox(const Rect& box, Size size) {
    return Rect{{box.midX() - size.width / 2, box.midY() - size.height / 2}, size};
}

bool clipsOverlapInTime(const Clip& a, const Clip& b) {
    // Strict comparisons on both sides: 0–2 s and 2–4 s can share a track.
    return a.start < b.start + b.duration && b.start < a.start + a.duration;
}

bool isFiniteBox(const std::array<double, 4>& box) {
    return std::all_of(box.begin(), box.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

Rect boxRect(const std::array<double, 4>& box, Size canvas) {
    return Rect{{box[0] * canvas.width, box[1] * canvas.height},
                {box[2] * canvas.width, box[3] * canvas.height}};
}

std::vector<Track> packIntoTracks(std::vector<Clip> clips, TrackKind kind) {
    // Taking clips by start also leaves every track's own list in time order, as clips are only
    // appended. Spans 0–3, 1–2, 2.5–4 and 3–5 s end as two tracks: the first and last on one, the
    // middle two on the other.
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip& a, const Clip& b) { return a.start < b.start; });
    std::vector<Track> tracks;
    for (Clip& clip : clips) {
        auto fits = [&](const Track& track) {
            return std::none_of(track.clips.begin(), track.clips.end(),
                                [&](const Clip& placed) { return clipsOverlapInTime(placed, clip); });
        };
        const auto home = std::find_if(tracks.begin(), tracks.end(), fits);
        if (home != tracks.end()) {
            home->clips.push_back(std::move(clip));
        } else {
            Track track;
            track.kind = kind;
            track.clips.push_back(std::move(clip));
            tracks.push_back(std::move(track));
        }
    }
    return tracks;
}

void rebuildTracks(Project& project, RebuildClips clips) {
    Timeline& timeline = project.timeline;
    const std::size_t main = timeline.ensureMainTrack();
    timeline.tracks.edit(main, [&](Track& track) {
        track.clips = CowVector<Clip>(clips.backgrounds.begin(), clips.backgrounds.end());
    });
    // Every other track goes; the main one stays even when no track carries the flag.
    Track kept = timeline.tracks[main];
    // The main track must be copied out before this line, which drops it with the rest; from here
    // on it is the first track and the index in main no longer applies.
    timeline.tracks = CowVector<Track>();
    timeline.tracks.push_back(std::move(kept));

    // Decals lie over the backgrounds, texts over the decals, and flashes over both, so a flash
    // whitens everything.
    for (auto [group, kind] : {std::pair{&clips.decals, TrackKind::overlay},
                               std::pair{&clips.texts, TrackKind::text},
                               std::pair{&clips.flashes, TrackKind::overlay}})
        for (Track& track : packIntoTracks(std::move(*group), kind))
            timeline.tracks.push_back(std::move(track));
    // A study without pushes, pulls or shakes leaves the camera clip without keyframes, and then
    // no camera track is made.
    if (clips.camera.hasKeyframes()) {
        Track camera;
        camera.kind = TrackKind::camera;
        camera.clips.push_back(std::move(clips.camera));
        timeline.tracks.push_back(std::move(camera));
    }
    if (clips.sound) {
        Track sound;
        sound.kind = TrackKind::audio;
        sound.clips.push_back(std::move(*clips.sound));
        timeline.tracks.push_back(std::move(sound));
    }
}

Clip makeBackgroundClip(const VideoStudy::Shot& shot, Size canvas, int fps) {
    std::optional<RGBA> first, second;
    // A colour that can't be parsed counts as missing. With only the second one readable, the
    // gradient runs from the default to it.
    if (!shot.colors.empty()) first = RGBA::parseHex(shot.colors[0]);
    if (shot.colors.size() > 1) second = RGBA::parseHex(shot.colors[1]);
    const RGBA from = first.value_or(defaultBackground);
    const RGBA to = second.value_or(from);
    Layer layer = makeRebuildLayer(
        "Shot " + std::to_string(shot.index + 1),
        LayerContent::color(Fill::linear({GradientStop{from, 0}, GradientStop{to, 1}}, gradientAngle)),
        Rect{{0, 0}, canvas});
    Clip clip = makeRebuildClip(std::move(layer), shot.start, shotLength(shot, fps));
    if (shot.boundary == "fade") clip.transition = Transition{TransitionKind::dissolve, fadeDissolve};
    return clip;
}

Clip makeDecalClip(const VideoStudy::Shot& shot, const Asset& asset,
                   const std::array<double, 4>& box, Size canvas, int fps) {
    const Rect target = boxRect(box, canvas);
    // An asset of 400 × 200 in a box of 300 × 300 becomes 300 × 150, centred with 75 above and
    // below. Without a known pixel width it fills the box.
    const Size size =
        asset.pixelWidth >= 1 ? aspectFitSize(asset.pixelSize(), target.size) : target.size;
    Layer layer = makeRebuildLayer(
        asset.name,
        LayerContent::image(ImageContent{asset.id, Rect{{0, 0}, {1, 1}}, std::nullopt, std::nullopt}),
        centredInBox(target, size));
    return makeRebuildClip(std::move(layer), shot.start, shotLength(shot, fps));
}

TextStyle makeTextStyle(double size, double canvasHeight) {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.italic = false;
    // On a canvas 1920 high, a size of 0.05 gives 0.9 × 0.05 × 1920 = 86.4, within the limits of
    // 34.56 and 144.
    style.size = std::clamp(textSizeShare * size * canvasHeight, smallestText * canvasHeight,
                            largestText * canvasHeight);
    style.fill = Fill::color(RGBA{1, 1, 1, 1});
    style.alignment = TextAlign::center;
    style.letterSpacing = 0;
    style.lineHeight = 1.1;
    style.uppercase = false;
    style.underline = false;
    style.strokeColor = defaultBackground;
    style.strokeWidth = 0.08;
    style.highlight.reset();
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;
    return style;
}

MotionPreset entranceMotion(const std::string& entrance) {
    // Matched exactly, case included; any other word gives no motion.
    if (entrance == "slam") return MotionPreset::slam;
    if (entrance == "pop") return MotionPreset::pop;
    if (entrance == "slide") return MotionPreset::slideUp;
    if (entrance == "type") return MotionPreset::typewriter;
    return MotionPreset::none;
}

std::optional<Clip> makeTextClip(const VideoStudy::TextEvent& text, Size canvas) {
    // A box or size that is no number can't be placed: no clip.
    if (!isFiniteBox(text.box) || !std::isfinite(text.size)) return std::nullopt;
    // Compares fractions of the canvas, not pixels: a box 0.1 wide and 0.2 high is left out, since
    // 0.2 > 0.15.
    if (text.box[3] > tallestTextRatio * text.box[2]) return std::nullopt;
    const TextContent content{text.text, makeTextStyle(text.size, canvas.height)};
    const Rect box = boxRect(text.box, canvas);
    // The box is widened to hold the text on one line where it can, up to 0.95 of the canvas: on a
    // canvas 1000 wide, a text measuring 1200 in a box of 300 gets 950. A box already wider keeps
    // its width.
    const double width =
        std::max(box.size.width,
                 std::min(measureWidth(content) + textWidthAllowance, widestText * canvas.width));
    // Measured after the width is settled, because the width decides where lines wrap and so how
    // high the text is.
    const double height = measureHeight(content, width).height;
    Layer layer = makeRebuildLayer(text.text, LayerContent::text(content),
                                   centredInBox(box, Size{width, height}));
    Clip clip = makeRebuildClip(std::move(layer), text.start,
                                std::max(text.end - text.start, shortestText));
    clip.motionIn = entranceMotion(text.entrance);
    return clip;
}

Clip makeCameraClip(const VideoStudy& study, Size canvas, int fps) {
    // A transparent layer that only carries the impacts. It starts at 0, so a shot's start is the
    // same time within the clip as on the timeline.
    Clip camera = makeRebuildClip(
        makeRebuildLayer("Camera", LayerContent::color(Fill::color(RGBA{0, 0, 0, 0})),
                         Rect{{0, 0}, canvas}),
        0, study.duration);
    for (const VideoStudy::Shot& shot : study.shots) {
        const double length = shot.end - shot.start;
        // A shot naming both moves gets the push in only, while a shake is tested apart and can
        // join either. A 2 s shot with zoom 1.1 gets a push of 1.9 s at strength 0.1 × 4 = 0.4.
        if (shot.camera.find("push in") != std::string::npos) {
            camera.addImpact("zoom_in", length * zoomShare, fps, shot.start,
                             std::clamp((shot.zoom - 1) * zoomFactor, zoomLowest, zoomHighest));
        } else if (shot.camera.find("pull out") != std::string::npos) {
            camera.addImpact("zoom_out", length * zoomShare, fps, shot.start,
                             std::clamp((1 - shot.zoom) * zoomFactor, zoomLowest, zoomHighest));
        }
        // A shake lasts at most 0.5 s: a 0.4 s shot gets 0.32 s, a 2 s shot 0.5 s. A measured
        // shake of 0.01 gives strength 0.6.
        if (shot.camera.find("shake") != std::string::npos)
            camera.addImpact("shake", std::min(length * shakeShare, shakeLongest), fps,
                             shot.start + cameraShakeDelay,
                             std::clamp(shot.shake * shakeFactor, shakeLowest, shakeHighest));
    }
    return camera;
}

Clip makeFlashClip(double time, Size canvas) {
    // For a time of 1 s the flash spans 0.96–1.08 s, and its fade of 0.08 s begins right at 1 s.
    // Near the beginning the start is held at 0 and the length stays 0.12 s.
    Clip flash = makeRebuildClip(
        makeRebuildLayer("Flash", LayerContent::color(Fill::color(RGBA{1, 1, 1, 1})),
                         Rect{{0, 0}, canvas}),
        std::max(time - flashLead, 0.0), flashLength);
    flash.fadeOut = flashFadeOut;
    return flash;
}

Clip makeSoundClip(const Asset& video, double duration) {
    // Sound has nothing to draw, hence the frame of zero size.
    return makeRebuildClip(
        makeRebuildLayer(video.name,
                         LayerContent::audio(MediaContent{video.id, Rect{{0, 0}, {1, 1}}}),
                         Rect{{0, 0}, {0, 0}}),
        0, duration);
}

}  // namespace pelmora::DecalRebuild
