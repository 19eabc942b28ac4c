#pragma once
// What a video composition says about one span of its time: which composition tracks the
// pipeline must decode for it and how the compositor draws it. PLInstruction is the montage's
// own kind, carrying the render plan that every frame of its span is composed from; other
// kinds exist only as what the compositor refuses.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "video/RenderPlan.h"

namespace pelmora {

// A span of composition time in seconds.
struct CompositionTimeRange {
    double start = 0;
    double duration = 0;
    bool operator==(const CompositionTimeRange&) const = default;
};

class VideoCompositionInstruction {
public:
    virtual ~VideoCompositionInstruction() = default;
    virtual CompositionTimeRange timeRange() const = 0;
    virtual bool enablePostProcessing() const = 0;
    virtual bool containsTweening() const = 0;
    // The composition tracks whose frames the pipeline decodes for the span; none when there
    // are none (never an empty list).
    virtual std::optional<std::vector<std::int32_t>> requiredSourceTrackIDs() const = 0;
    virtual std::int32_t passthroughTrackID() const = 0;
};

class PLInstruction final : public VideoCompositionInstruction {
public:
    // Post-processing off, tweening on, no pass-through track; the track IDs in the order given.
    PLInstruction(CompositionTimeRange timeRange, const std::vector<std::int32_t>& trackIDs,
                  std::shared_ptr<const RenderPlan> plan);

    CompositionTimeRange timeRange() const override { return timeRange_; }
    bool enablePostProcessing() const override { return false; }
    bool containsTweening() const override { return true; }
    std::optional<std::vector<std::int32_t>> requiredSourceTrackIDs() const override {
        return requiredSourceTrackIDs_;
    }
    std::int32_t passthroughTrackID() const override { return 0; }
    const std::shared_ptr<const RenderPlan>& plan() const { return plan_; }

private:
    CompositionTimeRange timeRange_;
    std::optional<std::vector<std::int32_t>> requiredSourceTrackIDs_;
    std::shared_ptr<const RenderPlan> plan_;
};

}  // namespace pelmora
