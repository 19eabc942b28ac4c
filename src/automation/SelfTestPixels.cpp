// The last checks: subject tracking on the demo video as seeded, content-aware fill and the
// magic wand on a drawn picture, and one live generation when a key is given.

#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "appmodel/AppModel.h"
#include "automation/SelfTest.h"
#include "automation/SceneLookups.h"
#include "automation/ShotCapture.h"
#include "automation/ShotSession.h"
#include "automation/TestPicture.h"
#include "cloud/AIModels.h"
#include "cloud/GenerationCenter.h"
#include "render/AssetImageCache.h"
#include "render/SelectionMasks.h"
#include "storage/AssetFiles.h"
#include "video/AutoReframe.h"

namespace pelmora {

namespace SelfTest {

namespace {

// The steady clock keeps the measured time right when the system's clock is set during a check.
double secondsFrom(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first clip whose layer shows a video, tracks in order and clips in order.
std::optional<Clip> findTrackedVideoClip(const Project& project) {
    for (const Track& track : project.timeline.tracks)
        if (std::optional<Clip> clip = Shots::firstVideoClip(std::vector<Clip>(track.clips.begin(), track.clips.end())))
            return clip;
    return std::nullopt;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    // An empty search text is found at every position, so the loop below would insert without end.
    if (what.empty()) return;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

// Three samples fail and four pass.
bool tracksEnough(std::size_t samples) { return samples >= 4; }

// Meant for error text on its way to the run's output. The key is masked first, wherever it
// stands, then whole header lines go: "a\nAuthorization: Bearer x\nb" becomes "a\n[header]\nb". An
// empty key masks nothing, but headers are still cut.
std::string withoutSecret(std::string text, std::string_view key) {
    replaceAll(text, key, "•••");
    // A header quoted in an error goes from its name to the end of its line.
    for (std::size_t at = text.find("Authorization"); at != std::string::npos;
         at = text.find("Authorization", at)) {
        // The newline itself is kept, so the following lines stay apart; without one, everything
        // to the end of the text is replaced.
        const std::size_t end = text.find('\n', at);
        text.replace(at, end == std::string::npos ? std::string::npos : end - at, "[header]");
        // 8 is the length of "[header]"; the two must change together.
        at += 8;
    }
    return text;
}

// Takes the project by value, so tracking sees it as it was handed over. With no video clip, or no
// file for its asset, the tracking line is left out rather than failed, and the other checks still
// run.
Task<void> runTrackingAndPixelChecks(std::shared_ptr<ShotSession> session, Project video) {
    if (const std::optional<Clip> clip = findTrackedVideoClip(video)) {
        const MediaContent* media = clip->layer.content.get<LayerContent::Video>();
        if (const std::optional<std::filesystem::path> file =
                AssetFiles::shared().lookupURL(media->assetID)) {
            const auto started = std::chrono::steady_clock::now();
            // Sampling runs on a worker with its own copies of the path and the clip.
            auto sampling = onWorker(
                [file = *file, clip = *clip] { return AutoReframe::sampleSubject(file, clip, 0.5); });
            const std::vector<AutoReframe::Sample> samples = co_await sampling;
            report(*session, "reframe.track", tracksEnough(samples.size()),
                   fmt::format("{} samples in {:.1f} s", samples.size(), secondsFrom(started)));
        }
    }

    const QImage picture = Shots::drawTestPicture(600, 400, 0);
    // The polygon is a square of 100 by 100 pixels, from (360, 100) to (460, 200). The mask is
    // made at the picture's own size of 600 by 400, so a change to the drawn picture must be
    // repeated here.
    const std::optional<QImage> selection =
        picture.isNull() ? std::nullopt
                         : makePolygonMask({{360, 100}, {460, 100}, {460, 200}, {360, 200}}, 600, 400);
    if (selection) {
        const std::optional<QImage> filled = inpaintSelection(picture, *selection);
        report(*session, "pixels.content-fill", filled.has_value());
        if (filled) Shots::writeShot(*session, *filled, "32-content-fill");
    }
    // Unlike the fill, this check prints its line even without a picture; the null test comes
    // first so that the wand is not called on one. Any mask passes, as its contents are not
    // compared.
    report(*session, "pixels.magic-wand",
           !picture.isNull() && makeMagicWandMask(picture, 40, true, 20, 20).has_value());

    auto generation = runGenerationCheck(session);
    co_await generation;
}

// Runs only when the environment variable holds a key; unset or empty, it ends without a line, so
// an ordinary run shows neither PASS nor FAIL for it.
Task<void> runGenerationCheck(std::shared_ptr<ShotSession> session) {
    const char* variable = std::getenv("PELMORA_TEST_FAL_KEY");
    if (!variable || !*variable) co_return;
    // Copied at once, because the text getenv points to can change with the environment.
    const std::string key = variable;
    GenerationCenter& generator = session->app().getGenerator();
    generator.setOverrideFalKey(key);
    const auto started = std::chrono::steady_clock::now();
    // Kept for later instead of being reported in the handler, so that the override is taken back
    // before either outcome is printed.
    std::optional<std::string> failure;
    std::vector<Asset> assets;
    try {
        const std::optional<AIModel> model = AIModel::find("flux-dev");
        // Thrown so that a missing model takes the same path as a failed generation.
        if (!model) throw std::runtime_error("The model flux-dev is not in the catalogue.");
        auto generating = generator.generateImage("a cute retro rocket sticker, flat illustration",
                                                  *model, "1:1", std::nullopt, 1, {}, true, false);
        assets = co_await generating;
    } catch (const std::exception& error) {
        failure = withoutSecret(error.what(), key);
    } catch (...) {
        failure = "The generation failed.";
    }
    // Both handlers above swallow what they catch, so this line is reached after success and
    // failure alike and the key does not stay set.
    session->app().getGenerator().setOverrideFalKey(std::nullopt);
    if (failure) {
        report(*session, "fal.generate", false, *failure);
        co_return;
    }
    // A generation that ends without an error but with no images is also a FAIL; the width is then
    // given as 0, since front() needs an element.
    report(*session, "fal.generate", !assets.empty(),
           fmt::format("{} image en {:.1f} s, {} px", assets.size(), secondsFrom(started),
                       assets.empty() ? 0 : assets.front().pixelWidth));
    if (!assets.empty())
        if (const std::optional<QImage> sticker = loadAssetImage(assets.front().id, 512))
            Shots::writeShot(*session, *sticker, "33-fal-sticker");
}

}  // namespace SelfTest

}  // namespace pelmora
