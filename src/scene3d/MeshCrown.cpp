/*
 * Assembles a crown mesh from a closed, pointed band, two tori and three jewels per point. The
 * band and every ornament are placed by the same angle around +y, measured from +z, and by
 * crownFlare, which gives the band's widening at a height. Pieces are built at their own origin,
 * transformed, then appended, and the finished crown is shifted as a whole.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "scene3d/MeshData.h"

namespace pelmora {

namespace {

struct JewelLook {
    MeshColor color;
    float metallic;
    float roughness;
};
constexpr JewelLook kPearl{{0.98f, 0.95f, 0.9f, 1}, 0.15f, 0.12f};
constexpr JewelLook kRuby{{0.85f, 0.06f, 0.14f, 1}, 0.1f, 0.05f};
constexpr JewelLook kSapphire{{0.1f, 0.28f, 0.95f, 1}, 0.1f, 0.05f};

// How far the band widens towards its top.
float crownFlare(float y) { return 1 + 0.08f * std::max((y + 0.3f) / 0.72f, 0.0f); }

void appendJewel(MeshData& crown, const MeshData& piece, const JewelLook& look) {
    crown.append(piece, look.color, look.metallic, look.roughness);
}

MeshData makeCrownBand(int points) {
    // Forty columns per point put each tip on column 40k and each valley on column 40k + 20, so
    // neither is cut off between columns.
    const int columns = 40 * points;
    auto angle = [&](int i) { return float(i) / float(columns) * kTwoPi3D; };
    auto top = [&](int i) { return MeshData::crownHeight(points, angle(i), -0.02f, 0.42f); };
    MeshData band;
    for (int side : {1, -1}) {
        const float factor = side > 0 ? 0.5f : 0.455f;
        const float s = float(side);
        // Taken before this wall adds vertices, so its indices refer to its own block.
        const std::uint32_t base = std::uint32_t(band.vertices.size());
        // The last column repeats the first position so that u can reach 1 at the seam.
        for (int i = 0; i <= columns; ++i) {
            const float a = angle(i);
            for (int j = 0; j <= 10; ++j) {
                // Eleven rows run from the foot to the local top, so they lie closer together
                // under a valley than under a tip.
                const float y = -0.3f + (top(i) + 0.3f) * float(j) / 10;
                const float radius = factor * crownFlare(y);
                Vertex3D v;
                v.position = {std::sin(a) * radius, y, std::cos(a) * radius};
                v.normal = normalize({s * std::sin(a), -0.08f * s, s * std::cos(a)});
                v.uv = {float(i) / float(columns), float(j) / 10};
                band.vertices.push_back(v);
            }
        }
        for (int i = 0; i < columns; ++i)
            for (int j = 0; j < 10; ++j) {
                const std::uint32_t h = base + std::uint32_t(i * 11 + j);
                const std::uint32_t o = h + 11;
                // The inner wall uses the opposite winding, keeping its triangles facing the way
                // its flipped normals point.
                if (side > 0)
                    band.indices.insert(band.indices.end(), {h, o, h + 1, h + 1, o, o + 1});
                else
                    band.indices.insert(band.indices.end(), {h, h + 1, o, h + 1, o + 1, o});
            }
    }
    // The rims that close the gap between the walls have their own vertices, because their normals
    // are vertical. Each column adds an outer then an inner vertex, hence the stride of 2.
    for (bool upper : {true, false}) {
        const std::uint32_t base = std::uint32_t(band.vertices.size());
        for (int i = 0; i <= columns; ++i) {
            const float a = angle(i);
            const float y = upper ? top(i) : -0.3f;
            const float flare = crownFlare(y);
            for (float factor : {0.5f, 0.455f}) {
                Vertex3D v;
                v.position = {factor * flare * std::sin(a), y, factor * flare * std::cos(a)};
                v.normal = {0, upper ? 1.0f : -1.0f, 0};
                band.vertices.push_back(v);
            }
        }
        for (int i = 0; i < columns; ++i) {
            const std::uint32_t g = base + std::uint32_t(2 * i);
            if (upper)
                band.indices.insert(band.indices.end(), {g, g + 2, g + 1, g + 1, g + 2, g + 3});
            else
                band.indices.insert(band.indices.end(), {g, g + 1, g + 2, g + 1, g + 3, g + 2});
        }
    }
    return band;
}

}  // namespace

float MeshData::crownHeight(int points, float angle, float low, float high) {
    const float x = angle / kTwoPi3D * float(points);
    const float f = x - std::floor(x);
    // Distance to the nearest tip in units of one point, from 0 to 0.5. A quarter of the way
    // along, 1 - 2 * d is 0.5 and its power about 0.31, so the band's top is at about 0.115.
    const float d = std::min(f, 1 - f);
    return low + (high - low) * std::pow(std::max(1 - 2 * d, 0.0f), 1.7f);
}

MeshData MeshData::makeCrown(int points) {
    // Zero or negative counts become 1, since the count is a divisor below.
    points = std::max(points, 1);
    MeshData crown;
    crown.append(makeCrownBand(points));
    for (auto [y, minor] : {std::pair{-0.275f, 0.03f}, std::pair{-0.03f, 0.022f}}) {
        MeshData torus = makeTorus(96, 12, 0.5f * crownFlare(y) + 0.005f, minor);
        torus.transform(makeTranslation({0, y, 0}) * makeQuarterTurnX());
        crown.append(torus);
    }
    for (int k = 0; k < points; ++k) {
        const float theta = float(k) / float(points) * kTwoPi3D;
        const bool even = k % 2 == 0;
        MeshData pearl = makeSphere(14, 20, 0.05f);
        pearl.transform(makeTranslation({0.55f * std::sin(theta), 0.455f, 0.55f * std::cos(theta)}));
        appendJewel(crown, pearl, kPearl);

        // Half a step past the tip, which places the gem below a valley.
        const float phi = theta + kPi3D / float(points);
        MeshData jewel = makeGem(8);
        jewel.fit(0.12f);
        // The quarter turn brings the gem's +y to +z, the turn by phi points that outward, and the
        // translation comes last. The radius 0.5203333 is the outer wall at y = -0.15 (0.5083333)
        // plus 0.012; the bead's is found the same way at y = 0.08. Both must be recomputed if the
        // flare or the heights change.
        jewel.transform(makeTranslation({0.5203333f * std::sin(phi), -0.15f, 0.5203333f * std::cos(phi)}) *
                        makeTurnY(phi) * makeQuarterTurnX());
        appendJewel(crown, jewel, even ? kRuby : kSapphire);

        MeshData bead = makeSphere(10, 14, 0.028f);
        bead.transform(makeTranslation({0.5331111f * std::sin(theta), 0.08f, 0.5331111f * std::cos(theta)}));
        appendJewel(crown, bead, even ? kSapphire : kRuby);
    }
    // Must follow all the appends: every height above is measured before this shift.
    crown.transform(makeTranslation({0, -0.06f, 0}));
    return crown;
}

}  // namespace pelmora
