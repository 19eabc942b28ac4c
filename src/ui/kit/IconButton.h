#pragma once
// The square symbol button of the editor's bars, which brightens under the pointer.

#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QColor>

namespace pelmora {

// A 30 × 30 symbol button: primary text colour, dim while disabled; a faint rounded fill
// while the pointer is over it and it is enabled.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int side = 30;

    IconButton(std::string symbol, const QString& help, std::function<void()> action,
               QWidget* parent = nullptr);
    QSize sizeHint() const override { return {side, side}; }
    bool isHovering() const { return hovering_; }
    const std::string& symbol() const { return symbol_; }
    void setSymbol(std::string symbol);
    // The symbol's colour while enabled; the primary text colour when none is set.
    void setTint(std::optional<QColor> tint);
    std::optional<QColor> tint() const { return tint_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string symbol_;
    std::optional<QColor> tint_;
    bool hovering_ = false;
};

}  // namespace pelmora
