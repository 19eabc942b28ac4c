#pragma once
// The create screen's cards: a rounded tile with the format's drawn picture above its name and
// size (`FormatCard`), and the dashed card that opens the custom-size form
// (`CustomFormatCard`). A card is a button: a click anywhere in its column runs its action
// once. The pointer over it brightens the tile, lights its border, shows a sky glow and (format
// cards only) grows the picture to 104 %, all on one 0.25 s spring without bounce.

#include <functional>

#include <QAbstractButton>

#include "templates/Formats.h"

namespace pelmora {

class FormatCardBase : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double tileRatio = 0.78;
    static constexpr double corner = 16;
    static constexpr double tileCaptionSpacing = 9;
    static constexpr double captionPadding = 2;
    static constexpr double glowRadius = 14;
    static constexpr int springMs = 250;

    // The card's width; the tile is 0.78 of it high.
    double cardWidth() const { return width_; }
    // The tile and the whole column (the hit area), in the widget's coordinates.
    QRectF tileRect() const;
    QRectF columnRect() const;
    // The hover's eased progress: 0 off, 1 fully over.
    double hoverProgress() const { return hover_; }
    bool isHovering() const { return hovering_; }
    QSize sizeHint() const override;

protected:
    FormatCardBase(double width, std::function<void()> action, QWidget* parent);
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The caption's two lines under the tile.
    void paintCaption(QPainter& painter, const QString& title, const QString& subtitle,
                      bool videoMark);
    double captionHeight() const;

private:
    void setHovering(bool hovering);

    double width_;
    bool hovering_ = false;
    double hover_ = 0;
};

class FormatCard : public FormatCardBase {
    Q_OBJECT

public:
    static constexpr double artPadding = 18;
    static constexpr double hoverScale = 1.04;

    FormatCard(FormatItem item, double width, std::function<void()> action,
               QWidget* parent = nullptr);
    const FormatItem& item() const { return item_; }
    // "TikTok video · 1080 × 1920 px".
    QString helpText() const;
    // Where the picture is drawn (before the hover's scale).
    QRectF artRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FormatItem item_;
};

class CustomFormatCard : public FormatCardBase {
    Q_OBJECT

public:
    static constexpr double artPadding = 24;

    CustomFormatCard(double width, std::function<void()> action, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pelmora
