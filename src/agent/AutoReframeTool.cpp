// auto_reframe: a video clip's framing made to follow its subject, awaited to its end.

#include <memory>
#include <optional>
#include <string>

#include "agent/AgentTools.h"
#include "agent/CoreTools.h"
#include "agent/EditorCompletion.h"
#include "agent/ToolArguments.h"
#include "editor/AutoReframeAction.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"

namespace pelmora::CoreTools {

Task<Answer> autoReframe(Json arguments) {
    const std::optional<Uuid> id =
        ToolArguments::readUUID(ToolArguments::member(arguments, "clip_id"));
    if (!id) throw AIError("unknown clip_id");
    // Held by this frame: the editor outlives a close while the frames are read.
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::optional<Clip> clip = editor->getProject().timeline.findClip(*id);
    if (!clip || !clip->layer.content.is<LayerContent::Video>()) throw AIError("unknown clip_id");

    EditorCompletion<AutoReframe::Report> reframing(
        [editor, id = *id](auto done) { AutoReframe::reframeClip(id, *editor, std::move(done)); });
    const std::optional<AutoReframe::Report> report = co_await reframing;
    if (!AgentTools::isOpenEditor(editor))
        throw AIError(std::string(AgentTools::noProjectMessage));
    if (!report || !report->reframed()) {
        if (!editor->getProject().timeline.findClip(*id)) throw AIError("unknown clip_id");
        // Nothing followed is no reframing: the model hears why.
        if (report && report->outcome == AutoReframe::Report::Outcome::noSubject)
            throw AIError(std::string(AutoReframe::kNoSubjectMessage));
        throw AIError(std::string(AutoReframe::kUnreadableMessage));
    }
    co_return std::string("Reframed.");
}

}  // namespace pelmora::CoreTools
