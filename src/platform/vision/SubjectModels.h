#pragma once
// The subject models as the person meets them: one download, "the subject model", of the
// detector (every subject) and, for stills, the segmenter. Fetched with its progress where the
// person asked for a subject (ui/shell/SubjectModelGate.h). Any thread.

#include <atomic>
#include <functional>
#include <string>

#include "platform/vision/PictureKind.h"

namespace pelmora::SubjectModels {

using Kind = SubjectSegmenter::PictureKind;

inline constexpr const char* downloadingModelText = "Downloading the subject model…";

// "Downloading the subject model… 38 %" for a fraction of 0.38.
std::string downloadingText(double fraction);

// Whether what a picture of the kind is cut with is on this computer (no network is asked):
// the detector, and for a still the segmenter too.
bool installed(Kind kind);

// Fetches the missing ones of those, reporting the fraction done over all of them (each
// weighed by its size); throws std::runtime_error saying what to do (no network, cancelled,
// disk full). A model fetched before a failure stays.
void install(Kind kind, const std::function<void(double fraction)>& progress, const std::atomic<bool>* cancel);

}  // namespace pelmora::SubjectModels
