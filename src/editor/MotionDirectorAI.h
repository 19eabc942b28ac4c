#pragma once
// "Animate with AI": the remote language model directs the motion of a whole montage. It gets
// a description of every visual clip and returns a motion plan, which is applied; then it sees
// the contact sheet of its result and returns a final plan, applied over the first. Each plan
// is applied in a step of its own, opened only around the application, so that edits made
// while the model thinks keep their own entries and saving is never held; the second joins the
// first's entry when nothing was edited in between, so one undo restores the montage.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "model/Clip.h"
#include "model/JsonRecord.h"
#include "model/Uuid.h"
#include "motion/MotionStyle.h"
#include "platform/core/Task.h"

namespace pelmora {
class ClaudeClient;
class ProjectEditor;
}  // namespace pelmora

namespace pelmora::MotionDirector {

inline constexpr std::string_view kAnimateUndoName = "Animate with AI";
inline constexpr int kDirectorMaxTokens = 16000;
inline constexpr std::string_view kDesigningText = "Designing the motion\xE2\x80\xA6";
inline constexpr std::string_view kWatchingText = "Watching the result\xE2\x80\xA6";
inline constexpr std::string_view kRefiningText = "Refining\xE2\x80\xA6";
inline constexpr std::string_view kClosedMessage =
    "The project was closed before its motion was applied.";

// {"in", "out"} preset names, "loop" when one is set, "transition" when one is set.
Json describeCurrentMotion(const Clip& clip);
// The montage as the model reads it: canvas, fps, duration, beats, motion_blur and one entry
// per visual clip (and per caption track); with `only`, just those clips.
Json describeClips(const ProjectEditor& editor, const std::optional<std::set<Uuid>>& only);

// The system text: the designer's principles, then the vocabulary.
const std::string& makeSystemText();
// Style, direction and beat lines, each ending in a line feed (parts of both user messages).
std::string makeBriefText(std::optional<MotionStyle> style, const std::string& direction,
                          bool onBeat);
// The first request's text around the clip description.
std::string makeFirstText(const std::string& brief, const std::string& description);
// The review request's text after the contact sheet, ending in the first plan.
std::string makeReviewText(const std::string& brief, const Json& firstPlan);

// The run; returns the notes. Fails before anything changes without language model access
// ("Directing with Claude needs Claude: …"), passes on a failed request (the first leaves no
// change, the second keeps the first plan), and fails with kClosedMessage when the editor was
// torn down before the first plan could be applied. `client` null: the shared one.
Task<std::string> animateWithAI(std::shared_ptr<ProjectEditor> editor, ClaudeClient* client,
                                std::optional<MotionStyle> style, std::string direction,
                                bool onBeat, std::optional<std::set<Uuid>> only,
                                std::function<void(std::string)> progress);

}  // namespace pelmora::MotionDirector
