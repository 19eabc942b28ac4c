// The design, layers, paint and context scenes in this process, on the demo content, with a
// plain off-screen window to shoot: the state each leaves, its undo names and its lines.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <QWidget>

#include "appmodel/AppModelFixture.h"
#include "automation/LaunchContent.h"
#include "automation/SceneLookups.h"
#include "automation/SelfTest.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "editor/ProjectEditor.h"
#include "render/RenderScope.h"
#include "render/SubjectMatte.h"
#include "support/EventLoopWait.h"
#include "support/KeptMedia.h"

namespace pelmora {
namespace {

// The fixture's session writes its lines into a string stream and its pictures below the scratch
// folder; the tests then read the stream and the editor. The clock is a manual one, so time in a
// scene passes while runToEnd polls.
class DesignScenesTest : public testing::AppModelTest {
protected:
    // The base goes first, because app and scratch are used from the next line on. The shots
    // folder, the window and the demo content have to be in place before a test starts a scene.
    void SetUp() override {
        testing::AppModelTest::SetUp();
        session = std::make_shared<ShotSession>(*app, scratch / "shots", lines, clock, true);
        std::filesystem::create_directories(scratch / "shots");
        auto window = std::make_unique<QWidget>();
        window->resize(740, 460);
        window->show();
        // The session takes over the window here, so it lives as long as the session does.
        session->setOffscreenWindow(std::move(window));
        std::optional<Seed::Result> seeded;
        // The lambda captures by reference and is a temporary, so its coroutine may use the
        // captures only while this statement runs. That holds because runToEnd waits for the end
        // of the task inside the same expression.
        ASSERT_TRUE(runToEnd(
            [&]() -> Task<void> {
                auto seeding = Seed::makeLaunchContent(*app, testing::keptRushFolderOfThisProgram());
                seeded = co_await seeding;
            }()));
        demo = *seeded;
    }
    // The session was built on the app, so it is released, together with its window, before the
    // base takes the app down.
    void TearDown() override {
        session.reset();
        testing::AppModelTest::TearDown();
    }

    // Runs the task to its end, the manual clock moving meanwhile.
    bool runToEnd(Task<void> task) {
        // The callback sets this flag through a reference, so the function has to stay in its wait
        // until the task ends.
        bool ended = false;
        startTask<void>(std::move(task), [&](TaskResult<void> result) {
            // A failed task still counts as ended: the failure is recorded here and the function
            // returns true. False means that the wait gave up first.
            EXPECT_FALSE(result.failed());
            ended = true;
        });
        // Every poll moves the clock on by 0.05 seconds, so a scene that waits one second on it
        // needs about 20 polls and not a real second.
        return testing::runEventsUntil([&] {
            clock.advanceSeconds(0.05);
            return ended;
        });
    }

    // Splits at line breaks; the break after the last line adds no empty entry, and no output
    // gives an empty list.
    std::vector<std::string> printed() const {
        std::vector<std::string> found;
        std::istringstream text(lines.str());
        for (std::string line; std::getline(text, line);) found.push_back(line);
        return found;
    }
    // Matches the full path and the space after it, where the picture's size follows. A line that
    // reports a failed shot has no path in that place and does not match.
    bool shotWritten(const std::string& name) const {
        return lines.str().find("SHOT " + (scratch / "shots" / (name + ".png")).string() + " ") !=
               std::string::npos;
    }
    // Oldest entry first, so back() is the latest edit. An editor must be open, as the pointer is
    // not checked.
    std::vector<std::string> undoNames() const {
        std::vector<std::string> names;
        for (const UndoEntry& entry : app->getEditor()->getUndoStack()) names.push_back(entry.name);
        return names;
    }
    // Returns a copy of the layer as it is now; later edits in the editor do not show in it. Like
    // undoNames, it needs an open editor.
    std::optional<Layer> firstPicture() const {
        const Design& page = app->getEditor()->getCurrentDesign();
        return Shots::firstImageLayer(std::vector<Layer>(page.layers.begin(), page.layers.end()));
    }

    // Declared before the session that writes into it. Members are destroyed in reverse order, so
    // the stream outlives the session in any case.
    std::ostringstream lines;
    std::shared_ptr<ShotSession> session;
    Seed::Result demo;
};

// The portrait's subject is found: it is cut, centred and refined.
TEST_F(DesignScenesTest, DesignAdjustsThePictureAndRefinesTheCutOutPortrait) {
    const QImage portrait = SelfTest::makePortraitPicture();
    ASSERT_TRUE(runToEnd(Shots::runDesignScenes(session, demo.designProject, portrait)));
    for (const char* name : {"02-design", "03-elements", "04-text", "05-image-edit",
                             "06-pro-adjust", "07-pro-layers", "08-pro-brush"})
        EXPECT_TRUE(shotWritten(name)) << name << "\n" << lines.str();
    EXPECT_TRUE(shotWritten("08b-refine-cutout")) << lines.str();
    ProjectEditor* editor = app->getEditor();
    ASSERT_NE(editor, nullptr);
    const std::optional<Layer> picture = firstPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->adjustments.saturation, 0.3);
    EXPECT_EQ(picture->adjustments.vignette, 0.4);
    ASSERT_TRUE(picture->effects.shadow);
    EXPECT_EQ(picture->effects.shadow->blur, 24);
    // The scene has to put the editor back: the move tool is chosen, the pro panel closed and no
    // cut-out left in refinement.
    EXPECT_EQ(editor->getTool(), CanvasTool::move);
    EXPECT_FALSE(editor->getShowsPro());
    EXPECT_FALSE(editor->getCutoutRefineID());
    // The brush tool was chosen, not used: the brush is as it was.
    EXPECT_EQ(editor->getBrush(), BrushSettings{});
    const std::vector<std::string> names = undoNames();
    EXPECT_EQ(editor->getCutoutBrush().size, 34);
    // Guards the end() - 5 below, which would reach before the start of a shorter list.
    ASSERT_GE(names.size(), 5u);
    // Compares the last five names, so edits before them are left open. The portrait takes three
    // steps: it is added, cut out and then placed.
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
              (std::vector<std::string>{"shot", "shot", "Add image", "Remove background", "Place"}));
    // The portrait is centred on the page, and the only selected layer.
    const Design& page = editor->getCurrentDesign();
    // The last layer in the list is the topmost, which is where a newly added picture lands.
    const Layer& placed = page.layers.back();
    EXPECT_EQ(placed.name, "Portrait");
    EXPECT_NEAR(placed.frame.midX(), page.size.width / 2, 1e-6);
    EXPECT_NEAR(placed.frame.midY(), page.size.height / 2, 1e-6);
    EXPECT_EQ(editor->getSelection(), std::set<Uuid>{placed.id});
}

TEST_F(DesignScenesTest, APictureWithoutASubjectSaysSoAndSkipsTheRefinement) {
    // An even grey gives the subject search nothing to find, so the scene has to take its other
    // path.
    QImage flat(800, 800, QImage::Format_RGB32);
    flat.fill(QColor(128, 128, 128));
    ASSERT_TRUE(runToEnd(Shots::runDesignScenes(session, demo.designProject, flat)));
    EXPECT_TRUE(shotWritten("08-pro-brush"));
    EXPECT_EQ(lines.str().find("08b-refine-cutout"), std::string::npos) << lines.str();
    ASSERT_TRUE(app->getToast());
    EXPECT_EQ(app->getToast()->message, "No subject found in this image.");
    // With Add image as the latest entry, neither the removal of the background nor the placing
    // took place, while the picture itself stays on the page.
    EXPECT_EQ(undoNames().back(), "Add image");
}

TEST_F(DesignScenesTest, APageWithoutAPictureSkipsThePanelsButRefinesThePortrait) {
    const QImage portrait = SelfTest::makePortraitPicture();
    Project project = demo.designProject;
    // Edits the local copy of the project; the fixture's demo keeps its pictures. The layers that
    // stay keep their order.
    project.designs.edit(0, [](Design& page) {
        CowVector<Layer> kept;
        for (const Layer& layer : page.layers)
            if (!layer.getImageContent()) kept.push_back(layer);
        page.layers = std::move(kept);
    });
    ASSERT_TRUE(runToEnd(Shots::runDesignScenes(session, project, portrait)));
    // Looks for the bare names, not for written shots, so a line about a failed shot would be
    // caught as well: these shots must not even be tried.
    for (const char* name : {"05-image-edit", "06-pro-adjust", "07-pro-layers", "08-pro-brush"})
        EXPECT_EQ(lines.str().find(name), std::string::npos) << name;
    EXPECT_TRUE(shotWritten("04-text"));
    EXPECT_TRUE(shotWritten("08b-refine-cutout")) << lines.str();
}

TEST_F(DesignScenesTest, LayersStacksAWashAGroupAndTwoAdjustmentsAndRendersThePage) {
    ASSERT_TRUE(runToEnd(Shots::runLayersScenes(session, demo.designProject)));
    EXPECT_TRUE(shotWritten("30-layers-panel"));
    EXPECT_TRUE(shotWritten("31-color-balance"));
    // The 1080 × 1920 page is rendered 1080 high: 1080 × 1080 / 1920 = 607.5, which comes out as
    // 608.
    EXPECT_NE(lines.str().find("32-layers-render.png 608x1080"), std::string::npos) << lines.str();
    ProjectEditor* editor = app->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isGestureOpen());
    EXPECT_FALSE(editor->getShowsPro());
    EXPECT_EQ(editor->getProTab(), ProTab::adjust);
    // The full list in order, so an added, missing or merged undo step in the scene fails here.
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"shot", "Group layers", "shot",
                                                     "New Gradient Map layer", "shot", "shot",
                                                     "New Color Balance layer", "shot"}));

    const Design page = editor->getCurrentDesign();
    const std::optional<Layer> picture = firstPicture();
    ASSERT_TRUE(picture);
    const std::size_t at = *page.findLayerIndex(picture->id);
    // Makes sure that a layer lies above the picture before it is read. The wash has to be the
    // very next one, since a clipped layer takes its shape from what lies below it.
    ASSERT_LT(at + 1, page.layers.size());
    const Layer& wash = page.layers[at + 1];
    EXPECT_EQ(wash.name, "Sunset wash");
    EXPECT_TRUE(wash.isClipped());
    EXPECT_EQ(wash.blend, BlendMode::screen);
    EXPECT_EQ(wash.frame, picture->frame);

    std::optional<Layer> headline;
    for (const Layer& layer : page.layers)
        if (layer.name == "Headline") headline = layer;
    ASSERT_TRUE(headline);
    EXPECT_TRUE(headline->isGroupLayer());
    int texts = 0, sparkles = 0, maps = 0;
    // Counts just the direct children of the headline group. The gradient map must be among them,
    // so that it colours the headline and not the whole page.
    for (const Layer& layer : page.layers) {
        if (layer.parentID != headline->id) continue;
        texts += layer.content.is<LayerContent::Text>();
        sparkles += layer.name == "Sparkle";
        if (const auto* adjustment = layer.content.get<LayerContent::Adjustment>()) {
            ++maps;
            EXPECT_EQ(adjustment->kind, AdjustmentKind::gradientMap);
            EXPECT_EQ(layer.opacity, 0.35);
            EXPECT_EQ(layer.blend, BlendMode::softLight);
        }
    }
    EXPECT_GT(texts, 0);
    EXPECT_EQ(sparkles, 1);
    EXPECT_EQ(maps, 1);
    const Layer& top = page.layers.back();
    const auto* balance = top.content.get<LayerContent::Adjustment>();
    ASSERT_NE(balance, nullptr);
    // Without a parent and on top of the list, the colour balance lies outside the group and works
    // on the page below it.
    EXPECT_FALSE(top.parentID);
    EXPECT_EQ(balance->colorBalance.midtones, (std::array<double, 3>{0.25, -0.05, -0.3}));
    EXPECT_EQ(editor->getSelection(), std::set<Uuid>{top.id});

    // The wash screens the photo and nothing else: the picture and wash alone against the
    // picture alone.
    Design bare = page;
    CowVector<Layer> onlyPicture;
    onlyPicture.push_back(*picture);
    bare.layers = onlyPicture;
    Design washed = bare;
    washed.layers.push_back(wash);
    // One scope serves both renders, so a difference between them can come from the wash alone.
    const RenderScope scope = editor->makeRenderScope();
    const std::optional<QImage> before = RenderScope::renderDesign(bare, scope, 1080);
    const std::optional<QImage> after = RenderScope::renderDesign(washed, scope, 1080);
    ASSERT_TRUE(before && after);
    // Scales page units to pixels: 1080 / 1920 = 0.5625, so a layer edge at 400 on the page falls
    // at pixel 225.
    const double k = before->height() / page.size.height;
    const QRectF photo(picture->frame.minX() * k, picture->frame.minY() * k,
                       picture->frame.size.width * k, picture->frame.size.height * k);
    int checked = 0, outside = 0;
    // Samples a coarse grid instead of every pixel: on a 608 × 1080 render that is 30 rows of 21
    // points, 630 in all.
    for (int y = 4; y < before->height(); y += 37) {
        for (int x = 4; x < before->width(); x += 29) {
            const QColor a = before->pixelColor(x, y);
            const QColor b = after->pixelColor(x, y);
            // Inside the picture's rounded corners only.
            if (!photo.adjusted(16, 16, -16, -16).contains(x + 0.5, y + 0.5)) {
                // Outside counts from 2 pixels beyond the edge. The ring between that and the 16
                // pixels inside is left unchecked, as rounded corners and smoothed edges mix the
                // colours there.
                if (!photo.adjusted(-2, -2, 2, 2).contains(x + 0.5, y + 0.5)) outside += a != b;
                continue;
            }
            // Top to bottom from (255, 94, 126) to (109, 40, 217).
            const double t = std::clamp((y + 0.5 - photo.top()) / photo.height(), 0.0, 1.0);
            // The wash's colour at this height, mixed in a straight line. Halfway down, with t =
            // 0.5, it is (182, 67, 171.5).
            const double wr = 255 + (109 - 255) * t, wg = 94 + (40 - 94) * t,
                         wb = 126 + (217 - 126) * t;
            // Screen blending on a scale of 255: a base of 100 under 182 gives 255 - 155 × 73 /
            // 255, about 210.6. The result is never darker than the base.
            auto screen = [](double base, double top) {
                return 255 - (255 - base) * (255 - top) / 255;
            };
            EXPECT_NEAR(b.red(), screen(a.red(), wr), 8) << x << "," << y;
            EXPECT_NEAR(b.green(), screen(a.green(), wg), 8) << x << "," << y;
            EXPECT_NEAR(b.blue(), screen(a.blue(), wb), 8) << x << "," << y;
            ++checked;
        }
    }
    // Without this the loop could pass with no point inside the photo, for example after a change
    // to the picture's frame.
    EXPECT_GT(checked, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(DesignScenesTest, PaintShowsThreeLiveShotsCommitsNothingAndTimesTheStroke) {
    // Taken from the seeded project before the scene runs, as the reference for the picture and
    // mask compared at the end.
    const std::optional<Layer> seededPicture = Shots::firstImageLayer(std::vector<Layer>(
        demo.designProject.designs[0].layers.begin(), demo.designProject.designs[0].layers.end()));
    ASSERT_TRUE(seededPicture);
    ASSERT_TRUE(runToEnd(Shots::runPaintScenes(session, demo.designProject)));
    for (const char* name : {"20-paint-live", "21-paint-still", "22-mask-live"})
        EXPECT_TRUE(shotWritten(name)) << name << "\n" << lines.str();
    std::smatch found;
    // The match results point into this string, so it needs a name and has to live as long as they
    // are read.
    const std::string text = lines.str();
    ASSERT_TRUE(std::regex_search(
        text, found,
        std::regex(R"(PERF paint 4032x3024: (\d+\.\d) ms per move before, (\d+\.\d) ms live, )"
                   R"((\d+\.\d) ms of it painting \(sleep of 2 ms included\)\n)")))
        << text;
    // The waits are on the test's clock here: only the whole-picture path is sure to cost more.
    EXPECT_GT(std::stod(found[1]), std::stod(found[2])) << found[0];
    ProjectEditor* editor = app->getEditor();
    ASSERT_NE(editor, nullptr);
    // No live preview may be left behind, since it would go on covering the real layer.
    EXPECT_FALSE(editor->getRasterPreview());
    EXPECT_FALSE(editor->getShowsPro());
    EXPECT_EQ(editor->getTool(), CanvasTool::move);
    // Turned and mirrored, its picture and mask untouched.
    const std::optional<Layer> picture = editor->getCurrentDesign().findLayer(seededPicture->id);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->rotation, 12);
    EXPECT_TRUE(picture->flipX);
    EXPECT_EQ(picture->getImageContent(), seededPicture->getImageContent());
    EXPECT_EQ(picture->mask, seededPicture->mask);
    // The phone photo covers the page at its measured 4:3.
    const Layer& phone = editor->getCurrentDesign().layers.back();
    EXPECT_EQ(phone.name, "Phone photo");
    // Covering a 1080 × 1920 page at 4:3 makes the height the tight side: 1920 × 4 / 3 = 2560.
    // Centred, the left edge is (1080 - 2560) / 2 = -740.
    EXPECT_NEAR(phone.frame.size.width, 2560, 0.5);
    EXPECT_NEAR(phone.frame.size.height, 1920, 0.5);
    EXPECT_NEAR(phone.frame.minX(), -740, 0.5);
    // Two entries: the strokes drawn for the live shots have left no undo step.
    EXPECT_EQ(undoNames(), (std::vector<std::string>{"shot", "Add image"}));
}

TEST(PaintStrokes, TheLiveStrokesRunOnPageLines) {
    // An origin other than zero and unequal sides, so a mix-up of axes or a forgotten offset
    // shows. The centre is (300, 600).
    const Rect frame{{100, 200}, {400, 800}};
    const Point first = Shots::liveStrokePoint(frame, 0);
    // Step 0 lies 0.45 of the size before the centre, at (120, 240), and step 40 ends on the
    // centre itself.
    EXPECT_NEAR(first.x, 300 - 0.45 * 400, 1e-9);
    EXPECT_NEAR(first.y, 600 - 0.45 * 800, 1e-9);
    const Point last = Shots::liveStrokePoint(frame, 40);
    EXPECT_DOUBLE_EQ(last.x, 300);
    EXPECT_DOUBLE_EQ(last.y, 600);
    // The mask stroke goes from the left edge at 100 to the right edge at 500 and is at half
    // height, 600, on step 20.
    EXPECT_DOUBLE_EQ(Shots::maskStrokePoint(frame, 0).x, 100);
    EXPECT_DOUBLE_EQ(Shots::maskStrokePoint(frame, 40).x, 500);
    EXPECT_DOUBLE_EQ(Shots::maskStrokePoint(frame, 20).y, 600);
}

TEST_F(DesignScenesTest, ContextWithMarkingOffReportsNoMark) {
    ASSERT_TRUE(runToEnd(Shots::runContextScene(session, false)));
    const std::vector<std::string> found = printed();
    // Fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(found.empty());
    // With marking off the drag leaves no points, and the line gives -1.0 seconds where there is
    // no mark to take a time from.
    EXPECT_EQ(found.front(), "PERF context: 0 mark after a real drag (0 points), at -1.0 s");
    // The scene still opens the editor, so the empty mark list is the editor's own state.
    ASSERT_NE(app->getEditor(), nullptr);
    EXPECT_TRUE(app->getEditor()->getAgentMarks().empty());
    EXPECT_FALSE(app->getEditor()->getIsMarking());
}

}  // namespace
}  // namespace pelmora
