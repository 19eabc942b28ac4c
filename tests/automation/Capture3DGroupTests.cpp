// The object capture group in this process with a quick engine installed for the test in place
// of the photogrammetry program: the sixty turntable views at 900 × 900 with their masks, the progress and
// done lines, the model imported and the sheet with the first view as its "Source".

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include <QPainter>

#include "appmodel/AppModelFixture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/TurntableCapture.h"
#include "model/AIError.h"
#include "study/ObjectCapture.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

// Runs the object capture group against an engine installed by the test and checks what the engine
// receives, what is printed and what is drawn. The engine is shared state outside the fixture: a
// test installs it first, then runs the group on the event loop, and it is removed again
// afterwards. The session prints into a string stream that the test later reads line by line. Two
// plain tests cover the turntable scene and the refusal of too few frames without running the
// group.
class Capture3DGroupTest : public testing::AppModelTest {
protected:
    // Clears the engine even when an ASSERT has left the test early. The installed lambda holds
    // references to locals of the test body, which are gone by now.
    void TearDown() override {
        ObjectCapture::installEngine({});
        AppModelTest::TearDown();
    }

    // Needs the engine to be installed already. Returns once the group's task has ended or the
    // wait has given up, so the checks after it see the finished output.
    void runCaptureGroup() {
        std::filesystem::create_directories(scratch / "shots");
        auto session = std::make_shared<ShotSession>(*app, scratch / "shots", lines, clock, true);
        bool done = false;
        startTask<void>(Shots::runCapture3DGroup(session, std::make_shared<const Seed::Result>()),
                        [&](TaskResult<void> result) {
                            EXPECT_FALSE(result.failed());
                            // Set after a failure too, so that a failed group ends the wait at
                            // once instead of running it to its limit.
                            done = true;
                        });
        // The test clock moves 0.1 s each time the condition is polled, so time measured on it
        // passes without waiting for real time.
        EXPECT_TRUE(testing::runEventsUntil([&] {
            clock.advanceSeconds(0.1);
            return done;
        }));
    }

    std::vector<std::string> printed() const {
        std::vector<std::string> found;
        std::istringstream text(lines.str());
        for (std::string line; std::getline(text, line);) found.push_back(line);
        return found;
    }

    // Collects what the session prints; printed() splits it again from the start on each call.
    std::ostringstream lines;
};

// Peak signal-to-noise ratio in decibels over the three colour channels, higher meaning closer.
// Alpha is dropped by the conversion, and pictures of different sizes score 0, which fails a
// minimum check.
double psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size()) return 0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int column = 0; column < x.width(); ++column) {
            const QColor p = x.pixelColor(column, row);
            const QColor q = y.pixelColor(column, row);
            for (const int d : {p.red() - q.red(), p.green() - q.green(), p.blue() - q.blue()}) sum += d * d;
        }
    const double mse = sum / (3.0 * x.width() * x.height());
    // Equal pictures have no error to divide by and score a fixed 99. If every channel were off by
    // 8, mse would be 64 and the result 10 · log10(65025 / 64), about 30.1 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(TurntableCapture, TwoRingsOfViewsAndTheFilmingScene) {
    Scene3D scene = Shots::makeTurntableScene();
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0].name, "Crown");
    EXPECT_EQ(scene.objects[0].scale.x, 1.6f);
    EXPECT_EQ(scene.lighting, Lighting3D::studio);
    EXPECT_EQ(scene.camera.distance, 5.5f);
    Shots::readyTurntableForFilming(scene);
    EXPECT_FALSE(scene.groundShadow);
    EXPECT_EQ(scene.camera.distance, 3.2f);
    // Views are 6° apart, so view 59 stands at 354° and sixty of them close the circle. Even views
    // look from a pitch of 18° and odd ones from 32°, which makes the two rings.
    for (const int i : {0, 1, 2, 59}) {
        const Camera3D camera = Shots::turntableCamera(scene, i);
        EXPECT_EQ(camera.yaw, 6.0f * i);
        EXPECT_EQ(camera.pitch, i % 2 ? 32.0f : 18.0f);
        EXPECT_EQ(camera.distance, 3.2f);
    }
    const Uuid picture = Uuid::random();
    // The subject replaces the crown rather than joining it, so the scene still holds one object.
    Shots::putSubjectOnTurntable(scene, picture);
    ASSERT_EQ(scene.objects.size(), 1u);
    EXPECT_EQ(scene.objects[0].name, "Subject");
    EXPECT_EQ(scene.objects[0].mesh, MeshSource::inflate(picture, 0.8f));
    EXPECT_EQ(scene.objects[0].material.look, MaterialLook::clay);
    EXPECT_EQ(scene.lighting, Lighting3D::soft);
    // Seconds are cut, not rounded: 3.99 prints as 3. NaN has to be caught before any cast, since
    // converting it to an integer is undefined in C++.
    EXPECT_EQ(Shots::describeCaptureDone(3.99, "/t/capture-a.ply"), "CAPTURE done in 3 s: /t/capture-a.ply");
    EXPECT_EQ(Shots::describeCaptureDone(std::nan(""), "/t/c.usdz"), "CAPTURE done in 0 s: /t/c.usdz");
}

// Too few frames is refused by an installed engine's path before the engine is asked.
TEST(TurntableCapture, FewerThanTwelveFramesAreRefused) {
    bool asked = false;
    ObjectCapture::installEngine([&](auto&&...) { asked = true; });
    // Eleven frames is the largest count still refused.
    std::vector<ObjectCapture::Frame> frames(11, ObjectCapture::Frame{QImage(8, 8, QImage::Format_RGBA8888), {}});
    try {
        ObjectCapture::captureForSheet(frames, 1, "/nonexistent/capture.usdz", {});
        ADD_FAILURE() << "no refusal";
    } catch (const AIError& error) {
        EXPECT_EQ(std::string(error.what()), ObjectCapture::notEnoughFramesMessage);
    }
    // There is no fixture here to remove the engine, and its lambda refers to the local `asked`.
    ObjectCapture::installEngine({});
    EXPECT_FALSE(asked);
}

TEST_F(Capture3DGroupTest, AnEngineGetsSixtyMaskedViewsAndTheSheetShowsTheFirst) {
    ::unsetenv("PELMORA_CUTOUT");
    std::vector<ObjectCapture::Frame> seen;
    int detail = -1;
    // Records its input, reports progress twice and writes a model file, which is all the group
    // needs to carry on to the import and the sheet.
    ObjectCapture::installEngine([&](const std::vector<ObjectCapture::Frame>& frames, int level,
                                     const std::filesystem::path& output,
                                     const std::function<void(double)>& progress,
                                     const CancelToken&) {
        // Copied, because the checks run after the group has ended and the frames were only lent
        // for the call.
        seen = frames;
        detail = level;
        progress(0.5);
        progress(1);
        // A one-triangle ASCII PLY: three vertices, then a face line giving its vertex count and
        // the indices 0, 1 and 2.
        std::ofstream(output) << "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
                                 "property float y\nproperty float z\nelement face 1\n"
                                 "property list uchar int vertex_indices\nend_header\n"
                                 "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    });
    runCaptureGroup();
    ASSERT_EQ(seen.size(), 60u);
    EXPECT_EQ(detail, 1);
    for (const ObjectCapture::Frame& frame : seen) {
        EXPECT_EQ(frame.image.size(), QSize(900, 900));
        // ASSERT rather than EXPECT, as the mask is dereferenced on the next line and again below.
        ASSERT_TRUE(frame.mask);
        EXPECT_EQ(frame.mask->format(), QImage::Format_Grayscale8);
    }
    const QImage& mask = *seen[0].mask;
    // The centre lies on the subject and must be nearly white; points 2 px in from the corners lie
    // on the background and must be fully black.
    EXPECT_GT(qGray(mask.pixel(450, 450)), 200);
    for (const QPoint corner : {QPoint(2, 2), QPoint(897, 2), QPoint(2, 897), QPoint(897, 897)})
        EXPECT_EQ(qGray(mask.pixel(corner)), 0) << corner.x() << "," << corner.y();
    // Two rings: views 0 and 1 differ in height, views 0 and 30 face opposite sides.
    EXPECT_NE(seen[0].image, seen[1].image);
    EXPECT_NE(seen[0].image, seen[30].image);

    const std::vector<std::string> found = printed();
    // Two progress lines, one for each call the engine made, then the done line and the sheet's
    // line.
    ASSERT_EQ(found.size(), 4u) << lines.str();
    EXPECT_EQ(found[0], "CAPTURE 50 %");
    EXPECT_EQ(found[1], "CAPTURE 100 %");
    std::smatch done;
    const std::string tmp = std::filesystem::temp_directory_path().string();
    // The file name carries a fresh 36-character id on every run, so the pattern captures the path
    // for the folder check and for the removal below.
    ASSERT_TRUE(std::regex_match(found[2], done, std::regex(R"(CAPTURE done in \d+ s: (.+/capture-[0-9A-Fa-f-]{36}\.ply))")))
        << found[2];
    EXPECT_EQ(std::filesystem::path(done[1].str()).parent_path(), std::filesystem::path(tmp));
    const std::filesystem::path sheetFile = scratch / "shots" / "77-object-capture.png";
    EXPECT_EQ(found[3], "SHOT " + sheetFile.string() + " 1800x388");
    ASSERT_FALSE(app->getLibrary().assets().empty());
    EXPECT_EQ(app->getLibrary().assets().front().kind, AssetKind::model);
    // The model was written straight into the system's temporary folder, so the test deletes it
    // itself.
    std::filesystem::remove(done[1].str());

    // The "Source" tile is the first view over the sheet's grey.
    const QImage sheet(QString::fromStdString(sheetFile.string()));
    ASSERT_EQ(sheet.size(), QSize(1800, 388));
    QImage source(360, 360, QImage::Format_RGB32);
    // Filled first, so that the grey shows through wherever the view is transparent.
    source.fill(QColor(51, 54, 66));
    {
        // The inner scope ends the painter before the picture is read.
        QPainter painter(&source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, 360, 360), seen[0].image);
    }
    // Scaling from 900 to 360 px may round differently in the two drawings, so closeness is asked
    // for and not equality; 30 dB allows a root mean square error of about 8 levels out of 255.
    EXPECT_GE(psnr(sheet.copy(0, 0, 360, 360), source), 30);
}

}  // namespace
}  // namespace pelmora
