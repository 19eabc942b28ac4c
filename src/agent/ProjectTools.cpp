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
#include "agent/MediaFileCheck.h"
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
    std::vector<std::string> paths =
        args::readTexts(arguments, "paths").value_or(std::vector<std::string>{});
    if (paths.empty()) co_return Json::array();
    std::vector<std::filesystem::path> urls;
    for (const std::string& path : paths) urls.push_back(expandProjectPath(path));

    // Each file is probed before it becomes an asset, off the main thread: a file that would
    // only ever draw as a placeholder is refused with its reason.
    // Named awaiters: g++ 12 destroys temporaries of a co_await expression twice.
    auto checking = onWorker([urls] {
        std::vector<std::optional<std::string>> reasons;
        for (const std::filesystem::path& url : urls)
            reasons.push_back(MediaFileCheck::whyNotImportable(url));
        return reasons;
    });
    const std::vector<std::optional<std::string>> reasons = co_await checking;

    // Imported last to first: each goes in front, so the library keeps the given order.
    std::vector<std::optional<Json>> answers(urls.size());
    std::vector<std::optional<std::string>> failures = reasons;
    for (std::size_t i = urls.size(); i-- > 0;) {
        if (failures[i]) continue;
        auto importing = MediaLibrary::importFilesOffMain(
            QPointer<MediaLibrary>(&AgentTools::appModel().getLibrary()), {urls[i]},
            AssetOrigin::imported());
        const std::vector<Asset> imported = co_await importing;
        if (imported.empty())
            failures[i] = "could not be copied into the library";
        else
            answers[i] = AgentTools::assetJSON(imported.front());
    }
    Json list = Json::array();
    bool anyImported = false;
    std::string refusals;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        if (answers[i]) {
            list.push_back(*answers[i]);
            anyImported = true;
            continue;
        }
        const std::string reason = failures[i].value_or("could not be imported");
        list.push_back(Json{{"path", paths[i]}, {"error", reason}});
        refusals += (refusals.empty() ? "" : "; ") + paths[i] + ": " + reason;
    }
    if (!anyImported) throw AIError("import_media: nothing imported. " + refusals + ".");
    co_return list;
}

}  // namespace pelmora::CoreTools
