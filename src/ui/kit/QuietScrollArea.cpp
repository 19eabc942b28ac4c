#include "ui/kit/QuietScrollArea.h"

#include <QScrollArea>
#include <QSizePolicy>

namespace pelmora {

QScrollArea* makeQuietScrollArea(QWidget* parent, Qt::Orientation orientation) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // A horizontal strip is as tall as its row, never stretched by the panel.
    if (orientation == Qt::Horizontal)
        area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return area;
}

}  // namespace pelmora
