// The 3D viewport in the real window: the fitted picture over the checkerboard, renders by key
// off the main thread, clicks and drags through the real hit test, and the camera's zoom.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <limits>
#include <mutex>
#include <vector>

#include <QWheelEvent>

#include "editor/ProjectEditor.h"
#include "render/Renderer3D.h"
#include "state/MediaLibrary.h"
#include "ui/scene3d/Scene3DFixture.h"
#include "ui/kit/IconButton.h"
#include "ui/scene3d/EmptyScene3D.h"

namespace pelmora {
namespace {

using testing::Scene3DTest;

// Adds a cube at the origin with scale 1 and clears the selection.
Uuid addUnitCube(ProjectEditor& editor) {
    // In a project without scenes this add also creates the first one, so `scenes->front()` below
    // has something to refer to. The returned object is a copy, which is why the cube is looked up
    // again by its id before it is changed.
    const Object3D cube = editor.addObject3D(MeshSource::primitive(Primitive3D::cube));
    // Fixing size and place here leaves no undo entry of its own, so tests that count entries or
    // read the undo name see just the gesture they make.
    editor.applyWithoutUndo([&](Project& p) {
        for (Object3D& o : p.scenes->front().objects)
            if (o.id == cube.id) {
                o.scale = {1, 1, 1};
                o.position = {0, 0, 0};
            }
    });
    editor.setSelected3D(std::nullopt);
    return cube.id;
}

void sendWheel(QWidget* widget, QPointF at, QPoint pixelDelta, QPoint angleDelta) {
    QWheelEvent wheel(at, widget->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // `sendEvent` delivers at once rather than through the queue, so a caller can read the
    // camera's distance as soon as this returns, and the event may live on the stack.
    QCoreApplication::sendEvent(widget, &wheel);
}

TEST(Viewport3DGeometry, ThePictureHasTheDocumentsAspectAndIsCentred) {
    // The smaller of the two side ratios decides: 800 / 1080 is about 0.74 and 600 / 1920 is
    // 0.3125, so the height fills and the width is 1080 × 0.3125 = 337.5. The landscape case below
    // is bound by its width instead: 1080 × 800 / 1920 = 450.
    EXPECT_EQ(Viewport3D::fitPictureSize({800, 600}, 1080, 1920), QSizeF(337.5, 600));
    EXPECT_EQ(Viewport3D::fitPictureSize({800, 600}, 1920, 1080), QSizeF(800, 450));
    // A format side below 1 takes the offered side as it is.
    EXPECT_EQ(Viewport3D::fitPictureSize({800, 600}, 0, 0), QSizeF(1, 1));
    // Angles are cut towards zero, not rounded: 35.7 reads 35 and -12.4 reads -12. The next case
    // shows that -0.9 reads 0 with no minus sign.
    EXPECT_EQ(Viewport3D::makeOrbitReadout(35.7, -12.4), "Camera 35°, -12°");
    EXPECT_EQ(Viewport3D::makeOrbitReadout(-0.9, 80), "Camera 0°, 80°");
    // Huge and not-a-number angles read within the 64-bit range, never undefined.
    EXPECT_EQ(Viewport3D::makeOrbitReadout(1e300, std::numeric_limits<double>::quiet_NaN()),
              "Camera 9223372036854774784°, 0°");
    EXPECT_EQ(Viewport3D::makeOrbitReadout(-std::numeric_limits<double>::infinity(), 0),
              "Camera -9223372036854774784°, 0°");
    // A render too large in either direction gives no picture.
    Viewport3D::RenderRequest huge{Scene3D{}, 0, 20000, 10, std::nullopt, false};
    // The width of 20000 is refused although the height is just 10, so each side has to be checked
    // by itself and not the area. The swapped sizes below check the other side.
    EXPECT_FALSE(Viewport3D::renderWithSharedRenderer(huge));
    huge.pixelWidth = 10;
    huge.pixelHeight = 20000;
    EXPECT_FALSE(Viewport3D::renderWithSharedRenderer(huge));
}

TEST_F(Scene3DTest, AnEmptyProjectShowsTheEmptyStateOverTheCheckerboard) {
    ProjectEditor& editor = openScene3D();
    EXPECT_FALSE(editor.getCurrentSceneID());
    Viewport3D& view = viewport();
    // The view keeps a margin of 10 on each side, so 820 × 620 leaves 800 × 600 for the picture:
    // the same numbers as in the geometry test. The picture is then centred, with its left edge at
    // 10 + 231.25 = 241.25.
    view.resize(820, 620);
    settle();
    const QRectF picture = view.pictureRect();
    EXPECT_DOUBLE_EQ(picture.width(), 337.5);
    EXPECT_DOUBLE_EQ(picture.height(), 600);
    EXPECT_DOUBLE_EQ(picture.left(), 10 + (800 - 337.5) / 2);
    EXPECT_DOUBLE_EQ(picture.top(), 10);
    EXPECT_TRUE(view.image().isNull());
    ASSERT_TRUE(view.emptyState()->isVisible());
    EXPECT_TRUE(picture.contains(QRectF(view.emptyState()->geometry()).center()));
    // The two greys of the checkerboard alternate in 12-pt cells.
    const QImage shown = grab(view);
    const double ratio = shown.devicePixelRatio();
    // Samples the middle of a cell, 6 points in from its edges, so that rounding can't land on a
    // neighbour. The grab is in device pixels, hence the multiplication by `ratio`.
    const auto cell = [&](int column, int row) {
        const QPointF at(picture.left() + column * 12 + 6, picture.top() + row * 12 + 6);
        return testing::colourAt(shown, (at * ratio).toPoint());
    };
    const QColor light = cell(0, 1 + 1);  // column + row even
    const QColor dark = cell(1, 2);
    EXPECT_GT(light.red(), dark.red());
    // The greys must differ enough to be seen but stay close enough to remain a quiet background:
    // between 3 and 14 steps of red.
    EXPECT_GE(light.red() - dark.red(), 3) << light.name().toStdString() << " " << dark.name().toStdString();
    EXPECT_LE(light.red() - dark.red(), 14);
    // Two columns on, the sum of column and row is even again (2 + 2), so the light grey has to
    // come back.
    EXPECT_EQ(cell(2, 2).red(), light.red());
    testing::saveShot(grab(workspace()), "scene3d-empty");
}

// The render function is replaced by one that blocks, which lets the test decide when each render
// ends and change the time while one is still being drawn.
TEST_F(Scene3DTest, RendersOncePerKeyAndDropsARenderThatWasOvertaken) {
    ProjectEditor& editor = openScene3D();
    addUnitCube(editor);
    settle();
    // Each render waits until the test lets that many through.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Viewport3D::RenderRequest> asked;
    std::size_t allowed = 0;
    const auto letThrough = [&](std::size_t count) {
        {
            // `allowed` is changed under the mutex the waiting render checks it with, so the
            // change can't slip in between its check and its sleep and leave it asleep.
            std::lock_guard<std::mutex> guard(lock);
            allowed = count;
        }
        changed.notify_all();
    };
    const auto askedCount = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return asked.size();
    };
    viewport().setRenderFunction([&](const Viewport3D::RenderRequest& r) {
        std::unique_lock<std::mutex> guard(lock);
        asked.push_back(r);
        // Counts from 1, so `allowed >= index` lets the first render through at 1 and holds the
        // second until 2.
        const std::size_t index = asked.size();
        // Waiting releases the mutex. Otherwise `askedCount` on the main thread would block for as
        // long as a render is held.
        changed.wait(guard, [&] { return allowed >= index; });
        QImage image(r.pixelWidth, r.pixelHeight, QImage::Format_ARGB32_Premultiplied);
        // The colour tells the renders apart: red is the first, overtaken one and green is any
        // later one.
        image.fill(index == 1 ? Qt::red : Qt::green);
        return std::optional<QImage>(image);
    });
    // The first render must be inside the function before the time changes. If it had not started,
    // the new time could simply replace it and nothing would be overtaken.
    ASSERT_TRUE(testing::runEventsUntil([&] { return askedCount() == 1; }));
    // A new time while the first render draws waits for it, and overtakes it.
    editor.setTime3D(0.5);
    settle();
    EXPECT_EQ(askedCount(), 1u);
    // Ends the first render alone. The second is then asked for and stops at once, since `allowed`
    // is 1 and its index is 2, which leaves time to look at what the view shows in between.
    letThrough(1);
    ASSERT_TRUE(testing::runEventsUntil([&] { return askedCount() == 2; }));
    settle();
    // The overtaken picture came back while nothing moves: it is never shown.
    EXPECT_FALSE(viewport().isPictureCurrent());
    // There may be no picture yet, and a null image has no pixel to read. The invalid colour used
    // in that case also differs from red, so the check holds either way.
    EXPECT_NE(viewport().image().isNull() ? QColor() : viewport().image().pixelColor(2, 2),
              QColor(Qt::red));
    letThrough(2);
    ASSERT_TRUE(testing::runEventsUntil([&] { return viewport().isPictureCurrent(); }));
    settle();
    ASSERT_FALSE(viewport().image().isNull());
    EXPECT_EQ(viewport().image().pixelColor(2, 2), QColor(Qt::green));
    // The same key asks for nothing new.
    editor.setTime3D(0.5);
    editor.setSelected3D(std::nullopt);
    settle();
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_DOUBLE_EQ(asked.back().time, 0.5);
        EXPECT_FALSE(asked.back().draft);
    }
    // From here on no render is held. The drag below asks for an unknown number of drafts, and a
    // single blocked one would stop all that follow.
    letThrough(std::numeric_limits<std::size_t>::max());
    // A drag renders drafts at one pixel a point; its end renders in full once.
    const QPointF corner = viewport().pictureRect().topLeft() + QPointF(20, 20);
    testing::drag(&viewport(), corner, corner + QPointF(30, 0), {}, 3);
    settle();
    // One render at a time: the full one follows the drafts once they are done.
    ASSERT_TRUE(testing::runEventsUntil([&] { return viewport().isPictureCurrent(); }));
    settle();
    std::lock_guard<std::mutex> guard(lock);
    // Two full renders came before the drag, so at least one draft and the closing full render
    // make four. Index 2 is the first draft, and a draft just before the last entry shows that the
    // end was rendered in full once.
    ASSERT_GE(asked.size(), 4u);
    EXPECT_TRUE(asked[2].draft);
    EXPECT_FALSE(asked.back().draft);
    EXPECT_TRUE(asked[asked.size() - 2].draft);
    const double scale = viewport().devicePixelRatioF();
    // The full render is sized in device pixels: a picture 600 points high at a ratio of 2 asks
    // for 1200 pixels.
    EXPECT_EQ(asked.back().pixelHeight, int(std::lround(viewport().pictureRect().height() * scale)));
}

// Playback ticks faster than a slow renderer draws: the view has one render in flight at a
// time and coalesces the ticks that come meanwhile into one render of the newest time. While
// playing, the overtaken picture still shows until the newer one comes.
TEST_F(Scene3DTest, OneRenderInFlightAndTicksCoalescedToTheNewest) {
    ProjectEditor& editor = openScene3D();
    addUnitCube(editor);
    settle();
    std::mutex lock;
    std::condition_variable changed;
    bool held = true;
    int inFlight = 0, most = 0;
    std::vector<double> times;
    viewport().setRenderFunction([&](const Viewport3D::RenderRequest& r) {
        std::unique_lock<std::mutex> guard(lock);
        times.push_back(r.time);
        // The count goes up before the wait, which releases the mutex. A second render started
        // meanwhile could therefore get in and raise `most` to 2, which is what the test looks
        // for.
        most = std::max(most, ++inFlight);
        changed.wait(guard, [&] { return !held; });
        --inFlight;
        QImage image(r.pixelWidth, r.pixelHeight, QImage::Format_ARGB32_Premultiplied);
        // The time is written into the red channel, so the shown picture tells which time it was
        // drawn for. Dividing by 4 keeps the times used here, 0 to 3, within the 0 to 1 that
        // `fromRgbF` takes.
        image.fill(QColor::fromRgbF(float(r.time / 4), 0, 0));
        return std::optional<QImage>(image);
    });
    // Playback starts once the first render is held inside the function, which fixes its time at
    // 0. All 30 ticks then arrive while it is in flight.
    ASSERT_TRUE(testing::runEventsUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return inFlight == 1;
    }));
    editor.setPlaying3D(true);
    for (int tick = 1; tick <= 30; ++tick) {
        editor.setTime3D(tick * 0.1);
        settle();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        held = false;
    }
    changed.notify_all();
    ASSERT_TRUE(testing::runEventsUntil([&] { return viewport().isPictureCurrent(); }));
    editor.setPlaying3D(false);
    settle();
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(most, 1);
    // Thirty ticks give one more render, not thirty: the first at time 0 and the second at the
    // last tick, 30 × 0.1 = 3.
    ASSERT_EQ(times.size(), 2u);
    EXPECT_DOUBLE_EQ(times[0], 0);
    EXPECT_NEAR(times[1], 3, 1e-9);
    // 3 / 4 × 255 = 191.25, so a red of 191 proves that the picture on show is the one drawn for
    // time 3.
    EXPECT_EQ(viewport().image().pixelColor(2, 2).red(), std::lround(3.0 / 4 * 255));
}

TEST_F(Scene3DTest, AClickSelectsWhatItLandsOnAndDragsOrbitMoveAndTurn) {
    ProjectEditor& editor = openScene3D();
    const Uuid cube = addUnitCube(editor);
    settle();
    Viewport3D& view = viewport();
    ASSERT_TRUE(waitForPicture());
    // The expected place comes from the fixture's own projection and not from the viewport, so a
    // mistake in the view's camera maths can't confirm itself.
    const QPointF centre = project({0, 0, 0});
    EXPECT_NEAR(centre.x(), view.pictureRect().center().x(), 1);
    // A click on the cube selects it; one on empty space clears the selection.
    testing::click(&view, centre);
    settle();
    EXPECT_EQ(editor.getSelected3D(), cube);
    const QPointF empty = view.pictureRect().topLeft() + QPointF(15, 15);
    testing::click(&view, empty);
    settle();
    EXPECT_FALSE(editor.getSelected3D());

    // Orbit from empty space: the readout follows, the selection stays as it was.
    editor.setSelected3D(cube);
    // Taken before the drag, so that its many mouse moves can be shown to add a single undo entry.
    const std::size_t entries = editor.getUndoStack().size();
    testing::mousePress(&view, empty);
    testing::mouseMove(&view, empty + QPointF(-50, -30), {}, Qt::LeftButton);
    // Dragging left raises the yaw and dragging up lowers the pitch. The readout cuts the angles
    // to 35 and -12, while the camera keeps 35.7 and -12.4, as checked after the release.
    testing::mouseMove(&view, empty + QPointF(-102, -68), {}, Qt::LeftButton);
    settle();
    EXPECT_EQ(view.readout(), "Camera 35°, -12°");
    EXPECT_TRUE(view.isInteracting());
    EXPECT_EQ(view.dragMode(), Viewport3D::DragMode::orbit);
    testing::mouseRelease(&view, empty + QPointF(-102, -68));
    settle();
    EXPECT_FALSE(view.readout());
    EXPECT_FALSE(view.isInteracting());
    EXPECT_EQ(editor.getSelected3D(), cube);
    EXPECT_NEAR(editor.getCurrentScene()->camera.yaw, 35.7, 1e-3);
    EXPECT_NEAR(editor.getCurrentScene()->camera.pitch, -12.4, 1e-3);
    EXPECT_EQ(editor.getUndoStack().size(), entries + 1);
    EXPECT_EQ(editor.getUndoName(), "Turn the camera");
    advance(1);

    // Long vertical drags stop the pitch at ±80; the yaw has no limit.
    for (const auto& [dy, pitch] : {std::pair{2000.0, 80.0}, std::pair{-2000.0, -80.0}}) {
        testing::mousePress(&view, empty);
        testing::mouseMove(&view, empty + QPointF(0, dy / 2), {}, Qt::LeftButton);
        testing::mouseMove(&view, empty + QPointF(-3000, dy), {}, Qt::LeftButton);
        // Compares just the part after the last comma, the pitch, because the yaw in front of it
        // differs between the two drags.
        EXPECT_EQ(view.readout()->substr(view.readout()->rfind(", ")),
                  ", " + std::to_string(int(pitch)) + "°");
        testing::mouseRelease(&view, empty + QPointF(-3000, dy));
        settle();
        EXPECT_FLOAT_EQ(editor.getCurrentScene()->camera.pitch, float(pitch));
        advance(1);
    }
    EXPECT_GT(editor.getCurrentScene()->camera.yaw, 1000);
}

TEST_F(Scene3DTest, AMovedObjectStaysUnderThePointerAndAltTurnsItByHalfTheMovement) {
    ProjectEditor& editor = openScene3D();
    const Uuid cube = addUnitCube(editor);
    settle();
    Viewport3D& view = viewport();
    const QPointF start = project({0, 0, 0});
    const QPointF end = start + QPointF(40, -25);
    testing::mousePress(&view, start);
    // The drag comes in two moves, so the object has to follow the total distance from the press,
    // 40 and -25, whatever steps led there.
    testing::mouseMove(&view, start + QPointF(10, -5), {}, Qt::LeftButton);
    testing::mouseMove(&view, end, {}, Qt::LeftButton);
    EXPECT_EQ(view.dragMode(), Viewport3D::DragMode::move);
    EXPECT_EQ(editor.getSelected3D(), cube);
    ASSERT_TRUE(view.readout());
    EXPECT_TRUE(view.readout()->starts_with("X "));
    testing::mouseRelease(&view, end);
    settle();
    const Object3D moved = *getSelectedObject3D(editor);
    // Projects the new position back to the widget: a depth or scale error in the move would show
    // as a gap between object and pointer. Two points of difference are allowed.
    const QPointF shown = project(moved.position);
    EXPECT_NEAR(shown.x(), end.x(), 2);
    EXPECT_NEAR(shown.y(), end.y(), 2);
    EXPECT_EQ(editor.getUndoName(), "Move");
    advance(1);

    // Alt: turn by half the movement, about x for vertical and y for horizontal.
    const QPointF from = project(moved.position);
    testing::mousePress(&view, from, Qt::AltModifier);
    testing::mouseMove(&view, from + QPointF(30, 20), Qt::AltModifier, Qt::LeftButton);
    EXPECT_EQ(view.dragMode(), Viewport3D::DragMode::turn);
    // The horizontal part is named first: 30 / 2 = 15 about y, then 20 / 2 = 10 about x. The
    // stored rotation below has them the other way round, with x = 10 and y = 15.
    EXPECT_EQ(view.readout(), "Turn 15°, 10°");
    testing::mouseRelease(&view, from + QPointF(30, 20), Qt::AltModifier);
    settle();
    EXPECT_FALSE(view.readout());
    const Object3D turned = *getSelectedObject3D(editor);
    EXPECT_FLOAT_EQ(turned.rotation.x, 10);
    EXPECT_FLOAT_EQ(turned.rotation.y, 15);
    EXPECT_FLOAT_EQ(turned.rotation.z, 0);
    // Turning must leave the position exactly as it was, hence a plain comparison with no
    // tolerance.
    EXPECT_EQ(turned.position, moved.position);
    EXPECT_EQ(editor.getUndoName(), "Turn");
}

// Looking straight down, the view direction is parallel to the world's up vector and their cross
// product is zero. Normalising that would give no usable direction, so "right" has to be found
// another way.
TEST(Viewport3DMove, LookingStraightDownTheRightVectorComesFromTheYaw) {
    Camera3D camera;
    camera.pitch = 90;
    camera.yaw = 0;
    const Vector3 moved =
        makeScreenDragPosition(camera, 0, 4, Vector3{0, 0, 0}, 20, 0, 600);
    ASSERT_TRUE(isFinite(moved));
    // At yaw 0 a drag to the right moves along +x. At yaw 90, below, the same drag moves along -z.
    // In both cases the height stays at 0, since the screen plane is level when seen from above.
    EXPECT_GT(moved.x, 0);
    EXPECT_NEAR(moved.y, 0, 1e-4);
    camera.yaw = 90;
    const Vector3 turned = makeScreenDragPosition(camera, 0, 4, Vector3{0, 0, 0}, 20, 0, 600);
    ASSERT_TRUE(isFinite(turned));
    EXPECT_LT(turned.z, 0);
    EXPECT_NEAR(turned.x, 0, 1e-4);
}

TEST_F(Scene3DTest, WheelButtonsAndPinchZoomWithinTheCamerasLimits) {
    ProjectEditor& editor = openScene3D();
    Viewport3D& view = viewport();
    const QPointF inside = view.pictureRect().center();
    // Without a scene nothing happens.
    sendWheel(&view, inside, {}, {0, 120});
    EXPECT_FALSE(editor.getCurrentScene());
    addUnitCube(editor);
    // Reads through the current scene, so it may be called only now that the cube has brought a
    // scene with it.
    const auto distance = [&] { return double(editor.getCurrentScene()->camera.distance); };
    double before = distance();
    sendWheel(&view, inside, {}, {0, 120});
    // One wheel notch, an angle delta of 120, multiplies the distance by 0.97.
    EXPECT_NEAR(distance(), before * 0.97, 1e-4);
    before = distance();
    sendWheel(&view, inside, {0, 10}, {0, 10});
    // When both deltas are given, the pixel delta counts: 10 pixels make 1.2 notches. The angle
    // delta of 10 would make just 10 / 120 of a notch.
    EXPECT_NEAR(distance(), before * std::pow(0.97, 1.2), 1e-4);
    before = distance();
    press(view.closerButton());
    // A button press is worth three notches: 0.97³ = 0.912673. The farther button uses the
    // inverse, 1 / 0.912673 = 1.095683, so one press of each returns to the same distance.
    EXPECT_NEAR(distance(), before * 0.912673, 1e-4);
    before = distance();
    press(view.fartherButton());
    EXPECT_NEAR(distance(), before * 1.095683, 1e-4);
    EXPECT_EQ(view.closerButton()->toolTip(), "Closer");
    EXPECT_EQ(view.fartherButton()->toolTip(), "Farther");
    EXPECT_EQ(view.frameButton()->toolTip(), "Frame everything");
    // Each event is worth 50 notches, far more in total than the range needs, so the distance has
    // to stop at the near limit of 0.8. The opposite direction stops at 40, which is also where
    // the pinch below starts.
    for (int i = 0; i < 40; ++i) sendWheel(&view, inside, {}, {0, 120 * 50});
    EXPECT_FLOAT_EQ(distance(), 0.8f);
    for (int i = 0; i < 40; ++i) sendWheel(&view, inside, {}, {0, -120 * 50});
    EXPECT_FLOAT_EQ(distance(), 40);
    // A pinch divides the start distance by the magnification.
    const auto pinch = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, inside,
                                  inside, view.mapToGlobal(inside), value, QPointF());
        QCoreApplication::sendEvent(&view, &event);
    };
    pinch(Qt::BeginNativeGesture, 0);
    pinch(Qt::ZoomNativeGesture, 1.0);
    // A zoom value of 1.0 is a magnification of 1 + 1 = 2, so 40 / 2 = 20. The value of 1000 that
    // follows would end far below 0.8 and is held at that limit.
    EXPECT_FLOAT_EQ(distance(), 20);
    pinch(Qt::ZoomNativeGesture, 1000);
    EXPECT_FLOAT_EQ(distance(), 0.8f);
    pinch(Qt::EndNativeGesture, 0);
    EXPECT_EQ(editor.getUndoName(), "Zoom");
}

TEST_F(Scene3DTest, FrameEverythingHoldsEveryObjectAndNeverStoresInfinities) {
    ProjectEditor& editor = openScene3D();
    // Nothing to frame: nothing changes.
    press(viewport().frameButton());
    EXPECT_FALSE(editor.getCurrentScene());
    addUnitCube(editor);
    const auto bounds =
        Renderer3D::shared().measureMeshBounds(MeshSource::primitive(Primitive3D::cube));
    ASSERT_TRUE(bounds);
    // The distance expected below holds for a cube reaching 0.5 from its centre, so the test stops
    // here if the mesh has another size.
    ASSERT_NEAR(bounds->max.x, 0.5, 1e-4);
    // Points the camera away from the cube first. Framing then has to bring the target back to the
    // origin as well as set the distance.
    editor.applyWithoutUndo([](Project& p) { p.scenes->front().camera.target = {3, 2, 1}; });
    press(viewport().frameButton());
    const Camera3D camera = editor.getCurrentScene()->camera;
    EXPECT_NEAR(camera.target.x, 0, 1e-4);
    EXPECT_NEAR(camera.target.y, 0, 1e-4);
    EXPECT_NEAR(camera.distance, 3.456, 2e-3);
    EXPECT_EQ(editor.getUndoName(), "Frame everything");
    EXPECT_FALSE(editor.isGestureOpen());
}


// A textured box as people export it: the OBJ names its material library, which names the
// picture in a folder below. Imported into the library and added to the scene, the box is drawn
// with the picture's two colours, not the plain grey of a model without its picture.
TEST_F(Scene3DTest, AnImportedObjBoxIsDrawnWithItsPicture) {
    ProjectEditor& editor = openScene3D();
    const std::filesystem::path folder = scratch.path() / "textured box";
    std::filesystem::create_directories(folder / "textures");
    QImage checker(64, 64, QImage::Format_RGB32);
    // The two colours fill opposite quarters: (0, 0) is green as both comparisons are true, and
    // (40, 0) is magenta as just one is.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            checker.setPixelColor(x, y, (x < 32) == (y < 32) ? QColor(30, 200, 60) : QColor(200, 40, 190));
    ASSERT_TRUE(checker.save(QString::fromStdString((folder / "textures" / "checker.png").string())));
    std::string obj = "mtllib box.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl Checker\n";
    // Six faces of the unit cube, each a quad over the whole picture, wound outwards.
    const int faces[6][4][3] = {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}},
                                {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}};
    int vertex = 0;
    for (const auto& face : faces) {
        for (const auto& corner : face)
            obj += "v " + std::to_string(corner[0]) + " " + std::to_string(corner[1]) + " " +
                   std::to_string(corner[2]) + "\n";
        obj += "f";
        // OBJ indices start at 1. Each face writes four vertices of its own but shares the four
        // texture corners, so the first face reads "1/1 2/2 3/3 4/4" and the second "5/1 6/2 7/3
        // 8/4".
        for (int k = 0; k < 4; ++k) obj += " " + std::to_string(vertex + k + 1) + "/" + std::to_string(k + 1);
        obj += "\n";
        vertex += 4;
    }
    const std::filesystem::path model = folder / "box.obj";
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file. The model and its material library are thus complete on disk before the import reads
    // them.
    std::ofstream(model) << obj;
    std::ofstream(folder / "box.mtl") << "newmtl Checker\nKd 1 1 1\nmap_Kd textures/checker.png\n";

    const std::vector<Asset> imported = app->getLibrary().importFiles({model}, AssetOrigin::imported());
    ASSERT_EQ(imported.size(), 1u);
    // White leaves the picture's colours as they are where the two are multiplied, so the pixel
    // counts below can rely on them.
    Material3D white = Material3D::makePreset(MaterialLook::clay, RGBA{1, 1, 1, 1});
    const Object3D box = editor.addObject3D(MeshSource::model(imported.front().id), "Box", white);
    // Turned about two axes, the box shows more than one face to the camera, so the picture is
    // seen on several sides and at a slant.
    updateObject3D(editor, box.id, "Turn", false, [](Object3D& o) { o.rotation = {20, 35, 0}; });
    editor.setSelected3D(std::nullopt);
    settle();
    ASSERT_TRUE(testing::runEventsUntil(
        [&] { return viewport().isPictureCurrent() && !viewport().image().isNull(); },
        std::chrono::seconds(120)));
    const QImage picture = viewport().image();
    int green = 0, magenta = 0;
    // Takes the middle 80 × 80 pixels, 6400 in all, where the box is. More than 400 of each
    // colour, a sixteenth, are asked for.
    const QRect middle(picture.width() / 2 - 40, picture.height() / 2 - 40, 80, 80);
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Compares channels with each other and not with fixed colours, so shading may darken
            // them: green at half brightness, (15, 100, 30), still passes. A grey pixel has nearly
            // equal channels and counts for neither colour.
            if (c.green() > c.red() + 60 && c.green() > c.blue() + 60) ++green;
            if (c.red() > c.green() + 60 && c.blue() > c.green() + 60) ++magenta;
        }
    testing::saveShot(grab(viewport()), "scene3d-textured-obj-box");
    EXPECT_GT(green, 400) << "green " << green << ", magenta " << magenta;
    EXPECT_GT(magenta, 400) << "green " << green << ", magenta " << magenta;
}

}  // namespace
}  // namespace pelmora
