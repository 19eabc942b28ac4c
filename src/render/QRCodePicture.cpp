/*
 * Turns a text into an enlarged QR picture: render gets the modules from encodeQRModules and
 * copies each into a square of pixels, and makePNG encodes the result, passing on any failure as
 * nullopt.
 */
#include "render/QRCodePicture.h"

#include <QColorSpace>

#include "platform/qr/QREncoder.h"
#include "render/ImageEncoders.h"

namespace pelmora::QRCodePicture {

std::optional<QImage> render(std::string_view text) {
    const std::optional<QImage> modules = encodeQRModules(text);
    if (!modules) return std::nullopt;
    // Multiplied in 64 bits so that the size check sees the true product: 29 modules give 696
    // pixels.
    const qint64 scaled = qint64(modules->width()) * moduleSide;
    if (scaled <= 0 || scaled >= maxSide) return std::nullopt;
    const int side = static_cast<int>(scaled);
    QImage picture(side, side, QImage::Format_RGBA8888);
    if (picture.isNull()) return std::nullopt;
    picture.setColorSpace(QColorSpace(QColorSpace::SRgb));
    // Nearest sampling by hand: each module fills its square exactly, with hard edges.
    for (int y = 0; y < picture.height(); ++y) {
        // Integer division finds the module: row 50 reads module row 2. One byte is read per
        // module.
        const uchar* source = modules->constScanLine(y / moduleSide);
        auto* row = reinterpret_cast<uchar*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const uchar value = source[x / moduleSide];
            row[4 * x + 0] = value;
            row[4 * x + 1] = value;
            row[4 * x + 2] = value;
            row[4 * x + 3] = 255;
        }
    }
    return picture;
}

std::optional<std::string> makePNG(std::string_view text) {
    const std::optional<QImage> picture = render(text);
    if (!picture) return std::nullopt;
    return encodePNG(*picture);
}

}  // namespace pelmora::QRCodePicture
