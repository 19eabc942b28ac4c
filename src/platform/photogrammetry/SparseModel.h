#pragma once
// A sparse reconstruction as the photogrammetry program writes it in text form (cameras.txt,
// images.txt, points3D.txt): the registered images with their poses and the 3D points with
// their colours, errors and the images that saw them. The files are the child's output, read
// as outside input: a line that does not parse is skipped.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmora {

using Point3 = std::array<double, 3>;

struct SparseImage {
    int id = 0;
    std::string name;
    // World to camera: x_cam = R · x_world + t.
    std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows
    Point3 translation{0, 0, 0};

    Point3 centre() const;     // the camera's place in the world
    Point3 upInWorld() const;  // the picture's up direction in the world
};

struct SparsePoint {
    Point3 position{0, 0, 0};
    std::array<std::uint8_t, 3> color{0, 0, 0};
    double error = 0;            // mean reprojection error in pixels
    std::vector<int> imageIDs;   // the images whose features it joins
};

struct SparseModel {
    std::vector<SparseImage> images;
    std::vector<SparsePoint> points;
};

// The images and points of a model folder in text form; empty parts when the files are missing.
SparseModel readSparseModelText(const std::filesystem::path& folder);

// A point cloud ready for meshing: positions in a frame where the turning axis is +y, the first
// registered view looks from +z, the object's middle is the origin and its largest extent is 1;
// normals pointing out toward the cameras that saw each point.
struct OrientedPoint {
    std::array<float, 3> position{0, 0, 0};
    std::array<float, 3> normal{0, 1, 0};
    std::array<std::uint8_t, 3> color{0, 0, 0};
};

// The object's points of the model: those seen by at least three images with a small error and
// inside the ring of cameras, put upright and given normals. Empty when too few points are left.
std::vector<OrientedPoint> orientObjectPoints(const SparseModel& model);

// Writes the points as a binary PLY (x y z nx ny nz red green blue); false when it cannot.
bool writeOrientedPointsPLY(const std::vector<OrientedPoint>& points,
                            const std::filesystem::path& file);

// The vertex count in a PLY file's header; 0 when the header is not one.
std::size_t readPLYVertexCount(const std::filesystem::path& file);

}  // namespace pelmora
