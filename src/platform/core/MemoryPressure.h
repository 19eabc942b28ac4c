#pragma once
// Memory pressure as the kernel reports it, in the two levels the application reacts to.
//
// Linux has no memory-pressure events for ordinary processes, so the source polls: the share
// of time tasks stalled on memory over the last 10 s (/proc/pressure/memory, "some avg10"),
// or, where the kernel lacks pressure stall information, the share of memory still available
// (/proc/meminfo). Each reading is compared with two thresholds.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace pelmora {

enum class MemoryPressureLevel : std::uint8_t { normal, warning, critical };

struct MemoryPressureThresholds {
    double warningStallPercent = 10;  // "some avg10" at or above this: warning
    double criticalStallPercent = 30;
    double warningAvailableShare = 0.10;  // MemAvailable / MemTotal at or below this: warning
    double criticalAvailableShare = 0.05;
};

// The level now, read under `procRoot` ("/proc" normally); none when neither file reads.
std::optional<MemoryPressureLevel> readMemoryPressure(
    const std::filesystem::path& procRoot = "/proc",
    const MemoryPressureThresholds& thresholds = {});

// Polls the level on the thread that starts it (a QTimer of that thread's event loop) and
// tells `handler` each time the level rises to warning or critical. A level that stays up
// tells nothing more; falling back to normal and rising again tells again.
class MemoryPressureSource {
public:
    using Handler = std::function<void(MemoryPressureLevel)>;

    MemoryPressureSource(Handler handler, std::filesystem::path procRoot = "/proc",
                         MemoryPressureThresholds thresholds = {});
    ~MemoryPressureSource();
    MemoryPressureSource(const MemoryPressureSource&) = delete;
    MemoryPressureSource& operator=(const MemoryPressureSource&) = delete;

    // Starts polling every `interval`.
    void resume(std::chrono::milliseconds interval = std::chrono::milliseconds(2000));
    // One reading now (the timer calls this too).
    void poll();
    // Told each time the level falls back to normal after a rise.
    void setEasedHandler(std::function<void()> eased) { eased_ = std::move(eased); }

private:
    struct Timer;
    Handler handler_;
    std::function<void()> eased_;
    std::filesystem::path procRoot_;
    MemoryPressureThresholds thresholds_;
    MemoryPressureLevel last_ = MemoryPressureLevel::normal;
    std::unique_ptr<Timer> timer_;
};

}  // namespace pelmora
