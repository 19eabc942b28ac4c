/*
 * Sizes a text edit to its own content and paints the rounded fill beneath its transparent text.
 * Both a text change and a resize lead to fitHeight(), because the width decides where lines wrap.
 * Setting the height may cause another resize, but at the same width the line count stays the same
 * and the sequence ends there.
 */
#include "ui/montage/PanelTextBox.h"

#include <algorithm>
#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

PanelTextBox::PanelTextBox(const QString& placeholder, QWidget* parent) : QPlainTextEdit(parent) {
    setPlaceholderText(placeholder);
    setFont(Theme::body());
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, 0, 0, 0);
    // This margin is what fitHeight() adds as twice the padding, so the two must stay in step.
    document()->setDocumentMargin(padding);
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

void PanelTextBox::fitHeight() {
    // Lines as laid out at the box's width, wrapped lines counted.
    int lines = 0;
    // A block not laid out yet counts as one line. Two short paragraphs and one wrapped over three
    // lines make 5.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    shownLines_ = std::clamp(lines, minLines, maxLines);
    const double lineHeight = QFontMetricsF(font()).lineSpacing();
    // Rounded up so the last line is not cut: 5 lines of 16.5 give 83, plus 20 of padding, 103.
    setFixedHeight(int(std::ceil(shownLines_ * lineHeight)) + 2 * padding);
}

void PanelTextBox::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

// The inner scope ends this painter before the base class opens its own on the same viewport, as
// Qt allows one active painter per widget.
void PanelTextBox::paintEvent(QPaintEvent* event) {
    {
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(0.06));
        p.drawRoundedRect(QRectF(viewport()->rect()), 9, 9);
    }
    QPlainTextEdit::paintEvent(event);
}

}  // namespace pelmora
