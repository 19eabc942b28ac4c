#include "agent/families/PhotoshopFileTools.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/ExportPaths.h"
#include "appmodel/AppModel.h"
#include "appmodel/PhotoshopFiles.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "platform/core/AtomicFile.h"
#include "psd/PSDReader.h"
#include "psd/PSDWriter.h"
#include "state/MediaLibrary.h"

namespace pelmora::PhotoshopFileTools {
namespace {

namespace fs = std::filesystem;

// What an export may replace: nothing, or a regular file (not a link) named as a Photoshop file.
bool isReplaceable(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (!fs::exists(status)) return true;
    if (!fs::is_regular_file(status)) return false;
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".psd" || extension == ".psb";
}

}  // namespace

Task<ToolOutput> exportPSD(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    fs::path destination;
    if (const std::optional<std::string> path = ArgumentReaders::readText(arguments, "path")) {
        destination = ExportPaths::requireAbsolute(*path);
    } else {
        std::string name = editor->getProject().name;
        std::replace(name.begin(), name.end(), '/', '-');
        destination = MediaLibrary::makeExportFolderURL() / (name + ".psd");
    }
    // The path comes from outside: only a Photoshop file is ever replaced, never a document or
    // a folder that happens to stand there.
    if (!isReplaceable(destination))
        throw AIError("export_psd: " + destination.string() +
                      " already exists and is not a Photoshop file; choose another path.");
    std::error_code ignored;
    if (destination.has_parent_path()) fs::create_directories(destination.parent_path(), ignored);

    const Design page = editor->getCurrentDesign();
    if (!PSDWriter::fits(page, 1)) throw AIError(std::string(PSDWriter::kTooLargeMessage));
    // Taken now: later edits do not reach the file being written.
    auto writing = onWorker([page, scope = editor->makeRenderScope(), destination] {
        PSDWriter::Output out = PSDWriter::write(page, scope, 1);
        const std::string_view bytes(reinterpret_cast<const char*>(out.bytes.data()), out.bytes.size());
        errno = 0;
        if (!writeFileAtomically(destination, bytes)) {
            const int code = errno != 0 ? errno : EIO;
            throw AIError(std::error_code(code, std::generic_category()).message());
        }
        return out.report;
    });
    const PSDWriter::Report report = co_await writing;
    co_return ToolOutput::json(
        Json{{"path", destination.string()}, {"layers", report.written}, {"left_out", report.leftOut}});
}

Task<ToolOutput> openPSD(Json arguments) {
    const auto found = arguments.find("path");
    if (found == arguments.end() || !found->is_string()) throw AIError("path");
    const fs::path url = ExportPaths::expandHome(found->get<std::string>());
    if (!PSDReader::isPhotoshopFile(url)) throw AIError("not a Photoshop file");
    AppModel& app = AgentTools::appModel();
    const ProjectEditor* before = app.getEditor();
    const std::optional<Uuid> previous =
        before ? std::optional(before->getProject().id) : std::nullopt;
    auto opening = openPhotoshopFileAwaited(app, url);
    co_await opening;
    const ProjectEditor* editor = AgentTools::appModel().getEditor();
    if (!editor || (previous && editor->getProject().id == *previous))
        throw AIError("couldn't open it");
    co_return ToolOutput::json(Json{{"project_id", editor->getProject().id.toString()},
                                    {"layers", editor->getCurrentDesign().layers.size()}});
}

}  // namespace pelmora::PhotoshopFileTools
