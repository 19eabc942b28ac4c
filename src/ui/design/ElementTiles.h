#pragma once
// The tiles and buttons of the elements panel's idle sections: a shape or line kind, a page
// background, a library picture (a brand logo, or one of the user's stickers over the
// checkerboard), the wrapping rows of popular searches, and the AI sticker button.

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "model/Asset.h"
#include "model/Fill.h"
#include "model/ShapeContent.h"

namespace pelmora {

class AssetThumb;
class Spinner;


// One shape or line kind: its outline on a faint tile, 60 high.
class ShapeTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tileHeight = 60;

    ShapeTile(ShapeKind kind, std::function<void()> action, QWidget* parent = nullptr);
    ShapeKind kind() const { return kind_; }
    QSize sizeHint() const override { return {60, tileHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShapeKind kind_;
};

// A page background: the fill on a rounded tile, 56 high, with a faint inner outline.
class BackgroundTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int tileHeight = 56;

    BackgroundTile(Fill fill, std::function<void()> action, QWidget* parent = nullptr);
    const Fill& fill() const { return fill_; }
    QSize sizeHint() const override { return {60, tileHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fill fill_;
};

// A library picture as a tile: a brand logo (fitted, inset 8, 72 high, on a faint tile) or a
// sticker (fitted, 84 high, over the checkerboard).
class PictureTile : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { logo, sticker };

    PictureTile(Asset asset, Look look, std::function<void()> action, QWidget* parent = nullptr);
    const Asset& asset() const { return asset_; }
    AssetThumb* thumb() const { return thumb_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Asset asset_;
    Look look_;
    AssetThumb* thumb_;
};

// The chips of `items` in a wrapping grid (columns of at least 80, 6 apart); a chip's press
// calls `onTap` with its item.
class FlowChips : public QWidget {
    Q_OBJECT

public:
    FlowChips(std::vector<std::string> items, std::function<void(const std::string&)> onTap,
              QWidget* parent = nullptr);
};

// The sticker button: the sparkle (a spinner while a sticker is made) and "Generate “…”", in
// the glass style, 34 high.
class StickerButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int buttonHeight = 34;

    explicit StickerButton(QWidget* parent = nullptr);
    void setGenerating(bool generating);
    bool isGenerating() const { return generating_; }
    QSize sizeHint() const override { return {120, buttonHeight}; }
    QSize minimumSizeHint() const override { return {60, buttonHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool generating_ = false;
    Spinner* spinner_;
};

}  // namespace pelmora
