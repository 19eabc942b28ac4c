#include "video/MontagePlayer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <variant>

#include <QImage>

#include "platform/core/Allocator.h"
#include "platform/imaging/ImageRenderer.h"
#include "platform/media/GifWriter.h"
#include "platform/media/M4AWriter.h"
#include "platform/media/MediaError.h"
#include "platform/media/MovieWriter.h"
#include "render/CaptionRenderer.h"
#include "render/LayerRasterizer.h"
#include "storage/ReplaceRule.h"
#include "video/CompositionBuilder.h"
#include "video/CompositionPlayback.h"
#include "video/MovieExport.h"
#include "video/RenderPlan.h"

namespace pelmora {

namespace {

constexpr int kSampleRate = CompositionSoundRenderer::kSampleRate;
constexpr std::size_t kSoundChunk = 4800;

// True once a clip's sound is placed on a sound track: a track of gaps alone is silence.
bool hasPlacedSound(const Composition& composition) {
    for (const CompositionTrack& track : composition.tracks()) {
        if (track.kind() != CompositionMediaKind::audio) continue;
        for (const CompositionEdit& edit : track.edits())
            if (!edit.isEmpty() && edit.target.duration > 0) return true;
    }
    return false;
}

// The exported length: the timeline's, at least 0.1 s.
double exportLength(const Project& project) {
    const double d = project.timeline.computeDuration();
    return std::isfinite(d) ? std::max(d, 0.1) : 0.1;
}

// The montage's length, or the first seconds the settings ask for.
double exportLength(const Project& project, const ExportSettings& settings) {
    const double whole = exportLength(project);
    const std::optional<double>& most = settings.maxLength;
    return most && std::isfinite(*most) && *most > 0 ? std::min(whole, *most) : whole;
}

// Made first in an export, so it ends last: once the composition, its decoders, the writer and
// the stages' threads are gone, the image engine's idle working buffers go too, and so do the
// caption pages and layers drawn at the export's size (what the editor had drawn before stays;
// decoded pictures stay for the editor to show); what the export freed is handed back, so that
// memory returns to where it stood before.
struct ExportMemory {
    ExportMemory()
        : captions(CaptionRenderer::cache().mark()),
          layers(LayerRasterizer::shared().cache().mark()) {}
    ExportMemory(const ExportMemory&) = delete;
    ExportMemory& operator=(const ExportMemory&) = delete;
    ~ExportMemory() {
        CaptionRenderer::cache().removeStoredSince(captions);
        LayerRasterizer::shared().cache().removeStoredSince(layers);
        clearRenderCaches();
        releaseFreeMemory();
    }
    const std::uint64_t captions;
    const std::uint64_t layers;
};

ExportError compositorFailure() {
    return ExportError(1, "A frame of the video couldn't be drawn");
}

// Calls the callback with growing fractions below 1, at most once per hundredth.
class ProgressSteps {
public:
    explicit ProgressSteps(const MontagePlayer::Progress& progress) : progress_(progress) {}
    void report(double fraction) {
        if (!progress_) return;
        fraction = std::min(fraction, 0.999);
        if (fraction < last_ + 0.01) return;
        last_ = fraction;
        progress_(fraction);
    }

private:
    const MontagePlayer::Progress& progress_;
    double last_ = -1;
};

MovieCodec movieCodec(ExportSettings::Codec codec) {
    return codec == ExportSettings::Codec::hevc ? MovieCodec::hevc : MovieCodec::h264;
}

}  // namespace

namespace {

// Whatever stands at the destination and is not a file of the kind written stays, unread by
// the export and untouched: the export ends before anything is built.
void requireReplaceable(const std::filesystem::path& destination, ReplaceRule::Kind kind) {
    if (std::optional<std::string> refusal = ReplaceRule::refusal(destination, kind))
        throw ExportError(7, *refusal);
}

}  // namespace

void MontagePlayer::exportMovie(const Project& project, const ExportSettings& settings,
                                const std::filesystem::path& destination,
                                const Progress& progress, const Cancellation* cancellation,
                                const ExportPipeline& pipeline) {
    const ExportMemory memory;
    auto stopIfCancelled = [cancellation] {
        if (cancellation && cancellation->isCancelled()) throw ExportCancelled();
    };
    stopIfCancelled();
    requireReplaceable(destination, ReplaceRule::Kind::movie);
    const double scale = movieScale(project, settings);
    const Size size = RenderPlan::roundedRenderSize(project.format.size, scale);
    if (!(size.width <= kMaxExportSide && size.height <= kMaxExportSide)) {
        throw ExportError(6, "This video is too large to export: each side can be at most " +
                                 std::to_string(kMaxExportSide) + " pixels");
    }
    if (!(size.width >= 1 && size.height >= 1)) {
        throw ExportError(6, "This video is too small to export");
    }

    const CompositionBuilder::Output output = CompositionBuilder::build(project, nullptr, scale);
    stopIfCancelled();
    const MovieCodec codec = movieCodec(settings.codec);
    if (!MovieWriter::isAvailable(codec)) {
        throw ExportError(2, "Export isn't available on this computer");
    }

    const VideoComposition& video = *output.videoComposition;
    const int frameRate = std::max(video.frameRate, 1);
    const double length = exportLength(project, settings);
    const std::int64_t frames =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(length * frameRate - 1e-6)));
    const std::int64_t samples = std::llround(length * kSampleRate);
    const bool withSound = hasPlacedSound(*output.composition);

    MovieWriterSettings writerSettings;
    writerSettings.codec = codec;
    writerSettings.width = video.width;
    writerSettings.height = video.height;
    writerSettings.frameRate = frameRate;
    writerSettings.withSound = withSound;
    writerSettings.threads = std::max(pipeline.encoderThreads, 0);
    MovieWriter writer(destination, writerSettings);

    ProgressSteps steps(progress);
    writeMovieFrames(
        output, writer, {frames, frameRate, withSound ? samples : 0, withSound}, pipeline,
        stopIfCancelled,
        [&](std::int64_t i) { steps.report(static_cast<double>(i + 1) / frames); },
        [] { throw compositorFailure(); });
    stopIfCancelled();
    writer.finish();
    if (progress) progress(1);
}

void MontagePlayer::exportGIF(const Project& project, const std::filesystem::path& destination,
                              double maxSide, double fps, double maxDuration,
                              const Progress& progress, const Cancellation* cancellation) {
    const ExportMemory memory;
    const auto stopIfCancelled = [cancellation] {
        if (cancellation && cancellation->isCancelled()) throw ExportCancelled();
    };
    stopIfCancelled();
    requireReplaceable(destination, ReplaceRule::Kind::gif);
    if (!(fps > 0) || !std::isfinite(fps)) {
        throw ExportError(4, "The GIF couldn't be created: its frame rate must be above 0");
    }
    const double d = project.timeline.computeDuration();
    const double length = d >= 0.1 ? std::min(d, maxDuration) : std::min(maxDuration, 0.1);
    const double wanted = length * fps;
    if (!std::isfinite(wanted) || wanted >= 1e7) {
        throw ExportError(4, "The GIF couldn't be created: it would have too many frames");
    }
    const std::int64_t frames = std::max<std::int64_t>(1, static_cast<std::int64_t>(wanted));

    const Size& canvas = project.format.size;
    const double scale = std::min(maxSide / std::max(canvas.width, canvas.height), 1.0);
    // A longest side that is not a positive number leaves no picture to make.
    if (!(scale > 0)) throw ExportError(4, "The GIF couldn't be created");
    const CompositionBuilder::Output output = CompositionBuilder::build(project, nullptr, scale);
    const VideoComposition& video = *output.videoComposition;

    std::optional<GifWriter> writer;
    try {
        writer.emplace(destination, video.width, video.height);
    } catch (const MediaError&) {
        throw ExportError(4, "The GIF couldn't be created");
    }

    // Frame i starts at i / fps, in whole centiseconds with the rounding carried, so that the
    // delays add up to n / fps; a frame that cannot be drawn leaves its time to the one before.
    auto centiseconds = [&](std::int64_t i) {
        return std::llround(static_cast<double>(i) * 100.0 / fps);
    };
    // Frames are composed a little ahead while the writer quantises the ones before.
    std::int64_t lastStart = -1;
    try {
        composeAhead(
            output, frames, [fps](std::int64_t i) { return static_cast<double>(i) / fps; }, 2,
            [&](std::int64_t i, std::optional<QImage>&& image) {
                stopIfCancelled();
                if (image && !image->isNull()) {
                    const std::int64_t start = writer->frameCount() == 0 ? 0 : centiseconds(i);
                    // Frames closer than a centisecond would never be seen.
                    if (start > lastStart) {
                        const QImage picture =
                            writablePicture(std::move(*image), video.width, video.height);
                        writer->addFrame(picture.constBits(), picture.bytesPerLine(), start);
                        lastStart = start;
                    }
                }
                if (progress) progress(static_cast<double>(i + 1) / frames * 0.95);
            });
        stopIfCancelled();
        if (writer->frameCount() == 0) throw ExportError(5, "The GIF couldn't be written");
        writer->finish(centiseconds(frames));
    } catch (const MediaError&) {
        throw ExportError(5, "The GIF couldn't be written");
    }
    if (progress) progress(1);
}

void MontagePlayer::exportSound(const Project& project, const std::filesystem::path& destination,
                                const Progress& progress, const Cancellation* cancellation) {
    const ExportMemory memory;
    const auto stopIfCancelled = [cancellation] {
        if (cancellation && cancellation->isCancelled()) throw ExportCancelled();
    };
    stopIfCancelled();
    requireReplaceable(destination, ReplaceRule::Kind::sound);
    const CompositionBuilder::Output output = CompositionBuilder::build(project, nullptr, 0.1);
    if (!hasPlacedSound(*output.composition)) {
        throw ExportError(3, "This video has no sound to export");
    }
    if (!M4AWriter::isAvailable()) {
        throw ExportError(2, "Audio export isn't available on this computer");
    }
    const std::int64_t samples = std::llround(exportLength(project) * kSampleRate);
    M4AWriter writer(destination);
    if (progress) progress(0.1);
    CompositionSoundRenderer sound(output.composition, output.audioMix);
    std::vector<float> chunk(kSoundChunk * CompositionSoundRenderer::kChannels);
    for (std::int64_t done = 0; done < samples;) {
        stopIfCancelled();
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::int64_t>(kSoundChunk, samples - done));
        sound.render(chunk.data(), n);
        writer.write(chunk.data(), n);
        done += static_cast<std::int64_t>(n);
    }
    stopIfCancelled();
    writer.finish();
    if (progress) progress(1);
}

}  // namespace pelmora
