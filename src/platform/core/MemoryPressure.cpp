/*
 * Turns the kernel's memory figures into a level and reports its changes. readMemoryPressure
 * prefers the stall figure and falls back to the share of available memory; poll(), run by the
 * timer that resume() starts, compares each reading with the last one and calls a handler only on
 * a rise or on the return to normal.
 */
#include "platform/core/MemoryPressure.h"

#include <QTimer>

#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace pelmora {
namespace {

std::optional<double> parseNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text after the number is accepted; only a missing or out-of-range number fails.
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// "some avg10=1.23 avg60=... total=..." -> 1.23
std::optional<double> readStall(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("some ")) continue;
        const std::size_t at = line.find("avg10=");
        if (at == std::string::npos) return std::nullopt;
        // Skips the six characters of "avg10=". With no blank after the number, find gives npos
        // and the whole rest is parsed.
        const std::string_view rest = std::string_view(line).substr(at + 6);
        return parseNumber(rest.substr(0, rest.find(' ')));
    }
    return std::nullopt;
}

// MemAvailable / MemTotal
std::optional<double> readAvailableShare(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::optional<double> total, available;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        double kib = 0;
        // Reads the name and the number and leaves the unit unread; a line without a number in
        // second place is skipped.
        if (!(fields >> name >> kib)) continue;
        if (name == "MemTotal:") total = kib;
        if (name == "MemAvailable:") available = kib;
    }
    if (!total || !available || !(*total > 0)) return std::nullopt;
    return *available / *total;
}

}  // namespace

std::optional<MemoryPressureLevel> readMemoryPressure(const std::filesystem::path& procRoot,
                                                      const MemoryPressureThresholds& t) {
    // A readable stall figure decides alone, even when it says normal; meminfo is opened only
    // without one.
    if (const std::optional<double> stall = readStall(procRoot / "pressure" / "memory")) {
        if (*stall >= t.criticalStallPercent) return MemoryPressureLevel::critical;
        if (*stall >= t.warningStallPercent) return MemoryPressureLevel::warning;
        return MemoryPressureLevel::normal;
    }
    if (const std::optional<double> share = readAvailableShare(procRoot / "meminfo")) {
        // Here low is bad, so the comparisons turn round. The critical test comes first, since a
        // critical share normally passes the warning test too.
        if (*share <= t.criticalAvailableShare) return MemoryPressureLevel::critical;
        if (*share <= t.warningAvailableShare) return MemoryPressureLevel::warning;
        return MemoryPressureLevel::normal;
    }
    return std::nullopt;
}

struct MemoryPressureSource::Timer {
    QTimer timer;
};

MemoryPressureSource::MemoryPressureSource(Handler handler, std::filesystem::path procRoot,
                                           MemoryPressureThresholds thresholds)
    : handler_(std::move(handler)), procRoot_(std::move(procRoot)), thresholds_(thresholds) {}

// Defined here, where Timer is a complete type that can be deleted.
MemoryPressureSource::~MemoryPressureSource() = default;

void MemoryPressureSource::resume(std::chrono::milliseconds interval) {
    // The connection is made once, with the timer, so calling resume again only restarts it with
    // the new interval and never doubles the polls.
    if (!timer_) {
        timer_ = std::make_unique<Timer>();
        QObject::connect(&timer_->timer, &QTimer::timeout, [this] { poll(); });
    }
    timer_->timer.start(interval);
}

void MemoryPressureSource::poll() {
    // When neither file can be read the level counts as normal, which also ends an earlier
    // warning.
    const MemoryPressureLevel level =
        readMemoryPressure(procRoot_, thresholds_).value_or(MemoryPressureLevel::normal);
    // Relies on the enumerators rising from normal through warning to critical. The readings
    // warning, critical, warning, normal call handler_ twice, then nothing, then eased_.
    const bool rose = static_cast<int>(level) > static_cast<int>(last_);
    const bool eased = level == MemoryPressureLevel::normal && last_ != level;
    // Stored before the callbacks, so a poll made from inside one compares with the new level.
    last_ = level;
    if (rose && handler_) handler_(level);
    if (eased && eased_) eased_();
}

}  // namespace pelmora
