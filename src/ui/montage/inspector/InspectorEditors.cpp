/*
 * Holds one table of editor makers, keyed by tab id, and answers from it which tabs a clip shows
 * and which editor serves a chosen tab. The fixed tab list for the clip's content is filtered
 * through that table, so an editor has to be installed before its tab can appear.
 */
#include "ui/montage/inspector/InspectorEditors.h"

#include <map>

namespace pelmora {

QWidget* InspectorEditor::findAnchor(std::string_view) const { return nullptr; }

namespace InspectorEditors {

namespace {

// Built on first call, so an install made during static initialisation already finds the table.
std::map<std::string, InspectorEditorMaker, std::less<>>& installedEditors() {
    static std::map<std::string, InspectorEditorMaker, std::less<>> editors;
    return editors;
}

// A maker without a `make` function takes no clip, whatever its `takes` says.
bool takesClip(const InspectorEditorMaker& maker, const Clip& clip) {
    return maker.make && (!maker.takes || maker.takes(clip));
}

}  // namespace

std::vector<InspectorTab> listTabs(const LayerContent& content) {
    if (content.is<LayerContent::Text>())
        return {{"text", "Text"}, {"base", "Base"}, {"anim", "Animation"}, {"effects", "Effects"}};
    if (content.is<LayerContent::Video>())
        return {{"base", "Base"},
                {"adjust", "Adjust"},
                {"effects", "Filters"},
                {"anim", "Animation"},
                {"audio", "Audio"}};
    if (content.is<LayerContent::Audio>()) return {{"audio", "Audio"}};
    if (content.is<LayerContent::Caption>())
        return {{"caption", "Style"}, {"anim", "Animation"}, {"base", "Base"}};
    if (content.is<LayerContent::Block>())
        return {{"block", "Block"}, {"base", "Base"}, {"anim", "Animation"}};
    return {{"base", "Base"}, {"adjust", "Adjust"}, {"effects", "Filters"}, {"anim", "Animation"}};
}

std::vector<InspectorTab> listShownTabs(const Clip& clip) {
    std::vector<InspectorTab> shown;
    for (InspectorTab& tab : listTabs(clip.layer.content)) {
        const InspectorEditorMaker* maker = find(tab.id);
        if (maker && takesClip(*maker, clip)) shown.push_back(std::move(tab));
    }
    return shown;
}

void install(const std::string& tabID, InspectorEditorMaker maker) {
    installedEditors()[tabID] = std::move(maker);
}

void uninstall(const std::string& tabID) { installedEditors().erase(tabID); }

// The pointer leads into the table: installing other ids leaves it valid, uninstalling this id
// does not.
const InspectorEditorMaker* find(const std::string& tabID) {
    const auto& editors = installedEditors();
    const auto found = editors.find(tabID);
    return found == editors.end() ? nullptr : &found->second;
}

// The base editor is returned without asking whether it takes the clip, and the result is null
// when no base editor is installed.
const InspectorEditorMaker* resolve(const std::string& tabID, const Clip& clip) {
    const InspectorEditorMaker* own = find(tabID);
    if (own && takesClip(*own, clip)) return own;
    return find("base");
}

}  // namespace InspectorEditors

}  // namespace pelmora
