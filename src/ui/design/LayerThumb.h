#pragma once
// The small picture of a layer in its row: the layer rasterised off the main thread to fit
// 72 × 56 points, on a faint rounded box, or the symbol of the layer's kind while there is no
// picture (and when rasterising gave none). It renders again only when the layer's appearance
// changes: one render in flight and at most one waiting, and a render that ends after the
// thumbnail is gone changes nothing. While a new render runs, the previous picture stays.

#include <cstdint>
#include <optional>

#include <QImage>
#include <QWidget>

#include "model/Layer.h"

namespace pelmora {

class LayerThumb : public QWidget {
    Q_OBJECT

public:
    static constexpr int boxWidth = 34;
    static constexpr int boxHeight = 26;

    explicit LayerThumb(const Layer& layer, QWidget* parent = nullptr);

    // A new value of the layer: renders again when its appearance changed.
    void setLayer(const Layer& layer);
    const std::optional<QImage>& image() const { return image_; }
    std::uint64_t rendersStarted() const { return started_; }
    std::uint64_t rendersFinished() const { return finished_; }
    bool isRendering() const { return running_; }

    // The scale that fits a layer's frame into 72 × 56 points.
    static double fitScale(const Layer& layer);
    // The layer drawn for its thumbnail; none when the rasteriser gives nothing. Any thread.
    static std::optional<QImage> render(const Layer& layer);

signals:
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void start();

    Layer layer_;
    LayerAppearance appearance_;
    std::optional<QImage> image_;
    bool running_ = false;
    bool waiting_ = false;
    std::uint64_t started_ = 0;
    std::uint64_t finished_ = 0;
};

}  // namespace pelmora
