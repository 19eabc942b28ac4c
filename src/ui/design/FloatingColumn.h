#pragma once
// A column of the design workspace on the floating panel surface: its view clipped to
// continuous corners on the panel fill with a hairline border (the workspace draws the shadow
// beneath). While it slides in or out, a veil of the workspace's background over it is painted
// from opaque to clear, so the column fades without an opacity effect on anything.

#include <QPointer>
#include <QWidget>

namespace pelmora {

class FloatingColumn : public QWidget {
    Q_OBJECT

public:
    FloatingColumn(QWidget* content, double radius, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    double radius() const { return radius_; }
    // 0: hidden under the veil, 1: fully shown.
    void setShown(double shown);
    double shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> content_;
    QWidget* veil_;
    double radius_;
    double shown_ = 1;
};

}  // namespace pelmora
