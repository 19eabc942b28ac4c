// Photoshop files opened as projects from the agent.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "agent/AgentTools.h"
#include "agent/EditorCompletion.h"
#include "agent/families/PhotoshopToolSupport.h"
#include "agent/families/PhotoshopTools.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "platform/core/StandardFolders.h"

namespace pelmora::PhotoshopTools {

std::filesystem::path expandTilde(const std::string& path) {
    if (path == "~") return resolveHomeFolder();
    if (path.starts_with("~/")) return resolveHomeFolder() / path.substr(2);
    return path;
}

Task<ToolOutput> openPSD(Json arguments) {
    const std::optional<std::string> text = args::readText(arguments, "path");
    if (!text) throw AIError("path");
    const std::filesystem::path url = expandTilde(*text);
    if (!ProjectEditor::isPhotoshopFile(url)) throw AIError("not a Photoshop file");

    std::optional<Uuid> before;
    if (const ProjectEditor* open = AgentTools::appModel().getEditor()) before = open->getProject().id;
    // Awaiters are named locals: g++ 12 destroys temporaries of a co_await expression twice.
    EditorCompletion<> opening([url](auto done) { AgentTools::appModel().openPhotoshopFile(url, std::move(done)); });
    co_await opening;

    // The import reports its own failures; the tool only tells whether a project came of it.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::appModel().shareEditor();
    if (!editor || editor->getProject().id == before) throw AIError("couldn't open it");
    co_return ToolOutput::json({{"project_id", editor->getProject().id.toString()},
                                {"layers", editor->getCurrentDesign().layers.size()}});
}

}  // namespace pelmora::PhotoshopTools
