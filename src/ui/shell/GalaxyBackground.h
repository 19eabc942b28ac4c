#pragma once
// The full-window backdrop of the home screen and the create overlay: a deep blue gradient,
// four large blurred patches of colour (the nebula) and a night sky over them. It takes no
// clicks and keeps no state of its own.

#include <vector>

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

namespace pelmora {

// The nebula's patches within a W × H area: each an ellipse of one colour at an opacity,
// blurred by a radius in points.
struct NebulaPatch {
    QColor colour;  // with its opacity
    QRectF ellipse;
    double blur = 0;
};

namespace Nebula {
std::vector<NebulaPatch> patches(QSizeF size, double intensity);
// The gradient and the nebula, flattened into one picture.
QImage paint(QSize size, double ratio, double intensity);
}  // namespace Nebula

class GalaxyBackground : public QWidget {
    Q_OBJECT

public:
    GalaxyBackground(double intensity, bool live, QWidget* parent = nullptr);

    double intensity() const { return intensity_; }
    // The night sky over the nebula.
    QWidget* sky() const { return sky_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double intensity_;
    QWidget* sky_;
    QImage flattened_;
};

}  // namespace pelmora
