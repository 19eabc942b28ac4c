#pragma once
// The montage review's readings of rendered pictures: plain 8-bit pixels of a region of a
// lazy picture, and where the visible ink of one element lies on the frame (also used by the
// agent's pointing context to say where a selected element sits).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/Project.h"
#include "model/TextStyle.h"
#include "platform/core/Task.h"
#include "platform/imaging/Image.h"
#include "sound/SoundProfile.h"
#include "study/VideoCheck.h"
#include "video/RenderPlan.h"

namespace pelmora::VideoChecks {

// 8-bit premultiplied RGBA pixels, rows from the top of the picture. The byte read for pixel
// (row, column) is at (row x width + column) x step + offset.
struct Bitmap {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> px;
    std::int64_t step = 4;
    std::int64_t offset = 3;  // 3 reads alpha, 0 red

    std::uint8_t at(std::int64_t row, std::int64_t column) const {
        return px[static_cast<std::size_t>((row * width + column) * step + offset)];
    }
};

// The rectangle (image space, y up; rounded outward to whole pixels) of the picture over
// transparency; none when a side is not positive or is 20000 pixels or more, or the render
// fails.
std::optional<Bitmap> renderBitmap(const Image& picture, int offset, const ImageRect& rect);

// Where an element's ink lies: its box in frame fractions (top-left origin, may leave 0...1)
// and the share of its ink pixels outside the frame.
struct InkBounds {
    Rect box;
    double outside = 0;
    bool operator==(const InkBounds&) const = default;
};

// The clip drawn alone at timeline time `time` with the plan, placed on the frame, its pixels
// of alpha above 100 counted over the frame padded by a quarter on every side. None without a
// source picture, at opacity 0.05 or less, or without ink. Video clips read their frames from
// `provider` (none without one).
std::optional<InkBounds> measureInkBounds(const Clip& clip, const RenderPlan& plan, double time,
                                          const SourceFrameProvider& provider = {});

// --- On-screen words ---------------------------------------------------------------------------

// One piece of words a viewer reads: a text, a caption or a block, and when it is inspected.
struct Words {
    Clip clip;
    double time = 0;  // timeline seconds
    std::optional<TextStyle> style;  // none for blocks
    std::int64_t count = 0;          // words of the text or the caption; 0 for blocks
    std::string label;
};

// Pieces of a text split at spaces, tabs and line breaks, empty ones dropped.
std::vector<std::string> splitWords(const std::string& text);
// The words joined by single spaces, cut to 28 characters and "…" past 30, in curly quotes.
std::string makeLabel(const std::string& text);
// The height one more line adds to a text of the style (canvas points), at least 1.
double lineHeight(const TextStyle& style);
// A time as the checks read it: within 1e-9 s of 0 it is 0 (sums of beat times leave -1e-17
// where a clip starts the film).
double readTime(double t);
// Whether every time of the clip is a finite number and none is negative (as `readTime` reads
// it): the checks skip the others.
bool hasSaneTimes(const Clip& clip);
// The words of the visible tracks (not audio or camera), stably sorted by clip start.
std::vector<Words> collectWords(const Project& project);

// --- The check groups ----------------------------------------------------------------------------

// Words off the frame, under the apps' buttons, cut by their box, small, brief, overlapping.
std::vector<VideoCheck> checkPlacement(const Project& project);
// Missing files, black, many transition kinds, restless words, long stills; renders nothing.
std::vector<VideoCheck> checkTiming(const Project& project);
// Words close in colour to the picture behind them; words behind the subject, hidden or never
// passing behind anything.
std::vector<VideoCheck> checkLegibility(const Project& project);

// Where the sound checks' mix goes and how it is measured (the review's own by default; tests
// replace them to reach every path).
struct SoundSeams {
    std::function<void(const Project&, const std::filesystem::path&)> exportMix;
    std::function<SoundProfile(const std::filesystem::path&)> analyze;
    static SoundSeams makeDefault();
};
// No sound, music not giving way to a voice, and the exported mix too quiet, too loud or
// peaking. Blocks (profiles, export, analysis): call it off the main thread. Leaves no file.
std::vector<VideoCheck> checkSoundNow(const Project& project,
                                      const SoundSeams& seams = SoundSeams::makeDefault());

// The whole review on a copy, sorted by VideoCheck::comesBefore. Blocks.
std::vector<VideoCheck> reviewNow(const Project& project, bool sound);
// The same on the worker pool, resuming on the main thread.
Task<std::vector<VideoCheck>> review(Project project, bool sound);

}  // namespace pelmora::VideoChecks
