// The gradient tool, and the Image menu of the current page: canvas size, image size, trim,
// quarter turns and mirrors.

#include <algorithm>
#include <memory>

#include "agent/AgentTools.h"
#include "agent/EditorCompletion.h"
#include "agent/ToolJSON.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::PhotoshopTools {

namespace {

// The sides the tool accepts; the editor itself keeps pages below 20000.
constexpr double kLargestSide = 20000;

std::optional<Point> readPoint(const Json& arguments, std::string_view key, const Size& page) {
    const std::optional<std::vector<double>> n = readNumbers(args::find(arguments, key));
    if (!n || n->size() != 2) return std::nullopt;
    return Point{boundPosition((*n)[0], page), boundPosition((*n)[1], page)};
}

}  // namespace

Task<ToolOutput> addGradientLayer(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Size page = editor->getCurrentDesign().size;
    const std::optional<Point> from = readPoint(arguments, "from", page);
    const std::optional<Point> to = readPoint(arguments, "to", page);
    std::optional<RGBA> color;
    if (auto hex = args::readText(arguments, "color")) color = RGBA::parseHex(*hex);
    if (!from || !to || !color) throw AIError("from, to: [x, y]; color: hex");
    editor->addGradientLayer(args::readFlag(arguments, "radial") == true, *from, *to, *color);
    co_return ToolOutput::json({{"layer_id", firstID(editor->getSelection())}});
}

Task<ToolOutput> pageDocument(Json arguments) {
    // Held by this frame: a canvas change draws page-wide masks again before it commits.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const Size size = editor->getCurrentDesign().size;
    const double width = args::readDouble(arguments, "width").value_or(size.width);
    const double height = args::readDouble(arguments, "height").value_or(size.height);
    if (!(width >= 1 && width <= kLargestSide && height >= 1 && height <= kLargestSide))
        throw AIError("width and height: 1 to 20000");

    const auto resizing = [&] {
        // A side that rounds above the editor's largest is refused with the editor's words.
        if (ProjectEditor::normalizePageSide(width) > ProjectEditor::largestPageSide ||
            ProjectEditor::normalizePageSide(height) > ProjectEditor::largestPageSide)
            throw AIError(std::string(ProjectEditor::pageSizeRefusedMessage));
    };
    const std::string action = args::readText(arguments, "action").value_or("");
    EditorCompletion<>::Start change;
    if (action == "canvas_size") {
        resizing();
        // Anchors are fractions of the change of size; far outside 0…1 they only move the
        // content off the page, so they are held within a thousand either way.
        const double ax = std::clamp(args::readDouble(arguments, "anchor_x").value_or(0.5), -1000.0, 1000.0);
        const double ay = std::clamp(args::readDouble(arguments, "anchor_y").value_or(0.5), -1000.0, 1000.0);
        change = [editor, width, height, ax, ay](auto done) {
            editor->resizeCanvas(width, height, ax, ay, std::move(done));
        };
    } else if (action == "image_size") {
        resizing();
        editor->resizeImage(width, height);
    } else if (action == "trim") {
        change = [editor](auto done) { editor->trimCanvas(std::move(done)); };
    } else if (action == "rotate_cw" || action == "rotate_ccw") {
        change = [editor, cw = action == "rotate_cw"](auto done) {
            editor->rotateCanvas(cw, std::move(done));
        };
    } else if (action == "flip_horizontal" || action == "flip_vertical") {
        change = [editor, h = action == "flip_horizontal"](auto done) {
            editor->flipCanvas(h, std::move(done));
        };
    } else {
        throw AIError("unknown action");
    }
    if (change) {
        // A named awaiter: g++ 12 destroys temporaries of a co_await expression twice.
        EditorCompletion<> changing(std::move(change));
        co_await changing;
        if (!AgentTools::isOpenEditor(editor))
            throw AIError(std::string(AgentTools::noProjectMessage));
    }
    const Size after = editor->getCurrentDesign().size;
    co_return ToolOutput::json({{"width", AgentTools::truncateToInt(after.width)},
                                {"height", AgentTools::truncateToInt(after.height)}});
}

}  // namespace pelmora::PhotoshopTools
