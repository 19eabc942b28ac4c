#pragma once
// The small indeterminate spinner of status rows: twelve spokes turning, the leading one
// brightest. It turns while shown and rests while hidden.

#include <QWidget>

class QTimer;

namespace pelmora {

class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent = nullptr);

    int step() const { return step_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer* timer_;
    int step_ = 0;
};

}  // namespace pelmora
