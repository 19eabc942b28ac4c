#pragma once
// The prompt bar's text field: plain text without a frame or background of its own, growing
// by its visual lines between a least and a most number of lines (scrolling beyond), with the
// mode's placeholder in faint text cut to one line. Return (also with Ctrl) sends; Shift or
// Alt with Return breaks the line.

#include <QPlainTextEdit>
#include <QString>

namespace pelmora {

class PromptField : public QPlainTextEdit {
    Q_OBJECT

public:
    PromptField(double fontSize, int minLines, int maxLines, int verticalPadding,
                QWidget* parent = nullptr);

    void setPlaceholder(const QString& text);
    QString placeholder() const { return placeholder_; }
    // Sets the text unless the field already holds it (the caret then stays).
    void showText(const QString& text);
    // The visual lines the text takes at the field's width.
    int visualLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int heightFor(int lines) const;

    int minLines_;
    int maxLines_;
    int padding_;
    QString placeholder_;
    int height_ = 0;
};

}  // namespace pelmora
