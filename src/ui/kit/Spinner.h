#pragma once
// The small indeterminate progress indicator of sheets and panels: twelve spokes turning, the
// leading one brightest. It turns only while shown.

#include <QWidget>

class QTimer;

namespace pelmora {

class Spinner : public QWidget {
    Q_OBJECT

public:
    static constexpr int stepMs = 80;

    explicit Spinner(int side = 16, QWidget* parent = nullptr);
    bool isTurning() const;
    int step() const { return step_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int step_ = 0;
};

}  // namespace pelmora
