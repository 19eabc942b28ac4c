/*
 * Measures the running process through two kernel sources, getrusage and /proc/self/status, and
 * times a scripted brush stroke. samplePerf brackets a wait with two readings of cpuSeconds and of
 * the steady clock, then hands the differences to formatPerfLine. paintStroke takes its brush and
 * its points from perfBrush and perfStrokePoint, so calls with different flags paint the same
 * stroke and their times can be compared. Nothing is kept between calls.
 */
#include "automation/PerfSampling.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>

#include <QCoreApplication>

#include <fmt/format.h>

#include "automation/ShotSession.h"
#include "automation/UITestDriver.h"
#include "editor/ProjectEditor.h"
#include "render/LiveRaster.h"
#include "render/RasterSession.h"

namespace pelmora {

namespace Shots {

namespace {

double secondsOfTimeval(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1'000'000;
}

double steadySecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// The count runs from the start of the process, so only the difference between two calls describes
// a period.
double cpuSeconds() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return secondsOfTimeval(usage.ru_utime) + secondsOfTimeval(usage.ru_stime);
}

int footprintMB() {
    std::ifstream status("/proc/self/status");
    if (!status) return -1;
    for (std::string line; std::getline(status, line);) {
        // The label is six characters long, hence substr(6); reading into the number then skips
        // the padding before it.
        if (!line.starts_with("VmRSS:")) continue;
        std::istringstream fields(line.substr(6));
        std::int64_t kibibytes = -1;
        std::string unit;
        if (!(fields >> kibibytes >> unit) || kibibytes < 0 || unit != "kB") return -1;
        // Rounds down: 204800 kB gives 200, 1535 kB gives 1. The product is formed in 64 bits, and
        // only the shifted result is narrowed to int.
        return static_cast<int>((kibibytes * 1024) >> 20);
    }
    return -1;
}

std::string formatPerfLine(std::string_view label, double cpuUsed, double elapsed, int mb) {
    // 3 s of processor time over 6 s gives 50, and 9 s over 6 s gives 150.
    const double share = elapsed > 0 ? cpuUsed / elapsed * 100 : 0;
    return fmt::format("PERF {}: {:.0f}% CPU \u00B7 {} MB", label, share, mb);
}

Task<void> samplePerf(std::shared_ptr<ShotSession> session, std::string label, double seconds) {
    const double c0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    {
        auto waiting = UITest::wait(session->clock(), seconds);
        co_await waiting;
    }
    const double c1 = cpuSeconds();
    // The measured time is the divisor, not `seconds`, because a wait can end later than asked.
    const double elapsed = steadySecondsSince(t0);
    session->print(formatPerfLine(label, c1 - c0, elapsed, footprintMB()));
}

BrushSettings perfBrush() {
    BrushSettings brush;
    brush.size = 60;
    brush.hardness = 0.7;
    brush.opacity = 1;
    brush.color = RGBA{96.0 / 255, 165.0 / 255, 250.0 / 255, 1};
    return brush;
}

Point perfStrokePoint(const Rect& rect, int k) {
    // For k = 30 in a 600 × 400 rect at the origin, f is 0.5, so x is 300 and y is 200 + sin(4.5)
    // × 80, about 121.8. The last move, k = 59, stops one sixtieth of the width before the right
    // edge.
    const double f = static_cast<double>(k) / 60;
    return Point{rect.minX() + f * rect.size.width,
                 rect.midY() + std::sin(9 * f) * rect.size.height * 0.2};
}

Task<double> paintStroke(std::shared_ptr<ShotSession> session, bool useLiveRaster, bool preview,
                         Layer layer, std::shared_ptr<ProjectEditor> editor, Uuid layerID,
                         Rect rect, QPointer<QWidget> canvas) {
    std::unique_ptr<RasterSession> raster = RasterSession::make(
        layer, RasterSession::Target::pixels, std::nullopt, useLiveRaster, std::nullopt,
        std::nullopt);
    if (!raster) {
        if (editor) editor->setRasterPreview(std::nullopt);
        co_return 0.0;
    }
    const BrushSettings brush = perfBrush();
    // Started after the session has opened, so the cost of opening it is not in the mean.
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < 60; ++k) {
        raster->strokeTo(brush, CanvasTool::brush, false, RetouchOptions{},
                         perfStrokePoint(rect, k));
        if (preview && editor) {
            if (const std::shared_ptr<LiveRaster>& live = raster->live()) {
                const std::optional<RasterPreview>& shown = editor->getRasterPreview();
                // The preview is set again only when it does not already hold this live raster; on
                // other moves the refresh alone is enough.
                if (!shown || shown->live != live)
                    editor->setRasterPreview(RasterPreview{layerID, nullptr, live, false});
                live->refresh();
            } else if (std::optional<QImage> picture = raster->makeImage()) {
                editor->setRasterPreview(RasterPreview{
                    layerID, std::make_shared<const QImage>(std::move(*picture)), nullptr, false});
            }
        }
        {
            auto waiting = UITest::wait(session->clock(), 0.002);
            co_await waiting;
        }
        // The transaction flush: what the moves queued is delivered and the canvas drawn now.
        QCoreApplication::sendPostedEvents();
        // Tested on each move because the widget can be destroyed while the coroutine is
        // suspended; the QPointer is then null.
        if (canvas) canvas->repaint();
    }
    raster->endStroke();
    if (editor) editor->setRasterPreview(std::nullopt);
    // Ending the stroke and clearing the preview are counted too. A total of 1.5 s gives 25 ms.
    co_return steadySecondsSince(start) / 60 * 1000;
}

}  // namespace Shots

}  // namespace pelmora
