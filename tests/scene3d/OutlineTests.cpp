/*
 * Checks the path from flat outlines to solid meshes: flattening curves, cleaning, nesting and
 * bridging contours, cutting them into triangles and extruding them with bevels. Small builders
 * make circles and squares of known direction and size, so point counts and areas can be worked
 * out by hand. For random polygons GLU's tessellator measures the same contours as a second
 * opinion; its callbacks add up area in a struct handed through as polygon data. The bevel test
 * welds its meshes first, then looks at closedness and volume.
 */
#include <gtest/gtest.h>

#include <GL/glu.h>

#include <cmath>
#include <random>

#include <QPainterPath>

#include "scene3d/MeshData.h"
#include "scene3d/MeshChecks.h"
#include "scene3d/Polygon2D.h"

namespace pelmora {
namespace {

// The first point lies at angle 0, at centre.x + radius, in both directions; clockwise just
// negates the angle. The bridging test relies on this to know the hole's rightmost point.
Contour makeCircle(int sides, float radius, Point2 centre = {}, bool clockwise = false) {
    Contour c;
    for (int i = 0; i < sides; ++i) {
        const double a = (clockwise ? -1 : 1) * 2 * M_PI * i / sides;
        c.push_back({centre.x + radius * float(std::cos(a)), centre.y + radius * float(std::sin(a))});
    }
    return c;
}

// Counter-clockwise from the lower left corner. half is half a side, so makeSquare(0.4f) has area
// 0.8 × 0.8 = 0.64.
Contour makeSquare(float half, Point2 centre = {}) {
    return {{centre.x - half, centre.y - half}, {centre.x + half, centre.y - half},
            {centre.x + half, centre.y + half}, {centre.x - half, centre.y + half}};
}

// Adds signed areas, so a clockwise triangle lowers the sum instead of passing unnoticed. The flag
// tolerates areas down to -1e-9, which lets slivers of no area through.
double sumTriangleAreas(const Contour& points, const std::vector<std::uint32_t>& triangles,
                        bool* allCounterClockwise = nullptr) {
    double sum = 0;
    if (allCounterClockwise) *allCounterClockwise = true;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const Point2 a = points[triangles[t]], b = points[triangles[t + 1]], c = points[triangles[t + 2]];
        // Widened to double before subtracting, so that float rounding does not pile up over many
        // triangles.
        const double area = 0.5 * ((double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x));
        if (allCounterClockwise && area < -1e-9) *allCounterClockwise = false;
        sum += area;
    }
    return sum;
}

// GLU's tessellator as the peer: the area its triangles cover under the odd winding rule.
struct GluTessellation {
    std::vector<std::array<double, 3>> current;
    double area = 0;
    GLenum mode = 0;
    std::vector<std::array<double, 3>> stored;  // outlives the tessellation
};

// GLU may send several primitives for one polygon, so the vertices of the previous one are dropped
// here.
void gluBeginCallback(GLenum mode, void* data) {
    auto* tess = static_cast<GluTessellation*>(data);
    tess->mode = mode;
    tess->current.clear();
}
// vertex is the pointer given as the last argument of gluTessVertex, hence an element of stored.
void gluVertexCallback(void* vertex, void* data) {
    auto* tess = static_cast<GluTessellation*>(data);
    tess->current.push_back(*static_cast<std::array<double, 3>*>(vertex));
}
// Unsigned, because neighbouring triangles of a strip run in opposite directions and would cancel
// out.
double gluTriangleArea(const std::array<double, 3>& a, const std::array<double, 3>& b,
                       const std::array<double, 3>& c) {
    return 0.5 * std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
}
// Without an edge flag callback GLU is free to send fans and strips as well as separate triangles.
// A fan or strip of n vertices holds n − 2 triangles, so five vertices give three.
void gluEndCallback(void* data) {
    auto* tess = static_cast<GluTessellation*>(data);
    const auto& v = tess->current;
    if (tess->mode == GL_TRIANGLES)
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) tess->area += gluTriangleArea(v[i], v[i + 1], v[i + 2]);
    else if (tess->mode == GL_TRIANGLE_FAN)
        for (std::size_t i = 1; i + 1 < v.size(); ++i) tess->area += gluTriangleArea(v[0], v[i], v[i + 1]);
    else if (tess->mode == GL_TRIANGLE_STRIP)
        for (std::size_t i = 0; i + 2 < v.size(); ++i) tess->area += gluTriangleArea(v[i], v[i + 1], v[i + 2]);
}

// The contours must not cross or touch: no combine callback is set, and GLU needs one to make a
// vertex at a crossing.
double gluCoveredArea(const std::vector<Contour>& contours) {
    GluTessellation tess;
    std::size_t total = 0;
    for (const Contour& c : contours) total += c.size();
    // GLU keeps the pointers passed to it until the polygon ends. Reserving the full count keeps
    // push_back from moving the elements and leaving those pointers dangling.
    tess.stored.reserve(total);
    GLUtesselator* glu = gluNewTess();
    // The _DATA variants pass on the pointer given to gluTessBeginPolygon, which is how the
    // callbacks reach tess.
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(gluBeginCallback));
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(gluVertexCallback));
    gluTessCallback(glu, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(gluEndCallback));
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(glu, 0, 0, 1);
    gluTessBeginPolygon(glu, &tess);
    for (const Contour& c : contours) {
        gluTessBeginContour(glu);
        for (Point2 p : c) {
            tess.stored.push_back({p.x, p.y, 0});
            gluTessVertex(glu, tess.stored.back().data(), tess.stored.back().data());
        }
        gluTessEndContour(glu);
    }
    // Output may be held back until this call, so the area is complete only after it.
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    return tess.area;
}

TEST(Triangulation, SquareWithSquareHoleAndRingOfThirtyTwoSides) {
    const Triangulation square = Polygon2D::triangulate(makeSquare(1), {makeSquare(0.4f)});
    // Bridging a hole repeats two points: 4 + 4 + 2 = 10, and a simple polygon of 10 points makes
    // 10 − 2 = 8 triangles. The ring below gives 32 + 32 + 2 = 66 points and 64 triangles.
    EXPECT_EQ(square.points.size(), 10u);
    EXPECT_EQ(square.triangles.size(), 8u * 3);
    EXPECT_NEAR(sumTriangleAreas(square.points, square.triangles), 4 - 0.64, 1e-5);

    const Contour outer = makeCircle(32, 1), inner = makeCircle(32, 0.5f);
    const Triangulation ring = Polygon2D::triangulate(outer, {inner});
    EXPECT_EQ(ring.points.size(), 66u);
    EXPECT_EQ(ring.triangles.size(), 64u * 3);
    bool counterClockwise = false;
    // Both circles run counter-clockwise, so both signed areas are positive. They are the areas of
    // 32-sided polygons, not of true circles.
    const double expected = Polygon2D::signedArea(outer) - Polygon2D::signedArea(inner);
    EXPECT_NEAR(sumTriangleAreas(ring.points, ring.triangles, &counterClockwise), expected, 1e-5);
    EXPECT_TRUE(counterClockwise);
}

TEST(Triangulation, RandomPolygonsWithHolesCoverTheSameAreaAsGlu) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> radius(0.6f, 1.0f), offset(-0.1f, 0.1f);
    for (int round = 0; round < 40; ++round) {
        const int sides = 8 + round % 20;
        Contour outer;
        // The angle only grows, so the outline cannot cross itself whatever the radii. With eight
        // sides, the fewest, its edges stay at least 0.6 × cos 22.5° ≈ 0.554 from the origin.
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * M_PI * i / sides;
            const float r = radius(random);
            outer.push_back({r * float(std::cos(a)), r * float(std::sin(a))});
        }
        std::vector<Contour> holes;
        // Holes reach at most about 0.52 from the origin and so stay inside the outline. This one
        // ends at x = 0.1 at the latest, and the square below starts at 0.12 at the earliest, so
        // they never overlap. Odd rounds turn it clockwise, which is why areas are compared by
        // absolute value.
        if (round % 3 != 0) holes.push_back(makeCircle(3 + round % 7, 0.2f, {offset(random) - 0.2f, offset(random)}, round % 2));
        if (round % 4 == 1) holes.push_back(makeSquare(0.08f, {0.3f + offset(random), offset(random)}));
        const Triangulation t = Polygon2D::triangulate(outer, holes);
        double expected = std::fabs(Polygon2D::signedArea(outer));
        for (const Contour& h : holes) expected -= std::fabs(Polygon2D::signedArea(h));
        bool counterClockwise = false;
        EXPECT_NEAR(sumTriangleAreas(t.points, t.triangles, &counterClockwise), expected, 1e-4) << round;
        EXPECT_TRUE(counterClockwise) << round;
        // Under the odd rule a point in a hole has winding 2 or 0, depending on the hole's
        // direction, and is left uncovered either way.
        std::vector<Contour> all{outer};
        all.insert(all.end(), holes.begin(), holes.end());
        EXPECT_NEAR(gluCoveredArea(all), expected, 1e-4) << round;
    }
}

TEST(Triangulation, ManyHolesAreAllCut) {
    // A sheet with a 12 × 12 grid of square holes: every point is used, and the triangles
    // cover the sheet less its holes (n + 2h − 2 triangles for n points and h holes).
    std::vector<Contour> holes;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) holes.push_back(makeSquare(0.02f, {-0.55f + 0.1f * x, -0.55f + 0.1f * y}));
    const Triangulation t = Polygon2D::triangulate(makeSquare(1), holes);
    // With 144 holes this is 580 points; the bridges repeat 288 more, giving 868 points and 866
    // triangles.
    const std::size_t points = 4 + 4 * holes.size();
    EXPECT_EQ(t.points.size(), points + 2 * holes.size());
    EXPECT_EQ(t.triangles.size(), (points + 2 * holes.size() - 2) * 3);
    EXPECT_NEAR(sumTriangleAreas(t.points, t.triangles), 4 - 144 * 0.0016, 1e-4);
}

// The middle circle is a hole in the largest, and the smallest is an island within that hole, so
// it starts a group of its own.
TEST(Nesting, ThreeConcentricCirclesMakeTwoGroups) {
    const std::vector<Contour> circles{makeCircle(24, 1), makeCircle(24, 0.6f), makeCircle(24, 0.3f)};
    const std::vector<ContourGroup> groups = Polygon2D::nest(circles);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].holes.size(), 1u);
    EXPECT_EQ(groups[0].outer, circles[0]);
    EXPECT_EQ(groups[1].outer, circles[2]);
    EXPECT_TRUE(groups[1].holes.empty());
}

TEST(Cleaning, DropsRepeatsAndCollinearPointsButKeepsThree) {
    Contour repeated = makeSquare(1);
    repeated.push_back(repeated.front());
    EXPECT_EQ(Polygon2D::clean(repeated).size(), 4u);
    Contour withMidpoint = makeSquare(1);
    // (0, −1) lies halfway along the bottom edge. Removing it must leave the other corners in
    // their order and starting point.
    withMidpoint.insert(withMidpoint.begin() + 1, Point2{0, -1});
    EXPECT_EQ(Polygon2D::clean(withMidpoint), makeSquare(1));
    const Contour line{{0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(Polygon2D::clean(line).size(), 3u);
    // No cap for a line, but walls: three edges of one quad each.
    const MeshData wall = MeshData::extrudePath({line}, std::nullopt, 0.2f, 0);
    // The third edge is the closing one, from (2, 0) back to (0, 0).
    EXPECT_EQ(wall.indices.size(), 3u * 6);
    EXPECT_TRUE(MeshData::extrudePath({{{0, 0}, {1, 1}}}, std::nullopt, 1, 0).vertices.empty());
}

TEST(Bridging, AHoleWithNothingToItsRightJoinsTheNearestPoint) {
    const Contour outer = makeSquare(1);
    // The hole runs against the outer contour, so that the merged outline can be walked as one
    // loop. It lies wholly to the right of the square, which ends at x = 1.
    const Contour hole = makeCircle(4, 0.2f, {5, 0}, true);
    const Contour merged = Polygon2D::bridgeHole(outer, hole);
    // The walk enters the hole from one corner and comes back to it, so that corner and the hole's
    // entry point both appear twice: 4 + 4 + 2 = 10.
    ASSERT_EQ(merged.size(), outer.size() + hole.size() + 2);
    // The nearest outer point to the hole's rightmost point (5.2, 0) is the corner (1, −1),
    // the first of the two nearest.
    EXPECT_EQ(merged[1], (Point2{1, -1}));
    EXPECT_NEAR(merged[2].x, 5.2f, 1e-5);
    EXPECT_EQ(merged[2].y, 0);
}

TEST(Extrusion, ClockwiseStarIsCappedFacingPlusZ) {
    const Contour star = MeshData::starOutline(5, 0.42f);
    // A precondition of the test: with a counter-clockwise outline the cap would show nothing
    // about turning the points round.
    ASSERT_LT(Polygon2D::signedArea(star), 0);
    const MeshData mesh = MeshData::makePrimitive(Primitive3D::star);
    int frontCap = 0;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const Vertex3D &a = mesh.vertices[mesh.indices[t]], &b = mesh.vertices[mesh.indices[t + 1]],
                       &c = mesh.vertices[mesh.indices[t + 2]];
        // A normal of exactly +z on all three corners picks out the flat front cap and skips walls
        // and bevels.
        if (a.normal == Vector3{0, 0, 1} && b.normal == a.normal && c.normal == a.normal) {
            ++frontCap;
            EXPECT_GT(cross(b.position - a.position, c.position - a.position).z, 0);
            EXPECT_FLOAT_EQ(a.position.z, 0.14f);
        }
    }
    // Ten outline points give 10 − 2 triangles.
    EXPECT_EQ(frontCap, 8);
}

TEST(Extrusion, BevelInsetsTheCapsAndIsLimitedByTheDepth) {
    struct Case {
        float depth;
        float bevel;
        float inset;
    };
    // The second case asks for more bevel than the depth allows: it is held to 0.45 × 0.28 =
    // 0.126, which puts the cap's edge at 0.874.
    for (Case c : {Case{0.28f, 0.05f, 0.05f}, Case{0.28f, 1, 0.45f * 0.28f}, Case{0.3f, 0, 0}}) {
        const MeshData mesh = MeshData::extrudePath({makeSquare(1)}, std::nullopt, c.depth, c.bevel);
        testing::expectValidMesh(mesh, "square");
        float capEdge = 0;
        for (const Vertex3D& v : mesh.vertices)
            if (v.normal == Vector3{0, 0, 1}) {
                EXPECT_FLOAT_EQ(v.position.z, c.depth / 2);
                capEdge = std::max(capEdge, v.position.x);
            }
        EXPECT_NEAR(capEdge, 1 - c.inset, 1e-5) << c.bevel;
        // The bevel cuts into the caps, while the sides keep the outline's full size.
        EXPECT_NEAR(mesh.bounds().max.x, 1, 1e-6);
        // uv over the outline's own bounds.
        for (const Vertex3D& v : mesh.vertices) {
            EXPECT_GE(v.uv.x, -1e-6f);
            EXPECT_LE(v.uv.x, 1 + 1e-6f);
        }
        // Vertices at one place with different normals or uv count as separate until welded, and
        // their edges would look open.
        const testing::WeldedMesh welded = testing::weldMesh(mesh);
        EXPECT_EQ(testing::countOpenEdges(welded), 0);
        // The volume is signed, so a mesh wound inside out fails too. The margin of 15% leaves
        // room for the bevel: a straight one of 0.126 on both faces takes off about 11%.
        EXPECT_NEAR(testing::enclosedVolume(welded), 4 * c.depth, 4 * c.depth * 0.15);
    }
    // A rectangle larger than the outline: the outline shows only its part of the picture.
    const MeshData part = MeshData::extrudePath({makeSquare(1)}, MeshData::Rect{-1, -1, 4, 4}, 0.2f, 0);
    float largestU = 0;
    for (const Vertex3D& v : part.vertices) largestU = std::max(largestU, v.uv.x);
    // The outline's right edge is 2 units into a rectangle 4 wide: (1 + 1) / 4 = 0.5.
    EXPECT_FLOAT_EQ(largestU, 0.5f);
}

TEST(Flattening, CurvesBecomeStepsAndSubpathsBecomeContours) {
    QPainterPath path;
    path.addRect(0, 0, 10, 10);
    path.moveTo(20, 0);
    path.cubicTo(30, 0, 30, 10, 20, 10);
    path.closeSubpath();
    const std::vector<Contour> contours = Polygon2D::flattenPath(path, 0.6f);
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(contours[0].size(), 4u);
    // 30 is the length of the curve's control polygon, three legs of 10. That gives sqrt(50) × 1.5
    // ≈ 10.6, cut to 10 steps, and so 11 points with the start.
    const int steps = Polygon2D::curveSteps(30, 0.6f);
    EXPECT_EQ(steps, int(std::sqrt(30 / 0.6) * 1.5));
    EXPECT_EQ(contours[1].size(), std::size_t(steps) + 1);
    // The step count is held between 2 and 24: a curve of no length still gets two, and the last
    // case would otherwise ask for about 15000.
    EXPECT_EQ(Polygon2D::curveSteps(0, 1), 2);
    EXPECT_EQ(Polygon2D::curveSteps(100000, 0.001f), 24);
}

}  // namespace
}  // namespace pelmora
