// One factory video built as an ordinary project from its series' recipe.

#include <algorithm>

#include "factory/FactoryBatch.h"
#include "model/Timeline.h"
#include "render/TextLayout.h"

namespace pelmora {

namespace {

bool isVideoAsset(const Asset& asset) {
    return asset.kind == AssetKind::video;
}

// A picture or video layer that covers the canvas; every other member neutral.
Layer makeFactoryMediaLayer(const Asset& asset, double width, double height) {
    Layer layer;
    layer.id = Uuid::random();
    layer.name = asset.name;
    if (isVideoAsset(asset)) {
        layer.content = LayerContent::video(MediaContent{asset.id, Rect{{0, 0}, {1, 1}}});
    } else {
        layer.content = LayerContent::image(ImageContent{asset.id, Rect{{0, 0}, {1, 1}}, {}, {}});
    }
    layer.frame = FactoryBatch::makeFillFrame(asset, width, height);
    layer.adjustments = Adjustments::makeDefault();
    return layer;
}

}  // namespace

// Scales the asset by the larger of the two ratios so that it covers the canvas, and centres it;
// what hangs over is split evenly. A 1920x1080 picture on a 1080x1920 canvas takes s = max(0.5625,
// 1.778), which gives a frame of about 3413x1920 at x = -1167, y = 0. An asset without a width is
// taken as canvas-sized, which yields the canvas itself.
Rect FactoryBatch::makeFillFrame(const Asset& asset, double width, double height) {
    double w = width, h = height;
    if (asset.pixelWidth > 0) {
        w = static_cast<double>(asset.pixelWidth);
        h = static_cast<double>(asset.pixelHeight);
    }
    // A zero height would divide by zero, so such an asset falls through to the plain canvas
    // rectangle.
    if (w > 0 && h > 0) {
        const double s = std::max(width / w, height / h);
        return Rect{{width / 2 - w * s / 2, height / 2 - h * s / 2}, {w * s, h * s}};
    }
    return Rect{{0, 0}, {width, height}};
}

// Appends one centred caption to the track. The fraction places the middle of the text box down
// the canvas, so a longer text grows evenly up and down from that line.
void FactoryBatch::addTextClip(const std::string& text, double start, double duration,
                               double fraction, double width, double height, TextSize size,
                               Track& track) {
    TextStyle style;
    style.fontName = "Avenir Next";
    style.weight = FontWeight::heavy;
    style.italic = false;
    // Sizes follow the canvas height: at 1920 a hook text gets 99.84 and an outro text 69.12.
    style.size = (size == TextSize::hook ? 0.052 : 0.036) * height;
    style.fill = Fill::color(RGBA{1, 1, 1, 1});
    style.alignment = TextAlign::center;
    style.letterSpacing = 0;
    style.lineHeight = 1.1;
    style.uppercase = false;
    style.underline = false;
    style.strokeColor = RGBA{0, 0, 0, 1};
    style.strokeWidth = 0.08;
    style.highlight.reset();
    style.highlightPadding = 0.25;
    style.highlightRadius = 0.2;

    TextContent content{text, style};
    const double boxWidth = 0.86 * width;
    // The height depends on how the text wraps, so it is measured at the final width, before the
    // frame is built and before content is moved into the layer.
    const double boxHeight = measureHeight(content, boxWidth).height;

    Layer layer;
    layer.id = Uuid::random();
    layer.name = text;
    layer.content = LayerContent::text(std::move(content));
    layer.frame =
        Rect{{width / 2 - boxWidth / 2, fraction * height - boxHeight / 2}, {boxWidth, boxHeight}};
    layer.adjustments = Adjustments::makeDefault();

    Clip clip;
    clip.id = Uuid::random();
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    clip.trimIn = 0;
    clip.volume = 1;
    clip.motionIn = MotionPreset::pop;
    clip.motionOut = MotionPreset::none;
    track.clips.push_back(std::move(clip));
}

// Builds the montage for one hook: a main track with the hook and perhaps an outro, then texts,
// then music. The order counts, since the texts take their times from the packed main track and
// the music takes its length from the whole timeline.
Project FactoryBatch::makeProject(const FactoryBatch& batch, const Asset& hook,
                                  const std::optional<Asset>& outro,
                                  const std::optional<Asset>& music, int index) {
    const CanvasFormat format = batch.getFormat();
    const double W = format.size.width, H = format.size.height;
    Project project = Project::create(format, batch.name + " #" + std::to_string(index + 1));
    project.workspace = Workspace::montage;

    Clip hookClip;
    hookClip.layer = makeFactoryMediaLayer(hook, W, H);
    hookClip.start = 0;
    if (isVideoAsset(hook)) {
        hookClip.trimIn = batch.hookStart;
        // The clip ends where the footage does: a 5 s hook entered at 3 s with 4 s asked for gets
        // 2 s. The floor of 0.3 s keeps the remainder from reaching zero or below.
        hookClip.duration =
            std::min(batch.hookDuration, std::max(hook.duration - batch.hookStart, 0.3));
    } else {
        hookClip.trimIn = 0;
        hookClip.duration = batch.hookDuration;
    }
    hookClip.volume = batch.muteHooks ? 0 : 1;

    std::optional<Clip> outroClip;
    if (outro) {
        Clip clip;
        clip.layer = makeFactoryMediaLayer(*outro, W, H);
        clip.start = hookClip.duration;
        clip.trimIn = 0;
        clip.volume = 1;
        clip.duration = isVideoAsset(*outro)
                            ? std::min(batch.outroDuration, std::max(outro->duration, 0.3))
                            : batch.outroDuration;
        if (batch.transition) clip.transition = Transition{*batch.transition, 0.3};
        outroClip = std::move(clip);
    }

    Timeline& timeline = project.timeline;
    const std::size_t main = timeline.ensureMainTrack();
    {
        CowVector<Clip> clips;
        clips.push_back(hookClip);
        if (outroClip) clips.push_back(*outroClip);
        timeline.tracks.mutableAt(main).clips = std::move(clips);
    }
    timeline.packMainTrack();
    // The packed clips' places, for the texts over them.
    const Clip placedHook = timeline.tracks[main].clips[0];

    Track texts;
    texts.id = Uuid::random();
    texts.kind = TrackKind::text;
    if (!batch.hookText.empty())
        addTextClip(batch.hookText, 0, placedHook.duration, 0.18, W, H, TextSize::hook, texts);
    // An outro text needs an outro clip to lie over; without the asset it is dropped. The second
    // clip read here exists exactly when outroClip does.
    if (!batch.outroText.empty() && outroClip) {
        const Clip placedOutro = timeline.tracks[main].clips[1];
        addTextClip(batch.outroText, placedOutro.start, placedOutro.duration, 0.82, W, H,
                    TextSize::outro, texts);
    }
    if (!texts.clips.empty()) timeline.tracks.push_back(std::move(texts));

    if (music) {
        Layer layer;
        layer.id = Uuid::random();
        layer.name = music->name;
        layer.content = LayerContent::audio(MediaContent{music->id, Rect{{0, 0}, {1, 1}}});
        layer.frame = Rect{{0, 0}, {0, 0}};
        layer.adjustments = Adjustments::makeDefault();
        Clip clip;
        clip.layer = std::move(layer);
        clip.start = 0;
        clip.trimIn = 0;
        // Measured before the music track is added, so the sound can't lengthen the video: over 8
        // s of clips a 180 s song is cut to 8 s, while a 5 s song ends at 5 s and isn't repeated.
        clip.duration = std::min(timeline.computeDuration(), std::max(music->duration, 0.5));
        clip.volume = batch.musicVolume;
        clip.fadeIn = 0;
        clip.fadeOut = 0.4;
        Track sounds;
        sounds.id = Uuid::random();
        sounds.kind = TrackKind::audio;
        sounds.clips.push_back(std::move(clip));
        timeline.tracks.push_back(std::move(sounds));
    }
    return project;
}

}  // namespace pelmora
