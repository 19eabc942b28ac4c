// The 3D renderer on the GL context of its own (Mesa's llvmpipe here): pictures checked against
// the analytic projection, the draw order and depth states, outlines, contact shadows, the
// shading under every rig against a double-precision transcription, and the mesh cache.

#include "render/Renderer3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include <QImage>

#include "platform/gpu/GpuContext.h"
#include "render/Shading3D.h"
#include "scene3d/SceneAnimation.h"

namespace pelmora {
namespace {

// Each object gets a fresh id, so objects that share a mesh source can still be told apart by the
// selection. The plastic material is a starting point that the glass and shading tests replace.
Object3D sceneObject(MeshSource mesh, RGBA colour, Vector3 position = {}) {
    Object3D object;
    object.id = Uuid::random();
    object.name = "Object";
    object.mesh = std::move(mesh);
    object.material = Material3D::makePreset(MaterialLook::plastic, colour);
    object.position = position;
    return object;
}

// Yaw and pitch of 0 put the camera on the +z axis, which is the view that projectHeadOn assumes
// when it takes the depth as distance - z. With the ground shadow off and no background set, alpha
// comes from the objects alone, so rowSpan and columnSpan can read silhouettes from it.
Scene3D headOnScene(float fov = 30, float distance = 5) {
    Scene3D scene;
    scene.id = Uuid::random();
    scene.name = "Test";
    scene.camera.fov = fov;
    scene.camera.distance = distance;
    scene.camera.yaw = 0;
    scene.camera.pitch = 0;
    scene.groundShadow = false;
    return scene;
}

// The renderer is made on the first call and shared by the tests that only need pictures. Its mesh
// cache therefore carries over from test to test, and tests that inspect the cache make a
// Renderer3D of their own.
Renderer3D& testRenderer() {
    static Renderer3D* renderer = [] {
        auto* made = new Renderer3D;  // kept for the process, as the shared one is
        return made;
    }();
    return *renderer;
}

// A failed render is recorded and a null image returned. EXPECT is used because the ASSERT macros
// return without a value, which a function returning QImage cannot do.
QImage drawScene3D(const Scene3D& scene, int w, int h, std::optional<Uuid> selected = std::nullopt,
            double time = 0) {
    std::optional<QImage> picture =
        testRenderer().renderBitmap(scene, std::nullopt, selected, time, w, h);
    EXPECT_TRUE(picture) << testRenderer().failure().value_or("");
    return picture ? *picture : QImage();
}

// Bytes R, G, B, A of a pixel, top row first.
std::array<int, 4> rgbaAt(const QImage& image, int x, int y) {
    // Reads the bytes as they lie in memory without converting, so the image must hold four bytes
    // per pixel in R, G, B, A order.
    const uchar* p = image.constScanLine(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

// First and last column of a row whose alpha reaches half.
std::pair<int, int> rowSpan(const QImage& image, int y) {
    // Both ends are inclusive, so the right edge of a silhouette is second + 1: covered columns 3
    // to 5 give {3, 5}, a width of 3. A row with no such pixel gives {-1, -1}.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (rgbaAt(image, x, y)[3] >= 128) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return {first, last};
}

// The same scan down a column: the topmost and lowest covered rows, inclusive, or {-1, -1} if
// there are none.
std::pair<int, int> columnSpan(const QImage& image, int x) {
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (rgbaAt(image, x, y)[3] >= 128) {
            if (first < 0) first = y;
            last = y;
        }
    }
    return {first, last};
}

// A world point in pixels (x right, y down) by the Parts' projection, in double.
struct ProjectedPoint {
    double x = 0;
    double y = 0;
};
// The field of view is vertical, so only x is divided by the aspect ratio. The point must lie in
// front of the camera (p.z < distance), and the final flip of y matches images whose top row comes
// first.
ProjectedPoint projectHeadOn(Vector3 p, double fov, double distance, int w, int h) {
    const double f = 1 / std::tan(fov * M_PI / 180 / 2);
    const double aspect = double(w) / h;
    const double depth = distance - p.z;
    const double nx = f / aspect * p.x / depth, ny = f * p.y / depth;
    return {(nx + 1) / 2 * w, (1 - ny) / 2 * h};
}

TEST(Renderer3DSize, RoundsAndHoldsSidesTo2To8192) {
    // The table covers rounding before the limits apply: 0.4 rounds to 0 and is raised to 2, and
    // 2.5 goes up to 3, not to the even 2. 1e300 fits no int, so the upper limit has to act while
    // the value is still a double.
    const struct {
        double in;
        int out;
    } cases[] = {{0.4, 2}, {2.5, 3}, {100.49, 100}, {1080, 1080}, {10000, 8192}, {-5, 2}, {1e300, 8192}};
    for (const auto& c : cases) {
        const auto size = Renderer3D::makeTargetSize(c.in, 10);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.out) << c.in;
        EXPECT_EQ(size->height, 10);
    }
    // NaN and infinity give no size at all instead of a clamped one, and renderBitmap then returns
    // no picture. A finite size that is too small, as in the last case below, is raised and drawn.
    EXPECT_FALSE(Renderer3D::makeTargetSize(std::nan(""), 10));
    EXPECT_FALSE(Renderer3D::makeTargetSize(10, INFINITY));
    EXPECT_FALSE(testRenderer().renderBitmap(headOnScene(), std::nullopt, std::nullopt, 0, NAN, 10));
    const std::optional<QImage> tiny =
        testRenderer().renderBitmap(headOnScene(), std::nullopt, std::nullopt, 0, 0.4, 0.4);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->size(), QSize(2, 2));
}

// llvmpipe's anisotropic filter walks every texel of a fragment's footprint: faces seen nearly
// edge on took seconds a frame. Names of software rasterisers, and the sampler GL reports here.
TEST(Renderer3DSampler, SoftwareRasterisersFilterWithoutAnisotropy) {
    // "LLVM" in a name proves nothing, since the AMD hardware driver reports it too. The zink
    // entry is software because the device it wraps is llvmpipe, and an empty name counts as
    // hardware.
    const struct {
        const char* name;
        bool software;
    } names[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa swrast", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"", false},
    };
    for (const auto& c : names)
        EXPECT_EQ(GpuContext::isSoftwareRasteriser(c.name), c.software) << c.name;

    // The expected value is derived from the name GL reports, so the check holds on a hardware GPU
    // as well as on a software rasteriser.
    Renderer3D::Session session(testRenderer());
    ASSERT_TRUE(session) << testRenderer().failure().value_or("");
    const std::string gpu = session.gpuName();
    EXPECT_EQ(session.textureAnisotropy(),
              GpuContext::isSoftwareRasteriser(gpu) ? 1.0f : Renderer3D::kTextureAnisotropy)
        << gpu;
}

TEST(Renderer3DProjection, CubeSilhouettesMatchTheAnalyticProjection) {
    ASSERT_FALSE(testRenderer().failure()) << *testRenderer().failure();
    const int w = 240, h = 200;
    Scene3D scene = headOnScene(30, 5);
    scene.objects = {sceneObject(MeshSource::primitive(Primitive3D::cube), {1, 0, 0, 1})};

    // Head-on: the front face (z = 0.5) spans the silhouette.
    QImage picture = drawScene3D(scene, w, h);
    // With f = 3.732 and a depth of 4.5, the face runs from 78.5 to 161.5 in x and from 58.5 to
    // 141.5 in y. The back face, at depth 5.5, projects smaller and falls inside it.
    const ProjectedPoint low = projectHeadOn({-0.5f, -0.5f, 0.5f}, 30, 5, w, h);
    const ProjectedPoint high = projectHeadOn({0.5f, 0.5f, 0.5f}, 30, 5, w, h);
    const auto [left, right] = rowSpan(picture, h / 2);
    EXPECT_NEAR(left, low.x, 1.0);
    // The last column is inclusive while the projected edge is a position between pixels, hence
    // the + 1.
    EXPECT_NEAR(right + 1, high.x, 1.0);
    const auto [top, bottom] = columnSpan(picture, w / 2);
    EXPECT_NEAR(top, high.y, 1.0);
    EXPECT_NEAR(bottom + 1, low.y, 1.0);
    // Red, lit, opaque in the middle.
    const auto centre = rgbaAt(picture, w / 2, h / 2);
    EXPECT_EQ(centre[3], 255);
    // Highlights add to every channel, so the test asks for red to dominate instead of for an
    // exact colour. Exact values are the concern of the shading tests.
    EXPECT_GT(centre[0], 2 * centre[1]);

    // Turned 30 degrees: the hull of the projected corners.
    scene.objects[0].rotation = {0, 30, 0};
    picture = drawScene3D(scene, w, h);
    const Matrix4 m = makeModelMatrix({0, 0, 0}, {0, 30, 0}, {1, 1, 1});
    // The limits start outside any possible pixel position, so the first corner replaces them. All
    // eight corners are needed, because perspective and the turn together decide which of them
    // lies outermost.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            for (float z : {-0.5f, 0.5f}) {
                const ProjectedPoint p = projectHeadOn(transformPoint(m, {x, y, z}), 30, 5, w, h);
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
    // Turning about y keeps the side edges vertical, so the middle row still crosses the full
    // width of the silhouette.
    const auto [turnedLeft, turnedRight] = rowSpan(picture, h / 2);
    EXPECT_NEAR(turnedLeft, minX, 1.0);
    EXPECT_NEAR(turnedRight + 1, maxX, 1.0);
    // The highest and lowest corners need not lie in the middle column after the turn, so every
    // row is scanned instead of using columnSpan.
    int firstRow = h, lastRow = -1;
    for (int y = 0; y < h; ++y)
        if (rowSpan(picture, y).first >= 0) firstRow = std::min(firstRow, y), lastRow = y;
    EXPECT_NEAR(firstRow, minY, 1.0);
    EXPECT_NEAR(lastRow + 1, maxY, 1.0);

    // An object above the target lies in the top half: the rows are not upside down.
    scene.objects[0].rotation = {0, 0, 0};
    // The cube now covers y from 0.5 to 1.5. Its top runs off the picture, and the camera sees it
    // from below, so its lowest visible edge is the back one, near row 66 of 200.
    scene.objects[0].position = {0, 1, 0};
    picture = drawScene3D(scene, w, h);
    const auto [raisedTop, raisedBottom] = columnSpan(picture, w / 2);
    // An empty column would give -1 for both ends and pass the next check, so this makes sure
    // first that something was drawn.
    ASSERT_GE(raisedTop, 0);
    EXPECT_LT(raisedBottom, h / 2);
}

TEST(Renderer3DFrame, BackgroundIsClearOrOpaqueWithItsAlphaIgnored) {
    Scene3D scene = headOnScene();
    QImage clear = drawScene3D(scene, 16, 12);
    // With no background, no objects and no ground shadow, all four bytes stay zero.
    EXPECT_EQ(rgbaAt(clear, 3, 3), (std::array<int, 4>{0, 0, 0, 0}));
    scene.background = RGBA{1, 0.5, 0, 0.5};
    QImage opaque = drawScene3D(scene, 16, 12);
    const auto pixel = rgbaAt(opaque, 3, 3);
    EXPECT_EQ(pixel[0], 255);
    // The background's 0.5 is written as an sRGB value, about 128. Taken as linear light it would
    // come out near 188, and multiplied by its alpha near 64.
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_EQ(pixel[2], 0);
    EXPECT_EQ(pixel[3], 255);
}

TEST(Renderer3DFrame, NearerObjectsHideFartherOnesWhateverTheirOrigins) {
    // The slab's origin is farther than the cube's, so it is drawn after it: the depth test
    // alone keeps the cube in front.
    Scene3D scene = headOnScene();
    scene.objects = {sceneObject(MeshSource::primitive(Primitive3D::cube), {0, 0, 1, 1}, {0, 0, -1}),
                     sceneObject(MeshSource::primitive(Primitive3D::cube), {1, 0, 0, 1})};
    // The flattened cube becomes a slab 3 wide and 3 high whose front lies at z = -0.95, behind
    // the whole of the red cube.
    scene.objects[0].scale = {3, 3, 0.1f};
    const QImage picture = drawScene3D(scene, 120, 100);
    const auto centre = rgbaAt(picture, 60, 50);
    EXPECT_GT(centre[0], 2 * centre[2]);
    // Column 25 shows only the slab: the slab covers about columns 13 to 107, the cube about 39 to
    // 81.
    const auto side = rgbaAt(picture, 25, 50);
    EXPECT_GT(side[2], 2 * side[0]);
}

TEST(Renderer3DFrame, GlassDrawsBackFacesFirstAfterOpaqueObjectsAndHidesNothing) {
    Scene3D scene = headOnScene();
    Object3D glass = sceneObject(MeshSource::primitive(Primitive3D::sphere), {1, 1, 1, 1}, {0, 0, 1});
    glass.material = Material3D::makePreset(MaterialLook::glass);
    scene.objects = {glass};
    // Alone: a back face and a front face, each 0.35 + 0.4 · F0 · 0.99 opaque head-on.
    const QImage alone = drawScene3D(scene, 120, 100);
    // 0.04 is the reflectance of a non-metal and 0.99 is three channels at 0.33 each. One layer
    // comes to 0.366 and two composited to 0.598, about 152 of 255, whereas a single face would
    // give about 93.
    const double layer = 0.35 + 0.4 * 0.04 * 0.99;
    EXPECT_NEAR(rgbaAt(alone, 60, 50)[3] / 255.0, 1 - (1 - layer) * (1 - layer), 0.02);

    // In front of a red cube listed after it, the cube still shows through.
    Object3D cube = sceneObject(MeshSource::primitive(Primitive3D::cube), {1, 0, 0, 1}, {0, 0, -1});
    // The glass is listed first and is nearer. Drawn in list order with depth writes, it would
    // keep the cube from being drawn, and the alpha would stay near 152 instead of reaching 255.
    scene.objects = {glass, cube};
    const QImage both = drawScene3D(scene, 120, 100);
    const auto centre = rgbaAt(both, 60, 50);
    EXPECT_EQ(centre[3], 255);
    EXPECT_GT(centre[0], centre[2] + 40);
    // The bare cube is the reference for how much red the two glass layers may take away.
    scene.objects = {cube};
    const auto bare = rgbaAt(drawScene3D(scene, 120, 100), 60, 50);
    EXPECT_GT(centre[0], bare[0] - 60);
}

TEST(Renderer3DFrame, OutlinesKeepTheirPixelWidthAndTheSelectionIsLightBlue) {
    const int w = 600, h = 1000;
    // The half width of the cube falls from about 207 to about 110 pixels between the two
    // distances, while the outline must stay at 4.5 pixels and the selection at 3. A width set in
    // world units would shrink along with the cube.
    for (const float distance : {5.0f, 9.0f}) {
        Scene3D scene = headOnScene(30, distance);
        Object3D cube = sceneObject(MeshSource::primitive(Primitive3D::cube), {1, 0, 0, 1});
        scene.objects = {cube};
        // The span without any outline is the reference from which both rims are measured.
        const auto plain = rowSpan(drawScene3D(scene, w, h), h / 2);
        scene.objects[0].outline = true;
        scene.objects[0].outlineColor = RGBA{0, 1, 0, 1};
        const QImage outlined = drawScene3D(scene, w, h);
        const auto wide = rowSpan(outlined, h / 2);
        EXPECT_NEAR(plain.first - wide.first, 0.0045 * h, 1.0) << distance;
        EXPECT_NEAR(wide.second - plain.second, 0.0045 * h, 1.0) << distance;
        // Two pixels outside the plain silhouette lies within both the 4.5 pixel outline and the 3
        // pixel selection rim, so the same column serves for both colours.
        const auto rim = rgbaAt(outlined, plain.first - 2, h / 2);
        EXPECT_GT(rim[1], 200);
        EXPECT_LT(rim[0], 40);
        // Selected with its own outline: its colour and width stay.
        const auto kept = rowSpan(drawScene3D(scene, w, h, cube.id), h / 2);
        // The scene holds a copy of cube with the same id, so cube.id selects it. Equal spans show
        // that selecting adds no second rim around the object's own outline.
        EXPECT_EQ(kept, wide);

        scene.objects[0].outline = false;
        const QImage selected = drawScene3D(scene, w, h, cube.id);
        const auto chosen = rowSpan(selected, h / 2);
        EXPECT_NEAR(plain.first - chosen.first, 0.003 * h, 1.0) << distance;
        const auto blue = rgbaAt(selected, plain.first - 2, h / 2);
        EXPECT_NEAR(blue[0], 0.37 * 255, 3);
        EXPECT_NEAR(blue[1], 0.82 * 255, 3);
        EXPECT_NEAR(blue[2], 255, 3);
    }
}

// A flat ring seen from straight above: its hole shows the shadow's centre.
struct ShadowProbe {
    double centreAlpha = 0;
    double radius = 0;  // the ellipse's half width on the floor, fitted from the profile
};
// Renders the flat ring and recovers the shadow's two parameters from the picture: its peak alpha
// from the centre pixel, and its radius by inverting the falloff at points along the middle row.
ShadowProbe probeShadow(bool floating, bool hidden = false) {
    const int side = 400;
    const float fov = 30, distance = 4;
    Scene3D scene = headOnScene(fov, distance);
    scene.groundShadow = true;
    Object3D ring = sceneObject(MeshSource::primitive(Primitive3D::ring), {1, 1, 1, 1});
    ring.rotation = {90, 0, 0};
    ring.scale = {3, 3, 3};
    ring.isHidden = hidden;
    // The keyframe lifts the drawn ring by 1 while its stored position stays at the origin, so the
    // floor does not move. It repeats the ring's rotation and scale because a keyframe carries a
    // whole pose.
    if (floating) {
        Keyframe3D up;
        up.position = {0, 1, 0};
        up.rotation = ring.rotation;
        up.scale = ring.scale;
        ring.keyframes = std::vector<Keyframe3D>{up};
    }
    scene.objects = {ring};
    // The floor lies under the ring's stored pose: its lowest point, 0.15 below the centre.
    scene.camera.target = {0, -0.152f, 0};
    scene.camera.pitch = 89.9f;
    const QImage picture = drawScene3D(scene, side, side);
    ShadowProbe probe;
    probe.centreAlpha = rgbaAt(picture, side / 2, side / 2)[3] / 255.0;
    // Pixels per floor unit, then the ellipse's radius from alpha = c · (1 - ρ/ax)^1.6.
    const double perUnit = side / (2 * distance * std::tan(fov * M_PI / 360));
    double sum = 0;
    int count = 0;
    // The condition on the column keeps the probe inside the picture: dx = 200 would already be
    // column 400 of 400.
    for (int dx = 40; dx <= 200 && side / 2 + dx < side; dx += 2) {
        const double a = rgbaAt(picture, side / 2 + dx, side / 2)[3] / 255.0;
        const double rho = (dx) / perUnit;
        // Samples beyond 0.9 units are dropped to stay in the ring's hole, as the ring itself
        // covers the floor farther out. Skipping when the centre is empty avoids a division by
        // zero below, and very faint samples carry too few alpha steps.
        if (rho > 0.9 || a <= 0.02 || probe.centreAlpha <= 0) continue;
        // This is ρ / ax, so ρ divided by it gives ax again. At half the centre's alpha,
        // 0.5^(1/1.6) = 0.648 and the fraction is 0.352. With ax = 1.76 that happens at ρ = 0.62.
        const double fraction = 1 - std::pow(a / probe.centreAlpha, 1 / 1.6);
        // Close to the centre the fraction is tiny, and dividing by it would magnify the rounding
        // of the 8-bit alpha.
        if (fraction <= 0.05) continue;
        sum += rho / fraction;
        ++count;
    }
    // The mean evens out rounding between samples. With no usable sample, as for a hidden ring,
    // the radius is 0.
    probe.radius = count ? sum / count : 0;
    return probe;
}

TEST(Renderer3DFrame, ContactShadowsFollowTheFormulaAndHiddenObjectsCastNone) {
    const ShadowProbe resting = probeShadow(false);
    EXPECT_NEAR(resting.centreAlpha, 0.42, 2.5 / 255);
    // Bounds of 2.82 across: ax = 1.41 · 1.25.
    EXPECT_NEAR(resting.radius, 1.41 * 1.25, 0.12);
    const ShadowProbe floating = probeShadow(true);
    // The lifted ring's shadow peaks at 0.42 / 3.2, about 33 of 255. One step of alpha there moves
    // the ratio by about 0.1, which is why the tolerance is wide.
    EXPECT_NEAR(resting.centreAlpha / floating.centreAlpha, 3.2, 0.25);
    EXPECT_NEAR(floating.radius / resting.radius, 1.8, 0.15);
    const ShadowProbe hidden = probeShadow(false, true);
    // Exactly zero, because neither the ring nor a shadow may touch the transparent picture.
    EXPECT_EQ(hidden.centreAlpha, 0);
}

// fMain in double precision for a plane facing the camera: N = V = +z at the centre.
struct ShadedPixel {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied sRGB
};
// The sRGB decoding curve: linear near black, a power law above. An input of 0.5 becomes about
// 0.214.
double linearFromSRGB(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// The inverse of linearFromSRGB for values from 0 up. Negative input gives 0, and values above 1
// are not limited here, so transcribeMain does that itself.
double srgbFromLinear(double c) {
    c = std::max(c, 0.0);
    return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}
double clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}
using Vec3d = std::array<double, 3>;
double dot3(const Vec3d& a, const Vec3d& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// A zero vector would divide by zero. The caller passes L + V, which vanishes only for a light
// exactly behind the plane.
Vec3d norm3(const Vec3d& a) {
    const double l = std::sqrt(dot3(a, a));
    return {a[0] / l, a[1] / l, a[2] / l};
}
// Drops the fourth component, which the rigs carry beside x, y and z.
Vec3d fromRig(const ShadingVector& v) {
    return {v[0], v[1], v[2]};
}
double smoothstep(double e0, double e1, double x) {
    const double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
double mixd(double a, double b, double t) {
    return a + (b - a) * t;
}

// Follows the shading step by step for one point: three direct lights, then ambient light and
// reflections, emission, the highlight curve, alpha and sRGB encoding. The order matters, since
// the curve is not linear and must see the complete sum.
ShadedPixel transcribeMain(const Material3D& material, const LightRig& rig) {
    const double pi = 3.1415925;
    const Vec3d N{0, 0, 1}, V{0, 0, 1};
    const double NdV = 1;
    Vec3d albedo{linearFromSRGB(material.color.r), linearFromSRGB(material.color.g),
                 linearFromSRGB(material.color.b)};
    const double metallic = material.metallic;
    // The floor of 0.03 keeps a above zero, so the highlight of a perfectly smooth material stays
    // finite.
    const double rough = std::clamp(double(material.roughness), 0.03, 1.0);
    const double a = rough * rough;
    const bool toon = material.toon;
    Vec3d F0, diffuse, colour{0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        // A non-metal reflects 4 percent at head-on view and keeps its diffuse colour. A full
        // metal reflects in its own colour and has no diffuse part.
        F0[k] = mixd(0.04, albedo[k], metallic);
        diffuse[k] = albedo[k] * (1 - metallic);
    }
    // The weight counts only for the toon look. The other looks scale each light by NdL, so a
    // light behind the plane adds nothing to them.
    const auto light = [&](const ShadingVector& dir, const ShadingVector& c, double weight) {
        const Vec3d L = fromRig(dir);
        const double NdL = clamp01(dot3(N, L));
        const Vec3d H = norm3({L[0] + V[0], L[1] + V[1], L[2] + V[2]});
        const double NdH = clamp01(dot3(N, H)), VdH = clamp01(dot3(V, H));
        for (int k = 0; k < 3; ++k) {
            const double F = F0[k] + (1 - F0[k]) * std::pow(1 - VdH, 5);
            if (toon) {
                // Light is cut into three steps: NdL 0.6 gives 1, 0.3 gives 0.55 and 0.05 gives
                // 0.18. Even a light behind the plane leaves the 0.18.
                const double band = NdL > 0.55 ? 1 : NdL > 0.12 ? 0.55 : 0.18;
                const double spec = (NdH >= 0.94 ? 1 : 0) * (1 - rough);
                colour[k] += (diffuse[k] * band + spec * 0.9) * c[k] * weight;
            } else {
                // The GGX distribution, where a is already the squared roughness. For roughness
                // 0.5, a is 0.25, and the peak at NdH = 1 is about 5.09.
                const double d = NdH * NdH * (a * a - 1) + 1;
                const double ggx = a * a / (pi * d * d + 0.00001);
                const double kk = (a + 1) * (a + 1) / 8;
                // With NdV = 1 the first fraction is 1, so only the light's side of the shadowing
                // term has an effect.
                const double smith = NdV / (NdV * (1 - kk) + kk) * NdL / (NdL * (1 - kk) + kk);
                // The lower limit on NdL and the added constant keep the divisor above zero when
                // the light lies in or behind the plane.
                const double spec = ggx * smith * F / (4 * NdV * std::max(NdL, 0.001) + 0.0001);
                colour[k] += (diffuse[k] * (1 - F) / pi * 2.2 + spec) * c[k] * NdL;
            }
        }
    };
    light(rig.keyDir, rig.keyColor, 0.55);
    light(rig.fillDir, rig.fillColor, 0.25);
    light(rig.rimDir, rig.rimColor, 0.25);
    const Vec3d R{0, 0, 1};  // reflect(-V, N)
    Vec3d Fr;
    for (int k = 0; k < 3; ++k) {
        // N has no y component here, so the irradiance is the even mix of ground and sky.
        const double irradiance = mixd(rig.ground[k], rig.sky[k], N[1] * 0.5 + 0.5);
        // Head-on, the power term is zero and Fr equals F0. Rough materials would otherwise reach
        // a weaker reflection at grazing angles.
        Fr[k] = F0[k] + (std::max(1 - rough, F0[k]) - F0[k]) * std::pow(1 - NdV, 5);
        if (toon) {
            colour[k] += diffuse[k] * irradiance * 0.55;
            // The rim needs a grazing view, so it does not fire for this plane, where 1 - NdV is
            // 0.
            if (1 - NdV >= 0.72) colour[k] += rig.rimColor[k] * 0.18;
        } else {
            // R is horizontal, so smoothstep sees 0 between -0.25 and 0.55 and returns about
            // 0.232: the reflection is roughly a quarter sky and the rest ground.
            double studio = mixd(rig.ground[k], rig.sky[k], smoothstep(-0.25, 0.55, R[1]));
            // Roughness lowers the exponents and the strength together, so the reflected light
            // boxes turn from small bright spots into wide faint ones.
            const double e1 = mixd(260, 6, rough), e2 = mixd(90, 4, rough), kk = mixd(1, 0.12, rough);
            studio += rig.box1Color[k] * std::pow(clamp01(dot3(R, fromRig(rig.box1))), e1) * kk;
            studio += rig.box2Color[k] * std::pow(clamp01(dot3(R, fromRig(rig.box2))), e2) * kk;
            studio += 1.4 * std::exp(-std::abs(R[1] + 0.05) * mixd(60, 6, rough)) * kk * 0.35;
            const double card =
                1.2 * std::pow(clamp01(dot3(R, V) * 0.5 + 0.5), mixd(14, 2, rough)) * mixd(1, 0.4, rough);
            colour[k] += diffuse[k] * irradiance * 0.9 + (studio + card) * Fr[k];
        }
        colour[k] += albedo[k] * material.emission;
        // Compresses highlights smoothly: 1 becomes 0.82 and 5 becomes 2.38. Results can still
        // exceed 1, so the encoded values are limited below.
        colour[k] = colour[k] / (1 + colour[k] * 0.22);
    }
    double alpha = material.opacity;
    // An opaque material keeps its opacity untouched. A see-through one gains alpha where it
    // reflects: at F0 = 0.04, 0.35 grows to 0.366.
    if (alpha < 0.999)
        alpha = clamp01(alpha + (1 - alpha) * std::pow(1 - NdV, 3) * 0.8 +
                        (Fr[0] + Fr[1] + Fr[2]) * 0.33 * 0.4);
    ShadedPixel out;
    // Colour is multiplied by alpha after the sRGB encoding, so the blending of the two glass
    // faces below also works on encoded values.
    out.r = std::min(srgbFromLinear(colour[0]), 1.0) * alpha;
    out.g = std::min(srgbFromLinear(colour[1]), 1.0) * alpha;
    out.b = std::min(srgbFromLinear(colour[2]), 1.0) * alpha;
    out.a = alpha;
    if (material.opacity < 0.999) {
        // The see-through plane's back face, then its front face, both head-on.
        out = {out.r + out.r * (1 - alpha), out.g + out.g * (1 - alpha), out.b + out.b * (1 - alpha),
               alpha + alpha * (1 - alpha)};
    }
    return out;
}

// All 36 pairs of lighting and look are compared at one pixel. The looks are chosen to reach the
// metal, toon, see-through and emissive parts of the formula.
TEST(Renderer3DShading, EveryRigAndLookMatchesTheTranscription) {
    const std::pair<MaterialLook, RGBA> looks[] = {
        {MaterialLook::plastic, {0.45, 0.36, 0.96, 1}}, {MaterialLook::gold, {1.0, 0.77, 0.34, 1}},
        {MaterialLook::chrome, {0.95, 0.95, 0.97, 1}},  {MaterialLook::toon, {1.0, 0.42, 0.35, 1}},
        {MaterialLook::glass, {0.75, 0.9, 1.0, 1}},     {MaterialLook::neon, {0.37, 0.82, 1.0, 1}}};
    for (const Lighting3D lighting : {Lighting3D::studio, Lighting3D::sunset, Lighting3D::neon,
                                      Lighting3D::comic, Lighting3D::soft, Lighting3D::dramatic}) {
        for (const auto& [look, colour] : looks) {
            Scene3D scene = headOnScene(30, 3);
            scene.lighting = lighting;
            Object3D plane = sceneObject(MeshSource::primitive(Primitive3D::plane), colour);
            plane.material = Material3D::makePreset(look, colour);
            scene.objects = {plane};
            // An odd size puts the centre of pixel 20 exactly on the camera's axis (20.5 / 41 =
            // 0.5), where N and V coincide as transcribeMain assumes.
            const QImage picture = drawScene3D(scene, 41, 41);
            const auto got = rgbaAt(picture, 20, 20);
            // The expected value uses the rig from makeLightRig, so this test checks the shading
            // and not the rig's own numbers. Those are sampled in the next test.
            const ShadedPixel want = transcribeMain(plane.material, makeLightRig(lighting));
            const std::string what = std::string(getRawValue(lighting)) + " " + std::string(getRawValue(look));
            EXPECT_NEAR(got[0], want.r * 255, 2) << what;
            EXPECT_NEAR(got[1], want.g * 255, 2) << what;
            EXPECT_NEAR(got[2], want.b * 255, 2) << what;
            EXPECT_NEAR(got[3], want.a * 255, 2) << what;
        }
    }
}

TEST(Renderer3DShading, LightRigsAreUnitDirectionsWithTheirColours) {
    const LightRig studio = makeLightRig(Lighting3D::studio);
    // The length of the direction before it is normalised, √1.25 = 1.118, which makes the first
    // two components about -0.447 and 0.716.
    const double l = std::sqrt(0.25 + 0.64 + 0.36);
    EXPECT_NEAR(studio.keyDir[0], -0.5 / l, 1e-6);
    EXPECT_NEAR(studio.keyDir[1], 0.8 / l, 1e-6);
    EXPECT_EQ(studio.keyDir[3], 0);
    EXPECT_EQ(studio.box1Color, (ShadingVector{5, 5, 5, 0}));
    const LightRig soft = makeLightRig(Lighting3D::soft);
    EXPECT_EQ(soft.box1, soft.keyDir);
    const LightRig dramatic = makeLightRig(Lighting3D::dramatic);
    EXPECT_EQ(dramatic.box1, dramatic.keyDir);
    EXPECT_EQ(dramatic.box1Color, (ShadingVector{7.0f, 6.5f, 6.0f, 0}));
}

// ---- The mesh cache -------------------------------------------------------------------------

TEST(Renderer3DMeshCache, KeysShareMeshesAndTellSourcesApart) {
    EXPECT_EQ(Renderer3D::makeMeshKey(MeshSource::primitive(Primitive3D::roundedCube)), "p:roundedCube");
    // The depth is written in its shortest form, 0.3 and not the float's full expansion, and whole
    // numbers keep a ".0". The text comes last in the key.
    EXPECT_EQ(Renderer3D::makeMeshKey(MeshSource::text("Hi", "Inter", 0.3f)), "t:Inter:0.3:Hi");
    EXPECT_EQ(Renderer3D::makeMeshKey(MeshSource::text("Hi", "Inter", 1)), "t:Inter:1.0:Hi");
    const Uuid asset = Uuid::random();
    EXPECT_EQ(Renderer3D::makeMeshKey(MeshSource::inflate(asset, 0.25f)), "i:" + asset.toString() + ":0.25");
    EXPECT_EQ(Renderer3D::makeMeshKey(MeshSource::extrude(asset, 2)), "e:" + asset.toString() + ":2.0");
    EXPECT_EQ(Renderer3D::makeMeshKey(MeshSource::model(asset)), "m:" + asset.toString());
    EXPECT_NE(Renderer3D::makeMeshKey(MeshSource::text("x", "I", 0.3f)),
              Renderer3D::makeMeshKey(MeshSource::text("x", "I", 0.31f)));
    // A font name holding ":" cannot make two different texts share a key.
    EXPECT_NE(Renderer3D::makeMeshKey(MeshSource::text("x", "F:0.5", 1)),
              Renderer3D::makeMeshKey(MeshSource::text("1.0:x", "F", 0.5f)));
    EXPECT_NE(Renderer3D::makeMeshKey(MeshSource::text("x", ":", 1)),
              Renderer3D::makeMeshKey(MeshSource::text(":1.0:x", "", 1)));

    // A renderer of its own starts with an empty cache, so the key lists below hold only what this
    // test adds.
    Renderer3D renderer;
    ASSERT_FALSE(renderer.failure());
    Scene3D scene = headOnScene();
    scene.objects = {sceneObject(MeshSource::primitive(Primitive3D::cube), {1, 0, 0, 1}, {-1, 0, 0}),
                     sceneObject(MeshSource::primitive(Primitive3D::cube), {0, 0, 1, 1}, {1, 0, 0})};
    ASSERT_TRUE(renderer.renderBitmap(scene, std::nullopt, std::nullopt, 0, 64, 64));
    // The two cubes differ in colour and position, which are not part of the key, so one mesh
    // serves both.
    EXPECT_EQ(renderer.cachedMeshKeys(), (std::vector<std::string>{"p:cube"}));
    // Measuring builds a mesh and leaves it in the cache like drawing does. The two depths count
    // separately, which with the cube makes three entries.
    ASSERT_TRUE(renderer.measureMeshBounds(MeshSource::text("Go", "Inter", 0.3f)));
    ASSERT_TRUE(renderer.measureMeshBounds(MeshSource::text("Go", "Inter", 0.31f)));
    EXPECT_EQ(renderer.cachedMeshKeys().size(), 3u);
}

TEST(Renderer3DMeshCache, EvictsTheLeastRecentlyUsedAndTrimsToSixOrNone) {
    Renderer3D renderer;
    std::vector<MeshSource> sources;
    // Random asset ids give 49 sources with different keys. None is in the library, so they cost
    // only placeholder meshes.
    for (int i = 0; i < 49; ++i) sources.push_back(MeshSource::inflate(Uuid::random(), 0.2f));
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(renderer.measureMeshBounds(sources[std::size_t(i)]));
    // Using the first again makes it the most recent: the 49th evicts the second.
    ASSERT_TRUE(renderer.measureMeshBounds(sources[0]));
    ASSERT_TRUE(renderer.measureMeshBounds(sources[48]));
    std::vector<std::string> keys = renderer.cachedMeshKeys();
    ASSERT_EQ(keys.size(), 48u);
    // Keys are listed from the least to the most recently used. After the steps above the order is
    // 2 to 47, then 0, then 48, and source 1 is gone.
    EXPECT_EQ(keys.front(), Renderer3D::makeMeshKey(sources[2]));
    EXPECT_EQ(keys[keys.size() - 2], Renderer3D::makeMeshKey(sources[0]));
    EXPECT_EQ(keys.back(), Renderer3D::makeMeshKey(sources[48]));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), Renderer3D::makeMeshKey(sources[1])), 0);

    renderer.trimMeshes(true);
    // keys was copied before the trim, so its last six entries (44 to 47, 0 and 48) are what must
    // survive, in the same order.
    const std::vector<std::string> kept(keys.end() - 6, keys.end());
    EXPECT_EQ(renderer.cachedMeshKeys(), kept);
    renderer.trimMeshes(false);
    EXPECT_TRUE(renderer.cachedMeshKeys().empty());
}

TEST(Renderer3DMeshCache, BuildsPlaceholdersAndASpaceForEmptyText) {
    // A picture that is not in the library: a thin double-sided card of 1 × 1.
    const MeshData card = Renderer3D::buildMeshData(MeshSource::inflate(Uuid::random(), 0.3f));
    EXPECT_TRUE(card.doubleSided);
    const MeshData::Bounds bounds = card.bounds();
    EXPECT_NEAR(bounds.max.x - bounds.min.x, 1, 1e-5);
    // The placeholder ignores the requested depth of 0.3 and is only 0.002 thick.
    EXPECT_NEAR(bounds.max.z - bounds.min.z, 0.002, 1e-5);
    EXPECT_TRUE(Renderer3D::buildMeshData(MeshSource::extrude(Uuid::random(), 0.3f)).doubleSided);
    // A model that is not in the library: the cube's box.
    const MeshData box = Renderer3D::buildMeshData(MeshSource::model(Uuid::random()));
    EXPECT_EQ(box.vertices.size(), MeshData::makePrimitive(Primitive3D::cube).vertices.size());

    const MeshData space = MeshData::makeText(" ", "Inter", 0.3f);
    const MeshData empty = Renderer3D::buildMeshData(MeshSource::text("", "Inter", 0.3f));
    EXPECT_EQ(empty.vertices.size(), space.vertices.size());
    EXPECT_EQ(empty.indices, space.indices);
}

TEST(Renderer3DMeshCache, LargePicturesUploadAt2048WithAFullMipChain) {
    Renderer3D renderer;
    QImage picture(4000, 3000, QImage::Format_RGBA8888);
    picture.fill(QColor(200, 40, 40));
    Renderer3D::Session session(renderer);
    ASSERT_TRUE(session);
    std::optional<GpuTexture> texture = session.makeTexture(picture);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 2048);
    EXPECT_EQ(texture->height, 1536);
    // A full chain halves 2048 down to 1, which takes 11 steps and so 12 levels. The height
    // follows the scale 2048 / 4000 = 0.512, which turns 3000 into 1536.
    EXPECT_EQ(texture->levels, 12);
    // Direct GL calls need a current context, so these queries run while the session is still in
    // scope.
    glBindTexture(GL_TEXTURE_2D, texture->id);
    GLint w = 0, h = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(w, 2048);
    EXPECT_EQ(h, 1536);
    EXPECT_EQ(format, GL_SRGB8_ALPHA8);
    // At level 11 the width is 2048 / 2^11 = 1. The height would fall below 1 and is held at 1.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 11, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 11, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    // The last level holds the picture's colour (sRGB averaging keeps it).
    std::array<std::uint8_t, 4> texel{};
    // The level is a single RGBA pixel, so four bytes are enough to receive it.
    glGetTexImage(GL_TEXTURE_2D, 11, GL_RGBA, GL_UNSIGNED_BYTE, texel.data());
    EXPECT_NEAR(texel[0], 200, 2);
    EXPECT_NEAR(texel[1], 40, 2);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The texture was made directly for this test, which therefore releases it itself, while the
    // session is still open.
    releaseTexture(*texture);
}

TEST(Renderer3DThreads, TwoRenderingThreadsAndMeasuringEqualLoneRenders) {
    Renderer3D renderer;
    Scene3D first = headOnScene();
    first.groundShadow = true;
    first.objects = {sceneObject(MeshSource::primitive(Primitive3D::torus), {1, 0.5, 0, 1})};
    // The spin makes each time step a different picture, so a frame drawn with another call's time
    // would not match.
    first.objects[0].motions = {Motion3D::spin};
    Scene3D second = headOnScene();
    second.lighting = Lighting3D::neon;
    second.objects = {sceneObject(MeshSource::primitive(Primitive3D::gem), {0, 0.6, 1, 1})};
    const auto lone = [&](const Scene3D& scene, double t) {
        return *renderer.renderBitmap(scene, std::nullopt, std::nullopt, t, 96, 80);
    };
    std::vector<QImage> firstAlone, secondAlone;
    for (int i = 0; i < 4; ++i) {
        firstAlone.push_back(lone(first, 0.1 * i));
        secondAlone.push_back(lone(second, 0.1 * i));
    }
    // Sized before the threads start, so each thread writes only to its own existing elements and
    // nothing is reallocated while they run.
    std::vector<QImage> firstTogether(4), secondTogether(4);
    std::thread a([&] {
        for (int i = 0; i < 4; ++i)
            firstTogether[std::size_t(i)] = *renderer.renderBitmap(first, std::nullopt, std::nullopt, 0.1 * i, 96, 80);
    });
    std::thread b([&] {
        for (int i = 0; i < 4; ++i)
            secondTogether[std::size_t(i)] = *renderer.renderBitmap(second, std::nullopt, std::nullopt, 0.1 * i, 96, 80);
    });
    // This thread adds further primitives to the same renderer's meshes while the other two are
    // drawing from it.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(renderer.measureMeshBounds(MeshSource::primitive(Primitive3D(i % 16))));
    // Both threads must end before their pictures are read, and a std::thread destroyed while
    // joinable would end the process.
    a.join();
    b.join();
    for (std::size_t i = 0; i < 4; ++i) {
        // The comparison is exact: sharing the renderer may not change a single pixel.
        EXPECT_EQ(firstTogether[i], firstAlone[i]) << i;
        EXPECT_EQ(secondTogether[i], secondAlone[i]) << i;
    }
}

}  // namespace
}  // namespace pelmora
