/*
 * Keeps the field's height equal to its wrapped line count, held between the least and most it was
 * given. Text changes, new insets and width changes all lead to fitHeight, which sets a fixed
 * height that the size hints then report. Return and focus changes go to the caller's callbacks
 * when set, and the backdrop is drawn from event before the editor handles its own paint.
 */
#include "ui/kit/GrowingTextField.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

GrowingTextField::GrowingTextField(Lines lines, QWidget* parent)
    : QPlainTextEdit(parent), lines_(lines) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Theme::textPrimary());
    colours.setColor(QPalette::PlaceholderText, Theme::textTertiary());
    setPalette(colours);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { fitHeight(); });
    fitHeight();
}

void GrowingTextField::setInsets(int horizontal, int vertical) {
    horizontal_ = horizontal;
    vertical_ = vertical;
    setViewportMargins(horizontal, vertical, horizontal, vertical);
    fitHeight();
}

void GrowingTextField::setBackdrop(double opacity, double radius) {
    backdrop_ = opacity;
    radius_ = radius;
    update();
}

void GrowingTextField::setTextColour(const QColor& colour) {
    QPalette colours = palette();
    if (colours.color(QPalette::Text) == colour) return;
    colours.setColor(QPalette::Text, colour);
    setPalette(colours);
}

void GrowingTextField::setTextQuietly(const QString& text) {
    if (toPlainText() == text) return;
    setPlainText(text);
}

void GrowingTextField::fitHeight() {
    int count = 0;
    // A block that is not laid out yet reports no lines, so each block counts as at least one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        count += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // Taking the larger of least and most as the upper end keeps std::clamp valid when most is
    // below least: {3, 1} gives 3.
    shown_ = std::clamp(count, lines_.least, std::max(lines_.least, lines_.most));
    const double lineHeight = QFontMetricsF(font()).lineSpacing();
    // With 3 lines of 16.5 and a vertical inset of 6 this is 50 + 12 + 2 = 64.
    const int height = int(std::ceil(shown_ * lineHeight)) + 2 * vertical_ + 2;
    if (height != maximumHeight() || height != minimumHeight()) setFixedHeight(height);
}

QSize GrowingTextField::sizeHint() const { return {120, minimumHeight()}; }
QSize GrowingTextField::minimumSizeHint() const { return {40, minimumHeight()}; }

void GrowingTextField::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift+Return, or any Return with no callback set, falls through to the editor and breaks the
    // line.
    if (enter && onSubmit_ && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        onSubmit_();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextField::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    if (onFocus_) onFocus_(true);
}

void GrowingTextField::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (onFocus_) onFocus_(false);
}

void GrowingTextField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Wrapping changes only with the width.
    if (width() != lastWidth_) {
        // Stored before fitHeight, whose height change can bring another resize event; that one
        // finds the width unchanged and stops.
        lastWidth_ = width();
        fitHeight();
    }
}

bool GrowingTextField::event(QEvent* event) {
    // The painter lives only inside this block, so it is finished before the base class handles
    // the paint.
    if (event->type() == QEvent::Paint && backdrop_ > 0) {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(backdrop_));
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
    }
    return QPlainTextEdit::event(event);
}

}  // namespace pelmora
