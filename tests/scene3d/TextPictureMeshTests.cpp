/*
 * Checks the way from letters and pictures to solid meshes, stage by stage: masks, traced
 * contours, groups of an outline with its holes, and the finished slabs and cushions. Mask rows
 * and contours run upwards while QImage rows run downwards, so several checks also hold that flip
 * in place. The tests draw their pictures themselves, with sizes that make the expected cell and
 * point counts easy to work out. The last tests call the Polygon2D steps directly on small
 * hand-made input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "scene3d/MeshChecks.h"
#include "scene3d/MeshData.h"

namespace pelmora {
namespace {

QImage makeClearPicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill, leftovers could count as opaque.
    image.fill(Qt::transparent);
    return image;
}

QImage makeDiscPicture(int side) {
    QImage image = makeClearPicture(side, side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 40, 40));
    painter.drawEllipse(QRectF(side * 0.1, side * 0.1, side * 0.8, side * 0.8));
    return image;
}

float largestExtent(const MeshData& mesh) {
    const MeshData::Bounds b = mesh.bounds();
    return std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
}

TEST(TextMesh, LetterWithACounterIsOneGroupWithOneHole) {
    const std::vector<Contour> contours = MeshData::glyphOutlines("O", "Avenir Next Heavy");
    const std::vector<ContourGroup> groups = Polygon2D::nest(contours);
    ASSERT_EQ(groups.size(), 1u);
    // The inner outline has to be placed under the outer one; as a group of its own it would turn
    // the counter into a second solid.
    EXPECT_EQ(groups[0].holes.size(), 1u);
}

TEST(TextMesh, LettersAreUprightCentredAndFittedToOne) {
    // L: the stem is on the left and reaches the top; the foot runs right along the bottom.
    const std::vector<Contour> contours = MeshData::glyphOutlines("L", "Avenir Next Heavy");
    ASSERT_FALSE(contours.empty());
    Point2 lo = contours[0][0], hi = lo;
    for (const Contour& c : contours)
        for (Point2 p : c) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    EXPECT_NEAR(lo.x + hi.x, 0, 1e-5);
    EXPECT_NEAR(lo.y + hi.y, 0, 1e-5);
    // Glyphs are in em units: a capital is well under one em wide and tall.
    EXPECT_LT(hi.y - lo.y, 1);
    EXPECT_GT(hi.y - lo.y, 0.5f);
    // The rightmost x is taken in a strip 0.02 high at the top and at the bottom. A mirrored L
    // would have its stem on the right and break the limit of 60 % of the width; an upside-down
    // one would not reach the right edge at the bottom.
    float topRight = lo.x, bottomRight = lo.x;
    for (const Contour& c : contours)
        for (Point2 p : c) {
            if (p.y > hi.y - 0.02f) topRight = std::max(topRight, p.x);
            if (p.y < lo.y + 0.02f) bottomRight = std::max(bottomRight, p.x);
        }
    EXPECT_NEAR(bottomRight, hi.x, 1e-5);
    EXPECT_LT(topRight, lo.x + 0.6f * (hi.x - lo.x));

    // The second family is a made-up name, so a solid must also come out of whatever font is used
    // in its place.
    for (const char* font : {"Avenir Next Heavy", "No Such Font Family 12345"}) {
        const MeshData mesh = MeshData::makeText("Hi", font, 0.25f);
        ASSERT_FALSE(mesh.indices.empty()) << font;
        testing::expectValidMesh(mesh, font);
        EXPECT_NEAR(largestExtent(mesh), 1, 1e-5) << font;
        const testing::WeldedMesh welded = testing::weldMesh(mesh);
        EXPECT_GT(testing::enclosedVolume(welded), 0) << font;
        EXPECT_EQ(testing::countWindingDisagreements(mesh, welded), 0) << font;
    }
    EXPECT_TRUE(MeshData::makeText(" ", "Avenir Next Heavy", 0.2f).vertices.empty());
}

TEST(PictureMesh, OpaqueRectangleBecomesAnOctagonSlab) {
    QImage picture(100, 50, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(10, 200, 30));
    const MeshData::TracedOutlines traced = MeshData::traceOutlines(picture, 320);
    EXPECT_EQ(traced.width, 320);
    EXPECT_EQ(traced.height, 160);
    ASSERT_EQ(traced.contours.size(), 1u);
    // Cutting the corners puts two points in place of each: 4 × 2 = 8. The sides keep their middle
    // parts, so the bounds below are still the full 1 × 0.5.
    EXPECT_EQ(traced.contours[0].size(), 8u);

    const MeshData slab = MeshData::makeExtrudedPicture(picture, 0.3f);
    testing::expectValidMesh(slab, "slab");
    const MeshData::Bounds b = slab.bounds();
    EXPECT_NEAR(b.max.x - b.min.x, 1, 1e-5);
    EXPECT_NEAR(b.max.y - b.min.y, 0.5f, 1e-5);
    EXPECT_NEAR(b.max.z - b.min.z, 0.3f, 1e-5);
    ASSERT_TRUE(slab.texture);
    EXPECT_EQ(slab.texture->size(), picture.size());
    EXPECT_FALSE(slab.doubleSided);
    EXPECT_EQ(testing::countOpenEdges(testing::weldMesh(slab)), 0);
    // The picture spans the mask: the left edge has u = 0, the top v = 0.
    float smallestU = 1, smallestV = 1;
    for (const Vertex3D& v : slab.vertices) {
        smallestU = std::min(smallestU, v.uv.x);
        smallestV = std::min(smallestV, v.uv.y);
    }
    EXPECT_NEAR(smallestU, 0, 1e-6);
    EXPECT_NEAR(smallestV, 0, 1e-6);
}

TEST(PictureMesh, SpecksAreDroppedAndClearPicturesGiveThePlateOrNothing) {
    QImage speck = makeClearPicture(320, 320);
    speck.setPixelColor(100, 100, QColor(0, 0, 0, 255));
    // The mask has one cell per pixel here, so the single pixel gives a single cell, and picture
    // row 100 becomes mask row 319 − 100 = 219.
    const AlphaMask mask = MeshData::alphaMask(speck, 320);
    EXPECT_EQ(std::count(mask.cells.begin(), mask.cells.end(), 1), 1);
    // Row 0 of the mask is the bottom of the picture.
    EXPECT_TRUE(mask.isSet(100, 319 - 100));
    const std::vector<Contour> raw = Polygon2D::traceMask(mask);
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].size(), 4u);
    EXPECT_GT(Polygon2D::signedArea(raw[0]), 0);
    // traceMask still returns the speck as a square of positive area; it is traceOutlines that
    // drops it, so both stages are checked.
    EXPECT_TRUE(MeshData::traceOutlines(speck, 320).contours.empty());

    // With no outline left, the extrusion falls back to a double-sided plate with 150 vertices, as
    // many as the plane primitive has. The inflation below gives an empty mesh instead, so a
    // caller has to expect either result.
    for (const QImage& picture : {speck, makeClearPicture(64, 32)}) {
        const MeshData plate = MeshData::makeExtrudedPicture(picture, 0.2f);
        EXPECT_TRUE(plate.doubleSided);
        EXPECT_FALSE(plate.texture);
        EXPECT_EQ(plate.vertices.size(), 150u);
    }
    const MeshData nothing = MeshData::makeInflatedPicture(makeClearPicture(64, 32), 180, 1);
    EXPECT_TRUE(nothing.vertices.empty());
    EXPECT_TRUE(nothing.indices.empty());
}

TEST(PictureMesh, DiscInflatesToACushionOfTheGivenHeight) {
    const float depth = 0.6f;
    const MeshData cushion = MeshData::makeInflatedPicture(makeDiscPicture(400), 180, depth);
    testing::expectValidMesh(cushion, "cushion");
    ASSERT_TRUE(cushion.texture);
    EXPECT_FLOAT_EQ(cushion.alphaCutoff, 0.45f);
    EXPECT_FALSE(cushion.doubleSided);
    // The middle of the plateau, front and back.
    const Vertex3D* top = nullptr;
    const Vertex3D* bottom = nullptr;
    // Prefers the vertex closest to the z axis; a null best loses to any vertex, so the first one
    // on each side is taken. Vertices at z = 0 belong to neither side.
    auto nearer = [](const Vertex3D* best, const Vertex3D& v) {
        return !best || std::hypot(v.position.x, v.position.y) < std::hypot(best->position.x, best->position.y);
    };
    for (const Vertex3D& v : cushion.vertices) {
        if (v.position.z > 0 && nearer(top, v)) top = &v;
        if (v.position.z < 0 && nearer(bottom, v)) bottom = &v;
    }
    ASSERT_TRUE(top && bottom);
    float highest = 0;
    for (const Vertex3D& v : cushion.vertices) highest = std::max(highest, v.position.z);
    // For depth 0.6 each side rises 0.175 · 0.6 = 0.105. The highest vertex and the middle one
    // agree, so nothing stands above the centre.
    EXPECT_FLOAT_EQ(highest, 0.175f * depth);
    EXPECT_NEAR(top->position.z, 0.175f * depth, 1e-5);
    EXPECT_NEAR(bottom->position.z, -0.175f * depth, 1e-5);
    EXPECT_NEAR(top->normal.z, 1, 1e-6);
    EXPECT_NEAR(bottom->normal.z, -1, 1e-6);
    // The disc spans 0.8 of the picture's side, and the mesh one margin cell more.
    const MeshData::Bounds b = cushion.bounds();
    // With 180 cells along the picture's side one cell is about 0.006, so the margin stays well
    // within the tolerance.
    EXPECT_NEAR(b.max.x - b.min.x, 0.8f, 0.02f);
    // The front faces +z where it rises.
    int facingBack = 0;
    // Only the first half of the indices, the front sheet, is looked at. The cross product's z is
    // positive for a triangle that runs counter-clockwise seen from +z; zero, an edge-on triangle,
    // is let through.
    for (std::size_t t = 0; t + 2 < cushion.indices.size() / 2; t += 3) {
        const Vertex3D &a = cushion.vertices[cushion.indices[t]], &bb = cushion.vertices[cushion.indices[t + 1]],
                       &c = cushion.vertices[cushion.indices[t + 2]];
        if (cross(bb.position - a.position, c.position - a.position).z < 0) ++facingBack;
    }
    EXPECT_EQ(facingBack, 0);
}

TEST(PictureMesh, FullSizePortraitPictureGivesClosedSlabAndCushion) {
    // A 1080 × 1920 picture with a letter-shaped hole, drawn by the test.
    QImage picture = makeClearPicture(1080, 1920);
    {
        // The inner block ends the painter before the picture is read, as QPainter finishes its
        // work in its destructor.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(30, 160, 240));
        painter.drawRoundedRect(QRectF(90, 160, 900, 1600), 200, 200);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.drawEllipse(QRectF(340, 600, 400, 700));
    }
    const MeshData::TracedOutlines traced = MeshData::traceOutlines(picture, 320);
    EXPECT_NEAR(traced.width, 180, 1);
    EXPECT_EQ(traced.height, 320);
    const std::vector<ContourGroup> groups = Polygon2D::nest(traced.contours);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].holes.size(), 1u);
    const MeshData slab = MeshData::makeExtrudedPicture(picture, 0.1f);
    testing::expectValidMesh(slab, "portrait slab");
    const testing::WeldedMesh welded = testing::weldMesh(slab);
    EXPECT_EQ(testing::countOpenEdges(welded), 0);
    EXPECT_GT(testing::enclosedVolume(welded), 0);
    EXPECT_NEAR(largestExtent(slab), 1, 1e-5);
    const MeshData cushion = MeshData::makeInflatedPicture(picture, 180, 0.5f);
    testing::expectValidMesh(cushion, "portrait cushion");
    // Allows one front and one back vertex per grid point: 1080 / 1920 · 180 is about 101 cells
    // across and 180 up, so 102 × 181 points.
    EXPECT_LE(cushion.vertices.size(), 2u * 102 * 181);
}

TEST(PictureMesh, SheetPunchedWithAGridOfHolesIsClosed) {
    // 64 holes in rows and columns: their bridges run along shared lines.
    QImage picture(640, 640, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 90, 220));
    {
        QPainter painter(&picture);
        // In the default mode transparent paint would change nothing; Clear sets the pixels to
        // zero alpha and so makes the holes.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        // Inside the octagon that corner cutting makes of the sheet's square outline.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) painter.fillRect(QRectF(160 + x * 40, 160 + y * 40, 18, 18), Qt::transparent);
    }
    const MeshData::TracedOutlines traced = MeshData::traceOutlines(picture, 320);
    const std::vector<ContourGroup> groups = Polygon2D::nest(traced.contours);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].holes.size(), 64u);
    const MeshData slab = MeshData::makeExtrudedPicture(picture, 0.1f);
    const testing::WeldedMesh welded = testing::weldMesh(slab);
    EXPECT_EQ(testing::countOpenEdges(welded), 0);
    EXPECT_EQ(testing::countWindingDisagreements(slab, welded), 0);
}

TEST(PictureMesh, HolesInTheRoundedOffCornersAreNotFilledIn) {
    // Corner cutting takes the corners off the square sheet, and with them the holes that lay in
    // them: those become nothing, not little solids of their own.
    QImage picture(640, 640, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 90, 220));
    {
        QPainter painter(&picture);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(QRectF(24, 24, 36, 36), Qt::transparent);
        painter.fillRect(QRectF(300, 300, 40, 40), Qt::transparent);
    }
    const std::vector<Contour> contours = MeshData::traceOutlines(picture, 320).contours;
    // The sheet and the middle hole are left. If the corner hole's outline were kept, it would lie
    // outside the cut sheet, and nest would make a second group of it.
    ASSERT_EQ(contours.size(), 2u);
    const std::vector<ContourGroup> groups = Polygon2D::nest(contours);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].holes.size(), 1u);
    EXPECT_GT(Polygon2D::signedArea(groups[0].outer), 0);
}

TEST(PictureMesh, DistanceFieldCountsStepsToTheOutside) {
    AlphaMask mask;
    mask.width = 5;
    mask.height = 5;
    mask.cells.assign(25, 1);
    const std::vector<float> dist = Polygon2D::distanceField(mask);
    // Beyond the grid counts as outside, so the corner cell is 1 step away, the cell at (1, 1) 2
    // and the centre 3. Once the centre is cleared it has 0 itself, and its left neighbour drops
    // from 2 to 1.
    EXPECT_FLOAT_EQ(dist[0], 1);
    EXPECT_FLOAT_EQ(dist[2 * 5 + 2], 3);
    EXPECT_FLOAT_EQ(dist[1 * 5 + 1], 2);
    mask.cells[2 * 5 + 2] = 0;
    EXPECT_FLOAT_EQ(Polygon2D::distanceField(mask)[2 * 5 + 2], 0);
    EXPECT_FLOAT_EQ(Polygon2D::distanceField(mask)[2 * 5 + 1], 1);
}

TEST(Simplification, StraightRunsCollapseToTheirEnds) {
    Contour square;
    // Each run stops one point short of the next corner, so the 40 points hold each corner once
    // and the outline closes without a repeated point.
    for (int i = 0; i < 10; ++i) square.push_back({float(i), 0});
    for (int i = 0; i < 10; ++i) square.push_back({10, float(i)});
    for (int i = 10; i > 0; --i) square.push_back({float(i), 10});
    for (int i = 10; i > 0; --i) square.push_back({0, float(i)});
    const Contour simple = Polygon2D::simplify(square, 1.0f);
    EXPECT_EQ(simple.size(), 4u);
    EXPECT_FLOAT_EQ(std::fabs(Polygon2D::signedArea(simple)), 100);
    const Contour few{{0, 0}, {1, 0}, {1, 1}};
    // A triangle comes back unchanged. Its point (1, 0) lies only about 0.71 from the line through
    // the other two, within the tolerance of 1, but dropping it would leave no area.
    EXPECT_EQ(Polygon2D::simplify(few, 1.0f), few);
}

}  // namespace
}  // namespace pelmora
