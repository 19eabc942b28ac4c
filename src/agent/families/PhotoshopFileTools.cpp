/*
 * Exports the current page to a layered Photoshop file and opens such a file as a project. An
 * export settles its destination and runs the checks that can refuse it first, then hands a copy
 * of the page to a worker and awaits the report. An open goes through the app model, and its
 * outcome is read from whichever editor the app holds afterwards. In both, a refusal is thrown as
 * an AIError and success is answered as JSON.
 */
#include "agent/families/PhotoshopFileTools.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/ExportPaths.h"
#include "appmodel/AppModel.h"
#include "appmodel/PhotoshopFiles.h"
#include "editor/PageExport.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "psd/PSDReader.h"
#include "psd/PSDWriter.h"
#include "state/MediaLibrary.h"
#include "storage/ReplaceRule.h"

namespace pelmora::PhotoshopFileTools {

Task<ToolOutput> exportPSD(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    std::filesystem::path destination;
    if (const std::optional<std::string> path = ArgumentReaders::readText(arguments, "path")) {
        destination = ExportPaths::requireAbsolute(*path);
    } else {
        destination = MediaLibrary::makeExportFolderURL() /
                      (makeExportBaseName(editor->getProject().name) + ".psd");
    }
    // The path comes from outside: only a Photoshop file is ever replaced, never a document,
    // a link or a folder that happens to stand there.
    if (const auto refusal = ReplaceRule::refusal(destination, ReplaceRule::Kind::psd))
        throw AIError("export_psd: " + *refusal);
    // The error code overload keeps a failed create from throwing here; the write below then meets
    // the missing folder and reports it.
    std::error_code ignored;
    if (destination.has_parent_path())
        std::filesystem::create_directories(destination.parent_path(), ignored);

    const Design page = editor->getCurrentDesign();
    if (!PSDWriter::fits(page, 1)) throw AIError(std::string(PSDWriter::kTooLargeMessage));
    // Taken now: later edits do not reach the file being written.
    auto writing = onWorker([page, scope = editor->makeRenderScope(), destination] {
        const PageWriteResult result =
            writePageFile(page, scope, destination, {PageFormat::psd, 1, false});
        // The destination may have changed since the check above, so the write can still refuse
        // it. The two named failures come before the general test, which would otherwise swallow
        // them.
        if (result.failure == PageWriteResult::Failure::exists)
            throw AIError("export_psd: " + result.refusal);
        if (result.failure == PageWriteResult::Failure::tooLarge)
            throw AIError(std::string(PSDWriter::kTooLargeMessage));
        if (result.failure) throw AIError(result.saveError.message());
        return result.report;
    });
    const PSDWriter::Report report = co_await writing;
    co_return ToolOutput::json(
        Json{{"path", destination.string()}, {"layers", report.written}, {"left_out", report.leftOut}});
}

Task<ToolOutput> openPSD(Json arguments) {
    const auto found = arguments.find("path");
    if (found == arguments.end() || !found->is_string()) throw AIError("path");
    const std::filesystem::path url = ExportPaths::expandHome(found->get<std::string>());
    if (!PSDReader::isPhotoshopFile(url)) throw AIError("not a Photoshop file");
    AppModel& app = AgentTools::appModel();
    const ProjectEditor* before = app.getEditor();
    // The id is copied before the await, since opening may replace the editor that before points
    // to.
    const std::optional<Uuid> previous =
        before ? std::optional(before->getProject().id) : std::nullopt;
    auto opening = openPhotoshopFileAwaited(app, url);
    co_await opening;
    const ProjectEditor* editor = AgentTools::appModel().getEditor();
    // Success shows as a changed project id: going from A to B is an open, still A or no editor at
    // all is a failure. With no project open beforehand, any editor counts.
    if (!editor || (previous && editor->getProject().id == *previous))
        throw AIError("couldn't open it");
    co_return ToolOutput::json(Json{{"project_id", editor->getProject().id.toString()},
                                    {"layers", editor->getCurrentDesign().layers.size()}});
}

}  // namespace pelmora::PhotoshopFileTools
