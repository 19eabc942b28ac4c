/*
 * Checks the meshes that MeshData builds for the primitives, rounded boxes and the crown, and how
 * append, transform, fit and bounds treat them. The table test sends each listed primitive through
 * the shared checks of MeshChecks.h, partly on the mesh itself and partly on its welded form. The
 * other tests pin positions, normals, colours and index offsets to numbers, so a new vertex order,
 * grid or part order can fail here even where the shape looks the same. Each test builds its own
 * meshes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "scene3d/MeshData.h"
#include "scene3d/MeshChecks.h"

namespace pelmora {
namespace {

using testing::countOpenEdges;
using testing::countWindingDisagreements;
using testing::enclosedVolume;
using testing::expectValidMesh;
using testing::weldMesh;

std::string primitiveName(Primitive3D p) { return std::string(makeTitle(p)); }

TEST(Primitives, AreValidClosedSolidsOfTheirStatedSizes) {
    struct Case {
        Primitive3D primitive;
        std::size_t vertices;  // 0: not fixed by the table
    };
    // The counts follow from the grids: the cube has 6 faces of 6 × 6 cells, so 6 × 7 × 7 = 294
    // vertices, with those on its edges repeated for each face.
    const Case cases[] = {
        {Primitive3D::cube, 294},      {Primitive3D::roundedCube, 1350}, {Primitive3D::sphere, 2665},
        {Primitive3D::torus, 2117},    {Primitive3D::cylinder, 910},     {Primitive3D::cone, 260},
        {Primitive3D::capsule, 1690},  {Primitive3D::plane, 150},        {Primitive3D::gem, 180},
        {Primitive3D::coin, 910},      {Primitive3D::star, 220},         {Primitive3D::heart, 0},
        {Primitive3D::crown, 10868},   {Primitive3D::ring, 2117},        {Primitive3D::pill, 1350},
        {Primitive3D::arrow, 154},
    };
    for (const Case& c : cases) {
        const std::string name = primitiveName(c.primitive);
        const MeshData mesh = MeshData::makePrimitive(c.primitive);
        expectValidMesh(mesh, name);
        // Zero switches off only the vertex count; the heart still has to pass the other checks.
        if (c.vertices) {
            EXPECT_EQ(mesh.vertices.size(), c.vertices) << name;
        }
        EXPECT_GT(mesh.indices.size(), 0u) << name;
        EXPECT_EQ(mesh.doubleSided, c.primitive == Primitive3D::plane) << name;
        EXPECT_FALSE(mesh.texture) << name;
        EXPECT_EQ(mesh.alphaCutoff, 0) << name;
        EXPECT_EQ(mesh.parts.empty(), c.primitive != Primitive3D::crown) << name;
        // Faces that meet at a sharp edge keep separate vertices there for their normals, so an
        // edge count on the raw mesh would find gaps; the test for open edges therefore needs the
        // welded form.
        const testing::WeldedMesh welded = weldMesh(mesh);
        EXPECT_EQ(countOpenEdges(welded), 0) << name;
        EXPECT_GT(enclosedVolume(welded), 0.0001) << name;
        EXPECT_EQ(countWindingDisagreements(mesh, welded), 0) << name;
        // About one unit across, near the origin.
        const MeshData::Bounds b = mesh.bounds();
        EXPECT_LE(std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z}), 1.2f) << name;
    }
}

TEST(Primitives, FirstVerticesAndFlatFacesSitInTheirPlaces) {
    const MeshData sphere = MeshData::makePrimitive(Primitive3D::sphere);
    EXPECT_NEAR(sphere.vertices[0].position.y, 0.5f, 1e-6);
    EXPECT_NEAR(sphere.vertices[0].normal.y, 1, 1e-6);
    EXPECT_EQ(sphere.vertices[0].uv, (Point2{0, 0}));
    const MeshData torus = MeshData::makePrimitive(Primitive3D::torus);
    EXPECT_NEAR(torus.vertices[0].position.x, 0.5f, 1e-6);
    EXPECT_NEAR(torus.vertices[0].normal.x, 1, 1e-6);

    // Asks for at least 64 vertices with nearly the same normal, so a stray match on a curved side
    // is not taken for a flat face.
    auto hasFlatFace = [](const MeshData& mesh, Vector3 normal) {
        int count = 0;
        for (const Vertex3D& v : mesh.vertices)
            if (length(v.normal - normal) < 1e-5f) ++count;
        return count >= 64;
    };
    const MeshData coin = MeshData::makePrimitive(Primitive3D::coin);
    EXPECT_TRUE(hasFlatFace(coin, {0, 0, 1}));
    EXPECT_TRUE(hasFlatFace(coin, {0, 0, -1}));
    EXPECT_NEAR(coin.bounds().max.z, 0.05f, 1e-5);
    const MeshData cylinder = MeshData::makePrimitive(Primitive3D::cylinder);
    EXPECT_TRUE(hasFlatFace(cylinder, {0, 1, 0}));
    EXPECT_TRUE(hasFlatFace(cylinder, {0, -1, 0}));
}

TEST(RoundedBox, ClampsTheCornerRadiusAndSharpensTinyOnes) {
    // A 1 × 1 × 0.1 box with radius 0.2 is rounded with 0.05: its thin sides are half-cylinders.
    const MeshData slab = MeshData::makeRoundedBox(2, {1, 1, 0.1f}, 0.2f);
    const MeshData::Bounds b = slab.bounds();
    EXPECT_NEAR(b.max.x, 0.5f, 1e-6);
    EXPECT_NEAR(b.max.z, 0.05f, 1e-6);
    // A sharp box has only normals along an axis, so one with both x and z beyond 0.2 must come
    // from a rounded edge.
    int sideNormalsTilted = 0;
    for (const Vertex3D& v : slab.vertices)
        if (v.normal.x > 0.2f && std::fabs(v.normal.z) > 0.2f) ++sideNormalsTilted;
    EXPECT_GT(sideNormalsTilted, 0);

    const MeshData sharp = MeshData::makeRoundedBox(2, {1, 1, 1}, 0.00001f);
    for (const Vertex3D& v : sharp.vertices) {
        // A unit normal whose largest component is 1 points along an axis. The comparison has no
        // tolerance, so a radius this small must leave no blended normals at all.
        const float largest = std::max({std::fabs(v.normal.x), std::fabs(v.normal.y), std::fabs(v.normal.z)});
        EXPECT_EQ(largest, 1);
    }
    // The cube's faces are 6 × 6 cells.
    EXPECT_EQ(MeshData::makePrimitive(Primitive3D::cube).indices.size(), 6u * 36 * 6);
}

TEST(Crown, HasItsPartsColoursAndSpikeHeights) {
    const MeshData crown = MeshData::makePrimitive(Primitive3D::crown);
    // Parts 0 to 2 come first, then three for each k, at 3 + 3k, 4 + 3k and 5 + 3k. For k = 4
    // these are 15, 16 and 17, the last of the 18, so the size is asserted before anything is
    // indexed.
    ASSERT_EQ(crown.parts.size(), 18u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(crown.parts[std::size_t(i)].color) << i;
        EXPECT_FALSE(crown.parts[std::size_t(i)].metallic) << i;
    }
    const MeshColor pearl{0.98f, 0.95f, 0.9f, 1}, ruby{0.85f, 0.06f, 0.14f, 1}, sapphire{0.1f, 0.28f, 0.95f, 1};
    for (int k = 0; k < 5; ++k) {
        const bool even = k % 2 == 0;
        const MeshData::Part& p = crown.parts[std::size_t(3 + 3 * k)];
        const MeshData::Part& jewel = crown.parts[std::size_t(4 + 3 * k)];
        const MeshData::Part& bead = crown.parts[std::size_t(5 + 3 * k)];
        EXPECT_EQ(p.color, pearl);
        EXPECT_EQ(p.metallic, 0.15f);
        EXPECT_EQ(p.roughness, 0.12f);
        EXPECT_EQ(jewel.color, even ? ruby : sapphire) << k;
        EXPECT_EQ(bead.color, even ? sapphire : ruby) << k;
        EXPECT_EQ(jewel.roughness, 0.05f);
    }
    // The band's top edge: 0.36 at the spike tips (the first faces +z), −0.08 half-way between.
    auto topAt = [&](Vector3 direction) {
        // −1 lies below the crown's lowest point of about −0.365, so a direction in which no
        // vertex is found returns −1 and fails the comparison.
        float top = -1;
        const MeshData::Part& band = crown.parts[0];
        // A part's start and count are positions in the index buffer, not vertex numbers. A shared
        // vertex may come up several times, which does not matter for a maximum.
        for (int i = band.start; i < band.start + band.count; ++i) {
            const Vertex3D& v = crown.vertices[crown.indices[std::size_t(i)]];
            const Vector3 flat{v.position.x, 0, v.position.z};
            if (length(normalize(flat) - direction) < 1e-4f) top = std::max(top, v.position.y);
        }
        return top;
    };
    for (int k = 0; k < 5; ++k) {
        const float a = float(k) / 5 * kTwoPi3D;
        EXPECT_NEAR(topAt({std::sin(a), 0, std::cos(a)}), 0.36f, 1e-5) << k;
        const float half = a + kPi3D / 5;
        EXPECT_NEAR(topAt({std::sin(half), 0, std::cos(half)}), -0.08f, 1e-5) << k;
    }
    // Angle 0 gives the tip and π/5 the valley; both lie 0.06 above the band's heights of 0.36 and
    // −0.08.
    EXPECT_NEAR(MeshData::crownHeight(5, 0, -0.02f, 0.42f), 0.42f, 1e-6);
    EXPECT_NEAR(MeshData::crownHeight(5, kPi3D / 5, -0.02f, 0.42f), -0.02f, 1e-5);
    EXPECT_NEAR(crown.bounds().min.y, -0.365f, 1e-4);
}

TEST(MeshOperations, AppendFitAndBounds) {
    const MeshData gem = MeshData::makeGem(6);
    MeshData combined;
    combined.append(gem);
    ASSERT_EQ(combined.parts.size(), 1u);
    EXPECT_EQ(combined.parts[0].start, 0);
    EXPECT_EQ(combined.parts[0].count, int(gem.indices.size()));
    combined.append(gem, MeshColor{1, 0, 0, 1});
    ASSERT_EQ(combined.parts.size(), 2u);
    EXPECT_EQ(combined.parts[1].start, int(gem.indices.size()));
    // The second copy's indices are raised by the number of vertices already present; without that
    // its triangles would use the first copy's vertices.
    EXPECT_EQ(combined.indices[gem.indices.size()], gem.indices[0] + gem.vertices.size());
    EXPECT_EQ(combined.parts[1].color, (MeshColor{1, 0, 0, 1}));
    EXPECT_FALSE(combined.parts[1].metallic);

    // A colour without a metallic value replaces every part's colour and keeps their metallic.
    MeshData outer;
    outer.append(MeshData::makePrimitive(Primitive3D::crown), MeshColor{0, 1, 0, 1});
    ASSERT_EQ(outer.parts.size(), 18u);
    EXPECT_EQ(outer.parts[0].color, (MeshColor{0, 1, 0, 1}));
    EXPECT_EQ(outer.parts[3].color, (MeshColor{0, 1, 0, 1}));
    EXPECT_EQ(outer.parts[3].metallic, 0.15f);

    MeshData point;
    point.vertices.push_back(Vertex3D{{3, 4, 5}, 0, {0, 1, 0}});
    // A single point has no extent to scale by, so fit can only move it to the origin; dividing by
    // its size would give no finite position.
    point.fit(1);
    EXPECT_EQ(point.vertices[0].position, (Vector3{0, 0, 0}));
    MeshData empty;
    empty.fit(1);
    EXPECT_TRUE(empty.vertices.empty());
    EXPECT_EQ(empty.bounds().min, (Vector3{}));

    MeshData sphere = MeshData::makeSphere(8, 8, 3);
    // The move by 5 shows that fit also centres: a width of 2 with min + max = 0 means that x runs
    // from −1 to 1.
    sphere.transform(makeTranslation({5, 0, 0}));
    sphere.fit(2);
    const MeshData::Bounds b = sphere.bounds();
    EXPECT_NEAR(b.max.x - b.min.x, 2, 1e-5);
    EXPECT_NEAR(b.max.x + b.min.x, 0, 1e-5);
}

}  // namespace
}  // namespace pelmora
