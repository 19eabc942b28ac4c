#pragma once
// The low-emphasis button of the floating bars with a symbol before its label: a faint capsule
// with a hairline border.

#include <string>

#include <QAbstractButton>

namespace pelmora {

class QuietSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    QuietSymbolButton(const QString& title, std::string symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
};

}  // namespace pelmora
