#pragma once
// A 4000 x 3000 picture with smooth shading and fine grain, as a photograph has, in JPEG
// (quality 92). A Qt application must exist before the first call.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace pelmora::bench {

inline std::string photoJpeg(unsigned seed) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random() % 24);
            const int r = int(128 + 100 * std::sin(x / 300.0)) + grain;
            const int g = int(128 + 100 * std::cos(y / 250.0)) + grain;
            const int b = int(128 + 60 * std::sin((x + y) / 500.0)) + grain;
            row[x] = qRgb(std::min(r, 255), std::min(g, 255), std::min(b, 255));
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 92);
    return out.toStdString();
}

}  // namespace pelmora::bench
