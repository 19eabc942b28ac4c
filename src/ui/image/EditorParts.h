#pragma once
// Small pieces the image editors share: the accent "Reset" link, the hairline divider between
// sections, and the hint text in the small font.

#include <QAbstractButton>

class QLabel;

namespace pelmora {

// A plain button: its title in the small font and the accent colour.
class AccentLink : public QAbstractButton {
    Q_OBJECT

public:
    explicit AccentLink(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A one-point line across the column in the hairline colour.
QWidget* makeEditorDivider(QWidget* parent);
// Text in the small font and a colour, wrapping at the column's width.
QLabel* makeEditorNote(const QString& text, const QColor& colour, QWidget* parent);

}  // namespace pelmora
