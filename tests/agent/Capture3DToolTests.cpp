// capture_3d's import half against a real editor and library, with a quick engine standing in
// for the photogrammetry program (whose own runs the study tests check): the model saved to the
// library under its name and added spinning to the scene, or kept out of the scene, and a
// failed capture that imports nothing and leaves no file behind.

#include <atomic>
#include <fstream>

#include "agent/CoreToolFixture.h"
#include "model/AIError.h"
#include "state/MediaLibrary.h"
#include "study/ObjectCapture.h"
#include "support/MediaFixtures.h"

namespace pelmora::testing {
namespace {

class Capture3DToolTest : public CoreToolTest {
protected:
    void SetUp() override {
        CoreToolTest::SetUp();
        ObjectCapture::installEngine([this](const std::vector<ObjectCapture::Frame>& frames, int detail,
                                            const std::filesystem::path& output,
                                            const std::function<void(double)>&, const CancelToken&) {
            handed = int(frames.size());
            level = detail;
            written = output;
            if (!fails.empty()) throw AIError(fails);
            std::ofstream(output) << "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                     "property float y\nproperty float z\nelement face 1\n"
                                     "property list uchar int vertex_indices\nend_header\n"
                                     "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
        });
    }
    void TearDown() override {
        ObjectCapture::installEngine({});
        CoreToolTest::TearDown();
    }
    Json capture(Json extra) {
        Json arguments{{"path", MediaFixtures::get("indexed.mp4").string()}, {"from", 0}, {"to", 1.9}};
        arguments.update(extra);
        return arguments;
    }

    std::atomic<int> handed{0};
    std::atomic<int> level{-1};
    std::filesystem::path written;
    std::string fails;
};

TEST_F(Capture3DToolTest, TheModelGoesToTheLibraryUnderItsNameAndSpinsInTheScene) {
    ProjectEditor& editor = open(makeProject("Capture"));
    const ToolResult result = call("capture_3d", capture({{"frames", 20}, {"name", "Vase"}, {"detail", "preview"}}));
    ASSERT_FALSE(result.isError) << result.text;
    // 2 s at 10 frames a second: every time from 0 to 1.9 s gives its frame.
    EXPECT_EQ(result.json["frames_used"], 20);
    EXPECT_EQ(handed, 20);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(written.extension(), ".ply");
    EXPECT_FALSE(std::filesystem::exists(written));
    const Asset model = app->getLibrary().assets().front();
    EXPECT_EQ(result.json["model_asset_id"], model.id.toString());
    EXPECT_EQ(model.kind, AssetKind::model);
    EXPECT_EQ(model.name, "Vase");
    const Scene3D scene = *editor.getCurrentScene();
    EXPECT_EQ(result.json["scene_id"], scene.id.toString());
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(result.json["object_id"], scene.objects[0].id.toString());
    EXPECT_EQ(scene.objects[0].mesh, MeshSource::model(model.id));
    EXPECT_EQ(scene.objects[0].name, "Vase");
    EXPECT_EQ(scene.objects[0].motions, std::vector<Motion3D>{Motion3D::spin});
}

TEST_F(Capture3DToolTest, OutOfTheSceneOrFailedNothingElseChanges) {
    ProjectEditor& editor = open(makeProject("Capture"));
    const ToolResult kept = call("capture_3d", capture({{"add_to_scene", false}, {"frames", 500}}));
    ASSERT_FALSE(kept.isError) << kept.text;
    EXPECT_EQ(kept.json.size(), 2u) << kept.json.dump();
    EXPECT_EQ(kept.json["model_asset_id"], app->getLibrary().assets().front().id.toString());
    EXPECT_EQ(level, 1);
    // 500 asked: 120 times over the 2 s; a time at the very end may give no frame.
    EXPECT_LE(kept.json["frames_used"].get<int>(), 120);
    EXPECT_GE(kept.json["frames_used"].get<int>(), 118);
    EXPECT_FALSE(editor.getCurrentScene());

    const std::size_t before = app->getLibrary().assets().size();
    fails = std::string(ObjectCapture::notMatchedMessage);
    const ToolResult failed = call("capture_3d", capture(Json::object()));
    EXPECT_TRUE(failed.isError);
    EXPECT_EQ(failed.text, ObjectCapture::notMatchedMessage);
    EXPECT_EQ(app->getLibrary().assets().size(), before);
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_FALSE(editor.getCurrentScene());
}

}  // namespace
}  // namespace pelmora::testing
