#pragma once
// "Auto reframe" on the open project: the video clip's layer covers the canvas and follows its
// subject through position keyframes (video/AutoReframe.h), its frames read off the main thread.

#include <functional>
#include <string>
#include <string_view>

#include "editor/ProjectEditor.h"

namespace pelmora::AutoReframe {

inline constexpr std::string_view kUndoName = "Auto reframe";
inline constexpr std::string_view kUnreadableMessage = "Couldn't read this clip's frames";
inline constexpr std::string_view kNoSubjectMessage =
    "No subject found in this clip: nothing to follow, so it was left as it was.";

// How a reframing ended, with the text shown to the user (empty when nothing was shown).
struct Report {
    enum class Outcome { reframed, unreadable, noSubject, leftAlone };
    Outcome outcome = Outcome::leftAlone;
    std::string message;
    bool reframed() const { return outcome == Outcome::reframed; }
};

// A clip that is not a video, or whose asset or file is missing, ends it silently; no readable
// frame shows the error toast; footage without a subject on most frames read shows that nothing
// was found and changes nothing; otherwise one "Auto reframe" edit and the success toast, which says what
// was followed. A clip deleted, or changed in what was read, meanwhile is left alone and no
// toast is shown. `done` runs on the main thread with the outcome, unless the editor went away.
void reframeClip(const Uuid& clipID, ProjectEditor& editor,
                 std::function<void(const Report&)> done = {});

}  // namespace pelmora::AutoReframe
