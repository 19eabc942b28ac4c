#include "render/ImageEncoders.h"

#include <QBuffer>
#include <QImageWriter>

#include "platform/imaging/ImageFiles.h"

namespace pelmora {

std::optional<std::string> encodePNG(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return std::nullopt;
    return bytes.toStdString();
}

std::optional<std::string> encodeJPEG(const QImage& image, double quality) {
    return encodeJpeg(image, quality);
}

}  // namespace pelmora
