#pragma once
// A plain-style button of the text panel: its label in its own font and colour, leading,
// stretched to the full width, with padding around it and, for the style buttons, a faint
// rounded plate behind.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QMargins>

namespace pelmora {

class TextPanelRow : public QAbstractButton {
    Q_OBJECT

public:
    // `plateRadius` 0 draws no plate.
    TextPanelRow(const QString& label, const QFont& font, const QColor& colour, QMargins padding,
                 double plateRadius, QWidget* parent = nullptr);

    void setLabelFont(const QFont& font);
    void setLabelColour(const QColor& colour);
    QFont labelFont() const { return labelFont_; }
    QColor labelColour() const { return colour_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont_;
    QColor colour_;
    QMargins padding_;
    double plateRadius_;
};

}  // namespace pelmora
