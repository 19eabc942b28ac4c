#pragma once
// The volume of one sound input over time, as the exports' mixer applies it: steps (the volume
// from a time on) and linear ramps, on a clock of 60000 ticks a second.

#include <cstdint>
#include <optional>
#include <vector>

namespace pelmora {

class VolumeAutomation {
public:
    static constexpr std::int64_t timescale = 60000;

    struct Event {
        std::int64_t start = 0;     // ticks
        std::int64_t duration = 0;  // ticks; 0 for a step
        float from = 1;             // volume at `start`
        float to = 1;               // volume at the end of a ramp; equal to `from` for a step
        bool operator==(const Event&) const = default;
    };

    // A time in seconds on the tick clock, rounded to the nearest tick; none when it is not a
    // number or lies beyond what the clock can count.
    static std::optional<std::int64_t> makeTime(double seconds);

    // The volume from `time` on, until a later event.
    void setVolume(float volume, std::int64_t time);
    // A linear change from `from` to `to` over `duration` ticks from `start`; the end volume
    // holds afterwards.
    void setVolumeRamp(float from, float to, std::int64_t start, std::int64_t duration);

    const std::vector<Event>& events() const { return events_; }
    bool empty() const { return events_.empty(); }

    // The volume at a time in seconds: 1 before the first event (the input plays unchanged),
    // then the latest event that started at or before it. Events are kept in time order.
    float volumeAt(double seconds) const;

    bool operator==(const VolumeAutomation&) const = default;

private:
    void insert(const Event& event);
    std::vector<Event> events_;
};

}  // namespace pelmora
