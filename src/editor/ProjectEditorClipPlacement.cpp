// New clips: which track they go to, when they start, how their picture is framed.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorScenes3D.h"
#include "editor/TimedClipCarry.h"
#include "model/Asset.h"
#include "render/TextLayout.h"

namespace pelmora {

namespace {

// Shapes whose aspects differ by less than this fill the frame edge to edge.
constexpr double coverAspectDifference = 0.2;
// A title is never wider than this share of the canvas; longer ones wrap.
constexpr double titleWidthShare = 0.86;
// The shortest clip an asset makes, for media that reports no length.
constexpr double minimumMediaDuration = 0.1;
constexpr double pictureDuration = 4.0;

bool overlaps(const Clip& a, const Clip& b) {
    return a.start < b.start + b.duration && b.start < a.start + a.duration;
}

bool overlapsAny(const Track& track, const Clip& clip) {
    return std::any_of(track.clips.begin(), track.clips.end(),
                       [&](const Clip& other) { return overlaps(other, clip); });
}

Track makeTrack(TrackKind kind, Clip clip) {
    Track track;
    track.kind = kind;
    track.clips.push_back(std::move(clip));
    return track;
}

bool isAudioOrCamera(TrackKind kind) {
    return kind == TrackKind::audio || kind == TrackKind::camera;
}

Layer makeLayer(std::string name, LayerContent content, Rect frame) {
    Layer layer;
    layer.name = std::move(name);
    layer.content = std::move(content);
    layer.frame = frame;
    return layer;
}

LayerContent pictureOf(const Uuid& asset) {
    ImageContent image;
    image.assetID = asset;
    return LayerContent::image(image);
}

Clip makeClip(Layer layer, double start, double duration) {
    Clip clip;
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

double mediaDuration(const Asset& asset) {
    // A length that is not a number counts as none.
    return asset.duration > minimumMediaDuration ? asset.duration : minimumMediaDuration;
}

}  // namespace

Size ProjectEditor::getCanvasSize() const {
    return project_.format.size;
}

Rect ProjectEditor::computeClipFrame(bool fullFrame, double mediaWidth, double mediaHeight) const {
    const double W = project_.format.size.width;
    const double H = project_.format.size.height;
    double w = mediaWidth, h = mediaHeight;
    if (!(w > 0)) {
        w = W;
        h = H;
    }
    const double mediaAspect = h == 0 ? 1 : w / h;
    const double canvasAspect = H == 0 ? 1 : W / H;
    const Size box = fullFrame ? Size{W, H} : Size{W * 0.5, H * 0.5};

    Size size = box;
    if (w > 0 && h > 0) {
        // A difference of exactly 0.2 fits; the margin absorbs the rounding of the two
        // divisions (1200 / 1000 − 1 is 0.19999999999999996 in doubles).
        const bool cover =
            fullFrame && std::abs(mediaAspect - canvasAspect) < coverAspectDifference - 1e-9;
        const double sx = box.width / w, sy = box.height / h;
        const double s = cover ? std::max(sx, sy) : std::min(sx, sy);
        size = {w * s, h * s};
    }
    return {{W * 0.5 - size.width * 0.5, H * 0.5 - size.height * 0.5}, size};
}

void ProjectEditor::addAssetClip(const Asset& asset, std::optional<double> time, bool asOverlay) {
    switch (asset.kind) {
        case AssetKind::model:
            // Models enter the video inside a 3D scene of their own.
            addModelAssetToVideo(*this, asset, time);
            return;
        case AssetKind::audio: {
            Layer layer = makeLayer(asset.name, LayerContent::audio(MediaContent{asset.id}), {});
            insertClip(makeClip(std::move(layer), time.value_or(playhead_), mediaDuration(asset)),
                       TrackKind::audio, "Add sound");
            return;
        }
        case AssetKind::image:
        case AssetKind::video:
            break;
    }
    const bool picture = asset.kind == AssetKind::image;
    const Rect frame = computeClipFrame(!asOverlay, static_cast<double>(asset.pixelWidth),
                                        static_cast<double>(asset.pixelHeight));
    LayerContent content =
        picture ? pictureOf(asset.id) : LayerContent::video(MediaContent{asset.id});
    const double duration = picture ? pictureDuration : mediaDuration(asset);
    Clip clip = makeClip(makeLayer(asset.name, std::move(content), frame), 0, duration);
    if (asOverlay) {
        clip.start = time.value_or(playhead_);
        insertClip(std::move(clip), TrackKind::overlay, "Add overlay");
    } else {
        clip.kenBurns = picture;
        addClipToVideo(std::move(clip), time);
    }
}

void ProjectEditor::addTextClip(const std::string& text, const TextStyle& style, double duration) {
    TextStyle look = style;
    if (!look.strokeColor) look.strokeColor = RGBA{0, 0, 0, 1};
    if (!(look.strokeWidth > 0)) look.strokeWidth = 0.06;
    const TextContent content{text, look};

    const Size canvas = getCanvasSize();
    const double width = std::min(measureWidth(content), canvas.width * titleWidthShare);
    const double height = measureHeight(content, width).height;
    const Rect frame{{canvas.width * 0.5 - width * 0.5, canvas.height * 0.3 - height * 0.5},
                     {width, height}};

    Clip clip = makeClip(makeLayer(text, LayerContent::text(content), frame), playhead_, duration);
    clip.motionIn = MotionPreset::pop;
    insertClip(std::move(clip), TrackKind::text, "Add text");
}

void ProjectEditor::addClipToVideo(Clip clip, std::optional<double> time) {
    const Uuid id = clip.id;
    editProject("Add to video", [&](Project& p) {
        // A damaged file may hold no track at all; the clip then starts a new main track.
        const std::size_t main = p.timeline.ensureMainTrack();
        // Where each main clip stood before, to carry what lies over it to where it goes.
        const TimedClipCarry carry(p.timeline);
        p.timeline.tracks.edit(main, [&](Track& track) {
            track.clips.stableSort([](const Clip& a, const Clip& b) { return a.start < b.start; });
            std::size_t at = track.clips.size();
            if (time) {
                for (std::size_t i = 0; i < track.clips.size(); ++i) {
                    const Clip& c = track.clips[i];
                    if (*time < c.start + c.duration * 0.5) {
                        at = i;
                        break;
                    }
                }
            }
            track.clips.insert(at, std::move(clip));
            // End to end in this order: the new clip keeps its place whatever start it had.
            double t = 0;
            for (std::size_t i = 0; i < track.clips.size(); ++i) {
                if (track.clips[i].start != t) track.clips.mutableAt(i).start = t;
                t += track.clips[i].duration;
            }
        });
        // A clip of another track that starts over a main clip moves as that clip moved, so
        // captions, overlays and sounds stay with the pictures they were timed to.
        carry.apply(p.timeline);
    });
    setSelectedClips({id});
}

void ProjectEditor::insertClip(Clip clip, TrackKind kind, std::string_view undoName) {
    const Uuid id = clip.id;
    editProject(undoName, [&](Project& p) {
        auto& tracks = p.timeline.tracks;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const Track& track = tracks[i];
            if (track.kind != kind || track.isMain || overlapsAny(track, clip)) continue;
            tracks.mutableAt(i).clips.push_back(std::move(clip));
            return;
        }
        tracks.push_back(makeTrack(kind, std::move(clip)));
    });
    setSelectedClips({id});
}

void ProjectEditor::insertLayerClip(Clip clip, TrackKind kind, std::string_view undoName,
                                    bool aboveCamera) {
    const Uuid id = clip.id;
    editProject(undoName, [&](Project& p) {
        auto& tracks = p.timeline.tracks;
        const long count = static_cast<long>(tracks.size());
        // The new clip is drawn over every picture that plays at its time.
        long floor = -1;
        for (long i = 0; i < count; ++i) {
            const Track& track = tracks[static_cast<std::size_t>(i)];
            if (!isAudioOrCamera(track.kind) && overlapsAny(track, clip)) floor = i;
            if (aboveCamera && track.kind == TrackKind::camera) floor = std::max(floor, i);
        }
        const long main = static_cast<long>(p.timeline.findMainTrackIndex());
        for (long i = floor + 1; i < count; ++i) {
            const Track& track = tracks[static_cast<std::size_t>(i)];
            if (track.kind != kind || i == main || overlapsAny(track, clip)) continue;
            tracks.mutableAt(static_cast<std::size_t>(i)).clips.push_back(std::move(clip));
            return;
        }
        std::size_t at = tracks.size();
        if (!aboveCamera) {
            // Below the audio and camera tracks that sit at the top.
            while (at > 0 && isAudioOrCamera(tracks[at - 1].kind)) --at;
        }
        tracks.insert(at, makeTrack(kind, std::move(clip)));
    });
    setSelectedClips({id});
}

}  // namespace pelmora
