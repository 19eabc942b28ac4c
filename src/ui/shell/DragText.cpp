/*
 * Writes library items as prefixed text, wraps that text for a drag and decides when a press
 * becomes one.
 */
#include "ui/shell/DragText.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QWidget>

namespace pelmora::DragText {

QString assetItem(const Uuid& id) {
    return QStringLiteral("asset:") + QString::fromStdString(id.toString());
}

QString designItem(const Uuid& id) {
    return QStringLiteral("design:") + QString::fromStdString(id.toString());
}

QMimeData* makeMimeData(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void startTextDrag(QWidget* source, const QString& text) {
    // Not deleted here: Qt disposes of the drag object once the drag is over.
    auto* drag = new QDrag(source);
    drag->setMimeData(makeMimeData(text));
    drag->exec(Qt::CopyAction);
}

bool PressTracker::movedToDrag(QPoint at) {
    if (!pressed_ || (at - at_).manhattanLength() < QApplication::startDragDistance()) return false;
    // Forgetting the press keeps later moves of the same press from starting a second drag.
    pressed_ = false;
    return true;
}

}  // namespace pelmora::DragText
