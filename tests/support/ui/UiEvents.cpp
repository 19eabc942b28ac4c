/*
 * Turns test calls into Qt mouse and key events on a widget's top-level window. The mouse
 * functions all end in one sender, which maps the position, stamps the event and runs the event
 * loop before returning, so a test can check results right after a call. The stamps come from a
 * counter shared by the whole process, and its jumps decide whether two presses pair into a double
 * click.
 */
#include "support/ui/UiEvents.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

// The window system's own entry for mouse events (Qt Test uses it too).
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local,
                                      const QPointF& global, Qt::MouseButtons state,
                                      Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace pelmora::testing {
namespace {

int now = 1000;

int timestamp() { return now += 20; }

// Keeps separate clicks from pairing into a double click.
void pause() { now += 2000; }

void send(QWidget* widget, QPointF at, Qt::MouseButtons state, Qt::MouseButton button,
          QEvent::Type type, Qt::KeyboardModifiers modifiers) {
    // Comes first because it may show the widget's window, and the mapping below needs that window
    // in place.
    QWindow* window = windowOf(widget);
    const QPointF local = widget->mapTo(widget->window(), at);
    qt_handleMouseEvent(window, local, window->mapToGlobal(local), state, button, type, modifiers,
                        timestamp());
    QCoreApplication::processEvents();
}

}  // namespace

QWindow* windowOf(QWidget* widget) {
    QWidget* top = widget->window();
    if (!top->isVisible()) top->show();
    if (!top->windowHandle()) top->winId();
    QWindow* window = top->windowHandle();
    if (!window->isExposed()) (void)QTest::qWaitForWindowExposed(window, 2000);
    return window;
}

void mousePress(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers,
                Qt::MouseButton button) {
    send(widget, at, button, button, QEvent::MouseButtonPress, modifiers);
}

void mouseMove(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers,
               Qt::MouseButtons held) {
    send(widget, at, held, Qt::NoButton, QEvent::MouseMove, modifiers);
}

void mouseRelease(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers,
                  Qt::MouseButton button) {
    send(widget, at, Qt::NoButton, button, QEvent::MouseButtonRelease, modifiers);
}

void click(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers, Qt::MouseButton button) {
    pause();
    mouseMove(widget, at, modifiers);
    mousePress(widget, at, modifiers, button);
    mouseRelease(widget, at, modifiers, button);
}

// Traced from a counter of 1000: click's pause makes it 3000, its move, press and release get
// 3020, 3040 and 3060, and the second press gets 3080, 40 ms after the first. That press must not
// go through click, whose pause would part the two.
void doubleClick(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers) {
    // Two clicks within the double-click interval make the second press a double click.
    click(widget, at, modifiers);
    mousePress(widget, at, modifiers);
    mouseRelease(widget, at, modifiers);
}

// Eight steps from (0, 0) to (80, 0) move to 10, 20 and so on up to 80, so the pointer is at the
// end before the release. Zero steps leave a press and a release with no held move between.
void drag(QWidget* widget, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers, int steps,
          Qt::MouseButton button) {
    pause();
    mouseMove(widget, from, modifiers);
    mousePress(widget, from, modifiers, button);
    for (int i = 1; i <= steps; ++i)
        mouseMove(widget, from + (to - from) * (double(i) / steps), modifiers, button);
    mouseRelease(widget, to, modifiers, button);
}

void keyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWindow* window = windowOf(widget);
    QTest::keyClick(window, key, modifiers);
    QCoreApplication::processEvents();
}

}  // namespace pelmora::testing
