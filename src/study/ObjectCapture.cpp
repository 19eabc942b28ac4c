/*
 * Turns a stretch of video into a 3D model in two stages. Frames are grabbed at even times on a
 * worker, each with its foreground mask, and are then passed to a reconstruction that blocks its
 * caller. The three public reconstruction calls share one path and differ only in how they report
 * progress. The installed engine is the one piece of state shared between calls; while it is
 * empty, the photogrammetry program does the work.
 */
#include "study/ObjectCapture.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "model/AIError.h"
#include "platform/core/BoundedMap.h"
#include "platform/core/UsableCores.h"
#include "platform/photogrammetry/ColmapReconstruction.h"
#include "platform/vision/SubjectSegmenter.h"
#include "study/VideoStudier.h"

namespace pelmora::ObjectCapture {

namespace {

// Returned by reference so that installEngine can replace it. No lock guards it, so an engine
// should be installed before other threads start a reconstruction.
Engine& installedCaptureEngine() {
    static Engine engine;
    return engine;
}

// The one path of the three variants: refuses before looking at the frames when there is no
// engine, then counts them.
void runReconstruction(const std::vector<Frame>& frames, int detail,
                       const std::filesystem::path& output,
                       const std::function<void(double)>& progress, const CancelToken& cancel) {
    // A copy, so this run keeps its engine even if another is installed meanwhile.
    const Engine engine = installedCaptureEngine();
    if (!engine && !isPhotogrammetryAvailable()) throw AIError(std::string(unavailableMessage));
    if (frames.size() < kFewestFrames) throw AIError(std::string(notEnoughFramesMessage));
    if (engine)
        engine(frames, detail, output, progress, cancel);
    else
        reconstructWithProgram(frames, detail, output, progress, cancel);
}

// Finer detail: larger frames, more features per frame, a finer surface.
PhotogrammetryOptions optionsForDetail(int detail) {
    PhotogrammetryOptions options;
    // On 16 cores this gives 4 threads; a count below 1 still gives one.
    options.threads = std::clamp(usableCores(), 1, 4);
    // Level 1 and level 3, which parseDetail returns for unknown names, both take the middle
    // settings of the default case.
    switch (detail) {
    case 0: options.maxImageSide = 640; options.maxFeatures = 2048; options.meshDepth = 7; break;
    case 2: options.maxImageSide = 1024; options.maxFeatures = 8192; options.meshDepth = 9; break;
    default: options.maxImageSide = 800; options.maxFeatures = 4096; options.meshDepth = 8; break;
    }
    return options;
}

}  // namespace

bool isSupported() {
    return static_cast<bool>(installedCaptureEngine()) || isPhotogrammetryAvailable();
}

void reconstructWithProgram(const std::vector<Frame>& frames, int detail,
                            const std::filesystem::path& output,
                            const std::function<void(double)>& progress, const CancelToken& cancel) {
    std::vector<PhotogrammetryImage> images;
    images.reserve(frames.size());
    for (const Frame& frame : frames) images.push_back({frame.image, frame.mask});
    try {
        reconstructMesh(images, output, optionsForDetail(detail), progress, cancel);
    } catch (const PhotogrammetryError& error) {
        // Known kinds become fixed messages. failed leaves the switch to reach the throw below,
        // which keeps the program's own words. Exceptions of other types pass through
        // untranslated.
        switch (error.kind) {
        case PhotogrammetryError::Kind::unavailable: throw AIError(std::string(unavailableMessage));
        case PhotogrammetryError::Kind::notMatched: throw AIError(std::string(notMatchedMessage));
        case PhotogrammetryError::Kind::cancelled: throw AIError(std::string(cancelledMessage));
        case PhotogrammetryError::Kind::failed: break;
        }
        throw AIError("3D capture failed: " + std::string(error.what()));
    }
}

void installEngine(Engine engine) {
    installedCaptureEngine() = std::move(engine);
}

std::vector<double> makeFrameTimes(int n, double from, double to) {
    std::vector<double> times;
    if (n < 1) return times;
    times.reserve(std::size_t(n));
    // Prevents division by zero when n is 1, which then yields just from. For n = 5 from 0 to 10,
    // steps is 4 and the times are 0, 2.5, 5, 7.5 and 10.
    const int steps = std::max(n - 1, 1);
    for (int i = 0; i < n; ++i) times.push_back(from + (to - from) * i / steps);
    return times;
}

std::optional<Frame> extractFrame(const std::filesystem::path& video, double time) {
    const VideoStudier::FrameGenerator generator = VideoStudier::makeFrameGenerator(video, kFrameSide);
    std::optional<QImage> image = generator.frameAt(std::max(time, 0.0));
    if (!image || image->isNull()) return std::nullopt;
    Frame frame;
    // The mask has to be made before the next line moves the picture out of image.
    frame.mask = foregroundMask(*image);
    frame.image = std::move(*image);
    return frame;
}

std::vector<Frame> gatherFrames(const std::vector<double>& times,
                                const std::function<std::optional<Frame>(double)>& grab) {
    // Calls to grab may overlap, so it must bear being run from several threads. Failed grabs stay
    // as empty slots until the loop below drops them, so the result can be shorter than times.
    std::vector<std::optional<Frame>> grabbed =
        boundedMap(times, kFramesAtOnce, [&grab](const double& t) { return grab(t); });
    std::vector<Frame> frames;
    for (auto& frame : grabbed)
        if (frame) frames.push_back(std::move(*frame));
    return frames;
}

Task<std::vector<Frame>> extractFrames(std::filesystem::path video, int n, double from,
                                       double to) {
    // The work is made outside the awaited expression: GCC 12 mishandles init-captures there.
    auto work = [video, n, from, to] {
        // The inner lambda refers to the copy of video held by work, which stays alive because
        // gatherFrames returns only after the last grab.
        return gatherFrames(makeFrameTimes(n, from, to),
                            [&video](double t) { return extractFrame(video, t); });
    };
    std::vector<Frame> frames = co_await onWorker(std::move(work));
    co_return frames;
}

std::optional<QImage> foregroundMask(const QImage& image) {
    // The object on its turntable stands on a plain backdrop, which the classical finder cuts
    // well; the trained detector would cost seconds on each of the capture's frames.
    const std::optional<cv::Mat> mask = SubjectSegmenter::classicalSubjectMask(image);
    // The copy below takes one byte per pixel, so a mask of another type is treated as none.
    if (!mask || mask->empty() || mask->type() != CV_8UC1) return std::nullopt;
    QImage grey(mask->cols, mask->rows, QImage::Format_Grayscale8);
    // Copied row by row because QImage pads each scan line to a multiple of four bytes: 101 pixels
    // occupy 104. One block copy would skew the mask.
    for (int y = 0; y < mask->rows; ++y)
        std::copy_n(mask->ptr<std::uint8_t>(y), mask->cols, grey.scanLine(y));
    return grey;
}

int parseDetail(std::string_view name) {
    if (name == "preview") return 0;
    if (name == "reduced") return 1;
    if (name == "medium") return 2;
    return 3;
}

std::string formatProgressLine(double fraction) {
    // Floored, so 0.999 prints "CAPTURE 99 %" and 100 appears only once the fraction reaches 1.
    return "CAPTURE " + std::to_string(static_cast<long long>(std::floor(fraction * 100))) + " %";
}

void reconstructModel(const std::vector<Frame>& frames, int detail,
                      const std::filesystem::path& output, const CancelToken& cancel) {
    // std::endl flushes each line, so a process reading the output sees progress as it happens.
    runReconstruction(frames, detail, output,
                      [](double f) { std::cout << formatProgressLine(f) << std::endl; }, cancel);
}

void captureForAgent(const std::vector<Frame>& frames, int detail,
                     const std::filesystem::path& output, const CancelToken& cancel) {
    runReconstruction(frames, detail, output, [](double) {}, cancel);
}

void captureForSheet(const std::vector<Frame>& frames, int detail,
                     const std::filesystem::path& output,
                     const std::function<void(double)>& progress, const CancelToken& cancel) {
    // Calling an empty std::function throws std::bad_function_call, so a missing callback becomes
    // one that does nothing.
    runReconstruction(frames, detail, output, progress ? progress : [](double) {}, cancel);
}

}  // namespace pelmora::ObjectCapture
