#pragma once
// The application's logo mark (a camera body, lens and reel with a glowing four-pointed star)
// and the star itself, `Sparkle`, as a shape.

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace pelmora {

// The four-pointed star in `rect`: four quadratic curves through the midpoints of the sides,
// each bent towards the centre.
QPainterPath makeSparklePath(const QRectF& rect);

// Draws the logo mark on a canvas of `canvas` size: at the smaller side, anchored at the
// top-left corner. Drawn once per size and pixel ratio, then from a cache.
void paintLogoMark(QPainter& painter, QSizeF canvas);

// The logo mark as a view of exactly `size` by `size` (nothing, and no space, at 0). A caller
// that gives it another frame gets the mark at the smaller side, anchored top-left.
class LogoMark : public QWidget {
public:
    explicit LogoMark(double size, QWidget* parent = nullptr);

    double markSize() const { return size_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
};

}  // namespace pelmora
