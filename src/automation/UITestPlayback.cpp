// The playback checks: the montage player driven as a user edits a video (a marker, one
// brightness edit, a live slider, markers while playing, a trim that rebuilds), each step
// judged by what the player did (kept its item, restyled it, built a new one), the picture in
// its sink, the time it played and the surfaces that show it. A step waits for the player to
// show its edit (the item built, the frame drawn), within a limit; the waits that are part of
// a check (nothing changes within 0.4 s of a marker, a second of samples) stay as they are.

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "automation/SelfTest.h"
#include "automation/ShotSession.h"
#include "automation/UITest.h"
#include "automation/UITestDriver.h"
#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorClipSettings.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace UITest {

namespace {

constexpr double kSetupTime = 1.0;
constexpr double kNoFrame = -1;
// The longest a check waits for the player to show an edit: an item built, its frame drawn.
// A player that takes longer is judged as it stands then.
constexpr double kPlayerLimit = 10.0;
// The rebuild check samples the surfaces for this long at least.
constexpr double kRebuildWindow = 1.0;

double lumaNow(const MontagePlayer& player, const FrameReader& readFrame) {
    const std::optional<QImage> frame = readFrame(player);
    return frame ? frameLuma(*frame) : kNoFrame;
}

// The identity of the player's item: the built composition it plays. A restyle hands the
// item a new video composition and keeps the composition; only a rebuild makes a new one.
std::shared_ptr<const Composition> currentItemOf(MontagePlayer& player) {
    const std::shared_ptr<PlayerItem>& item = player.player().currentItem();
    return item ? item->composition : nullptr;
}

bool isSetupItem(MontagePlayer& player, const std::shared_ptr<const Composition>& setupItem) {
    const std::shared_ptr<const Composition> current = currentItemOf(player);
    return current && current == setupItem;
}

// The player shows the project as it is now: its item made for it (in place or built, nothing
// pending) and a frame of that item's plan at the playhead in the sink.
bool showsProjectNow(MontagePlayer& player, const ProjectEditor& editor) {
    return player.player().currentItem() && !player.isRebuildPending() &&
           player.builtRevision() == editor.getRevision() &&
           player.sink()->hasFrame(player.currentPlan(), editor.getPlayhead());
}

// The step's own wait, then on until the open editor's player shows its project (or the editor
// is gone): a loaded machine draws later, never sooner.
Task<void> waitForPlayer(Scheduler& clock, QPointer<ProjectEditor> editor, double least) {
    {
        auto settle = wait(clock, least);
        co_await settle;
    }
    auto shown = waitFor(
        clock, [editor] { return !editor || showsProjectNow(editor->getPlayer(), *editor); },
        kPlayerLimit);
    co_await shown;
}

// After the trim: a new item built and shown, on every surface without the still.
bool rebuildShown(MontagePlayer& player, const ProjectEditor& editor,
                  const std::shared_ptr<const Composition>& setupItem) {
    if (player.lastUpdate() != MontagePlayer::Update::rebuilt ||
        currentItemOf(player) == setupItem || !showsProjectNow(player, editor))
        return false;
    const auto surfaces = player.checkReadyForDisplay();
    return std::all_of(surfaces.begin(), surfaces.end(),
                       [](const auto& surface) { return !surface.first && surface.second; });
}

std::optional<Clip> clipCovering(const Timeline& timeline, double time) {
    for (const Clip& clip : mainTrackClips(timeline))
        if (clip.start <= time && clip.start + clip.duration > time) return clip;
    return std::nullopt;
}

}  // namespace

std::optional<QImage> readSinkFrame(const MontagePlayer& player) {
    return player.sink()->readBuffer();
}

double frameLuma(const QImage& buffer) {
    if (buffer.isNull() || buffer.width() <= 0 || buffer.height() <= 0) return 0;
    const QImage bgra = buffer.depth() == 32 ? buffer : buffer.convertToFormat(QImage::Format_ARGB32);
    const uchar* base = bgra.constBits();
    if (!base) return 0;
    const qsizetype bytesPerRow = bgra.bytesPerLine();
    double sum = 0;
    std::int64_t visited = 0;
    for (int row = 0; row < bgra.height(); row += 8) {
        const uchar* line = base + row * bytesPerRow;
        for (int column = 0; column < bgra.width(); column += 8) {
            const uchar* pixel = line + column * 4;
            sum += 0.0722 * pixel[0] + 0.7152 * pixel[1] + 0.2126 * pixel[2];
            ++visited;
        }
    }
    return visited == 0 ? 0 : sum / double(visited) / 255.0;
}

bool adjustRedrawsPaused(double lumaBefore, double lumaAfter) {
    if (lumaBefore == kNoFrame || lumaAfter == kNoFrame) return false;
    return lumaBefore + 0.05 < lumaAfter;
}

bool sliderFollowsLive(bool sameItem, double lumaAfter, double lumaMid) {
    if (lumaAfter == kNoFrame || lumaMid == kNoFrame) return false;
    return sameItem && lumaMid < lumaAfter - 0.1;
}

double trimmedDuration(double duration) { return std::max(duration - 0.3, 0.5); }

Task<void> runPlayback(std::shared_ptr<ShotSession> session, QPointer<ProjectEditor> editor,
                       FrameReader readFrame) {
    Scheduler& clock = session->clock();
    // The editor (and its player) may go while the run waits: then the run ends, acting on
    // nothing else.
    if (!editor) co_return;
    editor->getPlayer().pause();
    editor->getPlayer().seek(kSetupTime);
    {
        // Its item for the set-up time: built for the montage as it is, its frame there drawn.
        auto settle = waitForPlayer(clock, editor, 0.7);
        co_await settle;
    }
    if (!editor) co_return;

    const std::shared_ptr<const Composition> setupItem = currentItemOf(editor->getPlayer());
    const std::optional<Clip> setupClip = clipCovering(editor->getProject().timeline, kSetupTime);
    if (!setupItem || !setupClip) {
        SelfTest::report(*session, "play.setup", false);
        co_return;
    }
    const Uuid clipID = setupClip->id;

    editor->addMarker();
    {
        auto settle = wait(clock, 0.4);
        co_await settle;
    }
    if (!editor) co_return;
    SelfTest::report(*session, "play.marker-changes-nothing",
                     isSetupItem(editor->getPlayer(), setupItem) &&
                         editor->getPlayer().lastUpdate() == MontagePlayer::Update::none);

    const double lumaBefore = lumaNow(editor->getPlayer(), readFrame);
    setClipAdjustments(*editor, clipID, {{AdjustmentKey::brightness, 0.5}}, "Adjust");
    {
        auto redrawn = waitForPlayer(clock, editor, 0.5);
        co_await redrawn;
    }
    if (!editor) co_return;
    const double lumaAfter = lumaNow(editor->getPlayer(), readFrame);
    SelfTest::report(*session, "play.adjust-keeps-item",
                     isSetupItem(editor->getPlayer(), setupItem) &&
                         editor->getPlayer().lastUpdate() == MontagePlayer::Update::restyled);
    SelfTest::report(*session, "play.adjust-redraws-paused",
                     adjustRedrawsPaused(lumaBefore, lumaAfter),
                     fmt::format("luma {:.2f} \u2192 {:.2f}", lumaBefore, lumaAfter));

    editor->beginGesture("Brightness");
    for (int step = 1; step <= 20; ++step) {
        const double brightness = 0.5 - 0.05 * step;
        setClipAdjustmentsLive(*editor, clipID, {{AdjustmentKey::brightness, brightness}});
        auto pace = wait(clock, 0.016);
        co_await pace;
        if (!editor) co_return;
    }
    {
        // The last step's frame, while the gesture is still open.
        auto redrawn = waitForPlayer(clock, editor, 0.06);
        co_await redrawn;
    }
    if (!editor) co_return;
    const double lumaMid = lumaNow(editor->getPlayer(), readFrame);
    editor->endGesture();
    SelfTest::report(*session, "play.slider-follows-live",
                     sliderFollowsLive(isSetupItem(editor->getPlayer(), setupItem), lumaAfter,
                                       lumaMid),
                     fmt::format("luma {:.2f} \u2192 {:.2f} mid-drag", lumaAfter, lumaMid));

    editor->getPlayer().togglePlayback();
    {
        auto settle = wait(clock, 0.4);
        co_await settle;
    }
    if (!editor) co_return;
    std::vector<double> times{editor->getPlayer().player().currentTime()};
    for (int n = 1;; ++n) {
        auto pace = wait(clock, 0.03);
        co_await pace;
        if (!editor) co_return;
        if (n == 30) break;
        if (n % 10 == 5) editor->addMarker();
        times.push_back(editor->getPlayer().player().currentTime());
    }
    int jumps = 0;
    for (std::size_t i = 0; i + 1 < times.size(); ++i)
        if (times[i + 1] < times[i] - 0.001) ++jumps;
    SelfTest::report(*session, "play.markers-while-playing",
                     isSetupItem(editor->getPlayer(), setupItem) && jumps == 0,
                     fmt::format("{} jumps back, {:.2f} \u2192 {:.2f} s", jumps,
                                 times.empty() ? 0.0 : times.front(),
                                 times.empty() ? 0.0 : times.back()));

    editor->getPlayer().pause();
    {
        auto settle = wait(clock, 0.3);
        co_await settle;
    }
    if (!editor) co_return;

    const double t0 = editor->getPlayer().player().currentTime();
    if (const std::optional<Clip> clip = editor->getProject().timeline.findClip(clipID)) {
        ClipFieldsChange trim;
        trim.duration = trimmedDuration(clip->duration);
        setClipFields(*editor, clipID, trim, "Trim");
    }
    // Sampled for a second, and on until the new item shows everywhere (or the limit).
    const Scheduler::Clock::time_point shortest = clock.now() + seconds(kRebuildWindow);
    const Scheduler::Clock::time_point longest = clock.now() + seconds(kPlayerLimit);
    int black = 0;
    int samples = 0;
    for (auto now = clock.now(); now < longest; now = clock.now()) {
        if (now >= shortest && rebuildShown(editor->getPlayer(), *editor, setupItem)) break;
        for (const auto& [stillShown, ready] : editor->getPlayer().checkReadyForDisplay())
            if (!stillShown && !ready) ++black;
        ++samples;
        auto pace = wait(clock, 0.004);
        co_await pace;
        if (!editor) co_return;
    }
    MontagePlayer& player = editor->getPlayer();
    const double t1 = player.player().currentTime();
    const auto surfaces = player.checkReadyForDisplay();
    const bool rebuilt = player.lastUpdate() == MontagePlayer::Update::rebuilt &&
                         currentItemOf(player) != setupItem;
    SelfTest::report(*session, "play.rebuild-never-black",
                     rebuilt && black == 0 && !surfaces.empty(),
                     fmt::format("{} black of {} samples, {} surfaces", black, samples,
                                 surfaces.size()));
    SelfTest::report(*session, "play.rebuild-keeps-time", std::abs(t1 - t0) < 0.05,
                     fmt::format("{:.3f} \u2192 {:.3f} s", t0, t1));
    const bool stillReleased = std::none_of(surfaces.begin(), surfaces.end(),
                                            [](const auto& surface) { return surface.first; });
    SelfTest::report(*session, "play.still-released", stillReleased);
}

}  // namespace UITest

}  // namespace pelmora
