#pragma once
// The inspector's one-press button for work that takes a while, in the quiet button's look: a
// row of a small spinner while busy, the symbol (kept or replaced by the spinner), the title
// (another while busy) and, on buttons that stretch to the full width, a "FREE" badge at the
// far end. Busy, it cannot be pressed again.

#include <optional>
#include <string>

#include <QAbstractButton>

namespace pelmora {

class Spinner;

class BusyButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double padding = 12;
    static constexpr double gap = 6;
    static constexpr double symbolSide = 14;
    static constexpr int spinnerSide = 14;
    static constexpr double disabledOpacity = 0.5;

    struct Look {
        std::string symbol;
        QString title;
        // Shown instead of the title while busy; the title itself when empty.
        QString busyTitle;
        // While busy the spinner stands where the symbol was, instead of before it.
        bool spinnerReplacesSymbol = false;
        // The capsule at the far end ("FREE"); a badged button takes the full width.
        std::optional<QString> badge;
    };

    explicit BusyButton(Look look, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setTitle(const QString& title);
    // What the row shows now.
    QString shownTitle() const;
    bool showsSymbol() const { return !busy_ || !look_.spinnerReplacesSymbol; }
    const std::string& symbol() const { return look_.symbol; }
    const std::optional<QString>& badge() const { return look_.badge; }
    Spinner* spinner() const { return spinner_; }
    // Where the badge's capsule lies, none without a badge.
    std::optional<QRectF> badgeRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void place();

    Look look_;
    bool busy_ = false;
    Spinner* spinner_;
};

}  // namespace pelmora
