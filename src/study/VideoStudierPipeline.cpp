// The study of one reference video, step after step on one worker thread: the frames, the
// cuts, the music, the shots, then (when asked for and installed) the elements and the text,
// and last the rhythm. A failure leaves nothing behind.

#include <cmath>
#include <stdexcept>
#include <utility>

#include "model/AIError.h"
#include "platform/core/MainQueue.h"
#include "platform/media/MediaProbe.h"
#include "study/VideoStudier.h"

namespace pelmora::VideoStudier {
namespace {

std::vector<double> pipelineRounded(std::span<const double> values) {
    std::vector<double> rounded;
    rounded.reserve(values.size());
    for (double value : values) rounded.push_back(roundStudyValue(value));
    return rounded;
}

}  // namespace

StudySteps onScreenSteps() {
    StudySteps steps;
    steps.readText = [](const std::filesystem::path& file, double duration) {
        return readOnScreenText(file, duration);
    };
    steps.findElements = [](const std::filesystem::path& file,
                            std::vector<VideoStudy::Shot>& shots) {
        findShotElements(file, shots);
    };
    return steps;
}

VideoStudy studyFile(const std::filesystem::path& file, bool readText, bool findElements,
                     const Progress& progress, const StudySteps& steps) {
    // Reading every frame takes seconds to minutes: never on the thread that draws the window.
    if (isMainThread()) throw std::logic_error("A video study runs off the main thread.");
    const auto report = [&](const char* message) {
        if (progress) progress(message);
    };

    const std::optional<MediaProbe> probe = probeMediaFile(file);
    if (!probe) throw AIError(unreadableVideoMessage);
    if (!probe->video) throw AIError(noPictureMessage);
    const MediaVideoTrack& track = *probe->video;
    const double rate = track.nominalFrameRate.value_or(0);
    if (!std::isfinite(rate) || !(rate > 0)) throw AIError(unreadableVideoMessage);

    report("Reading every frame…");
    const std::vector<Frame> frames = readFrames(file);
    if (frames.empty()) throw AIError(unreadableVideoMessage);
    // A file that states no length lasts until its last frame ends.
    const double duration = probe->duration && *probe->duration > 0
                                ? *probe->duration
                                : frames.back().time + 1 / rate;

    report("Finding the cuts…");
    const Cuts cuts = findCuts(frames);

    report("Listening to the music…");
    const Listening listening = listen(file);

    report("Watching the camera…");
    std::vector<VideoStudy::Shot> shots = makeShots(frames, cuts.bounds, duration, listening.beats);

    if (findElements && steps.findElements) {
        report("Separating what stands out…");
        steps.findElements(file, shots);
    }
    std::vector<VideoStudy::TextEvent> texts;
    if (readText && steps.readText) {
        report("Reading the text on screen…");
        texts = steps.readText(file, duration);
    }

    VideoStudy study;
    study.rhythm = summarizeRhythm(shots, cuts.flashes, listening.beats, listening.sound.accents,
                                   listening.sound.drops, listening.bpm, duration);
    study.source = file.filename().string();
    study.duration = roundStudyValue(duration);
    study.width = track.width < 0 ? -track.width : track.width;
    study.height = track.height < 0 ? -track.height : track.height;
    study.fps = double(float(rate));
    study.shots = std::move(shots);
    study.flashes = pipelineRounded(cuts.flashes);
    study.bpm = roundStudyValue(listening.bpm);
    study.beats = pipelineRounded(listening.beats);
    study.energy = pipelineRounded(listening.sound.energy);
    study.texts = std::move(texts);
    return study;
}

Task<VideoStudy> study(std::filesystem::path file, bool readText, bool findElements,
                       Progress progress, StudySteps steps) {
    // The awaiter is a named local: GCC 12 mishandles a lambda made inside a co_await operand.
    auto studying = onWorker([file, readText, findElements, progress, steps] {
        return studyFile(file, readText, findElements, progress, steps);
    });
    co_return co_await studying;
}

}  // namespace pelmora::VideoStudier
