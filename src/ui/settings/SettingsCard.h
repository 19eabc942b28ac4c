#pragma once
// The blocks every settings pane is built from: `SettingsCard`, a titled panel whose children
// stand 12 points apart, and `CopyBox`, a block of copyable text with its "Copy" button; and
// the small text views the panes share.

#include <QAbstractButton>
#include <QTextEdit>
#include <QWidget>

#include "ui/kit/GlassButton.h"
#include "ui/kit/Controls.h"

class QLabel;
class QLayout;
class QVBoxLayout;

namespace pelmora {

// Plain text that wraps anywhere inside its width (a long token breaks too), can be selected,
// and is exactly as tall as its lines.
class WrappingText : public QTextEdit {
    Q_OBJECT

public:
    WrappingText(const QString& text, const QFont& font, const QColor& colour,
                 QWidget* parent = nullptr);
    void setPlainTextKeepingSize(const QString& text);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

class SettingsCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 12;
    static constexpr int padding = 20;
    static constexpr double radius = 14;

    SettingsCard(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);

    // Adds a child below the others (the card takes ownership).
    QWidget* add(QWidget* child);
    void addLayout(QLayout* layout);

    QLabel* titleLabel() const { return title_; }
    // None without a subtitle.
    QLabel* subtitleLabel() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    QLabel* title_;
    QLabel* subtitle_ = nullptr;
};

class CopyBox : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr double radius = 8;

    explicit CopyBox(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    // Shows (and copies) other text; the "Copied" mark stays.
    void setText(const QString& text);
    bool isCopied() const { return copied_; }
    QAbstractButton* copyButton() const { return button_; }
    WrappingText* textView() const { return view_; }
    // What the button does: the text alone on the clipboard, and "Copied" from then on.
    void copy();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool copied_ = false;
    WrappingText* view_;
    QAbstractButton* button_;
};

// A label that wraps at word boundaries and takes the height it needs.
QLabel* makeWrappingLabel(const QString& text, const QFont& font, const QColor& colour,
                          QWidget* parent = nullptr);
// The monospaced system face at `size` logical pixels.
QFont makeMonospacedFont(double size);
// A symbol before a wrapping text, in one colour.
QWidget* makeSymbolLabel(std::string_view symbol, const QString& text, const QFont& font,
                         const QColor& colour, QWidget* parent = nullptr);

}  // namespace pelmora
