#pragma once
// Single pictures of the montage without a player. `grabFrame` builds the whole composition
// and composes the frame exactly as playback does; `renderStill` skips the composition: it
// reads one source frame per video clip under the time straight from its file and composes
// the frame from a still render plan. Stills are cheap and synchronous; use them for
// thumbnails, freeze frames and the agent's look at its work.
//
// In all of them the picture's scale is min(maxSide / longer format side, 1): the longer side
// is at most maxSide pixels and a small format is never enlarged.

#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>

#include "model/Project.h"
#include "platform/core/Task.h"
#include "video/RenderPlan.h"

namespace pelmora::CompositionBuilder {

// Longest side of the source frames a still reads, whatever size the still is.
inline constexpr double kStillSourceSide = 720;

// min(maxSide / max(format width, format height), 1); 0 when that is not a positive number.
double stillScale(const Size& format, double maxSide);

// A render plan whose clipTracks map each video clip under the time to a made-up track
// number (1, 2, ...), with no orientations and no sink, and the source frame of each of those
// clips by track number. A clip without a known file or readable frame has no entry.
struct StillPlan {
    std::shared_ptr<const RenderPlan> plan;
    StillPictures sources;
};
StillPlan makeStillPlan(const Project& project, double time, double maxSide);

// The project's frame at the time as an 8-bit premultiplied RGBA picture; none when the
// render size is empty or 20000 pixels or more on a side. Any thread.
std::optional<QImage> renderStill(const Project& project, double time, double maxSide);

// The frame at max(time, 0) (on a 1/600 s grid) through the built composition and the
// compositor, as an 8-bit premultiplied RGBA picture; none on any failure. Blocks: call it
// off the main thread.
std::optional<QImage> grabFrameNow(const Project& project, double time, double maxSide);
// The same on the worker pool, resuming the awaiting task on the main thread.
Task<std::optional<QImage>> grabFrame(Project project, double time, double maxSide);

// The source time a clip shows at timeline time `time`: through its speed ramp's integral
// when it has one and a positive duration, else trimIn + (time - start) x speed.
double sourceTimeAt(const Clip& clip, double time);

}  // namespace pelmora::CompositionBuilder
