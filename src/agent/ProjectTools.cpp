// The project and media tools: the agent's way into a project.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "agent/ToolJSON.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "model/CanvasFormat.h"
#include "platform/core/StandardFolders.h"
#include "platform/core/Task.h"
#include "state/MediaLibrary.h"

namespace pelmora::CoreTools {

namespace {

// The most assets list_media answers with.
constexpr std::size_t mediaListLimit = 200;

// "~" and "~/..." lead to the user's home folder; other paths are taken as they are.
std::filesystem::path expandProjectPath(const std::string& path) {
    if (path == "~") return resolveHomeFolder();
    if (path.starts_with("~/")) return resolveHomeFolder() / path.substr(2);
    return path;
}

}  // namespace

ProjectEditor& requireEditor(AppModel& app) {
    ProjectEditor* editor = app.getEditor();
    if (!editor) throw AIError(std::string(AgentTools::noProjectMessage));
    return *editor;
}

double boundSeconds(double seconds) {
    constexpr double day = 24 * 60 * 60;
    return std::clamp(seconds, -day, day);
}

double boundFraction(double fraction) {
    return std::clamp(fraction, -1000.0, 1000.0);
}

Answer getProject(AppModel& app, const Json&) {
    return AgentTools::projectJSON(requireEditor(app));
}

Answer listProjects(AppModel& app, const Json&) {
    Json list = Json::array();
    for (const ProjectSummary& summary : app.getProjects().getSummaries())
        list.push_back({{"id", summary.id.toString()},
                        {"name", summary.name},
                        {"format", summary.formatName},
                        {"workspace", std::string(getRawValue(summary.workspace))}});
    return list;
}

Answer openProject(AppModel& app, const Json& arguments) {
    const std::optional<Uuid> id = AgentTools::readUUID(args::find(arguments, "project_id"));
    if (!id) throw AIError("invalid project_id");

    const ProjectEditor* before = app.getEditor();
    app.openProject(*id);
    const ProjectEditor* after = app.getEditor();
    if (after && after != before && after->getProject().id == *id) return "Project opened.";
    // Nothing was opened, and the project open before stays open: say why, so that the next
    // edits are not taken for edits of the asked-for project.
    if (!app.getProjects().load(*id)) throw AIError(std::string(AppModel::projectNotFoundMessage));
    throw AIError(std::string(ProjectEditor::saveFailedMessage));
}

Answer createProject(AppModel& app, const Json& arguments) {
    const auto presets = CanvasFormat::presets();
    CanvasFormat format = presets.front();  // tiktok
    if (auto wanted = args::readText(arguments, "format")) {
        auto match = std::find_if(presets.begin(), presets.end(),
                                  [&](const CanvasFormat& f) { return f.id == *wanted; });
        if (match != presets.end()) format = *match;
    }
    const std::optional<std::string> name = args::readText(arguments, "name");
    std::optional<Workspace> workspace;
    if (auto text = args::readText(arguments, "workspace"))
        workspace = parseRawValue<Workspace>(*text);

    // Compared by id: the editor closed before may leave its address to the new one.
    std::optional<Uuid> before;
    if (const ProjectEditor* open = app.getEditor()) before = open->getProject().id;
    app.createProject(format, name, workspace);
    ProjectEditor& editor = requireEditor(app);
    // The editor open before stays open when neither its changes nor a recovery copy could be
    // saved: answering with its overview would pass it off as the new project.
    if (before && editor.getProject().id == *before)
        throw AIError(std::string(ProjectEditor::saveFailedMessage));
    return AgentTools::projectJSON(editor);
}

Answer switchWorkspace(AppModel& app, const Json& arguments) {
    ProjectEditor& editor = requireEditor(app);
    const std::string text = args::readText(arguments, "workspace").value_or("montage");
    editor.setWorkspace(parseRawValue<Workspace>(text).value_or(Workspace::montage));
    return "OK";
}

Answer listMedia(AppModel& app, const Json& arguments) {
    std::optional<AssetKind> filter;
    if (auto text = args::readText(arguments, "kind")) filter = parseRawValue<AssetKind>(*text);

    Json list = Json::array();
    for (const Asset& asset : app.getLibrary().listVisibleAssets()) {
        if (list.size() == mediaListLimit) break;
        if (filter && asset.kind != *filter) continue;
        list.push_back(AgentTools::assetJSON(asset));
    }
    return list;
}

Task<Answer> importMedia(Json arguments) {
    std::vector<std::filesystem::path> urls;
    for (const std::string& path :
         args::readTexts(arguments, "paths").value_or(std::vector<std::string>{}))
        urls.push_back(expandProjectPath(path));

    // Copied and probed off the main thread: a large file does not stall the window.
    // A named awaiter: g++ 12 destroys temporaries of a co_await expression twice.
    auto importing = MediaLibrary::importFilesOffMain(
        QPointer<MediaLibrary>(&AgentTools::appModel().getLibrary()), std::move(urls),
        AssetOrigin::imported());
    const std::vector<Asset> imported = co_await importing;
    Json list = Json::array();
    for (const Asset& asset : imported) list.push_back(AgentTools::assetJSON(asset));
    co_return list;
}

}  // namespace pelmora::CoreTools
