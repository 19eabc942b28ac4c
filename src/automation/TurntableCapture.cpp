/*
 * Stages a 3D object, films it in a full circle with a mask for each view, and draws a captured
 * model next to its source. The scene functions change a Scene3D in place: putSubjectOnTurntable
 * replaces the whole object list while putCrownOnTurntable appends to it, so a block added before
 * the swap is lost. readyTurntableForFilming has to run before filmTurntable, which derives each
 * view from the scene's own camera. makeCapturedScene and drawCaptureSheet form a separate path
 * that starts from the asset ID of a finished model.
 */
#include "automation/TurntableCapture.h"

#include <cmath>
#include <fstream>
#include <random>
#include <string>

#include <QPainter>

#include <fmt/format.h>

#include "automation/Sheets3D.h"
#include "render/Renderer3D.h"

namespace pelmora::Shots {

namespace {

constexpr float kTurntableScale = 1.6f;
constexpr float kFilmingDistance = 3.2f;
constexpr float kCapturedDistance = 2.6f;
constexpr int kCaptureSheetColumns = 5;
constexpr int kTurntableMarksSide = 1024;
// A low block as wide as the crown, its top just under the crown's base.
constexpr Vector3 kTurntableBlockScale{1.5f, 0.4f, 1.5f};
constexpr float kTurntableBlockHeight = -0.75f;

bool writeWholeFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails late, on a full disk for instance, still
    // shows in the stream state tested next.
    out.close();
    return bool(out);
}

Camera3D makeSampleCamera(float distance) {
    Camera3D camera;
    camera.fov = 32;
    camera.distance = distance;
    camera.yaw = 0;
    camera.pitch = 8;
    camera.target = Vector3{0, 0, 0};
    camera.move = CameraMove3D::none;
    camera.moveAmount = 1;
    return camera;
}

// Gives the object a fresh ID and the common turntable scale; putCrownOnTurntable overrides that
// scale for its block.
Object3D makeTurntableObject(std::string name, MeshSource mesh, Material3D material) {
    Object3D object;
    object.id = Uuid::random();
    object.name = std::move(name);
    object.mesh = std::move(mesh);
    object.material = material;
    object.scale = Vector3{kTurntableScale, kTurntableScale, kTurntableScale};
    return object;
}

}  // namespace

Scene3D makeTurntableScene() {
    Scene3D scene;
    scene.id = Uuid::random();
    scene.name = "Turntable";
    scene.camera = makeSampleCamera(5.5f);
    scene.lighting = Lighting3D::studio;
    // maskFromAlpha takes the object's outline from the alpha channel, so filming relies on
    // surroundings that stay clear.
    scene.background = std::nullopt;
    scene.duration = 4;
    scene.objects = {makeTurntableObject("Crown", MeshSource::primitive(Primitive3D::crown),
                                         Material3D::makePreset(MaterialLook::gold))};
    return scene;
}

void putSubjectOnTurntable(Scene3D& scene, const Uuid& assetID) {
    Material3D clay;
    clay.look = MaterialLook::clay;
    clay.color = RGBA{1, 1, 1, 1};
    clay.metallic = 0;
    clay.roughness = 0.9f;
    clay.emission = 0;
    clay.opacity = 1;
    clay.toon = false;
    // Assigning the list drops the crown and anything else on the turntable; the camera,
    // background and duration stay as they were.
    scene.objects = {makeTurntableObject("Subject", MeshSource::inflate(assetID, 0.8f), clay)};
    scene.lighting = Lighting3D::soft;
}

QImage drawTurntableMarks(int side) {
    QImage marks(side, side, QImage::Format_RGB32);
    marks.fill(QColor(128, 124, 118));
    QPainter painter(&marks);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fixed seed: every run films the same marks.
    std::mt19937 random(20261229);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto colour = [&] {
        // Saturation starts at 0.45 and brightness at 0.15, which keeps the marks clear of plain
        // grey and of pure black.
        return QColor::fromHsvF(unit(random), 0.45 + 0.55 * unit(random), 0.15 + 0.85 * unit(random));
    };
    painter.setPen(Qt::NoPen);
    constexpr int kMarks = 700;
    for (int i = 0; i < kMarks; ++i) {
        // Large marks first, then ever smaller ones over them.
        const double size = side * (0.16 * std::pow(1 - double(i) / kMarks, 2) + 0.02) * (0.5 + unit(random));
        // The box is shifted by half its size, so marks can reach past the border, where the
        // picture cuts them off.
        const QRectF box(unit(random) * side - size / 2, unit(random) * side - size / 2, size,
                         size * (0.4 + unit(random)));
        painter.setBrush(colour());
        painter.save();
        // Moves the origin to the centre of the box for the turn and back again, so the mark spins
        // in place. Without the save and restore around it, each turn would add to the ones
        // before.
        painter.translate(box.center());
        painter.rotate(unit(random) * 180);
        painter.translate(-box.center());
        if (i % 3 == 0) painter.drawEllipse(box);
        else if (i % 3 == 1) painter.drawRect(box);
        else painter.drawPolygon(QPolygonF({box.topLeft(), box.topRight(), box.bottomLeft()}));
        painter.restore();
    }
    painter.end();
    return marks;
}

std::optional<std::filesystem::path> writeTurntableModel(const std::filesystem::path& folder) {
    std::error_code error;
    // A folder that already exists is no error here, so a second run writes over the files of the
    // first.
    std::filesystem::create_directories(folder, error);
    if (error) return std::nullopt;
    // The name has to match the map_Kd line of the material library below, which refers to the
    // picture by its bare file name.
    if (!drawTurntableMarks(kTurntableMarksSide).save(QString::fromStdString((folder / "marks.png").string()), "PNG"))
        return std::nullopt;
    // The unit block, each face a quad over the whole picture, wound outwards.
    constexpr int kFaces[6][4][3] = {
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}},
        {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
        {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}};
    // The four texture corners are written once and shared by all six faces.
    std::string obj = "mtllib Turntable.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl Marks\n";
    int vertex = 0;
    for (const auto& face : kFaces) {
        for (const auto& corner : face) obj += fmt::format("v {} {} {}\n", corner[0], corner[1], corner[2]);
        // OBJ counts vertices from 1 across the whole file, and each face brings four of its own.
        // The first face becomes "f 1/1 2/2 3/3 4/4", the second "f 5/1 6/2 7/3 8/4".
        obj += fmt::format("f {}/1 {}/2 {}/3 {}/4\n", vertex + 1, vertex + 2, vertex + 3, vertex + 4);
        vertex += 4;
    }
    const std::filesystem::path model = folder / "Turntable.obj";
    // The library is written only after the model succeeded; a failure leaves the files written so
    // far in the folder.
    const bool written =
        writeWholeFile(model, obj) &&
        writeWholeFile(folder / "Turntable.mtl", "newmtl Marks\nKd 1 1 1\nmap_Kd marks.png\n");
    if (!written) return std::nullopt;
    return model;
}

void putCrownOnTurntable(Scene3D& scene, const Uuid& assetID) {
    Material3D matte;
    matte.look = MaterialLook::clay;
    matte.color = RGBA{1, 1, 1, 1};
    matte.metallic = 0;
    matte.roughness = 0.9f;
    matte.emission = 0;
    matte.opacity = 1;
    matte.toon = false;
    Object3D block = makeTurntableObject("Turntable", MeshSource::model(assetID), matte);
    // Replaces the uniform scale from makeTurntableObject with a flat, wide one.
    block.scale = kTurntableBlockScale;
    block.position = Vector3{0, kTurntableBlockHeight, 0};
    scene.objects.push_back(std::move(block));
}

void readyTurntableForFilming(Scene3D& scene) {
    scene.groundShadow = false;
    scene.camera.distance = kFilmingDistance;
}

Camera3D turntableCamera(const Scene3D& scene, int i) {
    Camera3D camera = scene.camera;
    // 60 views of 6 degrees close the circle. Even and odd views alternate between two heights, so
    // each ring has 30 views 12 degrees apart; view 7 sits at yaw 42, pitch 32.
    camera.yaw = static_cast<float>(6 * i);
    camera.pitch = i % 2 == 0 ? 18.0f : 32.0f;
    return camera;
}

QImage maskFromAlpha(const QImage& view) {
    const QImage rgba = view.convertToFormat(QImage::Format_RGBA8888);
    QImage mask(rgba.size(), QImage::Format_Grayscale8);
    // A null or empty view gives a null mask, returned before any row is touched.
    if (mask.isNull()) return mask;
    for (int y = 0; y < rgba.height(); ++y) {
        // Rows are fetched one by one because QImage pads them to 4 bytes: a grey row 901 pixels
        // wide takes 904.
        const uchar* from = rgba.constScanLine(y);
        uchar* to = mask.scanLine(y);
        // RGBA8888 stores alpha as the fourth byte of a pixel, so pixel 2 reads byte 11.
        for (int x = 0; x < rgba.width(); ++x) to[x] = from[4 * x + 3];
    }
    return mask;
}

std::vector<ObjectCapture::Frame> filmTurntable(const Scene3D& scene, int side) {
    std::vector<ObjectCapture::Frame> frames;
    Renderer3D& renderer = Renderer3D::shared();
    for (int i = 0; i < kTurntableViews; ++i) {
        const std::optional<QImage> view = renderer.renderBitmap(
            scene, turntableCamera(scene, i), std::nullopt, 0, side, side);
        // A skipped view leaves no placeholder, so a frame's index can differ from its view
        // number.
        if (!view || view->isNull()) continue;
        QImage picture = view->convertToFormat(QImage::Format_RGBA8888);
        if (picture.isNull()) continue;
        // The mask has to be taken before the picture is moved into the frame.
        QImage mask = maskFromAlpha(picture);
        ObjectCapture::Frame frame{std::move(picture), std::nullopt};
        if (!mask.isNull()) frame.mask = std::move(mask);
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::filesystem::path makeCaptureFile(const std::filesystem::path& folder) {
    return folder / ("capture-" + Uuid::random().toString() + std::string(ObjectCapture::modelExtension));
}

std::string describeCaptureDone(double seconds, const std::filesystem::path& file) {
    // NaN, infinite and negative times count as 0, and fractions are cut off: 12.9 prints as 12.
    const long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(seconds) : 0;
    return fmt::format("CAPTURE done in {} s: {}", whole, file.string());
}

Scene3D makeCapturedScene(const Uuid& modelAssetID, float angle) {
    Scene3D scene;
    scene.id = Uuid::random();
    scene.name = "Captured";
    scene.camera = makeSampleCamera(kCapturedDistance);
    scene.lighting = Lighting3D::studio;
    scene.background = std::nullopt;
    scene.groundShadow = true;
    scene.duration = 4;
    Material3D plastic;
    plastic.look = MaterialLook::plastic;
    plastic.color = RGBA{1, 1, 1, 1};
    plastic.metallic = 0;
    plastic.roughness = 0.5f;
    plastic.emission = 0;
    plastic.opacity = 1;
    plastic.toon = false;
    Object3D object;
    object.id = Uuid::random();
    object.name = "Captured";
    object.mesh = MeshSource::model(modelAssetID);
    object.material = plastic;
    // Turns the model about the vertical axis while the camera stays put.
    object.rotation = Vector3{0, angle, 0};
    scene.objects = {std::move(object)};
    return scene;
}

std::optional<QImage> drawCaptureSheet(const QImage& source, const Uuid& modelAssetID) {
    // Source plus four angles make five tiles, which is what kCaptureSheetColumns needs for a
    // single row; change both together.
    std::vector<GridItem> tiles{{"Source", source}};
    for (const int angle : {0, 60, 120, 200})
        tiles.push_back({fmt::format("Captured {}\u00B0", angle),
                         render3D(makeCapturedScene(modelAssetID, static_cast<float>(angle)), 0,
                                  kCapturedViewSide, kCapturedViewSide)});
    return drawLabelledGrid(tiles, kCaptureSheetColumns, kCapturedViewSide, kCapturedViewSide);
}

}  // namespace pelmora::Shots
