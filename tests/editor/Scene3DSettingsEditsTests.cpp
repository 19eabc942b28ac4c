// A 3D scene's and an object's settings changed by named operations from plain values, as the
// agent's 3D tools give them: each one undo entry under its name that changes that scene or
// object as said and nothing else.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditorScenes3D.h"
#include "scene3d/Math3D.h"

namespace pelmora {
namespace {

using testing::EditorTest;

// Each test opens a fresh project, takes a snapshot of it, runs one named operation and applies
// the same change by hand to a copy. The whole project must then equal that copy, so a stray
// change to another scene, object or setting fails as surely as a missing one. The undo stack size
// is read before the operation, because expectEntryUndone() measures against it and then undoes
// the edit. Scenes and objects are handed around as copies, so a snapshot keeps its old values
// while the editor moves on.
class Scene3DSettingsTest : public EditorTest {
protected:
    // Two scenes; the current one holds a cube and a text.
    ProjectEditor& openScenes() {
        ProjectEditor& editor = open(makeProject());
        editor.newScene3D("Other");
        // Created last, so it is the current scene and receives both objects below. "Other" stays
        // empty and shows up any edit that lands in the wrong scene.
        editor.newScene3D("Shown");
        cube_ = editor.addObject3D(MeshSource::primitive(Primitive3D::cube)).id;
        words_ = editor.addObject3D(MeshSource::text("Hi", "Inter", 0.3f)).id;
        return editor;
    }
    static Scene3D sceneNamed(const ProjectEditor& editor, const std::string& name) {
        for (const Scene3D& scene : *editor.getProject().scenes)
            if (scene.name == name) return scene;
        // ADD_FAILURE marks the test failed but does not return, so a default scene is handed back
        // and the caller's comparisons still run.
        ADD_FAILURE() << "no scene " << name;
        return {};
    }
    static Object3D objectOf(const ProjectEditor& editor, const Uuid& id) {
        for (const Object3D& object : sceneNamed(editor, "Shown").objects)
            if (object.id == id) return object;
        ADD_FAILURE() << "no object";
        return {};
    }
    // `project` with the scene of the same id replaced by `scene`.
    static Project withScene(Project project, const Scene3D& scene) {
        // The project came in by value, so the caller's snapshot stays as it was. If no id
        // matches, the copy comes back unchanged.
        for (Scene3D& s : *project.scenes)
            if (s.id == scene.id) s = scene;
        return project;
    }
    static Project withObject(Project project, const Uuid& sceneID, const Object3D& object) {
        for (Scene3D& s : *project.scenes)
            if (s.id == sceneID)
                for (Object3D& o : s.objects)
                    if (o.id == object.id) o = object;
        return project;
    }
    // The last edit is the only one since `entries`, named `name`; undo gives back `before`.
    static void expectEntryUndone(ProjectEditor& editor, const Project& before, std::size_t entries,
                                  const std::string& name) {
        // Exactly one more entry is wanted, even where the change left every value as it was. Call
        // this straight after the edit: a second edit in between would break the count, and the
        // undo below would take back only the later one.
        EXPECT_EQ(editor.getUndoStack().size(), entries + 1);
        EXPECT_EQ(editor.getUndoName(), name);
        editor.undo();
        EXPECT_EQ(editor.getProject(), before);
    }
    // Set again by each openScenes(), so they name objects of the project opened last.
    Uuid cube_, words_;
};

TEST_F(Scene3DSettingsTest, EachGivenSceneValueReplacesTheScenesOwn) {
    // `change` holds only the fields it names; `expect` makes the same change by hand on a copy of
    // the scene.
    struct Case {
        const char* what;
        Scene3DChange change;
        std::function<void(Scene3D&)> expect;
    };
    const Vector3 target{1, 2, 3};
    const std::vector<Case> cases = {
        {"nothing", {}, [](Scene3D&) {}},
        {"lighting", {.lighting = Lighting3D::neon}, [](Scene3D& s) { s.lighting = Lighting3D::neon; }},
        {"background", {.background = RGBA{1, 0, 0, 1}},
         [](Scene3D& s) { s.background = RGBA{1, 0, 0, 1}; }},
        {"duration and shadow", {.duration = 7, .groundShadow = false},
         [](Scene3D& s) {
             s.duration = 7;
             s.groundShadow = false;
         }},
        {"camera move", {.cameraMove = CameraMove3D::orbit, .cameraMoveAmount = 2},
         [](Scene3D& s) {
             s.camera.move = CameraMove3D::orbit;
             s.camera.moveAmount = 2;
         }},
        {"camera",
         {.cameraDistance = 9, .cameraYaw = 30, .cameraPitch = -10, .cameraFieldOfView = 50,
          .cameraTarget = target},
         [&](Scene3D& s) {
             s.camera.distance = 9;
             s.camera.yaw = 30;
             s.camera.pitch = -10;
             s.camera.fov = 50;
             s.camera.target = target;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectEditor& editor = openScenes();
        const Scene3D shown = sceneNamed(editor, "Shown");
        const Project before = editor.getProject();
        const std::size_t entries = editor.getUndoStack().size();
        // The entry takes the caller's name whatever the change holds, so every case here can pass
        // "Camera".
        changeScene3D(editor, shown.id, "Camera", c.change);
        Scene3D expected = shown;
        c.expect(expected);
        EXPECT_EQ(editor.getProject(), withScene(before, expected));
        expectEntryUndone(editor, before, entries, "Camera");
    }

    // Given none, the background goes.
    ProjectEditor& editor = openScenes();
    const Uuid shown = sceneNamed(editor, "Shown").id;
    changeScene3D(editor, shown, "Scene", {.background = RGBA{0, 0, 1, 1}});
    // A new scene has no background, so one must be there first, or the clearing below would prove
    // nothing.
    ASSERT_TRUE(sceneNamed(editor, "Shown").background);
    changeScene3D(editor, shown, "Scene", {.background = std::optional<RGBA>()});
    EXPECT_FALSE(sceneNamed(editor, "Shown").background);
}

// The expected distance is worked out here from the box and the field of view, then the whole
// project is compared with what frameCameraOnBox() does to a copy of the scene.
TEST_F(Scene3DSettingsTest, FramingABoxAimsAtItsCentreAndBacksOffUntilItFits) {
    ProjectEditor& editor = openScenes();
    const Scene3D shown = sceneNamed(editor, "Shown");
    const Project before = editor.getProject();
    const std::size_t entries = editor.getUndoStack().size();
    const Vector3 low{-2, -1, -1}, high{2, 1, 1};
    frameScene3DOnBox(editor, shown.id, low, high, 9.0f / 16);
    const Camera3D camera = sceneNamed(editor, "Shown").camera;
    EXPECT_EQ(camera.target, (Vector3{0, 0, 0}));
    // A portrait frame: the narrower horizontal view decides, and the whole diagonal fits it.
    const float h = 2 * std::atan(9.0f / 16 * std::tan(shown.camera.fov * 3.14159265f / 360));
    // Half the diagonal is the radius of a sphere around the box, and dividing by the sine gives
    // the distance at which that sphere just touches the edges of the view; 1.05 adds a margin.
    // Here the diagonal is √24 ≈ 4.90 and a 32° field of view gives h / 2 ≈ 9.16°, so the distance
    // is 2.45 / 0.159 · 1.05 ≈ 16.15.
    EXPECT_NEAR(camera.distance, length(high - low) / 2 / std::sin(h / 2) * 1.05f, 1e-3);
    Scene3D expected = shown;
    frameCameraOnBox(expected, low, high, 9.0f / 16);
    EXPECT_EQ(editor.getProject(), withScene(before, expected));
    expectEntryUndone(editor, before, entries, "Frame everything");

    // A tiny box never brings the camera nearer than 1.
    Scene3D near = shown;
    // The formula alone would give about 0.033 here, so the lower limit decides.
    frameCameraOnBox(near, {0, 0, 0}, {0.01f, 0.01f, 0.01f}, 1);
    EXPECT_EQ(near.camera.distance, 1);
}

TEST_F(Scene3DSettingsTest, AnObjectsSettingsAndItsKeyframes) {
    struct Case {
        const char* what;
        Object3DChange change;
        std::function<void(Object3D&)> expect;
        // Picks the object the case runs on: the text if true, otherwise the cube.
        bool onText = false;
    };
    const RGBA red{1, 0, 0, 1};
    // A look replaces the whole material with its preset, while a colour alone keeps the rest of
    // the material. Words reach only a text mesh, and empty words leave the old ones.
    const std::vector<Case> cases = {
        {"a look in a colour", {.look = MaterialLook::gold, .color = red},
         [&](Object3D& o) { o.material = Material3D::makePreset(MaterialLook::gold, red); }},
        {"a colour alone", {.color = red}, [&](Object3D& o) { o.material.color = red; }},
        {"material values", {.metallic = 1, .roughness = 0.5f, .glow = 2, .opacity = 0.5f, .toon = true},
         [](Object3D& o) {
             o.material.metallic = 1;
             o.material.roughness = 0.5f;
             // The change calls it glow; the material stores it as emission.
             o.material.emission = 2;
             o.material.opacity = 0.5f;
             o.material.toon = true;
         }},
        {"outline", {.outline = true, .outlineColor = red},
         [&](Object3D& o) {
             o.outline = true;
             o.outlineColor = red;
         }},
        {"placement", {.position = Vector3{1, 2, 3}, .rotation = Vector3{0, 90, 0}, .scale = Vector3{2, 2, 2}},
         [](Object3D& o) {
             o.position = {1, 2, 3};
             o.rotation = {0, 90, 0};
             o.scale = {2, 2, 2};
         }},
        {"motions", {.motions = std::vector<Motion3D>{Motion3D::spin}, .motionSpeed = 2, .motionAmount = 0.5f},
         [](Object3D& o) {
             // The given motions replace the object's list; they are not added to it.
             o.motions = {Motion3D::spin};
             o.motionSpeed = 2;
             o.motionAmount = 0.5f;
         }},
        {"hidden and named", {.hidden = true, .name = "Hero"},
         [](Object3D& o) {
             o.isHidden = true;
             o.name = "Hero";
         }},
        {"words of a cube", {.text = "Ignored"}, [](Object3D&) {}},
        {"words of a text", {.text = "Hello"},
         [](Object3D& o) { std::get<MeshSource::Text>(o.mesh.value).text = "Hello"; }, true},
        {"empty words", {.text = ""}, [](Object3D&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectEditor& editor = openScenes();
        const Uuid id = c.onText ? words_ : cube_;
        const Object3D object = objectOf(editor, id);
        const Project before = editor.getProject();
        const std::size_t entries = editor.getUndoStack().size();
        // True means the object was found, not that a value changed: the cases with ignored or
        // empty words also return true and make an entry.
        EXPECT_TRUE(changeObject3D(editor, id, "Change object", c.change));
        Object3D expected = object;
        c.expect(expected);
        EXPECT_EQ(editor.getProject(), withObject(before, sceneNamed(editor, "Shown").id, expected));
        expectEntryUndone(editor, before, entries, "Change object");
    }

    ProjectEditor& editor = openScenes();
    // At time 1 the object is one unit up, at scale 1.
    const Keyframe3D rise{1, {0, 1, 0}, {}, {1, 1, 1}, std::nullopt};
    EXPECT_TRUE(setObject3DKeyframes(editor, cube_, {rise}));
    EXPECT_EQ(objectOf(editor, cube_).keyframes, std::vector<Keyframe3D>{rise});
    EXPECT_EQ(editor.getUndoName(), "Keyframes");
    // The empty list must reset the optional itself, since an optional holding an empty vector
    // still tests true.
    EXPECT_TRUE(setObject3DKeyframes(editor, cube_, {}));
    EXPECT_FALSE(objectOf(editor, cube_).keyframes);  // none, not an empty list
}

}  // namespace
}  // namespace pelmora
