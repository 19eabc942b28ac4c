#pragma once
// The in-memory triangle mesh of a 3D object, its GPU vertex layout, the operations every
// builder shares and the builders of the shapes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "model/Object3D.h"
#include "scene3d/Math3D.h"
#include "scene3d/Polygon2D.h"

namespace pelmora {

// One vertex, copied unchanged into the GPU buffer: 48 bytes.
struct Vertex3D {
    Vector3 position;
    float padding0 = 0;
    Vector3 normal;
    float padding1 = 0;
    Point2 uv;  // (0, 0) is a picture's top-left corner; v grows downwards
    float padding2[2] = {0, 0};
};
static_assert(sizeof(Vertex3D) == 48);
static_assert(offsetof(Vertex3D, position) == 0);
static_assert(offsetof(Vertex3D, normal) == 16);
static_assert(offsetof(Vertex3D, uv) == 32);

// r, g, b, a in 0...1, the colour space of a material's colour.
using MeshColor = std::array<float, 4>;

// A point of a lathe profile: distance from the axis, height and the outward normal.
struct ProfilePoint {
    float x = 0;
    float y = 0;
    float nx = 0;
    float ny = 0;
};

enum class CylinderKind { cylinder, coin };

struct MeshData {
    // A range of `indices` with its own material values.
    struct Part {
        int start = 0;  // an index position, not a triangle number
        int count = 0;  // a multiple of 3
        std::optional<MeshColor> color;
        std::optional<float> metallic;
        std::optional<float> roughness;
        std::optional<QImage> texture;
    };

    std::vector<Vertex3D> vertices;
    std::vector<std::uint32_t> indices;  // a triangle list
    std::vector<Part> parts;             // empty: one range with the object's material
    std::optional<QImage> texture;
    float alphaCutoff = 0;  // 0: off
    bool doubleSided = false;

    struct Bounds {
        Vector3 min;
        Vector3 max;
    };
    Bounds bounds() const;
    // Adds `other` as new parts; the given values override those of every appended part.
    void append(const MeshData& other, std::optional<MeshColor> color = std::nullopt,
                std::optional<float> metallic = std::nullopt,
                std::optional<float> roughness = std::nullopt);
    // Centres on the origin and scales uniformly to a largest extent of `size`.
    void fit(float size);
    // A flat triangle with vertices of its own.
    void addTriangle(Vector3 a, Vector3 b, Vector3 c);
    // Positions by the matrix, normals by its inverse transpose, renormalised.
    void transform(const Matrix4& matrix);

    // The shapes: the sixteen primitives and the builders they are made of.
    static MeshData makePrimitive(Primitive3D primitive);
    static MeshData makeRoundedBox(int segments, Vector3 size, float cornerRadius);
    static MeshData makeSphere(int rings, int segments, float radius);
    static MeshData makeTorus(int majorSegments, int minorSegments, float majorRadius,
                              float minorRadius);
    static MeshData lathe(const std::vector<ProfilePoint>& profile, int segments);
    static MeshData makeCylinder(CylinderKind kind, float radius, float height, float bevel);
    static MeshData makeCone(float radius, float height);
    static MeshData makeCapsule(float radius, float height);
    static MeshData makeGem(int facets);
    static std::vector<Vector3> ringPoints(int count, float radius, float height, float phase);
    static float gradedStep(int j, int n);
    static Contour starOutline(int points, float innerRatio);
    static Contour heartOutline();
    static Contour arrowOutline();
    static MeshData makeCrown(int points);
    static float crownHeight(int points, float angle, float low, float high);

    // Flat outlines given depth.
    struct Rect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    static MeshData extrudePath(const std::vector<Contour>& contours, std::optional<Rect> rect,
                                float depth, float bevel);
    static Point2 planarUV(Point2 p, Point2 min, Point2 max);

    // Text and pictures.
    static MeshData makeText(const std::string& text, const std::string& fontName, float depth);
    static std::vector<Contour> glyphOutlines(const std::string& text, const std::string& fontName);
    static MeshData makeExtrudedPicture(const QImage& picture, float depth);
    struct TracedOutlines {
        std::vector<Contour> contours;
        int width = 0;
        int height = 0;
    };
    static TracedOutlines traceOutlines(const QImage& picture, int resolution);
    static MeshData makeInflatedPicture(const QImage& picture, int resolution, float depth);
    static AlphaMask alphaMask(const QImage& picture, int resolution);

    // Model files.
    static MeshData loadModel(const std::filesystem::path& file);
};

}  // namespace pelmora
