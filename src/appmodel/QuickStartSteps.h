#pragma once
// The steps of the one-step starts once a file is chosen: a picture, a movie or a Photoshop file
// becomes a new project of the right kind with the editor open on it, or a sound goes to the
// transcript sheet. The window's open panels, the command line and the tests run them alike.
// Called on the main thread.

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "model/JsonRecord.h"
#include "state/Requests.h"

namespace pelmora {

class AppModel;

enum class QuickStart {
    editPhoto,
    removeBackground,
    magicLayers,
    carousel,
    autoCaptions,
    transcribe,
    rushCut,
    aiImage,
    aiVideo,
    voiceOver,
    factory,
};
PELMORA_ENUM_NAMES(QuickStart, editPhoto, removeBackground, magicLayers, carousel, autoCaptions,
                   transcribe, rushCut, aiImage, aiVideo, voiceOver, factory)

namespace QuickStarts {

inline constexpr std::string_view pictureFailedMessage = "This picture can't be opened";
inline constexpr std::string_view videoFailedMessage = "This video can't be opened";
inline constexpr std::string_view noSoundMessage = "This file has no sound to transcribe";
// The longest side of a photo page.
inline constexpr double largestPhotoSide = 4096;

// How many words a caption of the auto-captions start holds at most.
inline constexpr int captionWordsPerCaption = 5;

// The steps below copy and probe the file off the main thread, so a large file does not freeze
// the window; what follows runs on the main thread once that is done, and nothing when the model
// went meanwhile.

// A picture as a new photo project (its long side at most 4096), the photo editor open on it.
// Then by task: removeBackground closes the photo editor and cuts the subject out of the
// layer; magicLayers splits the picture (the photo editor stays open); the others take no
// further step. A file no reader decodes makes no project and shows pictureFailedMessage.
void openPhoto(const std::filesystem::path& url, QuickStart task, AppModel& app);
// A movie as a new montage project holding it as its clip, at the movie's frame rate (read off
// the main thread). With a task, the captions panel then shows and rushCut opens the rush cut
// sheet on the clip, autoCaptions makes karaoke captions of its speech (at most 5 words each).
void openVideo(const std::filesystem::path& url, std::optional<QuickStart> task, AppModel& app);
// "Open File…" once the file is chosen: a Photoshop file, a movie or a picture.
void openFileAsProject(const std::filesystem::path& url, AppModel& app);
// Opens the home prompt bar in `mode`: the open project is saved and closed, the home screen
// shows in the mode's home mode (montage for video, voice and music, else design) and a new
// composer request asks the bar for the mode.
void openComposer(PromptMode mode, AppModel& app);
// "Transcribe File…" once the file is chosen: a movie or a sound into the transcript sheet;
// anything else shows noSoundMessage.
void transcribeFileAsset(const std::filesystem::path& url, AppModel& app);

// The page size of a picture of w × h pixels: never enlarged, its long side at most 4096,
// 1080 × 1080 for a picture without a width.
std::pair<double, double> photoPageSize(double width, double height);

}  // namespace QuickStarts

}  // namespace pelmora
