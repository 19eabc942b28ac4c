/*
 * Joins the family's published schemas to the functions that run them, and holds the helpers those
 * runs share. The helpers turn loosely typed arguments into ids, colours, gradient stops and
 * layers. Most signal bad input by an empty result and leave the error to the caller; findLayer()
 * throws instead.
 */
#include "agent/families/PhotoshopTools.h"

#include <map>
#include <string_view>

#include "agent/families/PhotoshopFileTools.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "render/SelectionMasks.h"
#include "render/SubjectMatte.h"

namespace pelmora::PhotoshopTools {

namespace {

// The keys are views of string literals, which outlive the map. A name listed twice would keep its
// first entry without any error.
const std::map<std::string_view, AgentTool::Run>& photoshopRuns() {
    static const std::map<std::string_view, AgentTool::Run> runs{
        {"get_layer_tree", getLayerTree},
        {"group_layers", groupLayers},
        {"ungroup", ungroup},
        {"set_layer", setLayer},
        {"move_layer", moveLayer},
        {"add_adjustment_layer", addAdjustmentLayer},
        {"update_adjustment_layer", updateAdjustmentLayer},
        {"add_smart_filter", addSmartFilter},
        {"update_smart_filter", updateSmartFilter},
        {"set_layer_style", setLayerStyle},
        {"set_layer_mask", setLayerMask},
        {"distort_layer", distortLayer},
        {"merge_layers", mergeLayers},
        {"select_pixels", selectPixels},
        {"use_selection", useSelection},
        {"add_gradient_layer", addGradientLayer},
        {"page_document", pageDocument},
        {"export_psd", PhotoshopFileTools::exportPSD},
        {"open_psd", PhotoshopFileTools::openPSD},
    };
    return runs;
}

}  // namespace

std::vector<AgentTool> makeTools() {
    return AgentTools::makeFamilyTools(toolSchemas(), photoshopRuns());
}

// A value that is no UUID and a UUID that names no layer end in the same error. The layer comes
// back as a copy, so changing it leaves the page untouched.
Layer findLayer(const ProjectEditor& editor, const Json* value) {
    if (const std::optional<Uuid> id = ToolArguments::readUUID(value))
        if (std::optional<Layer> layer = editor.getCurrentDesign().findLayer(*id)) return *layer;
    throw AIError(std::string(unknownLayerMessage));
}

std::set<Uuid> uuidListArgument(const Json& arguments, std::string_view key) {
    std::set<Uuid> ids;
    if (const auto texts = args::readTexts(arguments, key))
        for (const std::string& text : *texts)
            if (const std::optional<Uuid> id = Uuid::parse(text)) ids.insert(*id);
    return ids;
}

// No value means the argument was unusable; an empty list means it was an array in which no colour
// could be read.
std::optional<std::vector<RGBA>> readColors(const Json& arguments, std::string_view key) {
    const auto texts = args::readTexts(arguments, key);
    if (!texts) return std::nullopt;
    std::vector<RGBA> colors;
    for (const std::string& text : *texts)
        if (const std::optional<RGBA> color = RGBA::parseHex(text)) colors.push_back(*color);
    return colors;
}

// The size test also guards the division: a single colour would make last 0. Three colours get the
// stops 0, 0.5 and 1.
std::optional<std::vector<GradientStop>> evenStops(const std::vector<RGBA>& colors) {
    if (colors.size() < 2) return std::nullopt;
    std::vector<GradientStop> stops;
    const double last = static_cast<double>(colors.size() - 1);
    for (std::size_t i = 0; i < colors.size(); ++i)
        stops.push_back(GradientStop{colors[i], static_cast<double>(i) / last});
    return stops;
}

std::optional<QImage> makeSubjectMask(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    const int w = picture.width(), h = picture.height();
    const std::optional<Image> matte =
        SubjectMatte::makeMatte(Image::fromBitmap(picture), ImageRect::make(0, 0, w, h),
                                SubjectMatte::PictureKind::still);
    if (!matte) return std::nullopt;
    std::optional<QImage> mask = renderMask(*matte, w, h);
    // A mask in which no bounds are found marks nothing, so it counts as no subject.
    if (mask && !findMaskBounds(*mask)) return std::nullopt;
    return mask;
}

// The set is ordered by id, so with several layers selected the first is the smallest id and not
// the topmost layer.
std::string firstID(const std::set<Uuid>& ids) {
    return ids.empty() ? std::string() : ids.begin()->toString();
}

}  // namespace pelmora::PhotoshopTools
