#include "platform/imaging/ImageFiles.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

#include "platform/core/AtomicFile.h"
#include "platform/core/FileNames.h"

namespace pelmora {
namespace {

// Sides beyond this are refused rather than allocated.
constexpr double kLargestSide = 32768;

QString qtPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// True when an SVG document may draw text: a text element (with or without a namespace prefix)
// or compressed content that cannot be looked into here.
bool mayHoldText(const QByteArray& data) {
    if (data.startsWith("\x1f\x8b")) return true;
    static const QRegularExpression text(QStringLiteral(R"(<([A-Za-z_][\w.-]*:)?text)"));
    return QString::fromUtf8(data).contains(text);
}

QImage drawSvg(const std::filesystem::path& path, double maxPixelSize) {
    if (!std::isfinite(maxPixelSize) || maxPixelSize <= 0) return {};
    const std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) return {};
    const QByteArray data = QByteArray::fromStdString(*bytes);
    // Text in an SVG needs fonts, and fonts need a GUI application: without one Qt aborts.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && mayHoldText(data)) {
        return {};
    }
    QSvgRenderer renderer(data);
    if (!renderer.isValid()) return {};
    QSizeF natural = renderer.defaultSize();
    if (natural.width() <= 0 || natural.height() <= 0) natural = QSizeF(512, 512);
    const double factor = std::min(maxPixelSize / natural.width(), maxPixelSize / natural.height());
    const double width = std::trunc(natural.width() * factor);
    const double height = std::trunc(natural.height() * factor);
    if (!(width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide)) return {};
    QImage image(static_cast<int>(width), static_cast<int>(height),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    return image;
}

QImage decodeRaster(const std::filesystem::path& path, double maxPixelSize) {
    const double bounded = std::isfinite(maxPixelSize) ? std::clamp(maxPixelSize, 0.0, kLargestSide)
                                                       : (maxPixelSize > 0 ? kLargestSide : 0.0);
    const int limit = std::max(16, static_cast<int>(bounded));

    QImageReader reader(qtPath(path));
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > limit) {
        // The scaled size is given in the stored orientation; the turn comes after.
        const double scale = double(limit) / std::max(stored.width(), stored.height());
        reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                                   std::max(1, int(std::lround(stored.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (std::max(image.width(), image.height()) > limit) {
        image = image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QImage readImageScaled(const std::filesystem::path& path, double maxPixelSize) {
    const std::string extension = lowercaseExtension(path);
    if (extension == "svg" || extension == "svgz") return drawSvg(path, maxPixelSize);
    return decodeRaster(path, maxPixelSize);
}

std::optional<std::string> encodeJpeg(const QImage& image, double quality) {
    if (image.isNull()) return std::nullopt;
    const double bounded = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 1.0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(static_cast<int>(std::lround(bounded * 100)));
    // JPEG has no alpha: a transparent picture is written as it shows over black.
    QImage opaque = image;
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        if (opaque.isNull()) return std::nullopt;
        opaque.fill(Qt::black);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    if (!writer.write(opaque)) return std::nullopt;
    return bytes.toStdString();
}

bool writeJpegAtomically(const std::filesystem::path& path, const QImage& image, double quality) {
    const std::optional<std::string> bytes = encodeJpeg(image, quality);
    return bytes && writeFileAtomically(path, *bytes);
}

}  // namespace pelmora
