#pragma once
// A real object rebuilt in 3D from a stretch of video in which it turns: frames at evenly
// spaced times, each with the mask of its foreground objects, handed to a photogrammetry
// engine that writes a model file: the photogrammetry program of this computer (a coarse,
// vertex-coloured mesh as a PLY file), or the engine a test installs. Without either the
// reconstruction answers that it is unavailable, never a made-up model.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "platform/core/Cancellation.h"
#include "platform/core/Task.h"

namespace pelmora::ObjectCapture {

inline constexpr std::string_view unavailableMessage =
    "3D capture isn't available on this computer.";
inline constexpr std::string_view notEnoughFramesMessage =
    "Not enough frames of the object: at least 12 are needed.";
inline constexpr std::string_view notMatchedMessage =
    "Not enough of the object could be matched between frames.";
inline constexpr std::string_view cancelledMessage = "3D capture was cancelled.";
// The model file the reconstruction writes: a mesh with vertex colours.
inline constexpr std::string_view modelExtension = ".ply";
inline constexpr int kFrameSide = 1024;
inline constexpr int kFramesAtOnce = 4;
inline constexpr std::size_t kFewestFrames = 12;

struct Frame {
    QImage image;               // at most 1024 px a side, upright
    std::optional<QImage> mask;  // grey, the image's size: light on the objects; none if none found
};

// The photogrammetry engine: rebuilds a model from at least 12 frames at a level of detail into
// the output file, reporting progress from 0 to 1 and stopping when `cancel` is set; throws
// AIError when it fails.
using Engine = std::function<void(const std::vector<Frame>& frames, int detail,
                                  const std::filesystem::path& output,
                                  const std::function<void(double)>& progress,
                                  const CancelToken& cancel)>;

// Whether this computer can reconstruct a model: an engine is installed, or the photogrammetry
// program is.
bool isSupported();
// Installs an engine in place of the photogrammetry program (an empty one takes it back).
void installEngine(Engine engine);
// The photogrammetry program's engine (the one used when none is installed).
void reconstructWithProgram(const std::vector<Frame>& frames, int detail,
                            const std::filesystem::path& output,
                            const std::function<void(double)>& progress, const CancelToken& cancel);

// The n times from `from` to `to`, both included: from + (to − from) · i / max(n − 1, 1).
std::vector<double> makeFrameTimes(int n, double from, double to);

// The frame at max(time, 0) (a fresh frame generator of 1024 px), with its foreground mask;
// none when the video gives no picture there. Any thread but the main one is fine.
std::optional<Frame> extractFrame(const std::filesystem::path& video, double time);

// Every time grabbed at most four at once, in time order, frames that fail left out. Blocks;
// not for the main thread.
std::vector<Frame> gatherFrames(const std::vector<double>& times,
                                const std::function<std::optional<Frame>(double)>& grab);

// The frames of makeFrameTimes from the video, off the main thread; never fails.
Task<std::vector<Frame>> extractFrames(std::filesystem::path video, int n, double from, double to);

// The mask of every foreground instance the subject segmenter finds (CV_8U as a grey picture
// of the image's size); none when it finds none or fails.
std::optional<QImage> foregroundMask(const QImage& image);

// "preview" 0, "reduced" 1, "medium" 2, anything else 3 (callers then use reduced).
int parseDetail(std::string_view name);

// The screenshot runner's progress line: "CAPTURE " + whole percent + " %".
std::string formatProgressLine(double fraction);

// The reconstruction, with its three ways of reporting progress. Throws AIError: the
// unavailable message first whatever the frames (no engine), then with fewer than 12 frames
// the not-enough-frames message, then the engine's own (not matched, cancelled, "3D capture
// failed: " and why). The output file is never written by a failure. Blocking for a minute or
// more: run it off the main thread; progress comes on that thread.
void reconstructModel(const std::vector<Frame>& frames, int detail,
                      const std::filesystem::path& output, const CancelToken& cancel = {});
void captureForAgent(const std::vector<Frame>& frames, int detail,
                     const std::filesystem::path& output, const CancelToken& cancel = {});
void captureForSheet(const std::vector<Frame>& frames, int detail,
                     const std::filesystem::path& output,
                     const std::function<void(double)>& progress, const CancelToken& cancel = {});

}  // namespace pelmora::ObjectCapture
