#pragma once
// The run actions of the core tools, each a thin bridge from the model's arguments to the
// open project's editor or to the stores of the application model. They run on the main
// thread after the dispatcher's argument-name checks, read values by their JSON type (a value
// of another type counts as absent), and fail with an AIError carrying the message to show.

#include <string>
#include <variant>

#include "agent/AgentTool.h"
#include "model/Json.h"
#include "model/TransitionKind.h"
#include "platform/core/Task.h"

namespace pelmora {
class AppModel;
class ProjectEditor;
}  // namespace pelmora

namespace pelmora::CoreTools {

// A tool's plain answer: a text or a JSON value.
struct Answer {
    std::variant<std::string, Json> value;

    Answer(const char* text) : value(std::string(text)) {}
    Answer(std::string text) : value(std::move(text)) {}
    Answer(Json json) : value(std::move(json)) {}

    const std::string* text() const { return std::get_if<std::string>(&value); }
    const Json* json() const { return std::get_if<Json>(&value); }
};

// The open editor, or the no-project failure.
ProjectEditor& requireEditor(AppModel& app);

// Projects and media.
Answer getProject(AppModel& app, const Json& arguments);
Answer listProjects(AppModel& app, const Json& arguments);
Answer openProject(AppModel& app, const Json& arguments);
Answer createProject(AppModel& app, const Json& arguments);
Answer switchWorkspace(AppModel& app, const Json& arguments);
Answer listMedia(AppModel& app, const Json& arguments);
// import_media copies and probes off the main thread, then adds the records.
Task<Answer> importMedia(Json arguments);

// Timeline and clips.
Answer addToTimeline(AppModel& app, const Json& arguments);
Answer addTextClip(AppModel& app, const Json& arguments);
Answer splitAt(AppModel& app, const Json& arguments);
Answer deleteClips(AppModel& app, const Json& arguments);
Answer updateClip(AppModel& app, const Json& arguments);
Answer adjustClip(AppModel& app, const Json& arguments);

// Generation. Each suspends while the generation centre works. generate_image places into the
// editor open when the job ends (none: the library only); generate_video and generate_voice
// place into the editor of the call while it is still the open one, else fail naming the new
// asset, which stays in the library.
Task<Answer> generateImage(Json arguments);
Task<Answer> generateVideo(Json arguments);
Task<Answer> generateVoice(Json arguments);

// Design pages.
Answer designAddText(AppModel& app, const Json& arguments);
Answer designAddImage(AppModel& app, const Json& arguments);
Answer designSetBackground(AppModel& app, const Json& arguments);

// Frames and export. Both hold the open editor by shared ownership while they suspend, and
// work on the project copy taken when they start.
Task<ToolOutput> renderFrame(Json arguments);
Task<Answer> exportVideo(Json arguments);

// Keyframes.
Answer setKeyframe(AppModel& app, const Json& arguments);
Answer clearKeyframes(AppModel& app, const Json& arguments);

// Motion. animate and auto_animate make one undo entry each; render_motion renders its sheet
// off the main thread from the project copy taken when it starts.
Answer animate(AppModel& app, const Json& arguments);
Answer autoAnimate(AppModel& app, const Json& arguments);
Task<ToolOutput> renderMotion(Json arguments);

// Montage utilities. `detectBeats` suspends while the sound is read: it finds the open editor
// itself and holds it by shared ownership until it answers.
Task<Answer> detectBeats(Json arguments);
// Suspends while the clip's frames are read; answers "Reframed." only when the clip was.
Task<Answer> autoReframe(Json arguments);
Answer cutToBeats(AppModel& app, const Json& arguments);
// Suspends while the frame is captured.
Task<Answer> freezeFrame(Json arguments);
Answer setCanvas(AppModel& app, const Json& arguments);

// Captions. Suspends while the clip is transcribed; the captions go to the editor of the call.
Task<Answer> addCaptions(Json arguments);
// Suspends while the clip is transcribed; the words stay in the clip-words cache.
Task<Answer> getTranscript(Json arguments);
// Cuts the clip to the segments (seconds of its used media) in the given order.
Answer keepSegments(AppModel& app, const Json& arguments);
// The clip's sentences kept and the pauses between them cut, from the words get_transcript
// left for it, else from words heard now (suspending meanwhile); the cut goes to the editor of
// the call.
Task<Answer> removeSilences(Json arguments);
// A failure stops at once: edits made for earlier targets or arguments stay.
Answer captionLook(AppModel& app, const Json& arguments);
Answer chromaKey(AppModel& app, const Json& arguments);
Answer getBrand(AppModel& app, const Json& arguments);
Answer undo(AppModel& app, const Json& arguments);

// Bounds on numbers from the model, applied in floating point before anything converts or
// allocates from them: times within a day either way, page and canvas fractions within a
// thousand page sizes.
double boundSeconds(double seconds);
double boundFraction(double fraction);

// The length a transition of the kind takes when none is given: 0.35 s for whip and glitch,
// 0.5 s for zoomThrough, spin and push, 0.8 s for lightLeak, 0.7 s for shatter, else 0.4 s.
double getDefaultTransitionDuration(TransitionKind kind);

}  // namespace pelmora::CoreTools
