// replace_image: another library picture in an image clip, fitted inside the clip's frame and
// centred there, as one undo entry; timing, keyframes and motions stay.

#include <optional>

#include "agent/AgentTools.h"
#include "agent/ToolArguments.h"
#include "agent/ToolJSON.h"
#include "agent/families/TalkTools.h"
#include "appmodel/AppModel.h"
#include "editor/ProjectEditorDecal.h"
#include "model/AIError.h"
#include "state/MediaLibrary.h"

namespace pelmora::TalkTools {

namespace {

constexpr const char* replaceUnknownClipMessage = "unknown clip_id";
constexpr const char* notPictureClipMessage = "That clip isn't a picture.";
constexpr const char* notLibraryPictureMessage = "asset_id must be a library picture";

}  // namespace

// The clip and the asset are both checked before the single change at the end, so a call that
// fails in these checks leaves the project as it was. Nothing is awaited, so the project can't be
// swapped between the checks and the change.
Task<ToolOutput> replaceImage(Json arguments) {
    const std::shared_ptr<ProjectEditor> editor = AgentTools::requireEditor();
    const std::optional<Uuid> clipID =
        AgentTools::readUUID(ToolArguments::member(arguments, "clip_id"));
    // An absent or unreadable id gives no clip, and so ends in the same message as an id that
    // isn't on the timeline.
    const std::optional<Clip> clip =
        clipID ? editor->getProject().timeline.findClip(*clipID) : std::nullopt;
    if (!clip) throw AIError(replaceUnknownClipMessage);
    if (!clip->layer.isImageLayer()) throw AIError(notPictureClipMessage);
    const std::optional<Asset> asset = AgentTools::resolveAsset(
        AgentTools::appModel().getLibrary(), ToolArguments::member(arguments, "asset_id"));
    if (!asset || asset->kind != AssetKind::image) throw AIError(notLibraryPictureMessage);
    // The edit gets the clip's id; the clip found above serves the checks.
    replacePictureInClip(*editor, *clipID, *asset);
    co_return ToolOutput::text("Replaced.");
}

}  // namespace pelmora::TalkTools
