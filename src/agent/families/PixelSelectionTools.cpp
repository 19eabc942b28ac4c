// The pixel selection of an image layer ("marching ants"): made by shape, subject, opacity or
// inversion, and used to grow, shrink, soften, copy, cut, fill, crop, erase or fill from the
// surroundings.

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "agent/AgentTools.h"
#include "agent/EditorCompletion.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"
#include "editor/LayerPixels.h"
#include "editor/PictureEdits.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "render/SelectionFiles.h"
#include "render/RasterSession.h"
#include "render/SelectionMasks.h"
#include "state/MediaLibrary.h"

namespace pelmora::PhotoshopTools {

namespace {

// Neighbouring points lie 3.75 degrees apart. On a circle of radius 1000 pixels the sides of the
// polygon then run at most about 0.54 pixels inside the true curve.
constexpr int kEllipsePoints = 96;
constexpr std::string_view noSelectionMessage = "no pixel selection: call select_pixels first";
constexpr std::string_view failedMessage = "couldn't do it";

// Called after a wait, before the editor is touched again: the project may be closed while the
// coroutine is suspended. The shared pointer keeps the object alive, but doesn't mean that its
// project is still open.
void requireOpen(const std::shared_ptr<ProjectEditor>& editor) {
    if (!AgentTools::isOpenEditor(editor)) throw AIError(std::string(AgentTools::noProjectMessage));
}

// The rectangle or the 96-point ellipse inside it, in the layer bitmap's pixels.
std::vector<QPointF> shapePoints(bool ellipse, const Rect& page, const RasterSession& session) {
    const Rect r = page.standardized();
    std::vector<Point> points;
    if (ellipse) {
        for (int i = 0; i < kEllipsePoints; ++i) {
            // At i = 24 the angle is a quarter turn, which gives the middle of the side at maxY.
            // The loop ends one step short of a full turn, so the first point isn't repeated.
            const double t = double(i) / kEllipsePoints * 2 * std::numbers::pi;
            points.push_back({r.midX() + std::cos(t) * r.width() * 0.5,
                              r.midY() + std::sin(t) * r.height() * 0.5});
        }
    } else {
        points = {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
    }
    std::vector<QPointF> pixels;
    // Points are mapped one by one, not as a rectangle, so the outline stays right on a turned
    // layer, where a page rectangle is a tilted shape in the layer's own pixels.
    for (const Point& p : points) pixels.push_back(session.mapToPixels(p));
    return pixels;
}

// "selected" says just that a selection exists. One whose mask has no bounds still gives true,
// with an empty list, so the two values have to be read together.
Json selectionAnswer(const ProjectEditor& editor) {
    const std::optional<PixelSelection>& selection = editor.getPixelSelection();
    Json bounds = Json::array();
    if (selection && selection->mask)
        if (const std::optional<QRect> box = findMaskBounds(*selection->mask))
            bounds = {box->x(), box->y(), box->width(), box->height()};
    return {{"selected", selection.has_value()}, {"bounds_source_px", std::move(bounds)}};
}

// The selection and its layer, when that layer is on the current page.
std::optional<std::pair<PixelSelection, Layer>> currentSelection(const ProjectEditor& editor) {
    // Returns copies, so a caller can keep them over a co_await while the editor's own selection
    // changes. A selection without a mask counts as none, which is why useSelection and
    // rebuildSelection read the mask without a check.
    const std::optional<PixelSelection>& selection = editor.getPixelSelection();
    if (!selection || !selection->mask) return std::nullopt;
    const std::optional<Layer> layer = editor.getCurrentDesign().findLayer(selection->layerID);
    if (!layer) return std::nullopt;
    return std::pair{*selection, *layer};
}

std::optional<Uuid> shownPicture(const Layer& layer) {
    const ImageContent* image = layer.content.get<LayerContent::Image>();
    return image ? std::optional<Uuid>(image->assetID) : std::nullopt;
}

// A session on an image layer's pixels; fails when the layer has none to open.
std::unique_ptr<RasterSession> openPixels(const Layer& layer, const Size& page) {
    std::unique_ptr<RasterSession> session;
    if (layer.isImageLayer())
        session = RasterSession::make(layer, RasterSession::Target::pixels, std::nullopt, false,
                                      page, std::nullopt);
    // Reached by a layer of another kind and by an image layer that gave no session, so callers
    // can use the result without a null check.
    if (!session) throw AIError("an image layer");
    return session;
}

// The subject mask of an image layer's picture, worked out on a worker.
auto subjectOf(const Layer& layer) {
    // The picture is loaded here, before the work is handed over, and moved into the job, so the
    // job doesn't refer to the layer. A layer without a picture fails before there is anything to
    // await.
    std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) throw AIError("Select an image first");
    return onWorker([picture = std::move(pixels->picture)] { return makeSubjectMask(picture); });
}

// Erase or content-aware fill: the picture worked on a worker, stored as a new picture and
// shown by the layer, one entry.
Task<void> rebuildSelection(std::shared_ptr<ProjectEditor> editor, PixelSelection selection,
                            Layer layer, bool fill) {
    std::optional<LayerPixels> pixels = loadLayerPicture(layer);
    if (!pixels) throw AIError("no picture");
    // Awaiters are named locals: g++ 12 destroys temporaries of a co_await expression twice
    // when a failure passes through it.
    auto working = onWorker([picture = std::move(pixels->picture), mask = selection.mask, fill] {
        return fill ? inpaintSelectionToPNG(picture, *mask) : eraseSelectionToPNG(picture, *mask);
    });
    const std::optional<std::string> png = co_await working;
    requireOpen(editor);
    // Only over the picture it was made from: another change meanwhile is not overwritten.
    const std::optional<Layer> now = editor->getCurrentDesign().findLayer(layer.id);
    // The asset id stands for the picture. A layer that was just moved meanwhile still passes,
    // since its id and picture are the same; a deleted layer or one showing another picture ends
    // here, before anything is added to the library.
    if (!png || !now || shownPicture(*now) != shownPicture(layer)) throw AIError(std::string(failedMessage));
    // A layer refers to its picture by asset id, so the result must be in the library before the
    // layer can show it.
    const std::optional<Asset> asset = editor->getApp().getLibrary().addData(
        *png, AssetKind::image, fill ? "Content-aware fill" : "Erase", "png",
        AssetOrigin::edited("selection"), {});
    if (!asset) throw AIError(std::string(failedMessage));
    showEditedPicture(*editor, layer.id, fill ? "Content-aware fill" : "Erase selection", asset->id);
}

}  // namespace

Task<ToolOutput> selectPixels(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Layer layer = findLayer(*editor, args::find(arguments, "layer_id"));
    // Opened before anything changes: a layer that isn't an image throws here, with the editor's
    // selections as they were. Its width and height are the size given to the masks of the all,
    // rect and ellipse shapes.
    const std::unique_ptr<RasterSession> session = openPixels(layer, editor->getCurrentDesign().size);
    const int width = session->width(), height = session->height();
    // findPixelTargetLayer and selectLayerTransparency take no layer id and go by the editor's
    // state, so the named layer is selected before they run.
    editor->setSelection({layer.id});

    SelectionMode mode = SelectionMode::replace;
    if (auto raw = args::readText(arguments, "mode"))
        mode = parseRawValue<SelectionMode>(*raw).value_or(SelectionMode::replace);

    // A missing shape reads as "none", which, like an unknown word, reaches the last branch and
    // clears the pixel selection. The mode counts for all, rect, ellipse and subject; the other
    // branches don't use it.
    const std::string shape = args::readText(arguments, "shape").value_or("none");
    if (shape == "all") {
        editor->setSelectionMask(makeFullMask(width, height), layer.id, mode);
    } else if (shape == "rect" || shape == "ellipse") {
        const std::optional<std::vector<double>> n = readNumbers(args::find(arguments, "rect"));
        if (!n || n->size() != 4) throw AIError("rect: [x, y, w, h]");
        const Size page = editor->getCurrentDesign().size;
        const Rect rect{{boundPosition((*n)[0], page), boundPosition((*n)[1], page)},
                        {boundPosition((*n)[2], page), boundPosition((*n)[3], page)}};
        editor->setSelectionMask(
            makePolygonMask(shapePoints(shape == "ellipse", rect, *session), width, height), layer.id,
            mode);
    } else if (shape == "subject") {
        // The layer the photo tools work on: an existing selection's on this page, else this one.
        const std::optional<Layer> target = editor->findPixelTargetLayer();
        if (!target) throw AIError("Select an image first");
        auto matting = subjectOf(*target);
        const std::optional<QImage> mask = co_await matting;
        requireOpen(editor);
        if (!mask) throw AIError("No subject found");
        // Stored under the target's id, which may differ from the layer named in the call: the
        // mask fits the picture it was made from.
        editor->setSelectionMask(mask, target->id, mode);
    } else if (shape == "transparency") {
        editor->selectLayerTransparency();
    } else if (shape == "inverse") {
        editor->invertSelection();
    } else {
        editor->setPixelSelection(std::nullopt);
    }
    co_return ToolOutput::json(selectionAnswer(*editor));
}

Task<ToolOutput> useSelection(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    std::optional<std::pair<PixelSelection, Layer>> current = currentSelection(*editor);
    if (!current) throw AIError(std::string(noSelectionMessage));
    const PixelSelection selection = current->first;
    const Layer layer = current->second;

    const std::string action = args::readText(arguments, "action").value_or("");
    // The names of SelectionModify are tried first, and px is demanded for those alone. Other
    // words go on to the branches below.
    if (const std::optional<SelectionModify> modify = parseRawValue<SelectionModify>(action)) {
        const std::optional<double> px = args::readDouble(arguments, "px");
        if (!px) throw AIError("px");
        // Beyond the picture's longer side every change is complete, only slower.
        const double side = std::max(selection.mask->width(), selection.mask->height());
        // With an 800 by 600 mask, a px of 5000 becomes 800 and -5000 becomes -800.
        editor->modifySelection(*modify, std::clamp(*px, -side, side));
    } else if (action == "copy_to_layer" || action == "cut_to_layer") {
        // The editor reports the end through a callback, which EditorCompletion turns into
        // something to await. The lambda holds its own reference to the editor.
        EditorCompletion<> copying([editor, cut = action == "cut_to_layer"](auto done) {
            editor->newLayerFromSelection(cut, std::move(done));
        });
        co_await copying;
        requireOpen(editor);
    } else if (action == "fill") {
        std::optional<RGBA> color;
        if (auto hex = args::readText(arguments, "color")) color = RGBA::parseHex(*hex);
        // A missing colour and a malformed one both fall back to the brush's colour.
        const RGBA c = color.value_or(editor->getBrush().color);
        EditorCompletion<> filling([editor, c](auto done) {
            editor->fillPixelSelection(c.r, c.g, c.b, c.a, std::move(done));
        });
        co_await filling;
        requireOpen(editor);
    } else if (action == "crop") {
        editor->cropToSelection();
    } else if (action == "erase" || action == "content_fill") {
        // No requireOpen follows in this branch, because rebuildSelection makes that check itself
        // after its wait.
        Task<void> rebuilding = rebuildSelection(editor, selection, layer, action == "content_fill");
        co_await rebuilding;
    } else {
        throw AIError("unknown action");
    }
    co_return ToolOutput::json({{"selection", editor->getPixelSelection().has_value()},
                                {"selected_layer", firstID(editor->getSelection())}});
}

}  // namespace pelmora::PhotoshopTools
