#pragma once
// The paused preview's frames while one clip is dragged. Everything of the frame but that clip
// is composed once, when the drag's first frame is asked for, and kept as float pixels (what
// lies below the clip and what lies above it), with the decoded source frames; each move then
// draws only the clip between them. The pictures match a full composition of the same state
// within one level.
//
// The kept parts stand for one time, one clip and one state of everything else (its key: the
// caller gives a new key whenever anything but the clip changed). Used on one thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include <QImage>
#include <opencv2/core/mat.hpp>

#include "video/LiveClipEdit.h"
#include "video/RenderPlan.h"

namespace pelmora {

class LiveClipFrames {
public:
    enum class Kept { none, parts, refused };

    // What is kept for this time and edit: the parts, a refusal (the frame cannot be split
    // around the clip: compose it in full), or nothing yet.
    Kept keptFor(double t, const LiveClipEdit& edit) const;
    // Composes and keeps the parts of `plan`'s frame at t around the edit's clip, from the
    // decoded source `frames` by composition track; false (a refusal kept) when the frame
    // cannot be split there or its parts cannot be drawn.
    bool prepare(const RenderPlan& plan, double t, const LiveClipEdit& edit,
                 std::unordered_map<std::int32_t, QImage> frames);
    // The frame with the clip as `plan` draws it, into `size` BGRA rows; false when it cannot
    // be drawn (nothing kept, the clip gone, or another size than the kept parts').
    bool draw(const RenderPlan& plan, QSize size, std::uint8_t* data,
              std::size_t bytesPerRow) const;
    // Lets go of everything kept.
    void clear();

private:
    std::optional<Image> sourceFrame(std::int32_t trackID) const;

    Kept kept_ = Kept::none;
    double time_ = 0;
    LiveClipEdit edit_;
    std::unordered_map<std::int32_t, QImage> frames_;
    cv::Mat below_;
    cv::Mat above_;
    bool hasAbove_ = false;
};

}  // namespace pelmora
