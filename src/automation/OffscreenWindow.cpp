#include "automation/OffscreenWindow.h"

#include <QColor>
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
}

}  // namespace pelmora
