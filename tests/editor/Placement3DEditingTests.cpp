// Committed placements on a real editor: an object's position, scale and outline under "Place",
// the current scene's camera distance under "Camera", one undo entry each, and the values that
// change nothing.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "editor/ProjectEditorPlacement3D.h"
#include "editor/ProjectEditorScenes3D.h"

namespace pelmora {
namespace {

using testing::EditorTest;

class Placement3DEditingTest : public EditorTest {
protected:
    static std::vector<std::string> placementEntries(const ProjectEditor& editor) {
        // The whole list of applied entries, including those from earlier steps such as adding
        // objects. Tests therefore compare with a count taken beforehand.
        return editor.getHistory().applied;
    }
    // Returns a copy, so a result held across an edit keeps the older values. Without a scene it
    // quietly gives a default object; an ID missing from an existing scene fails the test.
    static Object3D placedObject(const ProjectEditor& editor, const Uuid& id) {
        const std::optional<Scene3D> scene = editor.getCurrentScene();
        if (!scene) return {};
        for (const Object3D& object : scene->objects)
            if (object.id == id) return object;
        ADD_FAILURE() << "no such object";
        return {};
    }
};

TEST_F(Placement3DEditingTest, PlaceReplacesPositionAndScaleAndSwitchesTheOutlineOnlyWhenGiven) {
    ProjectEditor& editor = open(makeProject());
    const Object3D crown = editor.addObject3D(MeshSource::primitive(Primitive3D::crown));
    const Object3D text = editor.addObject3D(MeshSource::text("KING", "Avenir Next Heavy", 0.35f));
    const std::size_t before = placementEntries(editor).size();

    // Without the last argument the outline keeps its current setting, here off.
    EXPECT_TRUE(placeObject3D(editor, crown.id, {0, 0.75f, 0}, {1.3f, 1.3f, 1.3f}));
    Object3D placed = placedObject(editor, crown.id);
    EXPECT_EQ(placed.position, (Vector3{0, 0.75f, 0}));
    EXPECT_EQ(placed.scale, (Vector3{1.3f, 1.3f, 1.3f}));
    EXPECT_FALSE(placed.outline);
    EXPECT_EQ(placed.material, crown.material);
    EXPECT_EQ(placed.motions, crown.motions);

    EXPECT_TRUE(placeObject3D(editor, text.id, {0, -0.45f, 0.2f}, {1.5f, 1.5f, 1.5f}, true));
    EXPECT_TRUE(placedObject(editor, text.id).outline);
    // The other object stays where it was put.
    EXPECT_EQ(placedObject(editor, crown.id).position, (Vector3{0, 0.75f, 0}));
    // Two placements, two entries, counted from after the objects were added.
    EXPECT_EQ(placementEntries(editor).size(), before + 2);
    EXPECT_EQ(placementEntries(editor).back(), "Place");
    // The selection is not the placement's business: the last object added stays selected.
    EXPECT_EQ(editor.getSelected3D(), text.id);

    // Position and outline were set by one call, so a single undo takes both back.
    editor.undo();
    EXPECT_FALSE(placedObject(editor, text.id).outline);
    EXPECT_EQ(placedObject(editor, text.id).position, text.position);
}

TEST_F(Placement3DEditingTest, PlacementsThatCannotLandChangeNothing) {
    ProjectEditor& editor = open(makeProject());
    constexpr float inf = std::numeric_limits<float>::infinity();
    // No scene at all: nothing is made for a placement or a camera.
    EXPECT_FALSE(placeObject3D(editor, Uuid::random(), {}, {1, 1, 1}));
    EXPECT_FALSE(setScene3DCameraDistance(editor, 5.2f));
    EXPECT_FALSE(editor.getCurrentScene());
    EXPECT_TRUE(placementEntries(editor).empty());

    const Object3D cube = editor.addObject3D(MeshSource::primitive(Primitive3D::cube));
    const std::size_t before = placementEntries(editor).size();
    // There is a scene now, but an unknown ID still finds no object to place.
    EXPECT_FALSE(placeObject3D(editor, Uuid::random(), {1, 2, 3}, {1, 1, 1}));
    EXPECT_FALSE(placeObject3D(editor, cube.id, {inf, 0, 0}, {1, 1, 1}));
    // One component that is not a finite number is enough to refuse the whole placement, whether
    // it is in the position or in the scale.
    EXPECT_FALSE(placeObject3D(editor, cube.id, {0, 0, 0}, {1, std::nanf(""), 1}));
    EXPECT_FALSE(setScene3DCameraDistance(editor, std::nanf("")));
    EXPECT_EQ(placementEntries(editor).size(), before);
    // The refused calls carried valid components too, and none of those was applied.
    EXPECT_EQ(placedObject(editor, cube.id).position, cube.position);
}

TEST_F(Placement3DEditingTest, TheCameraDistanceIsOneCommittedEntryHeldToTheZoomRange) {
    ProjectEditor& editor = open(makeProject());
    // The scene has to be made first, because setting the distance does not create one.
    editor.newScene3D(std::string("King"));
    struct Case {
        float asked;
        float stored;
    };
    // A finite distance outside the range is moved to the nearest limit and still counts as
    // success: 100 is stored as the farthest distance and 0.1 as the nearest. NaN, in contrast, is
    // refused.
    for (const Case c : {Case{5.2f, 5.2f}, Case{100, farthestCameraDistance3D}, Case{0.1f, nearestCameraDistance3D}}) {
        const std::size_t before = placementEntries(editor).size();
        EXPECT_TRUE(setScene3DCameraDistance(editor, c.asked));
        EXPECT_FLOAT_EQ(editor.getCurrentScene()->camera.distance, c.stored) << c.asked;
        EXPECT_EQ(placementEntries(editor).size(), before + 1);
        EXPECT_EQ(placementEntries(editor).back(), "Camera");
    }
    EXPECT_EQ(editor.getCurrentScene()->name, "King");
    // The distance was written into the existing scene, so neither its name nor the number of
    // scenes changed.
    EXPECT_EQ(editor.getProject().scenes->size(), 1u);
}

}  // namespace
}  // namespace pelmora
