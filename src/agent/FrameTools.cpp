// The frame tool: a picture of the montage or the current page for the model to look at.

#include <algorithm>
#include <optional>
#include <string>

#include <QImage>

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "agent/CoreTools.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "render/ImageEncoders.h"
#include "video/CompositionStills.h"

namespace pelmora::CoreTools {

namespace {

constexpr double lookSide = 900;
constexpr double jpegQuality = 0.8;
constexpr std::string_view renderFailedMessage = "Render failed";

}  // namespace

Task<ToolOutput> renderFrame(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    std::optional<QImage> picture;
    if (editor->getWorkspace() != Workspace::design) {
        const double time =
            boundSeconds(args::readDouble(arguments, "time").value_or(editor->getPlayhead()));
        Project project = editor->getProject();
        // What playback shows, through the built composition; else the cheaper still.
        Task<std::optional<QImage>> grab = CompositionBuilder::grabFrame(project, time, lookSide);
        picture = co_await grab;
        if (!picture) {
            // Awaiters are named locals: GCC 12 mishandles lambda temporaries inside a
            // co_await expression (they are destroyed twice).
            auto still = onWorker([project = std::move(project), time] {
                return CompositionBuilder::renderStill(project, time, lookSide);
            });
            picture = co_await still;
        }
    } else {
        // The page's longer side becomes exactly 900 pixels.
        const Size page = editor->getCurrentDesign().size;
        const double longer = std::max(page.width, page.height);
        if (longer > 0) picture = editor->renderCurrentPage(std::nullopt, lookSide / longer);
    }
    if (!picture) throw AIError(std::string(renderFailedMessage));
    auto encode = onWorker([frame = *picture] { return encodeJPEG(frame, jpegQuality); });
    std::optional<std::string> jpeg = co_await encode;
    if (!jpeg) throw AIError(std::string(renderFailedMessage));
    co_return ToolOutput::image(std::move(*jpeg), "image/jpeg");
}

}  // namespace pelmora::CoreTools
