/*
 * A plain text editor that sets its own fixed height from the number of wrapped lines. Edits and
 * resizes both lead to fitHeight, which counts the lines, clamps them to the allowed range and
 * resizes only when the result differs. The placeholder is painted over the empty viewport, and
 * the Return key is turned into a signal that carries no text.
 */
#include "ui/prompt/PromptField.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "platform/ui/InterfaceFonts.h"
#include "ui/kit/Theme.h"

namespace pelmora {

PromptField::PromptField(double fontSize, int minLines, int maxLines, int verticalPadding,
                         QWidget* parent)
    : QPlainTextEdit(parent), minLines_(minLines), maxLines_(maxLines), padding_(verticalPadding) {
    setFont(makeInterfaceFont(fontSize));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The vertical padding lives in the viewport margins and the document's own margin is zero;
    // heightFor counts exactly this padding, so changing either here means changing it there.
    setViewportMargins(0, padding_, 0, padding_);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet("QPlainTextEdit { background: transparent; }");
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Theme::textPrimary());
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &PromptField::fitHeight);
    // Runs last, since the height depends on the font and margins set above.
    fitHeight();
}

void PromptField::setPlaceholder(const QString& text) {
    if (text == placeholder_) return;
    placeholder_ = text;
    setAccessibleDescription(text);
    viewport()->update();
}

void PromptField::showText(const QString& text) {
    if (toPlainText() == text) return;
    // This emits textChanged, so the height is refitted, and it clears the undo history.
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

int PromptField::visualLines() const {
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // A block that has not been laid out yet reports no lines and is counted as one.
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return std::max(lines, 1);
}

int PromptField::heightFor(int lines) const {
    const double line = QFontMetricsF(font()).lineSpacing();
    // With a line spacing of 17.5, 3 lines and a padding of 6 this gives 53 + 12 + 2 = 67.
    return static_cast<int>(std::ceil(line * lines)) + 2 * padding_ + 2;
}

QSize PromptField::sizeHint() const { return {200, height_ > 0 ? height_ : heightFor(minLines_)}; }

QSize PromptField::minimumSizeHint() const { return {60, sizeHint().height()}; }

void PromptField::fitHeight() {
    // std::clamp requires minLines_ to be no greater than maxLines_.
    const int lines = std::clamp(visualLines(), minLines_, maxLines_);
    const int height = heightFor(lines);
    if (height == height_) return;
    // Stored before the resize, because setFixedHeight can come back here through resizeEvent; the
    // nested call then finds the same height and stops.
    height_ = height;
    setFixedHeight(height);
    updateGeometry();
}

void PromptField::resizeEvent(QResizeEvent* event) {
    // The base class rewraps the text to the new width first, so the count that follows sees the
    // new lines.
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void PromptField::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn) {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        // Tested before sending, so Ctrl+Shift+Return also breaks the line.
        if (mods.testFlag(Qt::ShiftModifier) || mods.testFlag(Qt::AltModifier)) {
            insertPlainText("\n");
            event->accept();
            return;
        }
        // Sent for an empty field too; the receiver decides whether there is anything to send. The
        // key does not reach the base class, so no line break is added.
        emit submitted();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void PromptField::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (placeholder_.isEmpty() || !document()->isEmpty()) return;
    // Painted on the viewport, whose origin already lies below the top padding.
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(Theme::textTertiary());
    const QFontMetricsF metrics(font());
    const QRectF line(1, 0, viewport()->width() - 2, metrics.lineSpacing());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(placeholder_, Qt::ElideRight, line.width()));
}

void PromptField::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    emit focusChanged(true);
}

void PromptField::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    emit focusChanged(false);
}

}  // namespace pelmora
