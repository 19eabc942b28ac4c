// export_pages: every page of the open project as a picture file, and the post's text.

#include <memory>
#include <string>

#include "agent/AgentTools.h"
#include "agent/CarouselTools.h"
#include "agent/EditorCompletion.h"
#include "agent/ExportPaths.h"
#include "agent/ToolArguments.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::CarouselTools {

namespace export_pages {

constexpr std::string_view noFolderMessage = "folder is the path to write into.";

}  // namespace export_pages

// Both folder checks come before the export starts, so a bad argument fails without writing
// anything. The format is passed on as given, "png" when absent; a refusal of it would come back
// through the export's own error.
Task<ToolOutput> runExportPages(Json arguments) {
    using namespace export_pages;
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::optional<std::string> folderText =
        ToolArguments::readString(ToolArguments::member(arguments, "folder"));
    if (!folderText || folderText->empty()) throw AIError(std::string(noFolderMessage));
    // Only an absolute folder: pages never land where the application happened to start.
    const std::filesystem::path folder = ExportPaths::requireAbsolute(*folderText);
    const std::string format =
        ToolArguments::readString(ToolArguments::member(arguments, "format")).value_or("png");

    // The lambda holds its own copies of the editor, folder and format, and `done` is moved into
    // the export, whose end resumes this task.
    EditorCompletion<ProjectEditor::CarouselExport> exporting([editor, folder, format](auto done) {
        editor->exportCarouselPages(folder, format, 1, std::move(done));
    });
    const std::optional<ProjectEditor::CarouselExport> written = co_await exporting;
    // Two layers of failure: an empty optional means the callback was dropped without being
    // called, while a result carrying an error means the export ran and reported why it failed.
    // The files are read only after both are ruled out.
    if (!written) throw AIError("The project was closed before its pages were written.");
    if (written->error) throw AIError(*written->error);
    Json files = Json::array();
    for (const std::filesystem::path& file : written->files) files.push_back(file.string());
    co_return ToolOutput::json({{"files", std::move(files)}});
}

}  // namespace pelmora::CarouselTools
