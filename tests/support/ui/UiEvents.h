#pragma once
// Synthetic input as the window system delivers it: mouse events enter through the window
// (so grabs, enter and leave, and the application's modifier state behave as with a real
// pointer), each carrying the modifier keys held. Positions are in the widget's coordinates.

#include <QPoint>
#include <QPointF>
#include <Qt>

class QWidget;
class QWindow;

namespace pelmora::testing {

// The window a widget is shown in (made and exposed if needed).
QWindow* windowOf(QWidget* widget);

void mousePress(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers = {},
                Qt::MouseButton button = Qt::LeftButton);
// Moves with the buttons given held.
void mouseMove(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButtons held = Qt::NoButton);
void mouseRelease(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers = {},
                  Qt::MouseButton button = Qt::LeftButton);
void click(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers = {},
           Qt::MouseButton button = Qt::LeftButton);
void doubleClick(QWidget* widget, QPointF at, Qt::KeyboardModifiers modifiers = {});
// Press at `from`, `steps` moves along the line, release at `to`; the modifiers ride on every
// event, as when a key is held through the drag.
void drag(QWidget* widget, QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {},
          int steps = 8, Qt::MouseButton button = Qt::LeftButton);
// A key pressed and released in the widget's window, through its shortcuts first.
void keyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {});

}  // namespace pelmora::testing
