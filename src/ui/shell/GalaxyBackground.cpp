/*
 * Paints the gradient and the blurred patches into one image, which the widget keeps and draws
 * again until its size in device pixels changes. The night sky is a child widget laid over that
 * image, resized along with the parent.
 */
#include "ui/shell/GalaxyBackground.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include "ui/kit/Theme.h"
#include "ui/kit/ViewHelpers.h"
#include "ui/shell/NightSky.h"

namespace pelmora {
namespace {

// The patches are drawn this many times smaller than the window and blurred there: their blur
// is so wide that no detail is lost, and the picture is smoothly scaled up.
constexpr double reduction = 8;

}  // namespace

// Sizes and centres are fractions of the area, while blur stays in points whatever the size. In
// 1000 × 800 the first patch is 700 × 440 around (780, 96), so it starts at (430, -124); the part
// outside is simply cut off.
std::vector<NebulaPatch> Nebula::patches(QSizeF size, double intensity) {
    const double w = size.width(), h = size.height();
    struct Row {
        QColor colour;
        double factor, width, height, blur, x, y;
    };
    const Row rows[] = {
        {Theme::violet(), 0.32, 0.7, 0.55, 120, 0.78, 0.12},
        {Theme::blue(), 0.3, 0.6, 0.5, 130, 0.28, 0.18},
        {Theme::cyan(), 0.16, 0.45, 0.35, 110, 0.1, 0.02},
        {QColor::fromRgbF(0.35, 0.2, 0.75), 0.18, 0.8, 0.4, 160, 0.55, 0.95},
    };
    std::vector<NebulaPatch> out;
    for (const Row& r : rows) {
        const QSizeF box(r.width * w, r.height * h);
        out.push_back({withAlpha(r.colour, intensity * r.factor),
                       QRectF(QPointF(r.x * w, r.y * h) - QPointF(box.width(), box.height()) / 2, box),
                       r.blur});
    }
    return out;
}

QImage Nebula::paint(QSize size, double ratio, double intensity) {
    const QSize pixels(std::max(1, int(std::lround(size.width() * ratio))),
                       std::max(1, int(std::lround(size.height() * ratio))));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&picture);
        QLinearGradient gradient(0, 0, 0, pixels.height());
        gradient.setColorAt(0, Theme::backgroundDeep());
        gradient.setColorAt(0.5, Theme::background());
        gradient.setColorAt(1, QColor::fromRgbF(0.05, 0.05, 0.16));
        p.fillRect(picture.rect(), gradient);
    }
    if (intensity <= 0) {
        picture.setDevicePixelRatio(ratio);
        return picture;
    }
    const QSizeF area(size);
    const QSize small(std::max(1, int(std::ceil(pixels.width() / reduction))),
                      std::max(1, int(std::ceil(pixels.height() / reduction))));
    // Takes points straight to pixels of the small layer: at ratio 2 it is 0.25, so a blur of 120
    // becomes a sigma of 15.
    const double toSmall = ratio / reduction;
    QPainter over(&picture);
    over.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const NebulaPatch& patch : patches(area, intensity)) {
        QImage layer(small, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            QPainter p(&layer);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(patch.colour);
            p.drawEllipse(QRectF(patch.ellipse.topLeft() * toSmall, patch.ellipse.size() * toSmall));
        }
        const double sigma = patch.blur / 2 * toSmall;
        // The matrix shares the layer's memory, so the blur lands in the image itself. The painter
        // above has to be finished by then, hence its own scope. Premultiplied pixels let the four
        // channels be blurred separately without dark fringes from the transparent surroundings.
        cv::Mat mat(layer.height(), layer.width(), CV_8UC4, layer.bits(), layer.bytesPerLine());
        cv::GaussianBlur(mat, mat, cv::Size(0, 0), sigma, sigma, cv::BORDER_CONSTANT);
        over.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), layer);
    }
    over.end();
    // Set only after the drawing: until then the painter's coordinates are device pixels, as the
    // target rectangle above expects.
    picture.setDevicePixelRatio(ratio);
    return picture;
}

GalaxyBackground::GalaxyBackground(double intensity, bool live, QWidget* parent)
    : QWidget(parent), intensity_(intensity) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The image covers the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    NightSkyRenderer::Sky sky;
    sky.intensity = static_cast<float>(intensity);
    sky_ = makeNightSky(sky, live, this);
}

void GalaxyBackground::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    flattened_ = QImage();
    // No layout holds the sky, so it is sized by hand.
    sky_->setGeometry(rect());
}

void GalaxyBackground::paintEvent(QPaintEvent*) {
    const double ratio = devicePixelRatioF();
    // Comparing device pixels also catches a changed pixel ratio, as when the window moves to
    // another screen, which brings no resize of its own.
    if (flattened_.isNull() || flattened_.size() != QSize(int(std::lround(width() * ratio)),
                                                          int(std::lround(height() * ratio))))
        flattened_ = Nebula::paint(size(), ratio, intensity_);
    QPainter p(this);
    p.drawImage(QPointF(0, 0), flattened_);
}

}  // namespace pelmora
