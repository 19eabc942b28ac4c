/*
 * Turns a tool's arguments into the clip, asset and file it works on, and picks the transcription
 * language.
 */
#include "agent/MediaClip.h"

#include "agent/AgentTools.h"
#include "agent/ArgumentReaders.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "storage/AssetFiles.h"

namespace pelmora::CoreTools {

MediaClip resolveMediaClip(const ProjectEditor& editor, const Json& arguments) {
    // One error serves every failed step below, so the caller can't tell a malformed id from a
    // missing file.
    const AIError unknown("unknown clip_id");
    const std::optional<Uuid> id = ToolArguments::readUUID(args::find(arguments, "clip_id"));
    if (!id) throw unknown;
    std::optional<Clip> clip = editor.getProject().timeline.findClip(*id);
    if (!clip) throw unknown;
    const std::optional<Uuid> asset = clip->layer.content.getAssetID();
    if (!asset) throw unknown;
    std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(*asset);
    if (!file) throw unknown;
    return {std::move(*clip), *asset, std::move(*file)};
}

std::string readTranscriptionLocale(const Json& arguments) {
    // value_or evaluates its argument first, so the settings are read even when a language is
    // given.
    return args::readText(arguments, "language")
        .value_or(AgentTools::appModel().getSettings().transcriptionLocale());
}

}  // namespace pelmora::CoreTools
