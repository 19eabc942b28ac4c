// The reconstruction by the photogrammetry program on a turntable film drawn by our own
// renderer: a textured box, taller than wide and wider than deep, turning once in 24 views at
// 640 × 640 (15 degrees apart: fewer no longer match all round). The model keeps the box's
// proportions; a capture cancelled half-way leaves no file behind; a film of one flat colour
// cannot be matched.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include <QPainter>

#include "model/AIError.h"
#include "render/Renderer3D.h"
#include "scene3d/MeshData.h"
#include "storage/AssetFiles.h"
#include "study/ObjectCapture.h"
#include "ReviewFixtures.h"

namespace pelmora {
namespace {

constexpr float kBoxWidth = 1.0f, kBoxHeight = 1.4f, kBoxDepth = 0.6f;
constexpr int kFilmViews = 24;
constexpr int kFilmSide = 640;

// A picture of many small colour blots: texture that features hold on to.
QImage drawBlots() {
    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(QColor(235, 225, 200));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> place(0, 511), size(6, 30), level(0, 255);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 900; ++i) {
        painter.setBrush(QColor(level(random), level(random), level(random)));
        const int w = size(random), h = size(random);
        if (i % 2) painter.drawEllipse(place(random), place(random), w, h);
        else painter.drawRect(place(random), place(random), w, h);
    }
    return picture;
}

// A box model (OBJ, its material and its picture) in the library's media folder: each face
// takes its own cell of the picture.
Asset writeBoxModel() {
    testing::reviewDataFolder();
    Asset asset = Asset::make(AssetKind::model, "Box", "capture-box.obj");
    const std::filesystem::path file = *AssetFiles::makeAssetURL(asset);
    std::filesystem::create_directories(file.parent_path());
    drawBlots().save(QString::fromStdString((file.parent_path() / "capture-box.png").string()));
    std::ofstream(file.parent_path() / "capture-box.mtl") << "newmtl blots\nKd 1 1 1\nmap_Kd capture-box.png\n";
    std::ofstream obj(file);
    obj << "mtllib capture-box.mtl\nusemtl blots\n";
    const float x = kBoxWidth / 2, y = kBoxHeight / 2, z = kBoxDepth / 2;
    // Each face: four corners counter-clockwise seen from outside.
    const float faces[6][4][3] = {
        {{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}},      {{x, -y, -z}, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}},
        {{x, -y, z}, {x, -y, -z}, {x, y, -z}, {x, y, z}},      {{-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}},
        {{-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}},      {{-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}}};
    for (const auto& face : faces)
        for (const auto& corner : face) obj << "v " << corner[0] << ' ' << corner[1] << ' ' << corner[2] << '\n';
    for (int f = 0; f < 6; ++f) {
        const float u0 = float(f % 3) / 3, v0 = float(f / 3) / 2;
        obj << "vt " << u0 << ' ' << v0 << "\nvt " << u0 + 1.0f / 3 << ' ' << v0 << "\nvt " << u0 + 1.0f / 3
            << ' ' << v0 + 0.5f << "\nvt " << u0 << ' ' << v0 + 0.5f << '\n';
    }
    for (int f = 0; f < 6; ++f) {
        const int a = 4 * f + 1;
        obj << "f " << a << '/' << a << ' ' << a + 1 << '/' << a + 1 << ' ' << a + 2 << '/' << a + 2 << ' ' << a + 3
            << '/' << a + 3 << '\n';
    }
    obj.close();
    AssetFiles::shared().put({asset});
    return asset;
}

// The box turning once before a grey backdrop, with the mask of where it is. Made once.
const std::vector<ObjectCapture::Frame>& turntableFilm() {
    static const std::vector<ObjectCapture::Frame> film = [] {
        const Asset box = writeBoxModel();
        Scene3D scene;
        scene.id = Uuid::random();
        scene.lighting = Lighting3D::soft;
        scene.groundShadow = false;
        Object3D object;
        object.id = Uuid::random();
        object.name = "Box";
        object.mesh = MeshSource::model(box.id);
        object.material = Material3D::makePreset(MaterialLook::clay);
        object.material.roughness = 1;
        object.scale = {1.2f, 1.2f, 1.2f};
        scene.objects = {object};
        std::vector<ObjectCapture::Frame> frames;
        for (int i = 0; i < kFilmViews; ++i) {
            Camera3D camera;
            camera.fov = 32;
            camera.distance = 3.4f;
            camera.yaw = 360.0f * float(i) / kFilmViews;
            camera.pitch = 22;
            const std::optional<QImage> view =
                Renderer3D::shared().renderBitmap(scene, camera, std::nullopt, 0, kFilmSide, kFilmSide);
            if (!view) continue;
            QImage frame(kFilmSide, kFilmSide, QImage::Format_RGB32);
            frame.fill(QColor(128, 128, 128));
            QPainter(&frame).drawImage(0, 0, *view);
            const QImage rgba = view->convertToFormat(QImage::Format_RGBA8888);
            QImage mask(rgba.size(), QImage::Format_Grayscale8);
            for (int y = 0; y < rgba.height(); ++y)
                for (int x = 0; x < rgba.width(); ++x) mask.scanLine(y)[x] = rgba.constScanLine(y)[4 * x + 3];
            frames.push_back({frame, mask});
        }
        return frames;
    }();
    return film;
}

class ObjectCaptureReconstruction : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ObjectCapture::isSupported()) GTEST_SKIP() << "colmap is not installed";
        // Filmed before the temporary folder is this test's: the model stays outside it.
        turntableFilm();
        const char* before = std::getenv("TMPDIR");
        if (before) savedTemp = before;
        ::setenv("TMPDIR", temp.path().c_str(), 1);
    }
    void TearDown() override {
        if (savedTemp) ::setenv("TMPDIR", savedTemp->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

    // What the temporary folder holds.
    std::vector<std::filesystem::path> leftInTemp() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path()))
            found.push_back(entry.path());
        return found;
    }

    testing::ScratchFolder temp;
    std::optional<std::string> savedTemp;
};

TEST_F(ObjectCaptureReconstruction, ATurntableFilmGivesAMeshOfTheObjectsProportions) {
    const auto& film = turntableFilm();
    ASSERT_EQ(film.size(), std::size_t(kFilmViews));
    const std::filesystem::path output = temp.path() / "capture-box.ply";
    std::vector<double> progress;
    ObjectCapture::captureForSheet(film, 0, output, [&](double f) { progress.push_back(f); });
    ASSERT_TRUE(std::filesystem::exists(output));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    EXPECT_GE(progress.size(), 5u);

    // Read back the way a scene reads a model: Assimp, centred, largest extent 1.
    const MeshData mesh = MeshData::loadModel(output);
    EXPECT_GE(mesh.vertices.size(), 300u);
    const MeshData::Bounds bounds = mesh.bounds();
    const double width = bounds.max.x - bounds.min.x, height = bounds.max.y - bounds.min.y,
                 depth = bounds.max.z - bounds.min.z;
    EXPECT_NEAR(height, 1.0, 0.01) << width << " x " << height << " x " << depth;
    EXPECT_NEAR(width / height, kBoxWidth / kBoxHeight, 0.25 * kBoxWidth / kBoxHeight)
        << width << " x " << height << " x " << depth;
    EXPECT_NEAR(depth / height, kBoxDepth / kBoxHeight, 0.25 * kBoxDepth / kBoxHeight)
        << width << " x " << height << " x " << depth;
    std::filesystem::remove(output);
    EXPECT_EQ(leftInTemp(), std::vector<std::filesystem::path>{});
}

TEST_F(ObjectCaptureReconstruction, ACancelHalfWayLeavesNothing) {
    const std::filesystem::path output = temp.path() / "capture-cancelled.ply";
    const CancelToken cancel = makeCancelToken();
    double last = 0;
    try {
        // Cancelled while the features of the frames are found.
        ObjectCapture::captureForSheet(turntableFilm(), 0, output, [&](double f) {
            last = f;
            if (f >= 0.05) cancel->cancel();
        }, cancel);
        ADD_FAILURE() << "not cancelled";
    } catch (const AIError& error) {
        EXPECT_EQ(std::string(error.what()), ObjectCapture::cancelledMessage);
    }
    EXPECT_LT(last, 0.3);
    EXPECT_EQ(leftInTemp(), std::vector<std::filesystem::path>{});
}

TEST_F(ObjectCaptureReconstruction, AFlatFilmCannotBeMatched) {
    QImage flat(kFilmSide, kFilmSide, QImage::Format_RGB32);
    flat.fill(QColor(90, 140, 200));
    const std::vector<ObjectCapture::Frame> film(20, ObjectCapture::Frame{flat, std::nullopt});
    const std::filesystem::path output = temp.path() / "capture-flat.ply";
    try {
        ObjectCapture::captureForAgent(film, 1, output);
        ADD_FAILURE() << "a model from a flat film";
    } catch (const AIError& error) {
        EXPECT_EQ(std::string(error.what()), ObjectCapture::notMatchedMessage);
    }
    EXPECT_EQ(leftInTemp(), std::vector<std::filesystem::path>{});
}

}  // namespace
}  // namespace pelmora
