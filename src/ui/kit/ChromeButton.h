#pragma once
// A small painted button of the window's chrome: an optional symbol and a title on a capsule.
// The prominent kind is light on the dark window (the main action of a screen); the quiet kind
// is a faint capsule that brightens under the pointer; a checkable one shows its checked state
// in the accent.

#include <string>

#include <QAbstractButton>

namespace pelmora {

class ChromeButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { prominent, quiet };

    ChromeButton(const QString& title, std::string symbol, Kind kind, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::string symbol_;
    Kind kind_;
    bool hovered_ = false;
};

}  // namespace pelmora
