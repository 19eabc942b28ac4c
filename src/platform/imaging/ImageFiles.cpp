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
#include <cstdint>

#include <libheif/heif.h>

#include "platform/core/AtomicFile.h"
#include "platform/core/FileNames.h"
#include "platform/imaging/PhotoshopComposite.h"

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

// HEIC and HEIF pictures, which Qt has no reader for: decoded by libheif with the file's own
// turns and mirrors applied, so the picture comes upright.
QImage decodeHeif(const std::filesystem::path& path) {
    struct Context {
        heif_context* context = heif_context_alloc();
        heif_image_handle* handle = nullptr;
        heif_image* image = nullptr;
        ~Context() {
            if (image) heif_image_release(image);
            if (handle) heif_image_handle_release(handle);
            if (context) heif_context_free(context);
        }
    } heif;
    if (!heif.context) return {};
    if (heif_context_read_from_file(heif.context, path.c_str(), nullptr).code != heif_error_Ok ||
        heif_context_get_primary_image_handle(heif.context, &heif.handle).code != heif_error_Ok ||
        heif_decode_image(heif.handle, &heif.image, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
                .code != heif_error_Ok) {
        return {};
    }
    const int width = heif_image_get_width(heif.image, heif_channel_interleaved);
    const int height = heif_image_get_height(heif.image, heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* data =
        heif_image_get_plane_readonly(heif.image, heif_channel_interleaved, &stride);
    if (!data || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
        return {};
    }
    const QImage view(data, width, height, stride, QImage::Format_RGBA8888);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // a deep copy
}

QImage decodeRaster(const std::filesystem::path& path, double maxPixelSize) {
    const double bounded = std::isfinite(maxPixelSize) ? std::clamp(maxPixelSize, 0.0, kLargestSide)
                                                       : (maxPixelSize > 0 ? kLargestSide : 0.0);
    const int limit = std::max(16, static_cast<int>(bounded));
    const std::string extension = lowercaseExtension(path);
    if (extension == "heic" || extension == "heif" || isPhotoshopExtension(path)) {
        QImage image = isPhotoshopExtension(path) ? readPhotoshopComposite(path) : decodeHeif(path);
        if (image.isNull()) return {};
        if (std::max(image.width(), image.height()) > limit) {
            image = image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return image;
    }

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
    // An opaque 32-bit picture already is premultiplied (its alpha bytes are all 0xFF): no copy.
    if (image.format() == QImage::Format_RGB32 &&
        image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied)) {
        return image;
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QImage drawSvgImage(const std::filesystem::path& path, double maxPixelSize) {
    return drawSvg(path, maxPixelSize);
}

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
