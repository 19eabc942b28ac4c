#include "automation/RushMovie.h"

#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include <QColor>
#include <QLinearGradient>
#include <QPainter>

#include "model/Uuid.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieWriter.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace Seed {

void drawRushFrame(QImage& frame, int index, int frames, double hue) {
    const double t = frames > 0 ? static_cast<double>(index) / frames : 0;
    const double h = kRushHeight;
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    // The movie's own grid has its origin at the bottom left: y up becomes h - y.
    QLinearGradient sweep(QPointF(0, h), QPointF(t * kRushWidth, h - kRushHeight));
    sweep.setColorAt(0, QColor::fromRgbF(static_cast<float>(hue * 0.3 + 0.1), 0.12f,
                                         static_cast<float>(hue * 0.2 + 0.4)));
    sweep.setColorAt(1, QColor::fromRgbF(0.9f, static_cast<float>(std::min(hue + 0.35, 1.0)), 0.4f));
    sweep.setSpread(QGradient::PadSpread);
    painter.fillRect(frame.rect(), sweep);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.9f));
    const double x = t * 400 + 100;
    const double y = std::sin(6 * t) * 200 + 300;
    painter.drawEllipse(QRectF(x, h - y - 120, 120, 120));
}

bool writeRushMovie(const std::filesystem::path& file, int seconds, double hue) {
    if (seconds < 0 || seconds > 3600) return false;
    const int frames = seconds * kRushFrameRate;
    try {
        MovieWriterSettings settings;
        settings.width = kRushWidth;
        settings.height = kRushHeight;
        settings.frameRate = kRushFrameRate;
        settings.container = MovieContainer::quickTime;
        MovieWriter writer(file, settings);
        QImage frame(kRushWidth, kRushHeight, QImage::Format_ARGB32_Premultiplied);
        if (frame.isNull()) return false;
        for (int i = 0; i < frames; ++i) {
            drawRushFrame(frame, i, frames, hue);
            writer.writeFrame(frame.constBits(), frame.bytesPerLine());
        }
        writer.finish();
        return true;
    } catch (const MediaError&) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return false;
    }
}

std::string keptRushName(int seconds, double hue) {
    return fmt::format("rush-{}s-{:.3f}.mov", seconds, hue);
}

namespace {

// The movie at `file`, copied from the kept folder when it holds it, else written (and a copy
// kept: written beside under a name of its own, then renamed, so that a run beside this one
// never reads half a movie).
bool writeOrCopyRush(const std::filesystem::path& file, int seconds, double hue,
                     const std::optional<std::filesystem::path>& kept) {
    std::error_code failed;
    if (kept) {
        const std::filesystem::path copy = *kept / keptRushName(seconds, hue);
        if (std::filesystem::copy_file(copy, file, failed)) return true;
        std::filesystem::remove(file, failed);
    }
    if (!writeRushMovie(file, seconds, hue)) return false;
    if (kept) {
        const std::filesystem::path part = *kept / (Uuid::random().toString() + ".part");
        std::filesystem::create_directories(*kept, failed);
        if (std::filesystem::copy_file(file, part, failed))
            std::filesystem::rename(part, *kept / keptRushName(seconds, hue), failed);
        std::filesystem::remove(part, failed);
    }
    return true;
}

}  // namespace

Task<std::optional<Asset>> makeRush(QPointer<MediaLibrary> library, std::string name,
                                    int seconds, double hue,
                                    std::optional<std::filesystem::path> kept) {
    // The user's temporary folder as TMPDIR names it; none that exists, no movie.
    std::error_code noFolder;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(noFolder);
    if (noFolder) co_return std::nullopt;
    const std::filesystem::path file = folder / (Uuid::random().toString() + ".mov");
    // A named awaiter: GCC 12 destroys temporaries of a co_await expression twice.
    auto writing = onWorker([file, seconds, hue, kept = std::move(kept)] {
        return writeOrCopyRush(file, seconds, hue, kept);
    });
    const bool written = co_await writing;
    if (!written) co_return std::nullopt;
    std::optional<Asset> asset;
    if (library)
        asset = library->adoptFile(file, AssetKind::video, std::move(name), AssetOrigin::imported(), {});
    if (!asset) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }
    co_return asset;
}

}  // namespace Seed

}  // namespace pelmora
