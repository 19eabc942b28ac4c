// The design page tools: texts, pictures and the background of the current page.

#include <algorithm>
#include <optional>
#include <string>

#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "agent/ToolJSON.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorPageLooks.h"
#include "model/AIError.h"

namespace pelmora::CoreTools {

// Size, x and y are fractions of the current page, so the same arguments give the same look on any
// page size: with no size given, a page 1000 high gets text of 1000 * 0.06 = 60. Every argument
// has a fallback; a call without text still adds a layer, with an empty string.
Answer designAddText(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const Size page = editor.getCurrentDesign().size;

    TextStyle style;
    style.fontName = "Helvetica Neue";
    style.weight = FontWeight::black;
    style.fill = Fill::color(RGBA{1, 1, 1, 1});
    // Ten page heights is already text nobody can see; beyond it a number from the model
    // would only cost every later render.
    style.size =
        page.height * std::clamp(args::readDouble(arguments, "size").value_or(0.06), -10.0, 10.0);
    // Set only once the hex has parsed. A colour that cannot be read therefore counts as none
    // given, and the text goes through addReadableText instead of being forced to white.
    bool colourGiven = false;
    if (auto hex = args::readText(arguments, "color")) {
        if (auto color = RGBA::parseHex(*hex)) {
            style.fill = Fill::color(*color);
            colourGiven = true;
        }
    }
    if (auto font = args::readText(arguments, "font")) style.fontName = *font;

    const Point center{page.width * boundFraction(args::readDouble(arguments, "x").value_or(0.5)),
                       page.height * boundFraction(args::readDouble(arguments, "y").value_or(0.5))};
    const std::string text = args::readText(arguments, "text").value_or("");
    // White unless asked otherwise, but never white on white.
    const Layer layer = colourGiven ? editor.addText(text, style, center)
                                    : editor.addReadableText(text, style, center);
    return Json{{"layer_id", layer.id.toString()}};
}

// An unknown asset throws before the page is touched. The layer's id is the answer, so that a
// later call can name it.
Answer designAddImage(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::optional<Asset> asset =
        AgentTools::resolveAsset(app.getLibrary(), args::find(arguments, "asset_id"));
    if (!asset) throw AIError("unknown asset_id");
    const bool fill = args::readFlag(arguments, "fill").value_or(false);

    const Layer layer = editor.addImageLayer(*asset, std::nullopt, fill);
    // Takes no layer id, so it has to follow addImageLayer directly: it relies on the layer just
    // added being the one the editor acts on. A filling picture left in front would cover the
    // texts.
    if (fill) editor.arrangeLayer(ArrangeKind::back);
    return Json{{"layer_id", layer.id.toString()}};
}

// The two colours are treated differently: without a readable "color" the call fails and the page
// keeps its background, while a missing or unreadable "color2" just gives a plain fill of the
// first.
Answer designSetBackground(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    std::optional<RGBA> first;
    if (auto hex = args::readText(arguments, "color")) first = RGBA::parseHex(*hex);
    if (!first) throw AIError("invalid color");
    std::optional<RGBA> second;
    if (auto hex = args::readText(arguments, "color2")) second = RGBA::parseHex(*hex);

    const Fill background =
        second ? Fill::linear({GradientStop{*first, 0}, GradientStop{*second, 1}}, 90)
               : Fill::color(*first);
    setPageBackground(editor, background);
    return "OK";
}

}  // namespace pelmora::CoreTools
