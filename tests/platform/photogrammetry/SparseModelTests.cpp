// The sparse model as the photogrammetry program writes it in text form, read back and put
// upright: a box seen by a ring of cameras turning about a tilted axis comes out with the axis
// as +y, the first camera's side as +z, its proportions kept, stray points far off dropped and
// normals pointing out of the box.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include "platform/photogrammetry/SparseModel.h"
#include "../ScratchFolder.h"

namespace pelmora {
namespace {

using V = std::array<double, 3>;

V plus(V a, V b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V minus(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V times(V a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dotOf(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V crossOf(V a, V b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
V unit(V a) { return times(a, 1 / std::sqrt(dotOf(a, a))); }

// The quaternion (w, x, y, z) of a rotation given by its rows.
std::array<double, 4> quaternionOf(const V (&r)[3]) {
    const double w = std::sqrt(std::max(0.0, 1 + r[0][0] + r[1][1] + r[2][2])) / 2;
    double x = std::sqrt(std::max(0.0, 1 + r[0][0] - r[1][1] - r[2][2])) / 2;
    double y = std::sqrt(std::max(0.0, 1 - r[0][0] + r[1][1] - r[2][2])) / 2;
    double z = std::sqrt(std::max(0.0, 1 - r[0][0] - r[1][1] + r[2][2])) / 2;
    x = std::copysign(x, r[2][1] - r[1][2]);
    y = std::copysign(y, r[0][2] - r[2][0]);
    z = std::copysign(z, r[1][0] - r[0][1]);
    return {w, x, y, z};
}

// A 1 × 1.4 × 0.6 box (in the frame of `right`, `axis`, `toFirst`) around `middle`, 24 cameras
// on a ring of radius 5 about the axis, 1.5 above the box's middle: the text model of it.
void writeTurntableModel(const std::filesystem::path& folder, V middle, V axis, V toFirst) {
    const V right = crossOf(axis, toFirst);
    std::vector<V> centres;
    std::ofstream images(folder / "images.txt");
    images << "# Image list with two lines of data per image:\n";
    constexpr int cameras = 24;
    for (int i = 0; i < cameras; ++i) {
        const double angle = 2 * M_PI * i / cameras;
        const V out = plus(times(toFirst, std::cos(angle)), times(right, std::sin(angle)));
        const V centre = plus(plus(middle, times(out, 5)), times(axis, 1.5));
        centres.push_back(centre);
        const V forward = unit(minus(middle, centre));
        const V down = unit(minus(times(forward, dotOf(axis, forward)), axis));
        const V rows[3] = {crossOf(down, forward), down, forward};
        const auto q = quaternionOf(rows);
        const V t = {-dotOf(rows[0], centre), -dotOf(rows[1], centre), -dotOf(rows[2], centre)};
        // Written out of order: the first view is the one named first.
        images << (i + 1) << ' ' << q[0] << ' ' << q[1] << ' ' << q[2] << ' ' << q[3] << ' ' << t[0] << ' '
               << t[1] << ' ' << t[2] << " 1 frame-" << (i < 10 ? "00" : "0") << i << ".jpg\n"
               << "10.5 20.5 -1\n";
    }
    std::ofstream points(folder / "points3D.txt");
    points << "# 3D point list\n";
    std::mt19937 random(3);
    std::uniform_real_distribution<double> spread(-0.5, 0.5);
    int id = 1;
    // Seen by (at most five of) the cameras on the outer side of its face.
    const auto writePoint = [&](V p, V faceNormal, double error, int seenBy) {
        points << id++ << ' ' << p[0] << ' ' << p[1] << ' ' << p[2] << " 200 100 50 " << error;
        int seen = 0;
        for (int k = 0; k < cameras && seen < seenBy; ++k)
            if (dotOf(minus(centres[std::size_t(k)], p), faceNormal) > 0) {
                points << ' ' << k + 1 << ' ' << seen;
                ++seen;
            }
        points << '\n';
    };
    for (int i = 0; i < 600; ++i) {
        // On a face of the box: one coordinate pinned to ±half.
        V local{spread(random) * 1.0, spread(random) * 1.4, spread(random) * 0.6};
        const int face = i % 3;
        const double side = i % 2 ? 1 : -1;
        local[std::size_t(face)] = side * 0.5 * (face == 0 ? 1.0 : face == 1 ? 1.4 : 0.6);
        const V faceNormal = times(face == 0 ? right : face == 1 ? axis : toFirst, side);
        writePoint(plus(middle, plus(plus(times(right, local[0]), times(axis, local[1])), times(toFirst, local[2]))),
                   faceNormal, 0.6, 5);
    }
    // Background far outside the ring, and points too unsteady to keep.
    for (int i = 0; i < 40; ++i) writePoint(plus(middle, times(toFirst, -30 - i)), toFirst, 0.5, 5);
    for (int i = 0; i < 40; ++i) writePoint(plus(middle, times(axis, 0.1 * i)), axis, 9.0, 2);
}

TEST(SparseModel, ATurntableModelComesOutUprightWithItsProportions) {
    testing::ScratchFolder folder;
    const V axis = unit({0.3, 0.2, 1.0});
    const V toFirst = unit(crossOf(axis, {1, 0, 0}));
    writeTurntableModel(folder.path(), {4, -2, 7}, axis, toFirst);
    const SparseModel model = readSparseModelText(folder.path());
    ASSERT_EQ(model.images.size(), 24u);
    ASSERT_EQ(model.points.size(), 680u);

    const std::vector<OrientedPoint> points = orientObjectPoints(model);
    // The bottom face, which no camera of the ring above sees, is not in the model.
    ASSERT_EQ(points.size(), 500u);
    std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    int outward = 0;
    for (const OrientedPoint& point : points) {
        for (std::size_t k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], point.position[k]);
            high[k] = std::max(high[k], point.position[k]);
        }
        const auto& p = point.position;
        const auto& n = point.normal;
        outward += p[0] * n[0] + p[1] * n[1] + p[2] * n[2] > 0 ? 1 : 0;
        EXPECT_EQ(point.color, (std::array<std::uint8_t, 3>{200, 100, 50}));
    }
    // x: 1, y (the axis): 1.4, z (toward the first camera): 0.6; scaled to a largest side of 1.
    EXPECT_NEAR(high[1] - low[1], 1.0, 0.02);
    EXPECT_NEAR(high[0] - low[0], 1.0 / 1.4, 0.03);
    EXPECT_NEAR(high[2] - low[2], 0.6 / 1.4, 0.03);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(high[k] + low[k], 0, 0.02) << k;
    EXPECT_GT(outward, 450);  // points on an edge may lean either way

    // Written for the mesher and read back.
    ASSERT_TRUE(writeOrientedPointsPLY(points, folder.path() / "points.ply"));
    EXPECT_EQ(readPLYVertexCount(folder.path() / "points.ply"), 500u);
    // Nine values a point: six floats and three bytes, after the header.
    const auto size = std::filesystem::file_size(folder.path() / "points.ply");
    EXPECT_GT(size, 500u * 27u);
    EXPECT_LT(size, 500u * 27u + 400u);
}

TEST(SparseModel, OddFilesReadAsLittleOrNothing) {
    testing::ScratchFolder folder;
    EXPECT_TRUE(readSparseModelText(folder.path()).images.empty());
    std::ofstream(folder.path() / "images.txt") << "1 nan 0 0 0 0 0 0 1 a.jpg\n\n2 1 0 0 0 0 0 0 1 b.jpg\n\n"
                                                   "3 1 0 0\n";
    std::ofstream(folder.path() / "points3D.txt") << "1 0 0 0 255 0 0 0.5 1 0 2 0 x 1\n2 1e999 0 0 1 2 3 1\n";
    const SparseModel model = readSparseModelText(folder.path());
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].name, "b.jpg");
    ASSERT_EQ(model.points.size(), 1u);
    EXPECT_EQ(model.points[0].imageIDs, (std::vector<int>{1, 2}));
    EXPECT_TRUE(orientObjectPoints(model).empty());
    std::ofstream(folder.path() / "bad.ply") << "ply\nformat ascii 1.0\nelement vertex x\nend_header\n";
    EXPECT_EQ(readPLYVertexCount(folder.path() / "bad.ply"), 0u);
    EXPECT_EQ(readPLYVertexCount(folder.path() / "missing.ply"), 0u);
}

}  // namespace
}  // namespace pelmora
