/*
 * Checks how a render plan derives its pixel size and carries its settings over to a new project,
 * and how a frame sink decides whether its stored frame answers for a given plan and time. Plans
 * come from RenderPlan::make, or from replacingProject on an existing plan, and the sink tests
 * store small grey images under them. The last test runs one writer against two readers on a
 * shared sink.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "video/FrameSink.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

Project portraitProject(double width = 1080, double height = 1920) {
    CanvasFormat format;
    format.id = "story";
    format.name = "Story";
    format.size = {width, height};
    format.prefersVideo = true;
    return Project::create(format);
}

// The fill is opaque, so premultiplying leaves the shade unchanged and a test can read it back
// from any colour channel.
QImage frame(int shade) {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(shade, shade, shade));
    return image;
}

TEST(RenderPlanTest, RenderSizeRoundsEachSide) {
    struct Case {
        double width, height, scale, wantWidth, wantHeight;
    };
    // The 1081 x 1919 case lands on halves, 540.5 and 959.5, and expects 541 and 960: truncating
    // would give 540 and 959, and rounding halves to even would give 540 for the width.
    for (const Case c : {Case{1080, 1920, 0.5, 540, 960}, Case{1080, 1920, 1.0 / 3, 360, 640},
                         Case{1081, 1919, 0.5, 541, 960}, Case{1080, 1080, 1, 1080, 1080}}) {
        const auto plan = RenderPlan::make(portraitProject(c.width, c.height), c.scale);
        EXPECT_EQ(plan->renderSize.width, c.wantWidth) << c.width << " at " << c.scale;
        EXPECT_EQ(plan->renderSize.height, c.wantHeight) << c.height << " at " << c.scale;
    }
}

TEST(RenderPlanTest, ReplacingTheProjectKeepsScaleTracksAndSink) {
    auto sink = std::make_shared<FrameSink>();
    const Project project = portraitProject();
    const Uuid clip = Uuid::random();
    const auto plan =
        RenderPlan::make(project, 0.5, {{clip, 3}}, {{clip, ImageOrientation::right}}, sink);
    EXPECT_EQ(plan->scope.designs.size(), project.designs.size());

    // The new size must come from the new project and the kept scale: 720 x 1280 at 0.5 gives 360
    // x 640.
    const auto next = plan->replacingProject(portraitProject(720, 1280));
    EXPECT_NE(next.get(), plan.get());
    EXPECT_EQ(next->scale, 0.5);
    EXPECT_EQ(next->sink, sink);
    EXPECT_EQ(next->clipTracks.at(clip), 3);
    EXPECT_EQ(next->orientations.at(clip), ImageOrientation::right);
    EXPECT_EQ(next->renderSize.width, 360);
    EXPECT_EQ(next->renderSize.height, 640);
}

TEST(FrameSinkTest, HasFrameOnlyForThisPlanNearTheTime) {
    auto sink = std::make_shared<FrameSink>();
    const auto earlier = RenderPlan::make(portraitProject(), 0.5, {}, {}, sink);
    // Both plans hold the same project, so only the identity of the plan can tell their frames
    // apart.
    const auto plan = earlier->replacingProject(earlier->project);
    const double t = 2;
    EXPECT_FALSE(sink->hasFrame(plan, t));  // a new sink
    EXPECT_FALSE(sink->readBuffer());
    EXPECT_EQ(sink->frameCount(), 0);

    sink->store(frame(10), earlier, t);
    EXPECT_FALSE(sink->hasFrame(plan, t));  // an earlier plan at the same time
    EXPECT_TRUE(sink->hasFrame(earlier, t));

    struct Case {
        double drawnAt;
        bool want;
    };
    // With t = 2, frames drawn from 1.95 to 2.5 count as near and those at 1.94 and 2.51 do not.
    // Each store replaces the frame before it, so a case is judged on its own frame alone.
    for (const Case c : {Case{t, true}, Case{t + 0.5, true}, Case{t + 0.51, false},
                         Case{t - 0.05, true}, Case{t - 0.06, false}}) {
        sink->store(frame(20), plan, c.drawnAt);
        EXPECT_EQ(sink->hasFrame(plan, t), c.want) << c.drawnAt;
    }
    EXPECT_FALSE(sink->hasFrame(nullptr, t));
}

TEST(FrameSinkTest, CountsEveryStoreAndKeepsTheLastBuffer) {
    auto sink = std::make_shared<FrameSink>();
    const auto first = RenderPlan::make(portraitProject(), 1, {}, {}, sink);
    // The count runs on across plans: two stores under the first and one under the second make 3.
    const auto second = first->replacingProject(portraitProject());
    sink->store(frame(10), first, 0);
    sink->store(frame(20), first, 0.1);
    sink->store(frame(30), second, 0.2);
    EXPECT_EQ(sink->frameCount(), 3);
    const std::optional<QImage> last = sink->readBuffer();
    ASSERT_TRUE(last);
    EXPECT_EQ(qRed(last->pixel(0, 0)), 30);
}

TEST(FrameSinkTest, StoresAndReadsFromSeveralThreads) {
    auto sink = std::make_shared<FrameSink>();
    const auto plan = RenderPlan::make(portraitProject(), 0.25, {}, {}, sink);
    constexpr int kStores = 500;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The modulo keeps the shade within the 0 to 255 that QColor accepts; store 256 starts
        // again at 0.
        for (int i = 0; i < kStores; ++i) sink->store(frame(i % 256), plan, i * 0.01);
        // Set after the last store, this ends the readers' loops, so joining them cannot hang.
        done = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> seen{0};
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            std::int64_t last = 0;
            while (!done) {
                const std::int64_t count = sink->frameCount();
                EXPECT_GE(count, last);  // never goes back
                last = count;
                if (const auto buffer = sink->readBuffer()) {
                    EXPECT_EQ(buffer->width(), 4);
                    ++seen;
                }
                // The answer depends on timing, so it is dropped; the call is here to overlap with
                // the writer's stores.
                sink->hasFrame(plan, 1);
            }
        });
    }
    writer.join();
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(sink->frameCount(), kStores);
    // The last store was made at 499 * 0.01 = 4.99 s.
    EXPECT_TRUE(sink->hasFrame(plan, (kStores - 1) * 0.01));
}

}  // namespace
}  // namespace pelmora
