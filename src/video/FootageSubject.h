#pragma once
// Whether footage has a subject: frames sampled over spans of video clips, each looked at by
// the subject finder (platform/vision/SubjectFinder.h). Footage has one only when it is found
// on most frames read: a subject seen now and then is noise, and tucking a title behind it
// would hide the title at random.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "model/Clip.h"

namespace pelmora::FootageSubject {

// Frames are read at most this long on their longer side, every half second of a span and at
// most this many per span (spread evenly over longer spans).
inline constexpr double kFrameSide = 480;
inline constexpr double kStep = 0.5;
inline constexpr std::size_t kMostFrames = 8;

// A video clip's file and the timeline span [from, to) of it that is looked at.
struct Span {
    std::filesystem::path file;
    Clip clip;
    double from = 0, to = 0;
};

// The timeline times looked at in a span: from, from + step, ... below to (at least one when
// the span is not empty), step = max(kStep, length / kMostFrames).
std::vector<double> sampleTimes(double from, double to);

struct Looked {
    std::size_t read = 0, found = 0;
    // True only when a subject was found on most frames read (none read: false).
    bool subjectFound() const;
};

// Reads the sampled frames of every span (the clip's source time through its speed ramp) and
// counts those with a subject. Stops early when `cancel` is set. Blocks: off the main thread.
Looked lookAt(const std::vector<Span>& spans, const std::atomic<bool>* cancel = nullptr);

}  // namespace pelmora::FootageSubject
