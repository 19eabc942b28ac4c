// add_shape_clip, add_overlay and add_flash: one new visual clip each, on an overlay track
// above what plays at its time.

#include <algorithm>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyTools.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "model/ShapeContent.h"

namespace pelmora::StudyTools {

namespace {

// Builds one layer from the arguments, wraps it in a clip and hands that to the editor's
// insertLayerClip, answering with the clip's id. The small readers supply defaults and limits so
// that the tools agree on placement, opacity and blending. Arguments that can't be replaced by a
// default, the shape's kind and the overlay's asset, are checked before anything is built, so a
// failed call leaves the timeline as it was. Nothing is awaited here: the insertion has been
// called by the time the answer is made.
Json clipAnswer(const Uuid& id) {
    return {{"clip_id", id.toString()}};
}

// x and y place the centre, not the corner, hence the half sizes taken off. On a canvas 1920 wide,
// x 0.5 with a width of 960 puts the left edge at 960 - 480 = 480. A missing x or y centres the
// layer on that axis.
Rect centredFrame(const Json& arguments, Size canvas, double width, double height) {
    const double x = readFraction(arguments, "x").value_or(0.5);
    const double y = readFraction(arguments, "y").value_or(0.5);
    return {{canvas.width * x - width / 2, canvas.height * y - height / 2}, {width, height}};
}

double readOpacity(const Json& arguments) {
    return std::clamp(readNumber(arguments, "opacity").value_or(1.0), 0.0, 1.0);
}

// An unknown name falls back to normal just as a missing one does, unlike the shape's kind, which
// throws.
BlendMode readBlend(const Json& arguments) {
    if (auto name = readText(arguments, "blend"))
        return parseRawValue<BlendMode>(*name).value_or(BlendMode::normal);
    return BlendMode::normal;
}

}  // namespace

Task<ToolOutput> addShapeClip(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Size canvas = readCanvasSize(*editor);

    std::optional<ShapeKind> kind;
    if (auto name = readText(arguments, "kind")) kind = parseRawValue<ShapeKind>(*name);
    // Reached by a missing kind as well as by a name that matches no shape.
    if (!kind) throw AIError("unknown kind");

    // Sizes are taken as given (a shape may be wider than the frame), only kept finite.
    const double width = canvas.width * readFraction(arguments, "width").value_or(1.0);
    const double height = canvas.height * readFraction(arguments, "height").value_or(1.0);
    Layer layer = makeNewLayer(std::string(getTitle(*kind)),
                               LayerContent::shape(ShapeContent(*kind, readFill(arguments))),
                               centredFrame(arguments, canvas, width, height));
    layer.rotation = readNumber(arguments, "rotation").value_or(0.0);
    layer.opacity = readOpacity(arguments);
    layer.blend = readBlend(arguments);

    // A negative start moves to 0, and a duration of 0 or less becomes 0.05, so the clip never has
    // an empty or reversed span.
    Clip clip = makeNewClip(std::move(layer),
                            std::max(readSeconds(arguments, "start").value_or(0.0), 0.0),
                            std::max(readSeconds(arguments, "duration").value_or(1.0), 0.05));
    // Applied to the clip once its start and duration are set, and before it is moved into the
    // editor.
    applyMotionArguments(clip, arguments);
    // Copied out now because the clip is moved from in the next call.
    const Uuid id = clip.id;
    editor->insertLayerClip(std::move(clip), TrackKind::overlay, "Add shape",
                            readFlag(arguments, "above_camera").value_or(false));
    co_return ToolOutput::json(clipAnswer(id));
}

Task<ToolOutput> addOverlay(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();

    std::optional<Asset> asset;
    if (auto id = ToolArguments::readUUID(ToolArguments::member(arguments, "asset_id")))
        asset = AgentTools::appModel().getLibrary().findAsset(*id);
    if (!asset) throw AIError("unknown asset_id");

    const Size canvas = readCanvasSize(*editor);
    double pw = static_cast<double>(asset->pixelWidth);
    double ph = static_cast<double>(asset->pixelHeight);
    // Both sides are replaced even if only the width is unknown, which also keeps the division
    // below from dividing by zero.
    if (pw < 1) pw = ph = 1000;  // no known size: a square
    const double width =
        canvas.width * std::max(readFraction(arguments, "width").value_or(0.6), 0.02);
    // The height follows the asset's own proportions, not the canvas: at the default 0.6 on a
    // canvas 1920 wide the width is 1152, and an asset of 1000 x 500 gets a height of 576.
    const double height = width * ph / pw;

    const LayerContent content =
        asset->kind == AssetKind::video
            ? LayerContent::video(MediaContent{asset->id, {{0, 0}, {1, 1}}})
            : LayerContent::image(ImageContent{asset->id, {{0, 0}, {1, 1}}, std::nullopt, std::nullopt});
    Layer layer = makeNewLayer(asset->name, content, centredFrame(arguments, canvas, width, height));
    layer.rotation = readNumber(arguments, "rotation").value_or(0.0);
    layer.flipX = readFlag(arguments, "flip_x").value_or(false);
    layer.opacity = readOpacity(arguments);

    Clip clip = makeNewClip(std::move(layer),
                            std::max(readSeconds(arguments, "start").value_or(0.0), 0.0),
                            std::max(readSeconds(arguments, "duration").value_or(1.0), 0.05));
    // Set for pictures too, since the kind isn't looked at here.
    clip.trimIn = std::max(readSeconds(arguments, "trim_in").value_or(0.0), 0.0);
    applyMotionArguments(clip, arguments);
    const Uuid id = clip.id;
    editor->insertLayerClip(std::move(clip), TrackKind::overlay, "Add overlay",
                            readFlag(arguments, "above_camera").value_or(false));
    co_return ToolOutput::json(clipAnswer(id));
}

Task<ToolOutput> addFlash(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const int fps = editor->getProject().timeline.fps;
    const Size canvas = readCanvasSize(*editor);

    // At least one frame long.
    const double frame = 1.0 / (fps < 2 ? 1 : fps);
    // At 30 fps a duration of 0.01 is raised to 1/30, about 0.033. At 5 fps a frame lasts 0.2, so
    // even the default 0.12 is raised. A rate below 2 counts as 1, which also rules out a division
    // by zero.
    const double length = std::max(readSeconds(arguments, "duration").value_or(0.12), frame);
    const RGBA color = readColor(arguments, "color").value_or(RGBA{1, 1, 1, 1});

    // The frame starts at the origin and has the canvas size, so the colour covers the whole
    // picture.
    Layer layer = makeNewLayer("Flash", LayerContent::color(Fill::color(color)),
                               {{0, 0}, {canvas.width, canvas.height}});
    layer.opacity = readOpacity(arguments);
    layer.blend = readBlend(arguments);

    Clip clip =
        makeNewClip(std::move(layer), std::max(readSeconds(arguments, "time").value_or(0.0), 0.0), length);
    // Taken from the raised length, not the asked one, so the fade always fits in the clip: a
    // flash of 0.12 holds for 0.024 and fades over 0.096.
    clip.fadeOut = 0.8 * length;  // fades out over its last 80 %
    const Uuid id = clip.id;
    editor->insertLayerClip(std::move(clip), TrackKind::overlay, "Flash", false);
    co_return ToolOutput::json(clipAnswer(id));
}

}  // namespace pelmora::StudyTools
