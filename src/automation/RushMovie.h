#pragma once
// The short video rushes of the demo content, made without any user file: a portrait H.264
// QuickTime movie (720 × 1280, 30 frames per second, no sound) of a white dot moving over a
// sweeping two-colour gradient whose colours follow a hue.

#include <filesystem>
#include <optional>
#include <string>

#include <QImage>
#include <QPointer>

#include "model/Asset.h"
#include "platform/core/Task.h"

namespace pelmora {

class MediaLibrary;

namespace Seed {

constexpr int kRushWidth = 720;
constexpr int kRushHeight = 1280;
constexpr int kRushFrameRate = 30;

// Frame `index` of a movie of `frames` frames, drawn into `frame` (720 × 1280, reused).
void drawRushFrame(QImage& frame, int index, int frames, double hue);

// Writes the movie to `file`; false, and no file, when any frame or the end could not be
// written. Blocks: call it off the main thread.
bool writeRushMovie(const std::filesystem::path& file, int seconds, double hue);

// The name of the movie of `seconds` and `hue` in a folder of kept rushes:
// "rush-<seconds>s-<hue, three decimals>.mov".
std::string keptRushName(int seconds, double hue);

// The movie written into the temporary folder ("<UUID>.mov") on the worker pool, then moved
// into the library as a video asset named `name` (origin imported, no tags). With `kept`, a
// folder of rushes written before: the movie is copied from there when it holds it, and else
// written and a copy left there for later calls (a run of the same program makes the same
// bytes). None, and no file left, when there is no temporary folder, the movie could not be
// written or the library is gone.
Task<std::optional<Asset>> makeRush(QPointer<MediaLibrary> library, std::string name,
                                    int seconds, double hue,
                                    std::optional<std::filesystem::path> kept = std::nullopt);

}  // namespace Seed

}  // namespace pelmora
