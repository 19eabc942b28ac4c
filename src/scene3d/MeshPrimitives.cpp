/*
 * Supplies the outlines of the star, heart and arrow and maps each primitive to a builder with
 * fixed proportions. The outlines are flat, fit within half a unit of the origin and go through
 * extrudePath(), which settles their direction, so they may be listed either way round. The other
 * shapes come straight from the solid builders.
 */
#include <cmath>

#include <QPainterPath>

#include "scene3d/MeshData.h"

namespace pelmora {

Contour MeshData::starOutline(int points, float innerRatio) {
    Contour outline;
    const int count = 2 * points;
    for (int i = 0; i < count; ++i) {
        // Corners start at the top and run clockwise, with tips at even i. Five points give 10
        // corners 36 degrees apart, and a ratio of 0.42 puts the inner ones at radius 0.21.
        const float a = float(i) / float(count) * kTwoPi3D;
        const float radius = i % 2 == 0 ? 0.5f : innerRatio * 0.5f;
        outline.push_back({std::sin(a) * radius, std::cos(a) * radius});
    }
    return outline;
}

Contour MeshData::heartOutline() {
    // Starts at the lower tip, climbs the left lobe to the notch at (0, 0.28) and returns by
    // mirrored control points.
    QPainterPath path(QPointF(0, -0.48));
    path.cubicTo(QPointF(-0.12, -0.36), QPointF(-0.5, -0.16), QPointF(-0.5, 0.08));
    path.cubicTo(QPointF(-0.5, 0.44), QPointF(-0.06, 0.5), QPointF(0, 0.28));
    path.cubicTo(QPointF(0.06, 0.5), QPointF(0.5, 0.44), QPointF(0.5, 0.08));
    path.cubicTo(QPointF(0.5, -0.16), QPointF(0.12, -0.36), QPointF(0, -0.48));
    path.closeSubpath();
    std::vector<Contour> contours = Polygon2D::flattenPath(path, 0.002f);
    return contours.empty() ? Contour{} : contours.front();
}

Contour MeshData::arrowOutline() {
    return {{-0.5f, 0.12f}, {0.1f, 0.12f},  {0.1f, 0.3f},  {0.5f, 0},
            {0.1f, -0.3f},  {0.1f, -0.12f}, {-0.5f, -0.12f}};
}

MeshData MeshData::makePrimitive(Primitive3D primitive) {
    switch (primitive) {
    case Primitive3D::cube: return makeRoundedBox(2, {1, 1, 1}, 0.015f);
    case Primitive3D::roundedCube: return makeRoundedBox(6, {1, 1, 1}, 0.14f);
    case Primitive3D::sphere: return makeSphere(40, 64, 0.5f);
    case Primitive3D::torus: return makeTorus(72, 28, 0.36f, 0.14f);
    case Primitive3D::cylinder: return makeCylinder(CylinderKind::cylinder, 0.5f, 1, 0.04f);
    case Primitive3D::cone: return makeCone(0.5f, 1);
    case Primitive3D::capsule: return makeCapsule(0.25f, 1);
    case Primitive3D::plane: {
        MeshData plate = makeRoundedBox(1, {1, 1, 0.002f}, 0.0005f);
        plate.doubleSided = true;
        return plate;
    }
    case Primitive3D::gem: return makeGem(10);
    case Primitive3D::coin: return makeCylinder(CylinderKind::coin, 0.5f, 0.1f, 0.02f);
    // Without a rect, the uv range spans the star's own bounding box.
    case Primitive3D::star: return extrudePath({starOutline(5, 0.42f)}, std::nullopt, 0.28f, 0.05f);
    case Primitive3D::heart: return extrudePath({heartOutline()}, std::nullopt, 0.3f, 0.06f);
    case Primitive3D::crown: return makeCrown(5);
    case Primitive3D::ring: return makeTorus(72, 28, 0.42f, 0.05f);
    // The radius is half the thickness of 0.2, so the rim is a full half circle.
    case Primitive3D::pill: return makeRoundedBox(6, {1, 0.36f, 0.2f}, 0.1f);
    case Primitive3D::arrow: return extrudePath({arrowOutline()}, std::nullopt, 0.22f, 0.035f);
    }
    // Reached only by a value outside the cases above, which is drawn as the plain cube.
    return makeRoundedBox(2, {1, 1, 1}, 0.015f);
}

}  // namespace pelmora
