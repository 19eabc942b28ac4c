#include "platform/imaging/Distortions.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Finite.h"
#include "platform/imaging/ImageCombine.h"

namespace pelmora {
namespace {

// The source of a pixel at offset (dx, dy) from the centre and distance d < R, as an offset.
template <class F>
Image radialWarp(const Image& image, ImagePoint c, double R, double sourceRadius, F sourceOffset) {
    const double S = sourceRadius;
    const ImageRect reach = ImageRect::make(c.x - S, c.y - S, 2 * S, 2 * S);
    return remapped(image, image.extent(), reach,
                    [c, R, sourceOffset](double x, double y, std::size_t n, float* sx, float* sy) {
                        const double dy = y - c.y;
                        for (std::size_t i = 0; i < n; ++i) {
                            const double px = x + double(i);
                            const double dx = px - c.x;
                            const double d = std::sqrt(dx * dx + dy * dy);
                            double ox = dx, oy = dy;
                            if (d < R) sourceOffset(dx, dy, d / R, ox, oy);
                            sx[i] = float(c.x + ox);
                            sy[i] = float(c.y + oy);
                        }
                    });
}

bool valid(const Image& image, ImagePoint c, double radius, double amount) {
    return !image.isEmpty() && finite(c.x) && finite(c.y) && finite(radius) && finite(amount);
}

}  // namespace

Image twirled(const Image& image, ImagePoint centre, double radius, double angle) {
    if (!valid(image, centre, radius, angle)) return {};
    if (radius <= 0 || angle == 0) return image;
    return radialWarp(image, centre, radius, radius,
                      [angle](double dx, double dy, double t, double& ox, double& oy) {
                          const double a = -angle * (1 - t) * (1 - t);
                          const double cs = std::cos(a), sn = std::sin(a);
                          ox = cs * dx - sn * dy;
                          oy = sn * dx + cs * dy;
                      });
}

Image pinched(const Image& image, ImagePoint centre, double radius, double scale) {
    if (!valid(image, centre, radius, scale)) return {};
    if (radius <= 0 || scale == 0) return image;
    const double e = 1 / (1 + std::max(scale, 0.0));
    return radialWarp(image, centre, radius, radius,
                      [e](double dx, double dy, double t, double& ox, double& oy) {
                          if (t <= 0) return;
                          const double k = std::pow(t, e) / t;
                          ox = dx * k;
                          oy = dy * k;
                      });
}

Image bumped(const Image& image, ImagePoint centre, double radius, double scale) {
    if (!valid(image, centre, radius, scale)) return {};
    if (radius <= 0 || scale == 0) return image;
    return radialWarp(image, centre, radius, radius * (1 + std::max(-scale, 0.0)),
                      [scale](double dx, double dy, double t, double& ox, double& oy) {
                          const double u = 1 - t * t;
                          const double k = 1 - scale * u * u;
                          ox = dx * k;
                          oy = dy * k;
                      });
}

}  // namespace pelmora
