#pragma once
// One-step starts: a file chosen in the open panel becomes a new project of the right kind
// with the editor open on it, or a sheet opens. The menus "New Carousel…", "Open File…" and
// "Transcribe File…" run them. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "model/JsonRecord.h"

class QWidget;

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

// The kinds of file the open panel offers.
enum class ContentType { image, movie, audio };

namespace QuickStarts {

static constexpr std::string_view pictureFailedMessage = "This picture can't be opened";
static constexpr std::string_view videoFailedMessage = "This video can't be opened";
static constexpr std::string_view noSoundMessage = "This file has no sound to transcribe";
// The longest side of a photo page.
static constexpr double largestPhotoSide = 4096;

// The open panel for one file of the types; `done` gets the file, or none when cancelled.
void chooseFile(const std::vector<ContentType>& types,
                std::function<void(std::optional<std::filesystem::path>)> done,
                QWidget* parent = nullptr);
// Runs a tile's task; the Create window closes first.
void perform(QuickStart start, AppModel& app);
// A picture as a new photo project (its long side at most 4096), the photo editor open on it.
// Only the editPhoto task has a further step here (none).
void openPhoto(const std::filesystem::path& url, QuickStart task, AppModel& app);
// A movie as a new montage project holding it as its clip, at the movie's frame rate.
void openVideo(const std::filesystem::path& url, std::optional<QuickStart> task, AppModel& app);
// "Open File…": a picture, a movie or a Photoshop file.
void openFile(AppModel& app);
// "Transcribe File…": a movie or sound file into the transcript sheet.
void transcribeFile(AppModel& app);

// The page size of a picture of w × h pixels: never enlarged, its long side at most 4096,
// 1080 × 1080 for a picture without a width.
std::pair<double, double> photoPageSize(double width, double height);

}  // namespace QuickStarts

}  // namespace pelmora
