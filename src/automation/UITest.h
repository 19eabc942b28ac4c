#pragma once
// The UI test of the screenshot run: the main window driven with synthetic key and mouse
// events as a user's hands would, judged by the open editor's state, one "PASS" or "FAIL" line
// per check (the keyboard checks with the playback checks after them, group "uitest"; the
// gesture checks, group "gestures"), and the readout looks staged without events when the
// application cannot come to the front. Main thread, inside the run's task.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QPointer>

#include "automation/LaunchContent.h"
#include "model/Clip.h"
#include "model/Geometry.h"
#include "model/Timeline.h"
#include "platform/core/Task.h"

namespace pelmora {

class MontagePlayer;
class ProjectEditor;
class ShotSession;

namespace UITest {

inline constexpr const char* kSkipLine =
    "SKIP gestures: the app can't come to the front (screen locked, or another app keeps the "
    "focus)";

// Undo, the workspace keys, the Create window and splitting; then the shot
// "41-ui-after-split" and the playback checks on the split montage.
Task<void> runUI(std::shared_ptr<ShotSession> session, std::shared_ptr<const Seed::Result> seed);

// Moving, resizing and nudging a picture on the design page and trimming a clip on the
// timeline; the readout looks instead when the application is not active.
Task<void> runGestures(std::shared_ptr<ShotSession> session,
                       std::shared_ptr<const Seed::Result> seed);

// The move, resize and trim readouts staged on the editor and captured, without any event.
Task<void> runReadoutLooks(std::shared_ptr<ShotSession> session,
                           std::shared_ptr<const Seed::Result> seed);

// The last frame the player's compositor handed to its sink; none while it holds none.
using FrameReader = std::function<std::optional<QImage>(const MontagePlayer&)>;
std::optional<QImage> readSinkFrame(const MontagePlayer& player);

// The playback checks on the open montage's player.
Task<void> runPlayback(std::shared_ptr<ShotSession> session, QPointer<ProjectEditor> editor,
                       FrameReader readFrame = readSinkFrame);

// The mean luma (0.0722 B + 0.7152 G + 0.2126 R over 255) of every eighth pixel of every
// eighth row of a 32-bit BGRA picture; 0 without pixels.
double frameLuma(const QImage& buffer);

// The verdicts of the two picture checks. A reading of -1 (no frame) fails.
bool adjustRedrawsPaused(double lumaBefore, double lumaAfter);
bool sliderFollowsLive(bool sameItem, double lumaAfter, double lumaMid);

// The shortest decimal text that reads back as the value, with at least one digit after the
// point ("540.0", "1.8").
std::string formatDecimal(double value);

// The frame of the layer with the id on the editor's current page; the zero rectangle when
// the page has no such layer.
Rect layerFrameOnPage(const ProjectEditor& editor, const Uuid& layerID);
// The clips of the main track; none for a timeline without tracks.
std::vector<Clip> mainTrackClips(const Timeline& timeline);

// The trim of the rebuild check: 0.3 s shorter, never below 0.5 s.
double trimmedDuration(double duration);

}  // namespace UITest

}  // namespace pelmora
