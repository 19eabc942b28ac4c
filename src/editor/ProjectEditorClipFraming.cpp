/*
 * Turns media sizes, scale values and canvas fractions into frames and writes them into layers
 * through the editor's update calls. Fit and Fill go from the media size to one rectangle that the
 * whole selection shares. Scale goes from a base size to a gesture that the caller has to keep for
 * the length of the drag, since each step reads the centres held in it. A placement in fractions
 * changes one clip by its id, and the preview's handles change one clip's layer as it stands at
 * the playhead.
 */
#include "editor/ProjectEditorClipFraming.h"

#include <algorithm>
#include <cmath>

#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace {

// The pixel size of the clip's picture, video or sound asset when the library knows it.
std::optional<Size> findAssetPixelSize(const ProjectEditor& editor, const Clip& clip) {
    const LayerContent& content = clip.layer.content;
    const MediaContent* media = content.get<LayerContent::Video>();
    if (!media) media = content.get<LayerContent::Audio>();
    std::optional<Uuid> assetID;
    if (media) assetID = media->assetID;
    if (const ImageContent* image = content.get<LayerContent::Image>()) assetID = image->assetID;
    if (!assetID) return std::nullopt;
    const std::optional<Asset> asset = editor.getApp().getLibrary().findAsset(*assetID);
    if (!asset) return std::nullopt;
    // The library's numbers go on unchecked, so a caller that divides by them needs its own guard,
    // as computeFramingRect has.
    return Size{static_cast<double>(asset->pixelWidth), static_cast<double>(asset->pixelHeight)};
}

// A size larger than the canvas gets a negative origin and hangs over equally on both sides: 2000
// wide on a canvas of 1000 starts at -500.
Rect centredOn(Size canvas, Size size) {
    return {{canvas.width / 2 - size.width / 2, canvas.height / 2 - size.height / 2}, size};
}

}  // namespace

Size getClipMediaSize(const ProjectEditor& editor, const Clip& clip) {
    const LayerContent& content = clip.layer.content;
    // Sound is left out although the lookup would find its asset, so a sound clip answers with its
    // layer's frame.
    if (content.is<LayerContent::Image>() || content.is<LayerContent::Video>()) {
        if (const std::optional<Size> size = findAssetPixelSize(editor, clip)) return *size;
    }
    return clip.layer.frame.size;
}

Rect computeFramingRect(Size media, Size canvas, ClipFraming framing) {
    // Written as negated comparisons so that NaN is caught too, and placed ahead of the divisions
    // below.
    if (!(media.width > 0) || !(media.height > 0)) return centredOn(canvas, canvas);
    const double sx = canvas.width / media.width;
    const double sy = canvas.height / media.height;
    // Media of 1000 x 500 on a canvas of 1000 x 1000 gives sx 1 and sy 2: fit takes 1 and leaves
    // bands above and below, fill takes 2 and makes the frame 2000 x 1000.
    const double scale = framing == ClipFraming::fit ? std::min(sx, sy) : std::max(sx, sy);
    return centredOn(canvas, {media.width * scale, media.height * scale});
}

void frameSelectedClips(ProjectEditor& editor, const Clip& shown, ClipFraming framing) {
    const Rect frame =
        computeFramingRect(getClipMediaSize(editor, shown), editor.getCanvasSize(), framing);
    editor.updateSelectedClips(framing == ClipFraming::fit ? "Fit" : "Fill", false,
                               [&frame](Layer& layer) { layer.frame = frame; });
}

void centerSelectedClips(ProjectEditor& editor) {
    const Size canvas = editor.getCanvasSize();
    editor.updateSelectedClips("Center", false, [&canvas](Layer& layer) {
        layer.frame = centredOn(canvas, layer.frame.size);
    });
}

std::optional<Size> getClipBaseSize(const ProjectEditor& editor, const Clip& clip) {
    const LayerContent& content = clip.layer.content;
    if (!content.is<LayerContent::Image>() && !content.is<LayerContent::Video>() &&
        !content.is<LayerContent::Audio>())
        return std::nullopt;
    const Size media = findAssetPixelSize(editor, clip).value_or(editor.getCanvasSize());
    return editor.computeClipFrame(true, media.width, media.height).size;
}

double computeClipScale(const Rect& frame, Size base) {
    if (!(base.width > 0)) return 1;
    // The inverse of scaleSelectedClipsLive as far as the width goes; the height is not looked at.
    // A frame 960 wide over a base of 1920 reads 0.5.
    return frame.width() / base.width;
}

void scaleSelectedClipsLive(ProjectEditor& editor, ClipScaleGesture& gesture, double value) {
    // Taken from the base and not from the current frame, so steps do not compound: 0.5 followed
    // by 0.8 ends at 0.8 of the base, not 0.4.
    const Size size{gesture.base.width * value, gesture.base.height * value};
    editor.updateSelectedClips("Scale", true, [&](Layer& layer) {
        // The centre is stored only when the layer's id is new to the map; later steps get the
        // held one back. A new drag therefore needs an empty map, or a clip moved in between would
        // jump to its old centre.
        const auto held =
            gesture.centres.try_emplace(layer.id, Point{layer.frame.midX(), layer.frame.midY()});
        const Point centre = held.first->second;
        layer.frame = {{centre.x - size.width / 2, centre.y - size.height / 2}, size};
    });
}

void setSelectedClipsRotationLive(ProjectEditor& editor, double degrees) {
    editor.updateSelectedClips("Rotation", true, [degrees](Layer& layer) { layer.rotation = degrees; });
}

void setSelectedClipsOpacityLive(ProjectEditor& editor, double opacity) {
    editor.updateSelectedClips("Opacity", true, [opacity](Layer& layer) { layer.opacity = opacity; });
}

void setSelectedClipsKenBurns(ProjectEditor& editor, bool on) {
    editor.editSelectedClips("Ken Burns", [on](Clip& clip) { clip.kenBurns = on; });
}

// The width is applied first because x and y place the centre using the resulting size. On a
// canvas 1000 wide, width 0.5 with x 0.25 gives a frame 500 wide whose origin is 250 - 250 = 0. An
// axis without a value keeps the centre it had.
void applyClipPlacement(Clip& clip, const ClipPlacement& placement, Size canvas) {
    Layer& layer = clip.layer;
    Rect frame = layer.frame;
    // A width of nothing or less would lose the picture's proportion for good.
    if (placement.width && *placement.width > 0 && frame.size.width > 0) {
        const double w = canvas.width * *placement.width;
        const double h = w * frame.size.height / frame.size.width;
        // A proportion too steep to scale stays as it was.
        if (std::isfinite(h)) {
            const Point centre{frame.origin.x + frame.size.width / 2,
                               frame.origin.y + frame.size.height / 2};
            frame = {{centre.x - w / 2, centre.y - h / 2}, {w, h}};
        }
    }
    if (placement.x) frame.origin.x = canvas.width * *placement.x - frame.size.width / 2;
    if (placement.y) frame.origin.y = canvas.height * *placement.y - frame.size.height / 2;
    layer.frame = frame;
    if (placement.rotation) layer.rotation = *placement.rotation;
    if (placement.opacity) layer.opacity = std::clamp(*placement.opacity, 0.0, 1.0);
    if (placement.flipX) layer.flipX = *placement.flipX;
}

void placeClipInFrame(ProjectEditor& editor, const Uuid& clipID, const ClipPlacement& placement,
                      std::string_view undoName) {
    const Size canvas = editor.getProject().format.size;
    editor.updateClip(clipID, undoName,
                      [&](Clip& clip) { applyClipPlacement(clip, placement, canvas); });
}

void moveClipAtPlayheadLive(ProjectEditor& editor, const Uuid& clipID, Point origin) {
    editor.updateClipAtPlayheadLive(clipID, [origin](Layer& layer) { layer.frame.origin = origin; });
}

void resizeClipAtPlayheadLive(ProjectEditor& editor, const Uuid& clipID, const Rect& frame,
                              std::optional<double> fontSize) {
    editor.updateClipAtPlayheadLive(clipID, [&](Layer& layer) {
        layer.frame = frame;
        if (!fontSize) return;
        // A font size given for a layer that is not text is ignored, while its frame still
        // changes.
        if (auto* text = layer.content.getMutable<LayerContent::Text>()) text->style.size = *fontSize;
    });
}

}  // namespace pelmora
