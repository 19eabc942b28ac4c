/*
 * Splits a frame around one clip and redraws only that clip between the kept parts. prepare stores
 * the decoded frames, renders what lies below and above the clip, and records parts or a refusal;
 * keptFor tells which of them applies to a time and edit. draw then layers below, clip and above,
 * reading the clip from the plan it is given.
 */
#include "video/LiveClipFrames.h"

#include "platform/imaging/ImageRenderer.h"

namespace pelmora {

LiveClipFrames::Kept LiveClipFrames::keptFor(double t, const LiveClipEdit& edit) const {
    // Time is compared exactly, so even a tiny change of t counts as nothing kept.
    if (kept_ == Kept::none || t != time_ || !(edit == edit_)) return Kept::none;
    return kept_;
}

std::optional<Image> LiveClipFrames::sourceFrame(std::int32_t trackID) const {
    const auto found = frames_.find(trackID);
    if (found == frames_.end()) return std::nullopt;
    const QImage& frame = found->second;
    // A decoded frame the renderer cannot read counts as no frame, as in the compositor.
    if (frame.isNull() || frame.width() < 1 || frame.height() < 1) return std::nullopt;
    Image image = Image::fromBitmap(frame);
    if (image.isEmpty()) return std::nullopt;
    return image;
}

bool LiveClipFrames::prepare(const RenderPlan& plan, double t, const LiveClipEdit& edit,
                             std::unordered_map<std::int32_t, QImage> frames) {
    clear();
    time_ = t;
    edit_ = edit;
    // Set before the split is tried, so the early return below leaves a refusal that keptFor
    // reports for this time and edit.
    kept_ = Kept::refused;
    // Must come before splitFrame, whose provider looks frames up in this map.
    frames_ = std::move(frames);
    const SourceFrameProvider provider = [this](std::int32_t trackID) {
        return sourceFrame(trackID);
    };
    const std::optional<RenderPlan::FrameSplit> split = plan.splitFrame(t, edit.clip, provider);
    if (!split) {
        frames_.clear();
        return false;
    }
    const PixelRect bounds{0, 0, int(plan.renderSize.width), int(plan.renderSize.height)};
    bool drawn = renderPixels(split->below, bounds, below_);
    hasAbove_ = split->above.has_value();
    if (drawn && hasAbove_) drawn = renderPixels(*split->above, bounds, above_);
    if (!drawn) {
        clear();
        // clear() has just reset the state to none, so the refusal is recorded again.
        kept_ = Kept::refused;
        time_ = t;
        edit_ = edit;
        return false;
    }
    kept_ = Kept::parts;
    return true;
}

bool LiveClipFrames::draw(const RenderPlan& plan, QSize size, std::uint8_t* data,
                          std::size_t bytesPerRow) const {
    // Time and key are not compared here; keptFor does that.
    if (kept_ != Kept::parts || size.width() != below_.cols || size.height() != below_.rows)
        return false;
    const Clip* clip = nullptr;
    for (const Track& track : plan.project.timeline.tracks) {
        for (const Clip& c : track.clips) {
            if (c.id == edit_.clip) clip = &c;
        }
    }
    if (!clip) return false;
    const SourceFrameProvider provider = [this](std::int32_t trackID) {
        return sourceFrame(trackID);
    };
    const ImageRect R = plan.frameRect();
    Image frame = plan.drawClipOnto(*clip, time_, provider, Image::fromPixels(below_));
    // With nothing above the clip, above_ is empty and the clip's drawing is already the whole
    // frame.
    if (hasAbove_) frame = Image::fromPixels(above_).over(frame);
    const PixelRect bounds{0, 0, below_.cols, below_.rows};
    return renderBytes(frame.cropped(R), bounds, data, bytesPerRow, ByteOrder::bgra);
}

void LiveClipFrames::clear() {
    kept_ = Kept::none;
    frames_.clear();
    below_.release();
    above_.release();
    hasAbove_ = false;
}

}  // namespace pelmora
