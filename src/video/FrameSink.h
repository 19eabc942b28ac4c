#pragma once
// The mailbox through which the frame compositor hands its latest composed buffer, the plan
// that composed it and its time to the player that owns the sink. One sink per player; it
// survives rebuilds, so the count and the last buffer carry over from plan to plan.
//
// Thread-safe: written on the compositor's thread, read from the main thread and from export
// and test tasks. Buffers are shared read-only QImage::Format_ARGB32_Premultiplied pictures.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <QImage>

namespace pelmora {

class RenderPlan;

class FrameSink {
public:
    FrameSink() = default;
    FrameSink(const FrameSink&) = delete;
    FrameSink& operator=(const FrameSink&) = delete;

    // Keeps the buffer (releasing the previous one), the plan's identity and the time, and
    // counts the store.
    void store(QImage buffer, const std::shared_ptr<const RenderPlan>& plan, double time);
    // The last stored buffer; none before the first store.
    std::optional<QImage> readBuffer() const;
    // The last stored buffer with its plan, time and number (the count when it was stored).
    struct Frame {
        QImage buffer;
        std::weak_ptr<const RenderPlan> plan;
        double time = 0;
        std::int64_t number = 0;
    };
    std::optional<Frame> readFrame() const;
    // Buffers stored since creation, by every plan.
    std::int64_t frameCount() const;
    // True when the last buffer was composed by this very plan at a time within
    // [t - 0.05, t + 0.5].
    bool hasFrame(const std::shared_ptr<const RenderPlan>& plan, double t) const;

private:
    mutable std::mutex lock_;
    std::optional<QImage> buffer_;
    // The identity of the plan; weak, so a sink never keeps a plan (and its project) alive,
    // and a dead plan's address can never be mistaken for a new one.
    std::weak_ptr<const RenderPlan> plan_;
    bool hasPlan_ = false;
    double time_ = 0;
    std::int64_t count_ = 0;
};

}  // namespace pelmora
