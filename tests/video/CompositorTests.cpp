#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "video/MontageFixtures.h"
#include "video/PLCompositor.h"

namespace pelmora {
namespace {

using testing::canvas;
using testing::colorClip;
using testing::track;

// Results gathered from the compositor's thread.
struct Finished {
    std::mutex lock;
    std::vector<std::pair<double, CompositionResult>> results;
    std::vector<std::string> threads;
};

std::shared_ptr<CompositionRequest> request(
    Finished& finished, double t, std::shared_ptr<const VideoCompositionInstruction> instruction,
    std::shared_ptr<CompositionRenderContext> context,
    std::unordered_map<std::int32_t, QImage> frames = {}) {
    return std::make_shared<CompositionRequest>(
        t, std::move(instruction), std::move(frames), std::move(context),
        [&finished, t](CompositionResult result) {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard guard(finished.lock);
            finished.results.emplace_back(t, std::move(result));
            finished.threads.emplace_back(name);
        });
}

// Top half red, bottom half a video clip on track 3.
Project montage(Clip& video) {
    Project project = canvas(40, 40);
    video = testing::videoClip({{0, 20}, {40, 20}});
    project.timeline.tracks = {
        track(TrackKind::video, {video}, true),
        track(TrackKind::overlay, {colorClip({1, 0, 0, 1}, {{0, 0}, {40, 20}})})};
    return project;
}

class OtherInstruction : public VideoCompositionInstruction {
public:
    CompositionTimeRange timeRange() const override { return {0, 1}; }
    bool enablePostProcessing() const override { return false; }
    bool containsTweening() const override { return true; }
    std::optional<std::vector<std::int32_t>> requiredSourceTrackIDs() const override { return {}; }
    std::int32_t passthroughTrackID() const override { return 0; }
};

TEST(CompositorTest, InstructionsCarryTheirTracksAndPlan) {
    const auto plan = RenderPlan::make(canvas(40, 40), 1);
    const PLInstruction empty({0, 2}, {}, plan);
    EXPECT_FALSE(empty.requiredSourceTrackIDs().has_value());
    EXPECT_FALSE(empty.enablePostProcessing());
    EXPECT_TRUE(empty.containsTweening());
    EXPECT_EQ(empty.passthroughTrackID(), 0);
    const PLInstruction some({1, 2}, {3, 1}, plan);
    EXPECT_EQ(some.requiredSourceTrackIDs(), (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(some.timeRange(), (CompositionTimeRange{1, 2}));
    EXPECT_EQ(some.plan(), plan);

    PLCompositor compositor;
    EXPECT_EQ(compositor.sourcePixelBufferAttributes(),
              (PixelBufferAttributes{kPixelFormatBGRA, true}));
    EXPECT_EQ(compositor.requiredPixelBufferAttributesForRenderContext(),
              compositor.sourcePixelBufferAttributes());
    EXPECT_FALSE(compositor.supportsWideColorSourceFrames());
}

TEST(CompositorTest, FramesAreBgraTopRowFirstAndEqualTheStillEntry) {
    Clip video;
    Project project = montage(video);
    auto sink = std::make_shared<FrameSink>();
    const auto plan = RenderPlan::make(project, 1, {{video.id, 3}}, {}, sink);
    const auto instruction = std::make_shared<PLInstruction>(CompositionTimeRange{0, 4},
                                                             std::vector<std::int32_t>{3}, plan);
    const auto context = std::make_shared<CompositionRenderContext>(40, 40);
    const QImage frame = testing::bgraFrame(16, 8, QColor(0, 0, 255));

    Finished finished;
    PLCompositor compositor;
    compositor.startVideoCompositionRequest(
        request(finished, 1, instruction, context, {{3, frame}}));
    compositor.waitUntilIdle();
    ASSERT_EQ(finished.results.size(), 1u);
    EXPECT_EQ(finished.threads[0], "ai.pelmora.comp");
    const QImage* buffer = std::get_if<QImage>(&finished.results[0].second);
    ASSERT_TRUE(buffer);
    ASSERT_EQ(buffer->format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(buffer->size(), QSize(40, 40));
    // B, G, R, A in memory: red on the top row, blue on the bottom one.
    const uchar* top = buffer->constScanLine(0);
    const uchar* bottom = buffer->constScanLine(36);
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2], top[3]}),
              (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2], bottom[3]}),
              (std::vector<int>{255, 0, 0, 255}));

    // The sink holds it for this plan and time.
    EXPECT_EQ(sink->frameCount(), 1);
    EXPECT_TRUE(sink->hasFrame(plan, 1));

    // The still entry draws the same frame.
    const Image still = plan->composeFromImages(std::nullopt, {{3, Image::fromBitmap(frame)}}, 1);
    QImage drawn(40, 40, QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(renderBytes(still, {0, 0, 40, 40}, drawn.bits(), std::size_t(drawn.bytesPerLine()),
                            ByteOrder::bgra));
    for (int y = 0; y < 40; ++y)
        ASSERT_EQ(std::memcmp(drawn.constScanLine(y), buffer->constScanLine(y), 40 * 4), 0) << y;

    // A bad frame from the pipeline counts as no frame: the main-track clip is black.
    finished.results.clear();
    compositor.startVideoCompositionRequest(
        request(finished, 1, instruction, context, {{3, QImage()}}));
    compositor.waitUntilIdle();
    const QImage* blank = std::get_if<QImage>(&finished.results[0].second);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->pixel(20, 36), qRgba(0, 0, 0, 255));
}

TEST(CompositorTest, RequestsThatCannotBeServedFailWithPelmoraOne) {
    auto sink = std::make_shared<FrameSink>();
    const auto plan = RenderPlan::make(canvas(40, 40), 1, {}, {}, sink);
    const auto instruction = std::make_shared<PLInstruction>(CompositionTimeRange{0, 4},
                                                             std::vector<std::int32_t>{}, plan);
    Finished finished;
    PLCompositor compositor;
    compositor.startVideoCompositionRequest(
        request(finished, 0, std::make_shared<OtherInstruction>(),
                std::make_shared<CompositionRenderContext>(40, 40)));
    for (const auto& [w, h] : {std::pair{0, 40}, {40, 0}, {20000, 40}, {40, -3}})
        compositor.startVideoCompositionRequest(
            request(finished, 0, instruction, std::make_shared<CompositionRenderContext>(w, h)));
    compositor.startVideoCompositionRequest(request(finished, 0, instruction, nullptr));
    compositor.waitUntilIdle();
    ASSERT_EQ(finished.results.size(), 6u);
    for (const auto& [t, result] : finished.results) {
        const CompositorError* error = std::get_if<CompositorError>(&result);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain, "Pelmora");
        EXPECT_EQ(error->code, 1);
    }
    EXPECT_EQ(sink->frameCount(), 0);
    EXPECT_FALSE(sink->readBuffer());
}

TEST(CompositorTest, RequestsFinishInStartOrderAndReuseTheirBuffers) {
    auto sink = std::make_shared<FrameSink>();
    Project project = canvas(40, 40);
    project.timeline.tracks = {
        track(TrackKind::video, {colorClip({0, 1, 0, 1}, {{0, 0}, {40, 40}}, 0, 10)}, true)};
    const auto withSink = RenderPlan::make(project, 1, {}, {}, sink);
    const auto without = RenderPlan::make(project, 1);
    const auto context = std::make_shared<CompositionRenderContext>(40, 40);
    auto instructionFor = [](std::shared_ptr<const RenderPlan> plan) {
        return std::make_shared<PLInstruction>(CompositionTimeRange{0, 10},
                                               std::vector<std::int32_t>{}, std::move(plan));
    };

    Finished finished;
    PLCompositor compositor;
    std::vector<double> times;
    for (int i = 0; i < 8; ++i) {
        const double t = 0.1 * i;
        times.push_back(t);
        compositor.startVideoCompositionRequest(
            request(finished, t, instructionFor(i % 2 ? without : withSink), context));
        if (i == 3) compositor.cancelAllPendingVideoCompositionRequests();
    }
    compositor.waitUntilIdle();
    ASSERT_EQ(finished.results.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        EXPECT_EQ(finished.results[i].first, times[i]);
        EXPECT_TRUE(std::holds_alternative<QImage>(finished.results[i].second));
    }
    // Only the plan with the sink stored, and the last of its frames is kept.
    EXPECT_EQ(sink->frameCount(), 4);
    EXPECT_TRUE(sink->hasFrame(withSink, 0.6));
    EXPECT_FALSE(sink->hasFrame(without, 0.7));

    // Once the finished buffers are let go, later frames reuse them.
    finished.results.clear();
    const std::size_t made = context->buffersMade();
    for (int i = 0; i < 20; ++i) {
        compositor.startVideoCompositionRequest(
            request(finished, 1, instructionFor(withSink), context));
        compositor.waitUntilIdle();
        finished.results.clear();
    }
    EXPECT_EQ(context->buffersMade(), made);
}

}  // namespace
}  // namespace pelmora
