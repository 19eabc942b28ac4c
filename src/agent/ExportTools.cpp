// The export tool: the montage written as an MP4 file, off the main thread.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "agent/ExportPaths.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "platform/core/Cancellation.h"
#include "state/MediaLibrary.h"
#include "storage/ReplaceRule.h"
#include "video/MontagePlayer.h"

namespace pelmora::CoreTools {

Task<Answer> exportVideo(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    Project project = editor->getProject();

    // A given path is absolute (after its tilde) and names an MP4: another extension gets
    // ".mp4" added, so that what is written is what its name says.
    std::filesystem::path destination;
    if (std::optional<std::string> path = args::readText(arguments, "path")) {
        destination = ExportPaths::withExtension(ExportPaths::requireAbsolute(*path), ".mp4");
    } else {
        std::string name = project.name;
        std::replace(name.begin(), name.end(), '/', '-');
        destination = MediaLibrary::makeExportFolderURL() / (name + ".mp4");
    }
    // The path comes from outside: an export replaces only a file that is itself a movie, never
    // a document, a link or a folder that happens to stand at that path.
    if (const auto refusal = ReplaceRule::refusal(destination, ReplaceRule::Kind::movie))
        throw AIError("export_video: " + *refusal);
    // A folder that cannot be made is reported by the export itself.
    std::error_code ignored;
    if (destination.has_parent_path())
        std::filesystem::create_directories(destination.parent_path(), ignored);

    ExportSettings settings;
    if (std::optional<std::string> text = args::readText(arguments, "resolution"))
        settings.resolution =
            ExportSettings::resolutionFromRaw(*text).value_or(ExportSettings::Resolution::p1080);

    // Stopped when the call is cancelled (its client gives up or says so) and when the
    // application quits; registered before it starts, so a quit in between stops it too. It
    // counts as running until the tool has its outcome back on the main thread, so that
    // quitting lets the call end and answer.
    std::shared_ptr<Cancellation> call = co_await currentCancellation();
    auto cancellation = std::make_shared<Cancellation>(call);
    const StoppableWork::Handle running = StoppableWork::track(cancellation);

    // The export's own error passes through unchanged.
    // A named awaiter: GCC 12 destroys lambda temporaries of a co_await expression twice.
    auto work = onWorker([project = std::move(project), settings, destination, cancellation] {
        MontagePlayer::exportMovie(project, settings, destination, {}, cancellation.get());
    });
    co_await work;
    co_return Json{{"path", destination.string()}};
}

}  // namespace pelmora::CoreTools
