#pragma once
// The carousel sheet's small painted views: the shared frame of its text boxes, the preview
// box with one slide picture, a strip thumbnail with its number, and the look tile.

#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

#include "model/CarouselValues.h"

namespace pelmora {

// The frame every text box of the sheet sits in: white at 5 % with a 1-pt hairline inside
// its continuous corners. The field it holds fills it.
class SheetFieldFrame : public QWidget {
    Q_OBJECT

public:
    SheetFieldFrame(double radius, QWidget* parent = nullptr);
    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};

// A slide picture fitted in a rounded box (radius 10 above 200 points high, else 5); the empty
// box when there is no picture.
class SlidePictureBox : public QWidget {
    Q_OBJECT

public:
    explicit SlidePictureBox(QWidget* parent = nullptr);
    void setPicture(std::optional<QImage> picture);
    bool hasPicture() const { return picture_.has_value(); }
    double cornerRadius() const { return height() > 200 ? 10 : 5; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QImage> picture_;
};

// A thumbnail of the strip: the slide's picture 112 high, its border (sky and 2 points when
// selected) and its number at the bottom leading corner.
class SlideThumb : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double thumbHeight = 112;

    SlideThumb(int index, double width, QWidget* parent = nullptr);
    int index() const { return index_; }
    void setPicture(std::optional<QImage> picture);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool hasPicture() const { return picture_.has_value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int index_;
    bool selected_ = false;
    std::optional<QImage> picture_;
};

// One look of the look row: its sample page in a box of the format's proportions, its title,
// the sky highlight when chosen.
class LookTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr double boxHeight = 62;
    static constexpr double boxWidthLimit = 58;

    LookTile(CarouselLook look, std::function<void()> action, QWidget* parent = nullptr);
    CarouselLook look() const { return look_; }
    void setImage(std::optional<QImage> image);
    bool hasImage() const { return image_.has_value(); }
    void setRatio(double ratio);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The picture box: min(ratio × 62, 58) by min(58 ÷ ratio, 62).
    static QSizeF boxSize(double ratio);
    QRectF boxRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CarouselLook look_;
    std::optional<QImage> image_;
    double ratio_ = 1080.0 / 1350.0;
    bool selected_ = false;
};

}  // namespace pelmora
