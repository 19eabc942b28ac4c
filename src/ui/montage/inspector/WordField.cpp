/*
 * Edits one word in place: paints its own rounded fill, then lets QLineEdit draw the text. setWord
 * brings the stored word in and Return sends the typed one out through onCommit_; submit leaves
 * text_ alone, so the stored word changes only through setWord.
 */
#include "ui/montage/inspector/WordField.h"

#include <QPainter>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"

namespace pelmora {

WordField::WordField(const std::string& text, std::function<void(const std::string&)> onCommit,
                     QWidget* parent)
    : QLineEdit(parent), text_(text), onCommit_(std::move(onCommit)) {
    setFrame(false);
    setFont(Theme::caption());
    setTextMargins(5, 3, 5, 3);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette colours = palette();
    // QLineEdit fills its background with Base, which would cover the fill from paintEvent.
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Theme::textPrimary());
    setPalette(colours);
    setText(QString::fromStdString(text_));
    // Only Return: editingFinished also fires when the focus leaves, and twice on Return.
    connect(this, &QLineEdit::returnPressed, this, [this] { submit(); });
}

std::string WordField::trimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // Blanks alone give an empty string; " two words " gives first 1 and last 9, so nine
    // characters are kept.
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

void WordField::setWord(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    if (!hasFocus()) setText(QString::fromStdString(text_));
}

void WordField::submit() {
    const std::string value = text().toStdString();
    if (value == text_ || !onCommit_) return;
    onCommit_(trimBlanks(value));
}

void WordField::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before QLineEdit opens its own on the same widget.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(whiteAt(0.06));
        p.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    QLineEdit::paintEvent(event);
}

}  // namespace pelmora
