#pragma once
// A ready-made block as a tile of the elements panel: its preview, rendered off the main
// thread, over a dark gradient, and its kind's title. A new block value renders again; a
// result for an earlier block, or for a tile gone, is dropped.

#include <cstdint>

#include <QAbstractButton>
#include <QImage>

#include "model/BlockContent.h"

namespace pelmora {

class BlockTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int previewHeight = 70;
    static constexpr double previewInset = 7;

    explicit BlockTile(BlockContent block, QWidget* parent = nullptr);
    const BlockContent& block() const { return block_; }
    // Renders again when the block differs.
    void setBlock(BlockContent block);
    bool hasPreview() const { return !image_.isNull(); }
    const QImage& preview() const { return image_; }
    QSize sizeHint() const override;

signals:
    void previewed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();

    BlockContent block_;
    QImage image_;
    std::uint64_t round_ = 0;
    bool started_ = false;
};

}  // namespace pelmora
