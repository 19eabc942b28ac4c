/*
 * Answers size, orientation and alpha questions about an image file as cheaply as the format
 * allows. SVG is turned away, Photoshop files go to their own composite reader, and the rest go
 * through QImageReader, which decodes pixels only when the header leaves the size or the
 * transparency open.
 */
#include "platform/imaging/ImageProbe.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include "platform/core/FileNames.h"
#include "platform/imaging/PhotoshopComposite.h"

namespace pelmora {
namespace {

QString qtPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// Values 5 to 8 must stay the quarter-turned ones, as ImageProperties swaps width and height by
// that range. No transformation gives 1.
int exifOrientation(QImageIOHandler::Transformations transformation) {
    switch (transformation) {
        case QImageIOHandler::TransformationMirror:
            return 2;
        case QImageIOHandler::TransformationRotate180:
            return 3;
        case QImageIOHandler::TransformationFlip:
            return 4;
        case QImageIOHandler::TransformationFlipAndRotate90:
            return 5;
        case QImageIOHandler::TransformationRotate90:
            return 6;
        case QImageIOHandler::TransformationMirrorAndRotate90:
            return 7;
        case QImageIOHandler::TransformationRotate270:
            return 8;
        default:
            return 1;
    }
}

// Formats whose header does not settle transparency: palettes may hold transparent entries.
bool needsPixelsForAlpha(QImage::Format format) {
    // An invalid format means the reader could not tell it in advance.
    return format == QImage::Format_Invalid || format == QImage::Format_Indexed8 ||
           format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

bool isVectorFormat(const QByteArray& format) {
    return format == "svg" || format == "svgz";
}

}  // namespace

std::optional<ImageProperties> readImageProperties(const std::filesystem::path& path) {
    const std::string extension = lowercaseExtension(path);
    if (extension == "svg" || extension == "svgz") return std::nullopt;
    if (isPhotoshopExtension(path)) {
        const auto info = readPhotoshopCompositeInfo(path);
        // Orientation keeps its default of 1 on this path.
        if (!info) return std::nullopt;
        ImageProperties properties;
        properties.pixelWidth = info->width;
        properties.pixelHeight = info->height;
        properties.hasAlpha = info->hasAlpha;
        return properties;
    }

    QImageReader reader(qtPath(path));
    // Keeps read() from turning the picture, so a size taken from it is as stored: 4000 x 3000
    // with orientation 6 stays so here, and orientedWidth() gives 3000.
    reader.setAutoTransform(false);
    // The format is checked again because SVG content may sit under another extension.
    if (!reader.canRead() || isVectorFormat(reader.format())) return std::nullopt;

    ImageProperties properties;
    properties.orientation = exifOrientation(reader.transformation());
    QSize size = reader.size();
    QImage::Format format = reader.imageFormat();
    if (!size.isValid() || needsPixelsForAlpha(format)) {
        const QImage image = reader.read();
        if (image.isNull()) return std::nullopt;
        size = image.size();
        properties.hasAlpha = image.hasAlphaChannel();
    } else {
        // Tells whether the format carries alpha, so a picture with every pixel opaque can still
        // report true.
        properties.hasAlpha = QImage::toPixelFormat(format).alphaUsage() == QPixelFormat::UsesAlpha;
    }
    properties.pixelWidth = size.width();
    properties.pixelHeight = size.height();
    return properties;
}

}  // namespace pelmora
