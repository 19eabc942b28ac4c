#pragma once
// The UI test's hands: mouse events posted into the main window's queue (Qt routes each to the
// widget under the point and keeps the implicit grab of a held button, as with a real
// pointer), key presses through the window's shortcuts, paced drags, and the conversions from
// a page point or a timeline time to a window point. Every point comes from the geometry the
// views publish on the editor (pageRectInWindow, clipRectsInWindow) and from its zoom,
// pixelsPerSecond and playhead; the driver never searches the widget tree. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "model/Geometry.h"
#include "model/Uuid.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"

namespace pelmora {

class ProjectEditor;

namespace UITest {

// The three mouse event kinds of a drag.
enum class MouseKind { leftDown, leftUp, leftDragged };

// One key of the checks: the key, its modifiers, and the wait after the press.
struct Key {
    std::string_view name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    double waitAfter;
};

// The key table. Command is Ctrl here; arrows carry no keypad flag.
inline constexpr Key kUndo{"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, 0.3};
inline constexpr Key kMontage{"Ctrl+2", Qt::Key_2, Qt::ControlModifier, 0.8};
inline constexpr Key kDesign{"Ctrl+1", Qt::Key_1, Qt::ControlModifier, 0.5};
inline constexpr Key kCreate{"Ctrl+N", Qt::Key_N, Qt::ControlModifier, 0.6};
inline constexpr Key kEscape{"Escape", Qt::Key_Escape, Qt::NoModifier, 0.5};
inline constexpr Key kSplit{"Ctrl+B", Qt::Key_B, Qt::ControlModifier, 0.5};
inline constexpr Key kRightArrow{"Right", Qt::Key_Right, Qt::NoModifier, 0.04};

// Drag pacing, in seconds.
inline constexpr double kPressSettle = 0.06;
inline constexpr double kStepPace = 0.018;
inline constexpr double kHold = 0.25;
inline constexpr double kAfterRelease = 0.3;

// Posts one mouse event at `point` (top-left window coordinates) to the window's queue: the
// left button pressed, released, or held while moving. Dropped when the window is gone or has
// no native window.
void postMouse(MouseKind kind, const QPointer<QWidget>& window,
               Qt::KeyboardModifiers modifiers, QPointF point);

// One press of `key` (down and up) on the window, through its shortcuts as from a keyboard;
// dropped when the window is gone. The caller waits key.waitAfter.
void pressKey(const QPointer<QWidget>& window, const Key& key);

// Events posted and keys pressed since the process started (or the last reset).
std::int64_t eventCount();
void resetEventCount();

// Sleeps on `clock`; a cancelled wait counts as finished.
Task<void> wait(Scheduler& clock, double seconds);

// Waits on `clock` until `ready` holds, asking every 0.01 s, for at most `limit` seconds;
// whether it held. For what the application does in its own time (a build, a frame drawn),
// which a loaded machine delays without making it wrong.
Task<bool> waitFor(Scheduler& clock, std::function<bool()> ready, double limit);

// Runs on the main thread after the hold and before the release, while the button is down.
using WhileHeld = std::function<Task<void>()>;

// Press at `from`, `steps` (at least 1) moves to `to` 18 ms apart, a 0.25 s hold, `whileHeld`
// (when given), the release at `to`, and 0.3 s more. The last move lies exactly on `to`.
Task<void> dragHolding(Scheduler& clock, QPointer<QWidget> window, QPointF from, QPointF to,
                       int steps, WhileHeld whileHeld);
Task<void> drag(Scheduler& clock, QPointer<QWidget> window, QPointF from, QPointF to, int steps);

// The window point of page point (px, py): pageRectInWindow's origin plus zoom times the point.
QPointF windowPointOfPage(const ProjectEditor& editor, Point page);
// The window x of time t on the row of the clip `clipID` that starts at `clipStart`, and the
// row's vertical middle; none when the timeline publishes no rectangle for the clip.
std::optional<QPointF> windowPointOfTime(const ProjectEditor& editor, const Uuid& clipID,
                                         double clipStart, double t);

// Raises and activates the window (the keyboard checks' "make key").
void bringToFront(const QPointer<QWidget>& window);
// Whether the application is the active one. A test may replace the answer.
bool isApplicationActive();
void setActiveOverride(std::optional<bool> active);

}  // namespace UITest

}  // namespace pelmora
