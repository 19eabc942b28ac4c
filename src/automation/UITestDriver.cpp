/*
 * Turns test steps into Qt mouse and key events and paces them on a scheduler. Both drag functions
 * go through postMouse, while the coordinate helpers convert page points and times into the window
 * points that it takes. An event counter and an optional override of the active state live for the
 * whole process, so a test that sets them has to reset them.
 */
#include "automation/UITestDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include "editor/ProjectEditor.h"
#include "platform/core/Pause.h"

namespace pelmora {

namespace UITest {

namespace {

std::int64_t& postedCount() {
    static std::int64_t count = 0;
    return count;
}

std::optional<bool>& activeOverride() {
    static std::optional<bool> value;
    return value;
}

// The native window of a live top-level, or none.
QWindow* liveWindowOf(const QPointer<QWidget>& window) {
    // The QPointer reads null once the widget is deleted, and windowHandle is null until a native
    // window exists; callers drop the event in both cases.
    if (!window) return nullptr;
    QWidget* top = window->window();
    return top ? top->windowHandle() : nullptr;
}

// Milliseconds since the first event, the events' timestamps.
quint64 eventTimestamp() {
    static QElapsedTimer started;
    if (!started.isValid()) started.start();
    return static_cast<quint64>(started.elapsed());
}

}  // namespace

void postMouse(MouseKind kind, const QPointer<QWidget>& window, Qt::KeyboardModifiers modifiers,
               QPointF point) {
    QWindow* target = liveWindowOf(window);
    if (!target) return;
    // These defaults describe a drag move: no button changes, but the left one is held.
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons held = Qt::LeftButton;
    switch (kind) {
        case MouseKind::leftDown:
            type = QEvent::MouseButtonPress;
            button = Qt::LeftButton;
            break;
        case MouseKind::leftUp:
            type = QEvent::MouseButtonRelease;
            button = Qt::LeftButton;
            // Qt reports the buttons as they are after the event, so a release lists none as held.
            held = Qt::NoButton;
            break;
        case MouseKind::leftDragged:
            break;
    }
    // postEvent takes ownership, so the event must be on the heap and is not deleted here.
    auto* event = new QMouseEvent(type, point, point, target->mapToGlobal(point), button, held,
                                  modifiers);
    event->setTimestamp(eventTimestamp());
    // Posted to the window (not a widget): a window that goes first takes its events with it.
    QCoreApplication::postEvent(target, event);
    ++postedCount();
}

void pressKey(const QPointer<QWidget>& window, const Key& key) {
    QWindow* target = liveWindowOf(window);
    if (!target) return;
    // keyClick delivers press and release before it returns, unlike posted mouse events, and the
    // pair counts as one.
    QTest::keyClick(target, key.key, key.modifiers);
    ++postedCount();
}

std::int64_t eventCount() { return postedCount(); }

void resetEventCount() { postedCount() = 0; }

Task<void> wait(Scheduler& clock, double secondsToWait) {
    try {
        auto paused = pause(clock, seconds(secondsToWait));
        co_await paused;
    } catch (const TaskCancelled&) {
    }
}

Task<bool> waitFor(Scheduler& clock, std::function<bool()> ready, double limit) {
    const Scheduler::Clock::time_point end = clock.now() + seconds(limit);
    // The condition is asked before the clock, so one that already holds succeeds even with a
    // limit of 0.
    while (!ready()) {
        if (clock.now() >= end) co_return false;
        auto poll = wait(clock, 0.01);
        co_await poll;
    }
    co_return true;
}

Task<void> dragHolding(Scheduler& clock, QPointer<QWidget> window, QPointF from, QPointF to,
                       int steps, WhileHeld whileHeld) {
    // Guards the division below and makes sure that at least one move is posted.
    steps = std::max(steps, 1);
    postMouse(MouseKind::leftDown, window, Qt::NoModifier, from);
    {
        auto settle = wait(clock, kPressSettle);
        co_await settle;
    }
    for (int i = 1; i <= steps; ++i) {
        const double f = double(i) / double(steps);
        // Four steps from x = 100 to 200 visit 125, 150, 175 and 200; the last uses the target
        // itself, free of rounding.
        const QPointF at = i == steps ? to : from + (to - from) * f;
        postMouse(MouseKind::leftDragged, window, Qt::NoModifier, at);
        auto pace = wait(clock, kStepPace);
        co_await pace;
    }
    {
        auto hold = wait(clock, kHold);
        co_await hold;
    }
    // An empty function, as drag passes it, skips the probe.
    if (whileHeld) {
        auto probe = whileHeld();
        co_await probe;
    }
    postMouse(MouseKind::leftUp, window, Qt::NoModifier, to);
    auto after = wait(clock, kAfterRelease);
    co_await after;
}

Task<void> drag(Scheduler& clock, QPointer<QWidget> window, QPointF from, QPointF to, int steps) {
    auto dragging = dragHolding(clock, std::move(window), from, to, steps, {});
    co_await dragging;
}

QPointF windowPointOfPage(const ProjectEditor& editor, Point page) {
    const Rect& rect = editor.getPageRectInWindow();
    const double zoom = editor.getZoom();
    // With the page at (300, 80) and zoom 0.5, page point (540, 540) lands at (570, 350).
    return {rect.minX() + zoom * page.x, rect.minY() + zoom * page.y};
}

std::optional<QPointF> windowPointOfTime(const ProjectEditor& editor, const Uuid& clipID,
                                         double clipStart, double t) {
    const auto& rects = editor.getClipRectsInWindow();
    const auto found = rects.find(clipID);
    if (found == rects.end()) return std::nullopt;
    const Rect& rect = found->second;
    // A row starting at x = 200 with 60 pixels per second puts time 3.5 of a clip starting at 2 at
    // x = 290. Times outside the clip are not clamped, so the point can lie beyond its row.
    return QPointF(rect.minX() + editor.getPixelsPerSecond() * (t - clipStart), rect.midY());
}

void bringToFront(const QPointer<QWidget>& window) {
    if (!window) return;
    QWidget* top = window->window();
    top->raise();
    top->activateWindow();
}

bool isApplicationActive() {
    // The override wins while it holds a value; setting it to none brings back Qt's answer.
    if (activeOverride()) return *activeOverride();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void setActiveOverride(std::optional<bool> active) { activeOverride() = active; }

}  // namespace UITest

}  // namespace pelmora
