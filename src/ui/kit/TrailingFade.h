#pragma once
// Fades a view out over its last points at the trailing edge: the view is drawn whole, then
// masked with Theme::drawTrailingFadeMask of the given width (opaque, then black to clear).

#include <QGraphicsEffect>

class QWidget;

namespace pelmora {

class TrailingFade : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit TrailingFade(double width, QObject* parent = nullptr);
    double width() const { return width_; }

protected:
    void draw(QPainter* painter) override;

private:
    double width_;
};

// Puts the fade on `view` (it replaces any other effect of the view).
void fadeTrailingEdge(QWidget* view, double width);

}  // namespace pelmora
