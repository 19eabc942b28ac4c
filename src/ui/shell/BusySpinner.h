#pragma once
// The small turning spinner that busy rows show beside their text.

#include <QWidget>

class QTimer;

namespace pelmora {

class BusySpinner : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 16;
    explicit BusySpinner(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int step_ = 0;
};

}  // namespace pelmora
