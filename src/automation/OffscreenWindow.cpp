#include "automation/OffscreenWindow.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QPalette>
#include <QVBoxLayout>

namespace pelmora {

OffscreenWindow::OffscreenWindow(const QRect& frame, QWidget* content)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), content_(content) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgbF(0.055f, 0.071f, 0.157f));
    setPalette(colours);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content_);
    setGeometry(frame);
    // Sheets may be opened from any widget inside; all of them show through the application.
    if (qApp) qApp->installEventFilter(this);
}

bool OffscreenWindow::eventFilter(QObject* watched, QEvent* event) {
    // A sheet that grows once its work is done is centred again, as it was when it showed.
    if ((event->type() != QEvent::Show && event->type() != QEvent::Resize) || !watched->isWidgetType())
        return false;
    auto* shown = static_cast<QWidget*>(watched);
    if (shown == this || !shown->isWindow() || !shown->parentWidget() ||
        shown->parentWidget()->window() != this)
        return false;
    const Qt::WindowType type = shown->windowType();
    // Menus, tips and pop-ups open where they are asked to; only sheets and dialogs centre.
    if (type != Qt::Dialog && type != Qt::Sheet && type != Qt::Window) return false;
    if (!shown->isVisible() && event->type() == QEvent::Resize) return false;
    QRect placed(QPoint(0, 0), shown->frameGeometry().size());
    placed.moveCenter(geometry().center());
    // Taller than the window: its top stays in the picture.
    if (placed.top() < y()) placed.moveTop(y());
    // Moved before it shows, a dialog no longer places itself on a screen.
    if (shown->pos() != placed.topLeft()) shown->move(placed.topLeft());
    return false;
}

}  // namespace pelmora
