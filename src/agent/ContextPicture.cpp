// The annotated picture of what the user points at: the montage frame or the design page with
// the selected clips or layers outlined and the marks drawn.

#include <algorithm>
#include <cmath>

#include "agent/AgentContext.h"
#include "agent/ClipBoxes.h"
#include "agent/ContextAnnotations.h"
#include "editor/ProjectEditor.h"
#include "render/ImageEncoders.h"
#include "render/RenderScope.h"
#include "video/CompositionStills.h"

namespace pelmora {

namespace {

constexpr double pictureQuality = 0.85;

struct Annotations {
    std::vector<Rect> boxes;
    std::vector<NumberedMark> marks;
};

// The selected clips on screen at `time` (not sounds) and the marks drawn near it.
Annotations montageAnnotations(const ProjectEditor& editor, double time) {
    Annotations found;
    ClipBoxes boxes(editor);
    for (const Clip& clip : editor.getSelectedClipsInOrder()) {
        if (clip.layer.content.is<LayerContent::Audio>()) continue;
        if (!(clip.start <= time && time < clip.start + clip.duration)) continue;
        found.boxes.push_back(boxes.at(clip, time));
    }
    const std::vector<AgentMark>& marks = editor.getAgentMarks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i].time && std::abs(*marks[i].time - time) < 0.25)
            found.marks.push_back({marks[i].points, i + 1});
    }
    return found;
}

// The selected layers of the page and the marks drawn on it.
Annotations pageAnnotations(const ProjectEditor& editor, const Design& page) {
    Annotations found;
    for (const Layer& layer : page.layers) {
        if (!editor.getSelection().contains(layer.id)) continue;
        const Rect& f = layer.frame;
        found.boxes.push_back({{f.origin.x / page.size.width, f.origin.y / page.size.height},
                               {f.size.width / page.size.width, f.size.height / page.size.height}});
    }
    const std::vector<AgentMark>& marks = editor.getAgentMarks();
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i].pageID == page.id) found.marks.push_back({marks[i].points, i + 1});
    }
    return found;
}

}  // namespace

Task<std::optional<std::string>> renderContextPicture(std::shared_ptr<ProjectEditor> editor,
                                                       std::optional<double> time,
                                                       double maxSide) {
    std::optional<QImage> picture;
    Annotations annotations;
    if (editor->getWorkspace() != Workspace::design) {
        double moment = editor->getPlayhead();
        const std::vector<AgentMark>& marks = editor->getAgentMarks();
        if (time && std::isfinite(*time)) {
            moment = *time;
        } else if (!marks.empty() && marks.back().time) {
            moment = *marks.back().time;
        }
        Project project = editor->getProject();
        // Awaiters are named locals: GCC 12 mishandles temporaries inside co_await.
        Task<std::optional<QImage>> grab = CompositionBuilder::grabFrame(project, moment, maxSide);
        picture = co_await grab;
        if (!picture) {
            auto still = onWorker([project = std::move(project), moment, maxSide] {
                return CompositionBuilder::renderStill(project, moment, maxSide);
            });
            picture = co_await still;
        }
        // The editor may have changed while the frame was made: what is drawn is read now.
        if (picture) annotations = montageAnnotations(*editor, moment);
    } else {
        const Design page = editor->getCurrentDesign();
        auto render = onWorker([page, scope = editor->makeRenderScope(), maxSide] {
            return RenderScope::renderDesign(page, scope, maxSide);
        });
        picture = co_await render;
        if (picture) {
            // The page itself may be gone; then nothing is outlined on it.
            const Design& current = editor->getCurrentDesign();
            annotations = pageAnnotations(*editor, current.id == page.id ? current : page);
        }
    }
    if (!picture) co_return std::nullopt;
    auto encode = onWorker([frame = std::move(*picture), annotations = std::move(annotations)] {
        const std::optional<QImage> drawn =
            drawContextAnnotations(frame, annotations.boxes, annotations.marks);
        return drawn ? encodeJPEG(*drawn, pictureQuality) : std::nullopt;
    });
    std::optional<std::string> jpeg = co_await encode;
    co_return jpeg;
}

}  // namespace pelmora
