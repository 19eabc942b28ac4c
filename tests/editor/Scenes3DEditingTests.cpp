// The editor's 3D scene operations on a real editor and the real 3D renderer's meshes: new
// scenes and objects with their defaults and places, copies, deletes, scenes and model assets
// put into the video, default materials, the fit scale and the pick test.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/MontageFixture.h"
#include "editor/ProjectEditorScenes3D.h"
#include "model/Asset.h"
#include "render/Renderer3D.h"

namespace pelmora {
namespace {

using testing::EditorTest;

class Scenes3DEditingTest : public EditorTest {
protected:
    std::vector<std::string> applied(const ProjectEditor& editor) {
        return editor.getHistory().applied;
    }
    static const Scene3D& onlyScene(const ProjectEditor& editor) {
        return editor.getProject().scenes->front();
    }
    // The cube mesh's width or depth, whichever is larger.
    static float cubeExtent() {
        const auto box = Renderer3D::shared().measureMeshBounds(MeshSource::primitive(Primitive3D::cube));
        EXPECT_TRUE(box);
        if (!box) return 1;
        return std::max(box->max.x - box->min.x, box->max.z - box->min.z);
    }
};

TEST_F(Scenes3DEditingTest, NewObjectsMakeTheirSceneAndStepOutFromTheCentre) {
    ProjectEditor& editor = open(makeProject());
    EXPECT_FALSE(editor.getCurrentScene());
    EXPECT_FALSE(getSelectedObject3D(editor));

    const Object3D first = editor.addObject3D(MeshSource::primitive(Primitive3D::cube));
    ASSERT_TRUE(editor.getProject().scenes);
    EXPECT_EQ(onlyScene(editor).name, "Scene 1");
    EXPECT_EQ(applied(editor), (std::vector<std::string>{"New 3D scene", "Add Cube"}));
    EXPECT_EQ(first.position, (Vector3{0, 0, 0}));
    EXPECT_EQ(first.name, "Cube");
    EXPECT_EQ(getSelectedObject3D(editor), first);

    // Half of the visible width 5.5 · 2 · tan 16° on a square canvas.
    const float s = first.scale.x;
    EXPECT_NEAR(s, 5.5 * 2 * std::tan(16 * std::numbers::pi / 180) * 0.5 / cubeExtent(), 1e-4);
    EXPECT_EQ(first.scale, (Vector3{s, s, s}));

    const float second = editor.addObject3D(MeshSource::primitive(Primitive3D::cube)).position.y;
    const float third = editor.addObject3D(MeshSource::primitive(Primitive3D::cube)).position.y;
    const float fourth = editor.addObject3D(MeshSource::primitive(Primitive3D::cube)).position.y;
    EXPECT_FLOAT_EQ(second, -0.9f * s);
    EXPECT_FLOAT_EQ(third, 0.9f * s);
    // Two steps out (1.8 s) the cube would be wholly below the frame: it stays one step out.
    EXPECT_FLOAT_EQ(fourth, -0.9f * s);
    EXPECT_EQ(onlyScene(editor).objects.size(), 4u);

    // A text mesh spans 0.8 of the width; its name and undo entry are its title. Its step is
    // 0.9 of its own height, which keeps it inside the frame.
    const Object3D words = editor.addObject3D(MeshSource::text("Hi", "Avenir Next Heavy", 0.3f));
    const std::optional<MeshData::Bounds> box = Renderer3D::shared().measureMeshBounds(words.mesh);
    ASSERT_TRUE(box);
    const float height = (box->max.y - box->min.y) * words.scale.y;
    const float halfView = 5.5f * std::tan(16 * std::numbers::pi_v<float> / 180);
    // The fifth object: two steps up, or as far as its whole height stays in the frame.
    EXPECT_FLOAT_EQ(words.position.y,
                    std::min(1.8f * height,
                             std::max(halfView - height / 2, std::min(0.9f * height, halfView))));
    EXPECT_GT(words.position.y, 0);
    EXPECT_LE(words.position.y, halfView);
    EXPECT_EQ(words.name, "\u201cHi\u201d");
    EXPECT_EQ(applied(editor).back(), "Add \u201cHi\u201d");
    EXPECT_NEAR(words.scale.x, editor.fitScale3D(words.mesh, 0.8, 0), 1e-6);

    // A second scene is Scene 2, current, with no selection and the 3D time back at 0.
    editor.setTime3D(2);
    const Scene3D next = editor.newScene3D();
    EXPECT_EQ(next.name, "Scene 2");
    EXPECT_EQ(editor.getCurrentSceneID(), next.id);
    EXPECT_FALSE(editor.getSelected3D());
    EXPECT_EQ(editor.getTime3D(), 0);
    EXPECT_EQ(next.camera, Camera3D{});
    EXPECT_EQ(next.duration, 4);
    EXPECT_TRUE(next.groundShadow);
    EXPECT_FALSE(next.background);
}

TEST_F(Scenes3DEditingTest, AStaleCurrentSceneFallsBackToTheFirst) {
    ProjectEditor& editor = open(makeProject());
    const Scene3D first = editor.newScene3D("One");
    editor.newScene3D("Two");
    editor.setCurrentSceneID(Uuid::random());
    ASSERT_TRUE(editor.getCurrentScene());
    EXPECT_EQ(editor.getCurrentScene()->id, first.id);
    editor.editCurrentScene("Scene", false, [](Scene3D& scene) { scene.duration = 7; });
    EXPECT_EQ(editor.getProject().scenes->at(0).duration, 7);
    EXPECT_EQ(editor.getProject().scenes->at(1).duration, 4);
}

TEST_F(Scenes3DEditingTest, CopiesDeletesAndChangesOfObjects) {
    ProjectEditor& editor = open(makeProject());
    const Object3D cube = editor.addObject3D(MeshSource::primitive(Primitive3D::cube), "Box");
    duplicateObject3D(editor, cube.id);
    const Object3D copy = *getSelectedObject3D(editor);
    duplicateObject3D(editor, copy.id);
    const Object3D copyOfCopy = *getSelectedObject3D(editor);
    EXPECT_EQ(copyOfCopy.name, "Box copy copy");
    EXPECT_FLOAT_EQ(copyOfCopy.position.x, cube.position.x + 1.2f);
    EXPECT_NE(copyOfCopy.id, copy.id);
    EXPECT_EQ(copyOfCopy.material, cube.material);
    EXPECT_EQ(applied(editor).back(), "Duplicate object");

    // An id that names nothing copies nothing and makes no entry.
    const std::size_t entries = applied(editor).size();
    duplicateObject3D(editor, Uuid::random());
    EXPECT_EQ(applied(editor).size(), entries);

    // Deleting an object that is not selected keeps the selection; the selected one clears it.
    deleteObject3D(editor, cube.id);
    EXPECT_EQ(editor.getSelected3D(), copyOfCopy.id);
    EXPECT_EQ(applied(editor).back(), "Delete object");
    ASSERT_EQ(onlyScene(editor).objects.size(), 2u);
    EXPECT_EQ(onlyScene(editor).objects[0].id, copy.id);
    deleteObject3D(editor, copyOfCopy.id);
    EXPECT_FALSE(editor.getSelected3D());

    // Changes pass through sanitize: a number that is not finite never lands.
    EXPECT_TRUE(updateObject3D(editor, copy.id, "Change object", false, [](Object3D& o) {
        o.position.x = std::numeric_limits<float>::infinity();
        o.name = "Renamed";
    }));
    const Object3D changed = onlyScene(editor).objects[0];
    EXPECT_EQ(changed.name, "Renamed");
    EXPECT_TRUE(std::isfinite(changed.position.x));
    EXPECT_EQ(applied(editor).back(), "Change object");
}

TEST_F(Scenes3DEditingTest, ScenesGoIntoTheVideoAsOverlayClips) {
    ProjectEditor& editor = open(testing::makeMontageProject());
    const Scene3D scene = editor.newScene3D("Logo");
    editor.updateScene3D(scene.id, "Scene", false, [](Scene3D& s) { s.duration = 0.1; });
    editor.setPlayhead(-0.5);
    const std::optional<Clip> clip = addSceneToVideo(editor, scene.id);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->start, 0);
    EXPECT_EQ(clip->duration, 0.2);
    EXPECT_EQ(clip->layer.name, "Logo");
    EXPECT_EQ(clip->layer.content, LayerContent::scene3D(scene.id));
    EXPECT_EQ(clip->layer.frame, (Rect{{0, 0}, {1080, 1920}}));
    EXPECT_EQ(applied(editor).back(), "Add 3D scene");
    EXPECT_EQ(editor.getSelectedClips(), std::set<Uuid>{clip->id});
    const auto placed = editor.getProject().timeline.locateClip(clip->id);
    ASSERT_TRUE(placed);
    EXPECT_EQ(editor.getProject().timeline.tracks[placed->trackIndex].kind, TrackKind::overlay);

    editor.undo();
    EXPECT_FALSE(editor.getProject().timeline.findClip(clip->id));

    // Given times hold; an unknown scene places nothing.
    const std::optional<Clip> timed = addSceneToVideo(editor, scene.id, 2.5, 3.0);
    ASSERT_TRUE(timed);
    EXPECT_EQ(timed->start, 2.5);
    EXPECT_EQ(timed->duration, 3.0);
    const std::size_t entries = applied(editor).size();
    EXPECT_FALSE(addSceneToVideo(editor, Uuid::random()));
    EXPECT_EQ(applied(editor).size(), entries);
}

TEST_F(Scenes3DEditingTest, AModelAssetEntersTheVideoInASceneOfItsOwn) {
    ProjectEditor& editor = open(testing::makeMontageProject());
    const Scene3D mine = editor.newScene3D("Mine");
    Asset model;
    model.id = Uuid::random();
    model.kind = AssetKind::model;
    model.name = "Teapot";
    editor.setPlayhead(1.5);
    editor.addAssetClip(model, std::nullopt, false);

    const auto& scenes = *editor.getProject().scenes;
    ASSERT_EQ(scenes.size(), 2u);
    const Scene3D& teapot = scenes[1];
    EXPECT_EQ(teapot.name, "Teapot");
    ASSERT_EQ(teapot.objects.size(), 1u);
    EXPECT_EQ(teapot.objects[0].mesh, MeshSource::model(model.id));
    EXPECT_EQ(editor.getCurrentSceneID(), mine.id);
    const std::vector<std::string> history = applied(editor);
    EXPECT_EQ(std::vector<std::string>(history.end() - 3, history.end()),
              (std::vector<std::string>{"New 3D scene", "Add Model", "Add 3D scene"}));
    ASSERT_EQ(editor.getSelectedClips().size(), 1u);
    const auto clip = editor.getProject().timeline.findClip(*editor.getSelectedClips().begin());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->start, 1.5);
    EXPECT_EQ(clip->layer.content, LayerContent::scene3D(teapot.id));

    // Without a current scene before, the new one stays current.
    ProjectEditor& fresh = open(testing::makeMontageProject());
    fresh.addAssetClip(model, 0.0, false);
    ASSERT_TRUE(fresh.getProject().scenes);
    EXPECT_EQ(fresh.getCurrentSceneID(), fresh.getProject().scenes->front().id);
}

TEST_F(Scenes3DEditingTest, DefaultMaterials) {
    struct Row {
        MeshSource mesh;
        MaterialLook look;
        RGBA color;
        float metallic, roughness, opacity;
    };
    const Uuid asset = Uuid::random();
    const Row rows[] = {
        {MeshSource::primitive(Primitive3D::gem), MaterialLook::glass, {0.55, 0.8, 1, 1}, 0, 0.04f, 0.35f},
        {MeshSource::primitive(Primitive3D::coin), MaterialLook::gold, {1, 0.77, 0.34, 1}, 1, 0.22f, 1},
        {MeshSource::primitive(Primitive3D::star), MaterialLook::gold, {1, 0.77, 0.34, 1}, 1, 0.22f, 1},
        {MeshSource::primitive(Primitive3D::crown), MaterialLook::gold, {1, 0.77, 0.34, 1}, 1, 0.22f, 1},
        {MeshSource::primitive(Primitive3D::ring), MaterialLook::gold, {1, 0.77, 0.34, 1}, 1, 0.22f, 1},
        {MeshSource::primitive(Primitive3D::heart), MaterialLook::candy, {1, 0.37, 0.64, 1}, 0, 0.08f, 1},
        {MeshSource::primitive(Primitive3D::torus), MaterialLook::plastic, {0.45, 0.36, 0.96, 1}, 0, 0.3f, 1},
        {MeshSource::primitive(Primitive3D::arrow), MaterialLook::plastic, {0.45, 0.36, 0.96, 1}, 0, 0.3f, 1},
        {MeshSource::text("A", "Inter", 0.3f), MaterialLook::plastic, {1, 1, 1, 1}, 0, 0.3f, 1},
        {MeshSource::inflate(asset, 0.5f), MaterialLook::plastic, {1, 1, 1, 1}, 0, 0.35f, 1},
        {MeshSource::extrude(asset, 0.12f), MaterialLook::plastic, {1, 1, 1, 1}, 0, 0.35f, 1},
        {MeshSource::model(asset), MaterialLook::plastic, {1, 1, 1, 1}, 0, 0.5f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mesh.makeTitle());
        const Material3D m = ProjectEditor::makeDefaultMaterial(row.mesh);
        EXPECT_EQ(m.look, row.look);
        EXPECT_EQ(m.color, row.color);
        EXPECT_EQ(m.metallic, row.metallic);
        EXPECT_EQ(m.roughness, row.roughness);
        EXPECT_EQ(m.opacity, row.opacity);
        EXPECT_EQ(m.emission, 0);
        EXPECT_FALSE(m.toon);
    }
}

TEST_F(Scenes3DEditingTest, FitScaleFollowsTheCameraAndTheCanvas) {
    ProjectEditor& editor = open(makeProject());
    const MeshSource cube = MeshSource::primitive(Primitive3D::cube);
    const float extent = cubeExtent();
    // No scene: the new-scene camera on a square canvas; V ≈ 3.154.
    const double visible = 5.5 * 2 * std::tan(16 * std::numbers::pi / 180);
    EXPECT_NEAR(visible, 3.154, 1e-3);
    EXPECT_NEAR(editor.fitScale3D(cube, 0.5, 0), visible * 0.5 / extent, 1e-4);
    if (std::abs(extent - 2) < 1e-4) {
        EXPECT_NEAR(editor.fitScale3D(cube, 0.5, 0), 0.789, 1e-3);
    }
    // Depth brings it nearer; never nearer than 0.5 units.
    EXPECT_NEAR(editor.fitScale3D(cube, 0.5, 2.5), 3.0 / 5.5 * visible * 0.5 / extent, 1e-4);
    EXPECT_NEAR(editor.fitScale3D(cube, 0.5, 9), 0.5 / 5.5 * visible * 0.5 / extent, 1e-4);

    // The current scene's camera counts.
    const Scene3D scene = editor.newScene3D();
    editor.updateScene3D(scene.id, "Camera", false, [](Scene3D& s) {
        s.camera.distance = 11;
        s.camera.fov = 50;
    });
    EXPECT_NEAR(editor.fitScale3D(cube, 0.25, 0),
                11 * 2 * std::tan(25 * std::numbers::pi / 180) * 0.25 / extent, 1e-4);

    // A portrait canvas sees less across.
    ProjectEditor& portrait = open(testing::makeMontageProject());
    EXPECT_NEAR(portrait.fitScale3D(cube, 0.5, 0), visible * (1080.0 / 1920) * 0.5 / extent, 1e-4);
}

TEST_F(Scenes3DEditingTest, AMeshThatCannotBeBuiltFitsAtOne) {
    ProjectEditor& editor = open(makeProject());
    const MeshSource empty = MeshSource::text("", "Inter", 0.3f);
    if (Renderer3D::shared().measureMeshBounds(empty)) GTEST_SKIP() << "empty text builds a mesh";
    EXPECT_EQ(editor.fitScale3D(empty, 0.5, 0), 1);
}

TEST_F(Scenes3DEditingTest, PicksTheNearestVisibleObjectUnderThePoint) {
    ProjectEditor& editor = open(makeProject());
    EXPECT_FALSE(hitTestObject3D(editor, 0.5, 0.5, 1));  // no scene
    const Object3D back = editor.addObject3D(MeshSource::primitive(Primitive3D::cube), "Back");
    const Object3D front = editor.addObject3D(MeshSource::primitive(Primitive3D::cube), "Front");
    // Both on the line of sight, the second 2 units nearer the camera.
    updateObject3D(editor, back.id, "Place", false, [](Object3D& o) {
        o.position = {0, 0, 0};
        o.scale = {0.5f, 0.5f, 0.5f};
    });
    updateObject3D(editor, front.id, "Place", false, [](Object3D& o) {
        o.position = {0, 0, 2};
        o.scale = {0.5f, 0.5f, 0.5f};
    });

    EXPECT_EQ(hitTestObject3D(editor, 0.5, 0.5, 1), front.id);
    // Empty space, also on the centre row and column where the ray is parallel to a slab.
    for (auto [x, y] : {std::pair{0.02, 0.02}, {0.98, 0.98}, {0.5, 0.02}, {0.02, 0.5},
                        {0.5, 0.98}, {0.98, 0.5}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_FALSE(hitTestObject3D(editor, x, y, 1));
    }

    // Hidden objects are never picked, even alone under the point.
    updateObject3D(editor, front.id, "Hide", false, [](Object3D& o) { o.isHidden = true; });
    EXPECT_EQ(hitTestObject3D(editor, 0.5, 0.5, 1), back.id);
    updateObject3D(editor, back.id, "Hide", false, [](Object3D& o) { o.isHidden = true; });
    EXPECT_FALSE(hitTestObject3D(editor, 0.5, 0.5, 1));

    // A box holding the camera is at distance 0 and wins over one in front of it.
    updateObject3D(editor, back.id, "Show", false, [](Object3D& o) { o.isHidden = false; });
    updateObject3D(editor, front.id, "Grow", false, [](Object3D& o) {
        o.isHidden = false;
        o.scale = {20, 20, 20};
    });
    EXPECT_EQ(hitTestObject3D(editor, 0.5, 0.5, 1), front.id);
}

TEST_F(Scenes3DEditingTest, PicksFollowTheAnimationAtTheWorkspaceTime) {
    ProjectEditor& editor = open(makeProject());
    const Object3D mover = editor.addObject3D(MeshSource::primitive(Primitive3D::cube));
    const float s = 0.3f / (cubeExtent() / 2);  // half a width of 0.3 units
    updateObject3D(editor, mover.id, "Keyframes", false, [&](Object3D& o) {
        o.scale = {s, s, s};
        Keyframe3D start{0, {0, 0, 0}, {0, 0, 0}, {s, s, s}, std::nullopt};
        Keyframe3D end{1, {1, 0, 0}, {0, 0, 0}, {s, s, s}, std::nullopt};
        o.keyframes = std::vector<Keyframe3D>{start, end};
    });
    // x = 1 lies at about 0.5 + 1 / (2 · 5.5 · tan 16°) ≈ 0.82 of the width.
    editor.setTime3D(0);
    EXPECT_EQ(hitTestObject3D(editor, 0.5, 0.5, 1), mover.id);
    EXPECT_FALSE(hitTestObject3D(editor, 0.82, 0.5, 1));
    editor.setTime3D(1);
    EXPECT_FALSE(hitTestObject3D(editor, 0.5, 0.5, 1));
    EXPECT_EQ(hitTestObject3D(editor, 0.82, 0.5, 1), mover.id);

}

}  // namespace
}  // namespace pelmora
