#pragma once
// The side panels' multi-line text box: plain text on a rounded fill of white at 6 %, 10 pt
// inside; it grows downwards from 3 to 8 lines and scrolls past that.

#include <QPlainTextEdit>

namespace pelmora {

class PanelTextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int minLines = 3;
    static constexpr int maxLines = 8;
    static constexpr int padding = 10;

    PanelTextBox(const QString& placeholder, QWidget* parent = nullptr);
    // The lines shown now (3 to 8).
    int shownLines() const { return shownLines_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
    int shownLines_ = minLines;
};

}  // namespace pelmora
