#pragma once
// The 3D workspace's tests: the real window on a portrait project in the 3D workspace, and
// helpers that wait for the viewport's off-thread renders.

#include <cmath>

#include <QAbstractButton>
#include <QTest>

#include "editor/ProjectEditorScenes3D.h"
#include "scene3d/SceneAnimation.h"
#include "support/EventLoopWait.h"
#include "support/ui/UiTest.h"
#include "ui/scene3d/Viewport3D.h"
#include "ui/scene3d/Workspace3D.h"

namespace pelmora::testing {

class Scene3DTest : public UiTest {
protected:
    // A 1080 × 1920 project opened in the 3D workspace of the real window.
    ProjectEditor& openScene3D() {
        CanvasFormat format{"story", "Story", {1080, 1920}, "rectangle.portrait", true};
        Project project = Project::create(format, "Crowns");
        project.workspace = Workspace::scene3D;
        app->openEditor(std::move(project));
        settle();
        mainWindow();
        settle();
        return *app->getEditor();
    }
    ProjectEditor& editor() { return *app->getEditor(); }
    Workspace3D& workspace() {
        auto* found = mainWindow().findChild<Workspace3D*>();
        EXPECT_TRUE(found);
        return *found;
    }
    Viewport3D& viewport() { return *workspace().viewport(); }

    // Waits until the viewport has shown the render of its newest key.
    bool waitForPicture() {
        return runEventsUntil([&] { return !viewport().image().isNull(); });
    }
    static void press(QAbstractButton* button) {
        button->click();
        settle();
    }
    // Where the point `p` of the scene shows in the viewport (widget coordinates).
    QPointF project(Vector3 p) {
        const Scene3D scene = *editor().getCurrentScene();
        const CameraPose pose = evaluatePose(scene.camera, editor().getTime3D(), scene.duration);
        const Vector3 f = normalize(pose.target - pose.eye);
        const Vector3 r = normalize(cross(f, Vector3{0, 1, 0}));
        const Vector3 u = cross(r, f);
        const Vector3 d = p - pose.eye;
        const float depth = dot(d, f);
        const float t = std::tan(pose.fov * 3.1415926f / 360);
        const QRectF picture = viewport().pictureRect();
        const double ndcY = dot(d, u) / (depth * t);
        const double ndcX = dot(d, r) / (depth * t * (picture.width() / picture.height()));
        return {picture.left() + (ndcX + 1) / 2 * picture.width(),
                picture.top() + (1 - ndcY) / 2 * picture.height()};
    }
};

}  // namespace pelmora::testing
