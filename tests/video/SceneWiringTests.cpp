// Scene layers and scene clips drawn by the 3D renderer: a page with a scene layer, an MP4 of a
// scene clip over a colour clip decoded by FFmpeg, and a process whose GL driver folder is empty.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QCoreApplication>
#include <QProcess>

#include "model/Design.h"
#include "platform/ScratchFolder.h"
#include "render/LayerRasterizer.h"
#include "render/RenderScope.h"
#include "render/Renderer3D.h"
#include "render/SceneRendering.h"
#include "support/MediaReadback.h"
#include "video/MontageFixtures.h"
#include "video/MontagePlayer.h"

namespace pelmora {
namespace {

// A red cube filling the middle of the picture, on a clear background.
Scene3D redCubeScene() {
    Scene3D scene;
    scene.id = Uuid::random();
    scene.name = "Cube";
    scene.groundShadow = false;
    scene.camera.pitch = 0;
    scene.camera.distance = 3;
    Object3D cube;
    cube.id = Uuid::random();
    cube.name = "Cube";
    cube.mesh = MeshSource::primitive(Primitive3D::cube);
    cube.material = Material3D::makePreset(MaterialLook::clay, RGBA{1, 0, 0, 1});
    scene.objects = {cube};
    return scene;
}

Layer sceneLayer(const Scene3D& scene, const Rect& frame) {
    Layer layer;
    layer.id = Uuid::random();
    layer.name = "Scene";
    layer.content = LayerContent::scene3D(scene.id);
    layer.frame = frame;
    return layer;
}

bool isPlaceholder(const QImage& picture, int x, int y) {
    // The placeholder is a blue-grey wash over the page.
    const QColor c = picture.pixelColor(x, y);
    return c.blue() > c.red() + 20;
}

TEST(SceneWiring, APageShowsTheSceneDrawn) {
    installSceneRenderer();
    const Scene3D scene = redCubeScene();
    Design page;
    page.size = Size{300, 200};
    page.background = Fill::color(RGBA{0, 0, 0, 1});
    page.layers = {sceneLayer(scene, Rect{{50, 0}, {200, 200}})};
    const std::optional<QImage> picture =
        RenderScope::renderDesignAtScale(page, RenderScope::init(std::vector<Design>{page}, std::vector<Scene3D>{scene}), 1.0);
    ASSERT_TRUE(picture);
    const QColor centre = picture->pixelColor(150, 100);
    EXPECT_GT(centre.red(), 120);
    EXPECT_GT(centre.red(), centre.blue() + 60);
    EXPECT_GT(centre.red(), centre.green() + 60);
    // Around the cube the scene is clear: the page's black shows through.
    const QColor corner = picture->pixelColor(55, 5);
    EXPECT_LT(corner.red() + corner.green() + corner.blue(), 10);
    EXPECT_FALSE(isPlaceholder(*picture, 55, 5));
}

TEST(SceneWiring, AnExportedSceneClipShowsTheObjectOverTheColour) {
    installSceneRenderer();
    testing::ScratchFolder folder;
    Project project = testing::canvas(1080, 1920, 30);
    const Scene3D scene = redCubeScene();
    project.scenes = std::vector<Scene3D>{scene};
    Clip colour = testing::colorClip(RGBA{0, 1, 0, 1}, Rect{{0, 0}, {1080, 1920}}, 0, 1);
    Clip sceneClip;
    sceneClip.layer = sceneLayer(scene, Rect{{0, 0}, {1080, 1920}});
    sceneClip.start = 0;
    sceneClip.duration = 1;
    project.timeline.tracks = {testing::track(TrackKind::video, {colour}, true),
                               testing::track(TrackKind::overlay, {sceneClip})};
    ExportSettings settings;
    settings.resolution = ExportSettings::Resolution::p720;
    settings.exactShortSide = 1080.0;
    MontagePlayer::exportMovie(project, settings, folder / "scene.mp4", {});
    const auto pictures = testing::decodePictures(folder / "scene.mp4");
    ASSERT_EQ(pictures.size(), 30u);
    const testing::DecodedPicture& frame = pictures[15];
    ASSERT_EQ(frame.width, 1080);
    ASSERT_EQ(frame.height, 1920);
    // BGRA bytes: the red cube in the middle, the green colour clip at the edge.
    const std::uint8_t* middle = frame.pixel(540, 960);
    EXPECT_GT(middle[2], 120);
    EXPECT_LT(middle[1], 80);
    const std::uint8_t* edge = frame.pixel(40, 200);
    EXPECT_GT(edge[1], 200);
    EXPECT_LT(edge[2], 40);
}

// Runs in the child only: Mesa finds no driver, so there is no GPU and no picture.
TEST(SceneWiring, WithoutADriverChild) {
    if (!std::getenv("PELMORA_SCENE_CHILD")) GTEST_SKIP() << "runs in its own process";
    installSceneRenderer();
    Renderer3D& renderer = Renderer3D::shared();
    ASSERT_EQ(renderer.failure(), std::optional<std::string>("No GPU"));
    const Scene3D scene = redCubeScene();
    EXPECT_FALSE(renderer.render(scene, std::nullopt, std::nullopt, 0, 64, 64));
    EXPECT_FALSE(renderer.measureMeshBounds(scene.objects[0].mesh));
    Design page;
    page.size = Size{100, 100};
    page.background = Fill::color(RGBA{0, 0, 0, 1});
    page.layers = {sceneLayer(scene, Rect{{0, 0}, {100, 100}})};
    const std::optional<QImage> picture =
        RenderScope::renderDesignAtScale(page, RenderScope::init(std::vector<Design>{page}, std::vector<Scene3D>{scene}), 1.0);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(isPlaceholder(*picture, 50, 50));
}

TEST(SceneWiring, WithoutADriverTheRendererSaysNoGpuAndThePageShowsThePlaceholder) {
    testing::ScratchFolder folder;
    std::filesystem::create_directories(folder / "no-drivers");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PELMORA_SCENE_CHILD", "1");
    // The child runs its one test whichever shard of the suite this process is.
    for (const char* shard : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE"})
        environment.remove(shard);
    environment.insert("LIBGL_DRIVERS_PATH", QString::fromStdString((folder / "no-drivers").string()));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SceneWiring.WithoutADriverChild"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString()
                                   << QString::fromUtf8(child.readAllStandardError()).toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

}  // namespace
}  // namespace pelmora
