#pragma once
// A real object rebuilt in 3D from a stretch of video in which it turns: frames at evenly
// spaced times, each with the mask of its foreground objects, handed to a photogrammetry
// engine that writes a model file. Frame extraction works here; no photogrammetry engine
// exists on this computer, so the reconstruction answers that it is unavailable, never a
// made-up model.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "platform/core/Task.h"

namespace pelmora::ObjectCapture {

inline constexpr std::string_view unavailableMessage =
    "3D capture isn't available on this computer.";
inline constexpr std::string_view notEnoughFramesMessage =
    "Not enough frames of the object: at least 12 are needed.";
inline constexpr int kFrameSide = 1024;
inline constexpr int kFramesAtOnce = 4;
inline constexpr std::size_t kFewestFrames = 12;

struct Frame {
    QImage image;               // at most 1024 px a side, upright
    std::optional<QImage> mask;  // grey, the image's size: light on the objects; none if none found
};

// The photogrammetry engine: rebuilds a model from at least 12 frames at a level of detail into
// the output file, reporting progress from 0 to 1; throws AIError when it fails.
using Engine = std::function<void(const std::vector<Frame>& frames, int detail,
                                  const std::filesystem::path& output,
                                  const std::function<void(double)>& progress)>;

// Whether this computer can reconstruct a model: only while an engine is installed (none
// exists here; tests install one to reach what follows a reconstruction).
bool isSupported();
// Installs the engine (an empty one removes it).
void installEngine(Engine engine);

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
// unavailable message first whatever the frames (no engine here), then with fewer than 12
// frames the not-enough-frames message. The output file is never written by a failure.
void reconstructModel(const std::vector<Frame>& frames, int detail,
                      const std::filesystem::path& output);
void captureForAgent(const std::vector<Frame>& frames, int detail,
                     const std::filesystem::path& output);
void captureForSheet(const std::vector<Frame>& frames, int detail,
                     const std::filesystem::path& output,
                     const std::function<void(double)>& progress);

}  // namespace pelmora::ObjectCapture
