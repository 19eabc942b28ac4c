#pragma once
// A borderless multi-line text field that grows downwards with its text between a least and a
// most number of lines (wrapped lines counted) and scrolls past that. With `submitsOnReturn`,
// Return (without Shift) does not break the line: it calls `onSubmit` instead.

#include <functional>

#include <QPlainTextEdit>

namespace pelmora {

class GrowingTextField : public QPlainTextEdit {
    Q_OBJECT

public:
    struct Lines {
        int least = 1;
        int most = 1;
    };

    GrowingTextField(Lines lines, QWidget* parent = nullptr);

    // Return ends the entry: `run` is called and no line break is typed.
    void setOnSubmit(std::function<void()> run) { onSubmit_ = std::move(run); }
    // Called when the field gains and loses the keyboard focus.
    void setOnFocus(std::function<void(bool focused)> run) { onFocus_ = std::move(run); }
    // The space between the text and the edge.
    void setInsets(int horizontal, int vertical);
    // White fill behind the text at this opacity (none at 0), with rounded corners.
    void setBackdrop(double opacity, double radius);
    void setTextColour(const QColor& colour);
    // Replaces the text without moving a caret the user placed when it is the same.
    void setTextQuietly(const QString& text);
    int shownLines() const { return shown_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The backdrop is painted on the field itself, under its viewport: a scroll area's paint
    // events for its viewport are the only ones that reach paintEvent.
    bool event(QEvent* event) override;

private:
    void fitHeight();

    Lines lines_;
    int shown_ = 1;
    int lastWidth_ = -1;
    int horizontal_ = 0;
    int vertical_ = 0;
    double backdrop_ = 0;
    double radius_ = 0;
    std::function<void()> onSubmit_;
    std::function<void(bool)> onFocus_;
};

}  // namespace pelmora
