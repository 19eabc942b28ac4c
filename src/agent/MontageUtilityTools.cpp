// The montage utilities: the canvas behind the clips, green screen keying, the brand kit and
// undo.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "agent/ToolJSON.h"
#include "appmodel/AppModel.h"
#include "model/AIError.h"

namespace pelmora::CoreTools {

namespace args = ArgumentReaders;

namespace {

std::string toLowerASCII(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

const RGBA keyGreen{0, 177.0 / 255, 64.0 / 255, 1};
const RGBA keyBlue{0, 71.0 / 255, 187.0 / 255, 1};

}  // namespace

Answer setCanvas(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    std::optional<CanvasFill> fill;
    if (auto text = args::readText(arguments, "fill")) {
        const std::string name = toLowerASCII(*text);
        if (name == "black") {
            fill = CanvasFill::black();
        } else if (name == "blur") {
            fill = CanvasFill::blur();
        } else if (auto color = RGBA::parseHex(name)) {
            fill = CanvasFill::color(*color);
        } else {
            throw AIError("fill must be black, blur or a hex color");
        }
    }
    if (fill) editor.editCanvasFill("Canvas", *fill);
    if (auto fps = args::readWholeNumber(arguments, "fps"))
        if (*fps == 24 || *fps == 25 || *fps == 30 || *fps == 60)
            editor.setFrameRate("Frame rate", *fps);
    return "Canvas updated.";
}

Answer chromaKey(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::optional<Uuid> id = AgentTools::readUUID(args::find(arguments, "clip_id"));
    if (!id) throw AIError("unknown clip_id");
    const bool enabled = args::readFlag(arguments, "enabled").value_or(true);

    ChromaKeyEffect effect{keyGreen, 0.35, 0.12, 0.6};
    if (auto text = args::readText(arguments, "color")) {
        const std::string name = toLowerASCII(*text);
        if (name == "blue")
            effect.color = keyBlue;
        else if (name != "green")
            effect.color = RGBA::parseHex(name).value_or(keyGreen);
    }
    if (auto strength = args::readDouble(arguments, "strength"))
        effect.strength = std::clamp(*strength, 0.0, 1.0);

    editor.updateClip(*id, "Chroma key (agent)", [&](Clip& clip) {
        if (enabled)
            clip.layer.effects.chromaKey = effect;
        else
            clip.layer.effects.chromaKey.reset();
    });
    return enabled ? "Chroma key on." : "Chroma key off.";
}

Answer getBrand(AppModel& app, const Json&) {
    const BrandKit kit = app.getBrand().getKit();
    Json colors = Json::array();
    for (const RGBA& color : kit.colors) colors.push_back(color.makeHexString());
    Json logos = Json::array();
    for (const Uuid& logo : kit.logos) logos.push_back(logo.toString());
    return Json{{"name", kit.name},
                {"colors", std::move(colors)},
                {"heading_font", kit.headingFont ? Json(*kit.headingFont) : Json(nullptr)},
                {"body_font", kit.bodyFont ? Json(*kit.bodyFont) : Json(nullptr)},
                {"logo_asset_ids", std::move(logos)}};
}

Answer undo(AppModel& app, const Json&) {
    requireEditor(app).undo();
    return "Undone.";
}

}  // namespace pelmora::CoreTools
