// The 3D preview, video placement and capture tools: render_3d, add_3d_to_video, capture_3d.

#include <algorithm>
#include <cmath>
#include <string>

#include <QPainter>
#include <QPointer>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "agent/families/StudyClipSupport.h"
#include "agent/families/StudyMedia.h"
#include "agent/families/Tools3D.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "render/Renderer3D.h"
#include "state/MediaLibrary.h"
#include "study/ObjectCapture.h"

namespace pelmora::Tools3D {

namespace {

constexpr double previewLongSide = 720;
constexpr std::size_t mostPreviewFrames = 8;
constexpr double previewQuality = 0.8;
constexpr int defaultCaptureFrames = 48;

// "times" only when every element is a number that fits a double.
std::optional<std::vector<double>> readPreviewTimes(const Json& arguments) {
    const Json* list = ToolArguments::readArray(ToolArguments::member(arguments, "times"));
    if (!list) return std::nullopt;
    std::vector<double> times;
    for (const Json& element : *list) {
        // One element of another type drops the whole list, and render then falls back to "time"
        // or its default moment.
        if (!element.is_number()) return std::nullopt;
        times.push_back(element.get<double>());
    }
    return times;
}

}  // namespace

// Renders the scene at one or more moments, scaled to a fixed long side. One picture is returned
// as it is; several are joined left to right into one strip, in the order of the times.
Task<ToolOutput> render(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Uuid id = resolveScene(*editor, arguments);
    // Looked up after resolveScene, which may just have made the scene. The scene is held by value
    // here, so the loop below draws the same state for each time.
    const std::optional<Scene3D> scene = editor->getProject().findScene(id);
    if (!scene) throw AIError("no scene");

    const Size canvas = editor->getProject().format.size;
    // Scales the longer side to 720 and keeps the proportions: 1920 × 1080 gives f = 0.375 and 720
    // × 405, and 1080 × 1920 gives 405 × 720. A canvas smaller than that is scaled up.
    const double f = previewLongSide / std::max(canvas.width, canvas.height);
    const int width = int(std::round(canvas.width * f));
    const int height = int(std::round(canvas.height * f));

    std::vector<double> times;
    // "times" wins over "time". With neither, the moment is 35% into the scene but at most 1.2 s:
    // a 2 s scene is drawn at 0.7, a 10 s scene at 1.2 instead of 3.5.
    if (auto list = readPreviewTimes(arguments)) times = std::move(*list);
    else if (auto time = PhotoshopTools::readNumber(ToolArguments::member(arguments, "time")))
        times = {*time};
    else times = {std::min(scene->duration * 0.35, 1.2)};
    // Longer lists are cut, not refused: the first eight times are drawn.
    if (times.size() > mostPreviewFrames) times.resize(mostPreviewFrames);

    std::vector<QImage> pictures;
    for (double time : times) {
        std::optional<QImage> picture = Renderer3D::shared().renderBitmap(
            *scene, std::nullopt, std::nullopt, time, width, height);
        // A moment that gives no usable picture is left out, and the others still make an answer;
        // the run fails only when none is left.
        if (!picture || picture->isNull() || picture->width() >= 20000 ||
            picture->height() >= 20000)
            continue;
        pictures.push_back(StudyTools::flattenOnCheckerboard(*picture));
    }
    if (pictures.empty()) throw AIError("Couldn't render the scene (no GPU?)");
    if (pictures.size() == 1) co_return StudyTools::imageOutput(pictures.front(), previewQuality);

    // A cell per picture that succeeded, so a skipped moment leaves no gap. Three pictures of 720
    // × 405 make a strip of 2160 × 405.
    QImage strip(int(pictures.size()) * width, height, QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its memory could not be allocated, and painting on it would draw
    // nothing.
    if (strip.isNull()) throw AIError("draw");
    strip.fill(Qt::transparent);
    {
        // The inner block ends the painter before the strip is read for output; an image should
        // not be used while a painter is still active on it.
        QPainter painter(&strip);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            painter.drawImage(QRect(int(i) * width, 0, width, height), pictures[i]);
    }
    co_return StudyTools::imageOutput(strip, previewQuality);
}

// Places a scene as a clip on the timeline. Unlike the tools that go through resolveScene, it
// demands a valid scene_id and does not fall back to the current scene or a new one.
Task<ToolOutput> addToVideo(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const auto id = AgentTools::readUUID(ToolArguments::member(arguments, "scene_id"));
    const std::optional<Scene3D> scene = id ? editor->getProject().findScene(*id) : std::nullopt;
    if (!scene) throw AIError("unknown scene_id");

    const Size canvas = editor->getProject().format.size;
    const double W = canvas.width, H = canvas.height;
    Rect frame{{0, 0}, {W, H}};
    // One of the three is enough to leave the full canvas; those not given take width 1 and centre
    // 0.5.
    const bool placed = ToolArguments::member(arguments, "x") ||
                        ToolArguments::member(arguments, "y") ||
                        ToolArguments::member(arguments, "width");
    if (placed) {
        const double share = StudyTools::readFraction(arguments, "width").value_or(1);
        const double cx = StudyTools::readFraction(arguments, "x").value_or(0.5);
        const double cy = StudyTools::readFraction(arguments, "y").value_or(0.5);
        // x and y name the centre, and one share scales both sides, so the frame keeps the
        // canvas's proportions. On 1920 × 1080, width 0.5, x 0.25 and y 0.5 give left 480 - 480 =
        // 0, top 540 - 270 = 270 and a size of 960 × 540.
        frame = {{W * cx - W * share / 2, H * cy - H * share / 2}, {W * share, H * share}};
    }
    Layer layer = StudyTools::makeNewLayer(scene->name, LayerContent::scene3D(scene->id), frame);
    const double start = StudyTools::readSeconds(arguments, "start").value_or(editor->getPlayhead());
    const double duration = StudyTools::readSeconds(arguments, "duration").value_or(scene->duration);
    // A negative start becomes 0, and a clip lasts at least 0.2 s, even when the scene's own
    // duration is shorter.
    Clip clip = StudyTools::makeNewClip(std::move(layer), std::max(start, 0.0),
                                        std::max(duration, 0.2));
    // An unknown preset name reads like an absent one, and both end as no motion.
    const auto readPreset = [&](std::string_view key) {
        const auto text = ToolArguments::readString(ToolArguments::member(arguments, key));
        return text ? parseRawValue<MotionPreset>(*text) : std::nullopt;
    };
    clip.motionIn = readPreset("animation").value_or(MotionPreset::none);
    clip.motionOut = readPreset("animation_out").value_or(MotionPreset::none);
    clip.motionInDuration = StudyTools::readSeconds(arguments, "in_duration");
    clip.motionOutDuration = StudyTools::readSeconds(arguments, "out_duration");
    const bool aboveCamera =
        ToolArguments::readBool(ToolArguments::member(arguments, "above_camera")).value_or(false);
    requireEdit(*editor, [&] {
        editor->insertLayerClip(clip, TrackKind::overlay, "Add 3D scene", aboveCamera);
    });
    co_return ToolOutput::json(Json{{"clip_id", clip.id.toString()}});
}

// Goes from video frames to a reconstructed model file, then a library asset and, unless told
// otherwise, an object in the current scene. The work is awaited in steps, so the open project is
// checked again before the steps that depend on it.
Task<ToolOutput> capture(Json arguments) {
    std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::filesystem::path video = StudyTools::resolveMedia(arguments);
    const double from =
        PhotoshopTools::readNumber(ToolArguments::member(arguments, "from")).value_or(0);
    const double to = PhotoshopTools::readNumber(ToolArguments::member(arguments, "to")).value_or(0);
    // Written as a negation so that a NaN difference is refused too. Leaving out both ends gives 0
    // - 0 = 0 and is refused as well.
    if (!(to - from >= 0.5))
        throw AIError(
            "Give the span where the object turns: from and to, at least half a second apart.");
    const auto frames = ToolArguments::readInteger(ToolArguments::member(arguments, "frames"));
    // Clamped as a 64-bit number before the cast, so a huge value becomes 120 instead of
    // overflowing int; 5 becomes 20.
    const int n = int(std::clamp<std::int64_t>(frames.value_or(defaultCaptureFrames), 20, 120));
    const auto detailName = ToolArguments::readString(ToolArguments::member(arguments, "detail"));
    int detail = ObjectCapture::parseDetail(detailName.value_or("reduced"));
    // Not a clamp: a parsed detail of 3 becomes 1, not 2.
    if (detail > 2) detail = 1;
    // Without photogrammetry, refuse before a minute of frame extraction and segmentation is
    // spent on frames nothing can use.
    if (!ObjectCapture::isSupported()) throw AIError(std::string(ObjectCapture::unavailableMessage));

    const std::vector<ObjectCapture::Frame> captured =
        co_await ObjectCapture::extractFrames(video, n, from, to);
    // The project may have been closed while the frames were extracted, so this stops before the
    // longer reconstruction.
    if (!AgentTools::isOpenEditor(editor)) throw AIError(std::string(AgentTools::noProjectMessage));
    const int framesUsed = int(captured.size());
    // The random part keeps two captures running at once from writing to the same file.
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() /
        ("capture-" + Uuid::random().toString() + std::string(ObjectCapture::modelExtension));
    // Fetched here because the worker's lambda is no coroutine and can't await it; the token is
    // handed over by copy.
    const CancelToken cancel = co_await currentCancellation();
    // A named awaiter: GCC 12 destroys a temporary of a co_await expression twice.
    auto reconstructing = onWorker([captured, detail, output, cancel] {
        ObjectCapture::captureForAgent(captured, detail, output, cancel);
    });
    co_await reconstructing;

    MediaLibrary& library = AgentTools::appModel().getLibrary();
    // The guarded pointer becomes null if the library is destroyed while the import runs.
    auto importing = MediaLibrary::importFilesOffMain(QPointer<MediaLibrary>(&library), {output},
                                                      AssetOrigin::imported());
    const std::vector<Asset> imported = co_await importing;
    // The library keeps its own copy; the temporary file goes whether or not it imported.
    std::error_code ignored;
    // With an error code, remove reports a failure instead of throwing, so a file that can't be
    // deleted doesn't spoil a good import.
    std::filesystem::remove(output, ignored);
    if (imported.empty()) throw AIError("The model couldn't be saved.");
    Asset asset = imported.front();
    if (const auto name = ToolArguments::readString(ToolArguments::member(arguments, "name"));
        name && !name->empty()) {
        // This asset is a copy, so the new name reaches the library only through updateAsset.
        asset.name = *name;
        AgentTools::appModel().getLibrary().updateAsset(asset);
    }

    Json result{{"model_asset_id", asset.id.toString()}, {"frames_used", framesUsed}};
    const bool addToScene =
        ToolArguments::readBool(ToolArguments::member(arguments, "add_to_scene")).value_or(true);
    if (addToScene) {
        // The import was awaited too, so the check is repeated. With add_to_scene false it is
        // skipped, as the project is no longer touched; the model stays in the library either way.
        if (!AgentTools::isOpenEditor(editor))
            throw AIError(std::string(AgentTools::noProjectMessage));
        const Object3D object = editor->addObject3D(MeshSource::model(asset.id), asset.name,
                                                    std::nullopt, {Motion3D::spin});
        result["object_id"] = object.id.toString();
        // Read after the object was added, so that the answer names the scene current at that
        // point.
        if (const std::optional<Scene3D> scene = editor->getCurrentScene())
            result["scene_id"] = scene->id.toString();
    }
    co_return ToolOutput::json(std::move(result));
}

}  // namespace pelmora::Tools3D
