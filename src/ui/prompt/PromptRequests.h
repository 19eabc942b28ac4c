#pragma once
// What a sent prompt does, per mode: asks the generation centre for a picture, a sticker, a
// video shot, a voice or a piece of music and places the result where the user works (a clip,
// a layer, or a new project made for it on the home screen) with its toast, or hands the text
// to the editing agent, whose steps go to the bar's log. Each request ends by removing its
// running entry.
//
// The tasks hold the bar only by its key and the editor they took by shared ownership; a
// result is placed only in an editor that is still the open one.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "model/Uuid.h"
#include "platform/core/Task.h"
#include "state/Requests.h"

namespace pelmora {

class PromptBarModel;
class ProjectEditor;

namespace PromptRequests {

inline constexpr std::string_view stickerShared = "Sticker created \xC2\xB7 shared in Elements \xE2\x9C\xA6";
inline constexpr std::string_view imageCreated =
    "Image created \xC2\xB7 also in Uploads \xE2\x86\x92 \xE2\x9C\xA6 AI";
inline constexpr std::string_view shotAdded = "Shot added to the timeline";
inline constexpr std::string_view videoAdded = "Video added to the timeline. Ctrl+2 to see it";
inline constexpr std::string_view voiceReady = "Voice-over ready";
inline constexpr std::string_view musicAdded = "Music added";
inline constexpr std::string_view noProjectForAgent =
    "Open a project so the agent has something to edit.";
// The longer side of a reference picture.
inline constexpr double referenceSide = 1536;
// The PNG writer's quality for references: zlib's fastest level.
inline constexpr int referenceQuality = 80;

// Starts the whole request: the mode's run, then an error toast for a failure and the entry
// removed (nothing when the bar is gone by then).
void startRequest(PromptBarModel& bar, Uuid id, PromptMode mode, std::string prompt,
                  std::optional<std::filesystem::path> reference);

// The reference picture's PNG: the file at most 1536 pixels on its longer side (decoded
// scaled), compressed at the fastest level; none when it can't be read or encoded. Any thread.
std::optional<std::string> makeReferencePNG(const std::filesystem::path& file);

}  // namespace PromptRequests
}  // namespace pelmora
