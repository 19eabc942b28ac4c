/*
 * Turns picture files and encoded bytes into QImages, reduces them, and encodes them as PNG or
 * JPEG. `readImageScaled` chooses by extension: SVG is drawn by Qt's renderer, HEIF goes through
 * libheif, Photoshop files through their composite reader, and the rest through QImageReader.
 * Loaded pictures end up in a 32-bit format, premultiplied where they have alpha, which
 * `fitWithin` can average directly. Failures come back as a null image, an empty optional or
 * false.
 */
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
#include <opencv2/imgproc.hpp>

#include "platform/core/AtomicFile.h"
#include "platform/core/FileNames.h"
#include "platform/imaging/PhotoshopComposite.h"

namespace pelmora {
namespace {

// Sides beyond this are refused rather than allocated.
constexpr double kLargestSide = 32768;

// Goes through Qt's own file name decoding, so that Qt can turn the string back into the same name
// when it opens the file.
QString qtPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// True when an SVG document may draw text: a text element (with or without a namespace prefix)
// or compressed content that cannot be looked into here.
bool mayHoldText(const QByteArray& data) {
    if (data.startsWith("\x1f\x8b")) return true;
    // Deliberately broad: `<text`, `<svg:text` and also `<textPath` match, even inside a comment.
    // A false match only costs the drawing when there is no GUI application, while a missed one
    // would abort the process.
    static const QRegularExpression text(QStringLiteral(R"(<([A-Za-z_][\w.-]*:)?text)"));
    return QString::fromUtf8(data).contains(text);
}

// From memory: the renderer gets no base address, so the document can name no other file.
QImage drawSvgBytes(std::string_view bytes, double maxPixelSize) {
    if (!std::isfinite(maxPixelSize) || maxPixelSize <= 0) return {};
    const QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Text in an SVG needs fonts, and fonts need a GUI application: without one Qt aborts.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && mayHoldText(data)) {
        return {};
    }
    QSvgRenderer renderer(data);
    if (!renderer.isValid()) return {};
    QSizeF natural = renderer.defaultSize();
    if (natural.width() <= 0 || natural.height() <= 0) natural = QSizeF(512, 512);
    // The smaller ratio makes both sides fit: 200 x 100 into 500 gives min(2.5, 5) = 2.5, so 500 x
    // 250.
    const double factor = std::min(maxPixelSize / natural.width(), maxPixelSize / natural.height());
    const double width = std::trunc(natural.width() * factor);
    const double height = std::trunc(natural.height() * factor);
    // Truncation can leave a thin drawing without a side: 1000 x 1 into 100 gives a height of 0.1,
    // cut to 0, and nothing is drawn. Written as a negation so that a NaN is refused as well.
    if (!(width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide)) return {};
    QImage image(static_cast<int>(width), static_cast<int>(height),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // A new QImage holds uninitialised memory, and the drawing need not cover all of it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    // Ends painting before the image is handed out, as the painter is still in scope at the
    // return.
    painter.end();
    return image;
}

// HEIC and HEIF pictures, which Qt has no reader for: decoded by libheif with the file's own
// turns and mirrors applied, so the picture comes upright.
QImage decodeHeif(const std::filesystem::path& path) {
    // Owns the libheif objects, so each early return below releases whatever had been made by
    // then, the context last.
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
    // The steps depend on each other, and `||` stops at the first failure, so no step runs on a
    // handle the previous one did not deliver.
    if (heif_context_read_from_file(heif.context, path.c_str(), nullptr).code != heif_error_Ok ||
        heif_context_get_primary_image_handle(heif.context, &heif.handle).code != heif_error_Ok ||
        heif_decode_image(heif.handle, &heif.image, heif_colorspace_RGB,
                          heif_chroma_interleaved_RGBA, nullptr)
                .code != heif_error_Ok) {
        return {};
    }
    const int width = heif_image_get_width(heif.image, heif_channel_interleaved);
    const int height = heif_image_get_height(heif.image, heif_channel_interleaved);
    // Rows may be padded, so the distance between them comes from libheif rather than from the
    // width.
    int stride = 0;
    const std::uint8_t* data =
        heif_image_get_plane_readonly(heif.image, heif_channel_interleaved, &stride);
    if (!data || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
        return {};
    }
    // Only borrows the decoded pixels, which `heif` releases on return; the result must therefore
    // not share them.
    const QImage view(data, width, height, stride, QImage::Format_RGBA8888);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);  // a deep copy
}

QImage decodeRaster(const std::filesystem::path& path, double maxPixelSize) {
    // An infinite size means the largest side allowed, and NaN fails the `> 0` test and becomes 0.
    // With the floor of 16 below, 1000.7 gives a limit of 1000, while 5, NaN and negative sizes
    // give 16.
    const double bounded = std::isfinite(maxPixelSize) ? std::clamp(maxPixelSize, 0.0, kLargestSide)
                                                       : (maxPixelSize > 0 ? kLargestSide : 0.0);
    const int limit = std::max(16, static_cast<int>(bounded));
    const std::string extension = lowercaseExtension(path);
    if (extension == "heic" || extension == "heif" || isPhotoshopExtension(path)) {
        QImage image = isPhotoshopExtension(path) ? readPhotoshopComposite(path) : decodeHeif(path);
        if (image.isNull()) return {};
        // These decoders deliver the full size, so reduction comes afterwards; smaller pictures
        // are left as they are.
        if (std::max(image.width(), image.height()) > limit) {
            image = image.scaled(limit, limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        return image;
    }

    QImageReader reader(qtPath(path));
    reader.setAutoTransform(true);
    // Read from the header before decoding; it is invalid when the format cannot tell its size in
    // advance.
    const QSize stored = reader.size();
    if (stored.isValid() && std::max(stored.width(), stored.height()) > limit) {
        // The scaled size is given in the stored orientation; the turn comes after.
        const double scale = double(limit) / std::max(stored.width(), stored.height());
        // 6000 x 4000 with a limit of 1500 is read as 1500 x 1000. The lower bound of 1 keeps a
        // very thin picture from rounding to a side of 0.
        reader.setScaledSize(QSize(std::max(1, int(std::lround(stored.width() * scale))),
                                   std::max(1, int(std::lround(stored.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Catches pictures whose size was not known before decoding.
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

QImage drawSvg(const std::filesystem::path& path, double maxPixelSize) {
    // Checked here too, so that a size that can draw nothing does not cost reading the file.
    if (!std::isfinite(maxPixelSize) || maxPixelSize <= 0) return {};
    const std::optional<std::string> bytes = readWholeFile(path);
    if (!bytes) return {};
    return drawSvgBytes(*bytes, maxPixelSize);
}

}  // namespace

QImage drawSvgImage(const std::filesystem::path& path, double maxPixelSize) {
    return drawSvg(path, maxPixelSize);
}

QImage drawSvgData(std::string_view bytes, double maxPixelSize) {
    return drawSvgBytes(bytes, maxPixelSize);
}

bool looksLikeSvg(std::string_view bytes) {
    // Only this much is searched: when the root element starts later, the answer is false.
    std::string_view head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096));
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    // Past white space, an XML prolog, comments, a document type and processing instructions,
    // the first element must be the SVG root.
    for (;;) {
        const std::size_t start = head.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) return false;
        head.remove_prefix(start);
        // Moves `head` behind the next `end`. False when it does not occur in what is left, which
        // makes the whole test fail.
        const auto skipPast = [&head](std::string_view end) {
            const std::size_t found = head.find(end);
            if (found == std::string_view::npos) return false;
            head.remove_prefix(found + end.size());
            return true;
        };
        // Must be tested before the plain `<!` below, since a comment may contain `>` before its
        // end.
        if (head.substr(0, 4) == "<!--") {
            if (!skipPast("-->")) return false;
        } else if (head.substr(0, 2) == "<?" || head.substr(0, 2) == "<!") {
            if (!skipPast(">")) return false;
        } else {
            if (head.substr(0, 4) != "<svg") return false;
            // The name has to end here: `<svg>` and `<svg width` pass, `<svgfoo` and `<svg:svg` do
            // not. A head that stops right after the name counts as a match.
            return head.size() == 4 || std::string_view(" \t\r\n>/").find(head[4]) != std::string_view::npos;
        }
    }
}

QImage readImageScaled(const std::filesystem::path& path, double maxPixelSize) {
    // The extension alone decides here; the content is not examined, so an SVG under another name
    // goes to the raster readers.
    const std::string extension = lowercaseExtension(path);
    if (extension == "svg" || extension == "svgz") return drawSvg(path, maxPixelSize);
    return decodeRaster(path, maxPixelSize);
}

QImage decodeImageData(std::string_view bytes) {
    // Wraps the caller's bytes without copying; they only have to live until this function
    // returns.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // Refuses oversized pictures before their pixels are decoded, if the format states its size up
    // front.
    if (stored.isValid() && (stored.width() > kLargestSide || stored.height() > kLargestSide))
        return {};
    QImage image = reader.read();
    if (image.isNull()) return {};
    // Goes by the format or colour table, not the pixels: a picture that has an alpha channel but
    // is opaque throughout stays premultiplied ARGB.
    if (!image.hasAlphaChannel()) {
        return image.format() == QImage::Format_RGB32 ? image
                                                      : image.convertToFormat(QImage::Format_RGB32);
    }
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage fitWithin(const QImage& image, int maxSide) {
    const int longer = std::max(image.width(), image.height());
    // Callers may pass a null picture or a limit below 1 and get their image back unchanged.
    if (image.isNull() || maxSide < 1 || longer <= maxSide) return image;
    const double scale = double(maxSide) / longer;
    // 4000 x 3000 with a limit of 1000 gives 1000 x 750; the clamp keeps the short side of a
    // narrow picture at 1 or more.
    const int width = std::clamp(int(std::lround(image.width() * scale)), 1, maxSide);
    const int height = std::clamp(int(std::lround(image.height() * scale)), 1, maxSide);
    QImage source = image;
    if (source.format() != QImage::Format_RGB32 &&
        source.format() != QImage::Format_ARGB32_Premultiplied)
        source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(width, height, source.format());
    if (out.isNull()) return {};
    // Both 32-bit formats keep four bytes a pixel; premultiplied channels average correctly.
    const cv::Mat from(source.height(), source.width(), CV_8UC4,
                       const_cast<uchar*>(source.constBits()),
                       static_cast<std::size_t>(source.bytesPerLine()));
    cv::Mat to(height, width, CV_8UC4, out.bits(), static_cast<std::size_t>(out.bytesPerLine()));
    // `to` already has the requested size and type, so OpenCV keeps its buffer and writes straight
    // into `out`.
    cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
    return out;
}

std::optional<std::string> encodePng(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is named because a buffer has no file name to derive it from.
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return std::nullopt;
    return bytes.toStdString();
}

std::optional<std::string> encodeJpeg(const QImage& image, double quality) {
    if (image.isNull()) return std::nullopt;
    // NaN and infinities count as the best quality. Qt expects 0 to 100, so 0.85 becomes 85.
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
        // The painter ends with this block, before the writer reads `opaque`.
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    if (!writer.write(opaque)) return std::nullopt;
    return bytes.toStdString();
}

bool writeJpegAtomically(const std::filesystem::path& path, const QImage& image, double quality) {
    const std::optional<std::string> bytes = encodeJpeg(image, quality);
    // When encoding fails the file is not touched at all.
    return bytes && writeFileAtomically(path, *bytes);
}

}  // namespace pelmora
