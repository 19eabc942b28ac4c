#pragma once
// One square of the Pro panel's tool strip or of the liquify bar: a symbol (and optionally a
// name under it) on a rounded tile, filled with the accent gradient when it is the current one
// and faint otherwise; dimmed when disabled.

#include <string>

#include <QAbstractButton>

namespace pelmora {

class ProToolButton : public QAbstractButton {
    Q_OBJECT

public:
    ProToolButton(std::string symbol, QString name, QSize size, double radius,
                  QWidget* parent = nullptr);

    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QString name_;
    QSize size_;
    double radius_;
    bool current_ = false;
};

}  // namespace pelmora
