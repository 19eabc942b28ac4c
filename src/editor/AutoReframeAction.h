#pragma once
// "Auto reframe" on the open project: the video clip's layer covers the canvas and follows its
// subject through position keyframes (video/AutoReframe.h), its frames read off the main thread.

#include <functional>
#include <string_view>

#include "editor/ProjectEditor.h"

namespace pelmora::AutoReframe {

inline constexpr std::string_view kUndoName = "Auto reframe";
inline constexpr std::string_view kUnreadableMessage = "Couldn't read this clip's frames";
inline constexpr std::string_view kNoSubjectMessage = "No subject found in this clip";

// A clip that is not a video, or whose asset or file is missing, ends it silently; no readable
// frame shows the error toast, and so does footage without a subject on most frames read (no
// keyframes are written then); otherwise one "Auto reframe" edit and the success toast. A clip
// deleted, or changed in what was read, meanwhile is left alone and no toast is shown. `done`
// runs on the main thread with whether the clip was reframed, unless the editor went away.
void reframeClip(const Uuid& clipID, ProjectEditor& editor, std::function<void(bool)> done = {});

}  // namespace pelmora::AutoReframe
