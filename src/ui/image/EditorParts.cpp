/*
 * Builds small themed widgets: a text-only button that measures and paints itself, a filled line,
 * and a wrapping label. The link takes its size and its drawing from the same font, so the two
 * agree.
 */
#include "ui/image/EditorParts.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

AccentLink::AccentLink(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::caption());
}

QSize AccentLink::sizeHint() const {
    const QFontMetricsF m(font());
    // Rounded up so that no glyph is cut, with 2 spare pixels across: a title 27.3 wide gives 28 +
    // 2 = 30.
    return {static_cast<int>(std::ceil(m.horizontalAdvance(text()))) + 2,
            static_cast<int>(std::ceil(m.height()))};
}

void AccentLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(Theme::cyan());
    if (isDown()) p.setOpacity(0.6);
    p.drawText(rect(), Qt::AlignCenter, text());
}

QWidget* makeEditorDivider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    // palette() gives a copy, so the changed one has to be set back; auto-fill then paints it.
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::stroke());
    line->setPalette(palette);
    return line;
}

QLabel* makeEditorNote(const QString& text, const QColor& colour, QWidget* parent) {
    QLabel* label = makeLabel(text, Theme::caption(), colour, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace pelmora
