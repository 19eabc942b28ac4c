#include "platform/qr/QREncoder.h"

#include <limits>
#include <memory>

#include <qrencode.h>

namespace pelmora {

std::optional<QImage> encodeQRModules(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    // 8-bit data mode: the bytes are encoded as they are, a NUL included.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0) return std::nullopt;
    const int side = code->width;
    QImage modules(side, side, QImage::Format_Grayscale8);
    if (modules.isNull()) return std::nullopt;
    for (int y = 0; y < side; ++y) {
        uchar* row = modules.scanLine(y);
        for (int x = 0; x < side; ++x) row[x] = (code->data[y * side + x] & 1) ? 0 : 255;
    }
    return modules;
}

}  // namespace pelmora
