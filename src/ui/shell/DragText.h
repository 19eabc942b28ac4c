#pragma once
// Library items dragged as text: "asset:" or "design:" followed by the item's id in its
// 36-character form, which the timeline's lanes read. A press that moves past the platform's
// start distance starts the drag.

#include <QPoint>
#include <QString>

#include "model/Uuid.h"

class QMimeData;
class QWidget;

namespace pelmora::DragText {

QString assetItem(const Uuid& id);
QString designItem(const Uuid& id);
// The drag's data: the text alone.
QMimeData* makeMimeData(const QString& text);
// Runs the drag of `text` from `source` (blocks until it is dropped or cancelled).
void startTextDrag(QWidget* source, const QString& text);

// Follows one press: true once the pointer has moved far enough from it to start a drag.
class PressTracker {
public:
    void press(QPoint at) {
        at_ = at;
        pressed_ = true;
    }
    void release() { pressed_ = false; }
    bool isPressed() const { return pressed_; }
    // True (and the press forgotten) when `at` is past the start distance.
    bool movedToDrag(QPoint at);

private:
    QPoint at_;
    bool pressed_ = false;
};

}  // namespace pelmora::DragText
