#pragma once
// One ready-made text look in the text panel's grid: a dark rounded plate 74 points high with
// the look's words drawn in it. The picture is the combo's layer rasterized at 0.6 of a 600 ×
// 600 canvas on the thread pool, each time the tile comes on screen (one render at a time),
// shown at two pixels per point; a result that arrives after the tile is gone changes nothing.

#include <cstdint>
#include <optional>

#include <QAbstractButton>
#include <QImage>

#include "model/Layer.h"
#include "ui/design/TextCombo.h"

namespace pelmora {

class TextComboTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tileHeight = 74;
    static constexpr double referenceSide = 600;
    static constexpr double previewScale = 0.6;

    explicit TextComboTile(const TextCombo& combo, QWidget* parent = nullptr);

    const TextCombo& combo() const { return combo_; }
    const std::optional<QImage>& image() const { return image_; }
    bool isRendering() const { return running_; }
    QSize sizeHint() const override { return {120, tileHeight}; }
    QSize minimumSizeHint() const override { return {10, tileHeight}; }

    // The layer a combo's preview shows: its words in its style for a 600 × 600 canvas, one
    // line wide; the "neon" look with a cyan glow. The same id for a combo on every call, so
    // the rasterizer's cache serves repeated renders.
    static Layer makePreviewLayer(const TextCombo& combo);
    // The preview picture; none when it cannot be drawn. Any thread.
    static std::optional<QImage> render(const TextCombo& combo);

signals:
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void start();

    const TextCombo& combo_;
    std::optional<QImage> image_;
    bool running_ = false;
};

}  // namespace pelmora
