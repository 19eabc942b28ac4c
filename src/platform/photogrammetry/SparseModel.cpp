#include "platform/photogrammetry/SparseModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>

#include <opencv2/core.hpp>
#include <opencv2/flann.hpp>

namespace pelmora {

namespace {

constexpr std::size_t kFewestObjectPoints = 30;
constexpr int kNormalNeighbours = 12;

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

template <typename T>
bool parseNumber(std::string_view word, T& value) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() &&
           (!std::is_floating_point_v<T> || std::isfinite(double(value)));
}

Point3 add(Point3 a, Point3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Point3 subtract(Point3 a, Point3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point3 scale(Point3 a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double dot(Point3 a, Point3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double length(Point3 a) { return std::sqrt(dot(a, a)); }
Point3 cross(Point3 a, Point3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Point3 normalised(Point3 a) {
    const double n = length(a);
    return n > 0 ? scale(a, 1 / n) : Point3{0, 0, 0};
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The eigenvectors of a symmetric 3 × 3 matrix, by falling eigenvalue, and the eigenvalues.
void symmetricEigen(const double (&m)[3][3], double (&values)[3], Point3 (&vectors)[3]) {
    cv::Matx33d matrix(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1],
                       m[2][2]);
    cv::Mat eigenvalues, eigenvectors;
    cv::eigen(cv::Mat(matrix), eigenvalues, eigenvectors);
    for (int i = 0; i < 3; ++i) {
        values[i] = eigenvalues.at<double>(i);
        vectors[i] = {eigenvectors.at<double>(i, 0), eigenvectors.at<double>(i, 1),
                      eigenvectors.at<double>(i, 2)};
    }
}

void addOuter(double (&m)[3][3], Point3 v, double weight) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] += weight * v[std::size_t(r)] * v[std::size_t(c)];
}

// The turning axis: the normal of the plane of the camera centres when they spread around it,
// signed like the pictures' up; else the pictures' mean up.
Point3 findAxis(const std::vector<SparseImage>& images) {
    Point3 up{0, 0, 0};
    Point3 mean{0, 0, 0};
    for (const SparseImage& image : images) {
        up = add(up, image.upInWorld());
        mean = add(mean, image.centre());
    }
    up = normalised(up);
    if (images.size() < 3) return length(up) > 0 ? up : Point3{0, 1, 0};
    mean = scale(mean, 1.0 / double(images.size()));
    double spread[3][3] = {};
    for (const SparseImage& image : images) addOuter(spread, subtract(image.centre(), mean), 1);
    double values[3];
    Point3 vectors[3];
    symmetricEigen(spread, values, vectors);
    Point3 normal = normalised(vectors[2]);
    // A plane only when the centres spread in two directions and hardly in the third.
    const bool planar = values[1] > 0 && values[2] < 0.25 * values[1];
    if (dot(normal, up) < 0) normal = scale(normal, -1);
    if (!planar || length(up) == 0 || dot(normal, up) < std::cos(M_PI / 4))
        return length(up) > 0 ? up : normal;
    return normal;
}

// The point nearest to every camera's line of sight: where a turntable's views look.
std::optional<Point3> findLookedAtPoint(const std::vector<SparseImage>& images) {
    double a[3][3] = {};
    Point3 b{0, 0, 0};
    for (const SparseImage& image : images) {
        const Point3 d{image.rotation[6], image.rotation[7], image.rotation[8]};
        double projector[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                projector[r][c] = (r == c ? 1.0 : 0.0) - d[std::size_t(r)] * d[std::size_t(c)];
        const Point3 centre = image.centre();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                a[r][c] += projector[r][c];
                b[std::size_t(r)] += projector[r][c] * centre[std::size_t(c)];
            }
        }
    }
    cv::Matx33d matrix(a[0][0], a[0][1], a[0][2], a[1][0], a[1][1], a[1][2], a[2][0], a[2][1],
                       a[2][2]);
    cv::Vec3d solution;
    if (!cv::solve(matrix, cv::Vec3d(b[0], b[1], b[2]), solution, cv::DECOMP_SVD)) return std::nullopt;
    const Point3 point{solution[0], solution[1], solution[2]};
    if (!std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2]))
        return std::nullopt;
    return point;
}

std::vector<const SparsePoint*> keepSteadyPoints(const SparseModel& model, std::size_t seenBy,
                                                 double maxError) {
    std::vector<const SparsePoint*> kept;
    for (const SparsePoint& point : model.points)
        if (point.imageIDs.size() >= seenBy && point.error <= maxError) kept.push_back(&point);
    return kept;
}

void writeFloat(std::ofstream& out, float value) {
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

Point3 SparseImage::centre() const {
    const auto& r = rotation;
    const auto& t = translation;
    return {-(r[0] * t[0] + r[3] * t[1] + r[6] * t[2]), -(r[1] * t[0] + r[4] * t[1] + r[7] * t[2]),
            -(r[2] * t[0] + r[5] * t[1] + r[8] * t[2])};
}

Point3 SparseImage::upInWorld() const {
    // The picture's y grows downwards: up is minus the camera's second axis.
    return {-rotation[3], -rotation[4], -rotation[5]};
}

SparseModel readSparseModelText(const std::filesystem::path& folder) {
    SparseModel model;
    {
        std::ifstream in(folder / "images.txt");
        bool poseLine = true;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with('#')) continue;
            if (!poseLine) {  // the image's 2D points: not needed
                poseLine = true;
                continue;
            }
            poseLine = false;
            const auto words = splitWords(line);
            if (words.size() < 10) continue;
            SparseImage image;
            double q[4], t[3];
            bool good = parseNumber(words[0], image.id);
            for (int i = 0; i < 4; ++i) good = good && parseNumber(words[std::size_t(1 + i)], q[i]);
            for (int i = 0; i < 3; ++i) good = good && parseNumber(words[std::size_t(5 + i)], t[i]);
            const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            if (!good || !(n > 0)) continue;
            const double w = q[0] / n, x = q[1] / n, y = q[2] / n, z = q[3] / n;
            image.rotation = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                              2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                              2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
            image.translation = {t[0], t[1], t[2]};
            image.name = std::string(words[9]);
            model.images.push_back(std::move(image));
        }
    }
    std::ifstream in(folder / "points3D.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with('#')) continue;
        const auto words = splitWords(line);
        if (words.size() < 8) continue;
        SparsePoint point;
        int colour[3];
        bool good = true;
        for (int i = 0; i < 3; ++i) good = good && parseNumber(words[std::size_t(1 + i)], point.position[std::size_t(i)]);
        for (int i = 0; i < 3; ++i) good = good && parseNumber(words[std::size_t(4 + i)], colour[i]);
        good = good && parseNumber(words[7], point.error);
        if (!good) continue;
        for (int i = 0; i < 3; ++i) point.color[std::size_t(i)] = std::uint8_t(std::clamp(colour[i], 0, 255));
        for (std::size_t i = 8; i + 1 < words.size(); i += 2) {
            int imageID = 0;
            if (parseNumber(words[i], imageID)) point.imageIDs.push_back(imageID);
        }
        model.points.push_back(std::move(point));
    }
    return model;
}

std::vector<OrientedPoint> orientObjectPoints(const SparseModel& model) {
    if (model.images.empty()) return {};
    std::vector<const SparsePoint*> steady = keepSteadyPoints(model, 3, 2.0);
    if (steady.size() < kFewestObjectPoints) steady = keepSteadyPoints(model, 2, 4.0);
    if (steady.size() < kFewestObjectPoints) return {};

    const Point3 axis = findAxis(model.images);
    std::unordered_map<int, Point3> centres;
    for (const SparseImage& image : model.images) centres[image.id] = image.centre();
    Point3 middle;
    if (const auto looked = findLookedAtPoint(model.images)) {
        middle = *looked;
    } else {
        std::vector<double> xs[3];
        for (const SparsePoint* point : steady)
            for (int i = 0; i < 3; ++i) xs[i].push_back(point->position[std::size_t(i)]);
        middle = {median(xs[0]), median(xs[1]), median(xs[2])};
    }
    // Apart from the axis: the horizontal distance, and the height along it.
    const auto radial = [&](Point3 p) {
        const Point3 d = subtract(p, middle);
        return length(subtract(d, scale(axis, dot(d, axis))));
    };
    std::vector<double> cameraRadii;
    for (const SparseImage& image : model.images) cameraRadii.push_back(length(subtract(image.centre(), middle)));
    const double ring = median(cameraRadii);
    std::vector<const SparsePoint*> inside;
    for (const SparsePoint* point : steady) {
        const Point3 d = subtract(point->position, middle);
        if (radial(point->position) < 0.7 * ring && std::abs(dot(d, axis)) < 0.7 * ring)
            inside.push_back(point);
    }
    // Stray points far from the rest.
    std::vector<double> distances;
    for (const SparsePoint* point : inside) distances.push_back(length(subtract(point->position, middle)));
    const double typical = median(distances);
    std::vector<const SparsePoint*> object;
    for (const SparsePoint* point : inside)
        if (length(subtract(point->position, middle)) <= 3 * typical) object.push_back(point);
    if (object.size() < kFewestObjectPoints) return {};

    // Upright axes: y the turning axis, z toward the first view.
    const SparseImage& first = *std::min_element(
        model.images.begin(), model.images.end(),
        [](const SparseImage& a, const SparseImage& b) { return a.name < b.name; });
    Point3 toFirst = subtract(first.centre(), middle);
    toFirst = subtract(toFirst, scale(axis, dot(toFirst, axis)));
    Point3 zAxis = normalised(toFirst);
    if (length(zAxis) == 0) zAxis = normalised(cross(axis, std::abs(axis[0]) < 0.9 ? Point3{1, 0, 0} : Point3{0, 0, 1}));
    const Point3 xAxis = normalised(cross(axis, zAxis));
    const auto upright = [&](Point3 p) {
        const Point3 d = subtract(p, middle);
        return Point3{dot(d, xAxis), dot(d, axis), dot(d, zAxis)};
    };

    std::vector<Point3> placed;
    Point3 low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    for (const SparsePoint* point : object) {
        placed.push_back(upright(point->position));
        for (std::size_t i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], placed.back()[i]);
            high[i] = std::max(high[i], placed.back()[i]);
        }
    }
    const Point3 boxMiddle = scale(add(low, high), 0.5);
    const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    if (!(extent > 0)) return {};
    const double unit = 1 / extent;

    std::vector<OrientedPoint> points(object.size());
    cv::Mat features(int(object.size()), 3, CV_32F);
    for (std::size_t i = 0; i < object.size(); ++i) {
        const Point3 p = scale(subtract(placed[i], boxMiddle), unit);
        for (std::size_t k = 0; k < 3; ++k) {
            points[i].position[k] = float(p[k]);
            features.at<float>(int(i), int(k)) = float(p[k]);
        }
        points[i].color = object[i]->color;
    }
    // Normals: the flattest direction of each point's neighbourhood, turned toward the cameras
    // that saw the point.
    const int neighbours = std::min(kNormalNeighbours, int(object.size()));
    cv::flann::Index index(features, cv::flann::KDTreeIndexParams(1));
    cv::Mat found, squared;
    index.knnSearch(features, found, squared, neighbours, cv::flann::SearchParams(64));
    for (std::size_t i = 0; i < object.size(); ++i) {
        Point3 mean{0, 0, 0};
        int count = 0;
        for (int k = 0; k < neighbours; ++k) {
            const int j = found.at<int>(int(i), k);
            if (j < 0 || std::size_t(j) >= points.size()) continue;
            const auto& q = points[std::size_t(j)].position;
            mean = add(mean, Point3{q[0], q[1], q[2]});
            ++count;
        }
        if (count < 3) continue;
        mean = scale(mean, 1.0 / count);
        double spread[3][3] = {};
        for (int k = 0; k < neighbours; ++k) {
            const int j = found.at<int>(int(i), k);
            if (j < 0 || std::size_t(j) >= points.size()) continue;
            const auto& q = points[std::size_t(j)].position;
            addOuter(spread, subtract(Point3{q[0], q[1], q[2]}, mean), 1);
        }
        double values[3];
        Point3 vectors[3];
        symmetricEigen(spread, values, vectors);
        Point3 normal = normalised(vectors[2]);
        Point3 seen{0, 0, 0};
        for (const int imageID : object[i]->imageIDs)
            if (const auto centre = centres.find(imageID); centre != centres.end())
                seen = add(seen, subtract(scale(subtract(upright(centre->second), boxMiddle), unit),
                                          Point3{points[i].position[0], points[i].position[1],
                                                 points[i].position[2]}));
        if (dot(normal, seen) < 0) normal = scale(normal, -1);
        points[i].normal = {float(normal[0]), float(normal[1]), float(normal[2])};
    }
    return points;
}

bool writeOrientedPointsPLY(const std::vector<OrientedPoint>& points,
                            const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "ply\nformat binary_little_endian 1.0\nelement vertex " << points.size()
        << "\nproperty float x\nproperty float y\nproperty float z\n"
           "property float nx\nproperty float ny\nproperty float nz\n"
           "property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n";
    for (const OrientedPoint& point : points) {
        for (const float v : point.position) writeFloat(out, v);
        for (const float v : point.normal) writeFloat(out, v);
        out.write(reinterpret_cast<const char*>(point.color.data()), 3);
    }
    out.flush();
    return bool(out);
}

std::size_t readPLYVertexCount(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line.substr(0, 3) != "ply") return 0;
    for (int lines = 0; lines < 64 && std::getline(in, line); ++lines) {
        if (line.starts_with("end_header")) break;
        const auto words = splitWords(line);
        std::size_t count = 0;
        if (words.size() == 3 && words[0] == "element" && words[1] == "vertex" &&
            parseNumber(words[2], count))
            return count;
    }
    return 0;
}

}  // namespace pelmora
