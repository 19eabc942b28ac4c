// Object capture on movies made by the ffmpeg tool: the frame times, frames in time order with
// those past the end left out, never more than four grabbed at once, flat frames without a mask,
// a full-size phone movie's frames within 1024 px, and the reconstruction's unavailable answer
// without the photogrammetry program.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPoint>

#include "model/AIError.h"
#include "platform/core/Task.h"
#include "study/ObjectCapture.h"
#include "support/EventLoopWait.h"
#include "support/MediaFixtures.h"

namespace pelmora {
namespace {

using testing::MediaFixtures;

// The frame number a flat frame of "indexed.mp4" shows.
int frameNumberOf(const QImage& image) {
    return testing::indexedFrame(qGray(image.pixel(image.width() / 2, image.height() / 2)));
}

std::vector<ObjectCapture::Frame> extractOnMainLoop(const std::filesystem::path& video, int n,
                                                    double from, double to) {
    std::optional<std::vector<ObjectCapture::Frame>> frames;
    startTask(ObjectCapture::extractFrames(video, n, from, to),
              std::function<void(TaskResult<std::vector<ObjectCapture::Frame>>)>(
                  [&](TaskResult<std::vector<ObjectCapture::Frame>> result) {
                      frames = result.get();
                  }));
    EXPECT_TRUE(testing::runEventsUntil([&] { return frames.has_value(); }));
    return frames.value_or(std::vector<ObjectCapture::Frame>{});
}

TEST(ObjectCaptureTest, FrameTimes) {
    EXPECT_EQ(ObjectCapture::makeFrameTimes(1, 2, 5), std::vector<double>{2});
    EXPECT_EQ(ObjectCapture::makeFrameTimes(2, 2, 5), (std::vector<double>{2, 5}));
    EXPECT_TRUE(ObjectCapture::makeFrameTimes(0, 2, 5).empty());
    const std::vector<double> thirty = ObjectCapture::makeFrameTimes(30, 0, 2.9);
    ASSERT_EQ(thirty.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_NEAR(thirty[std::size_t(i)], 0.1 * i, 1e-12) << i;
    EXPECT_EQ(thirty.back(), 2.9);
}

TEST(ObjectCaptureTest, FramesComeInTimeOrderAndThosePastTheEndAreLeftOut) {
    // 2 s at 10 fps: frame n is a flat grey telling n. Ten times from 0.05 to 2.75 s: the last
    // three lie past the end.
    const auto frames =
        extractOnMainLoop(MediaFixtures::get("indexed.mp4"), 10, 0.05, 0.05 + 0.3 * 9);
    ASSERT_EQ(frames.size(), 7u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frameNumberOf(frames[i].image), int(std::floor((0.05 + 0.3 * double(i)) * 10)))
            << i;
        // A flat frame has no foreground: no mask.
        EXPECT_FALSE(frames[i].mask) << i;
    }
    // One frame at the start time.
    const auto one = extractOnMainLoop(MediaFixtures::get("indexed.mp4"), 1, 0.55, 1.5);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(frameNumberOf(one[0].image), 5);
}

TEST(ObjectCaptureTest, NeverMoreThanFourFramesAtOnce) {
    std::atomic<int> running{0}, most{0};
    const std::vector<double> times = ObjectCapture::makeFrameTimes(30, 0, 2.9);
    const auto frames = ObjectCapture::gatherFrames(times, [&](double t) {
        const int now = ++running;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Hold the lane a moment so that the others overlap it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --running;
        std::optional<ObjectCapture::Frame> frame;
        // Every third time gives no frame; the rest keep their order.
        if (int(std::lround(t * 10)) % 3 != 2) {
            frame.emplace();
            frame->image = QImage(1, 1, QImage::Format_Grayscale8);
            frame->image.fill(int(std::lround(t * 10)));
        }
        return frame;
    });
    EXPECT_LE(most.load(), ObjectCapture::kFramesAtOnce);
    EXPECT_GE(most.load(), 1);
    ASSERT_EQ(frames.size(), 20u);
    int previous = -1;
    for (const auto& frame : frames) {
        const int n = qGray(frame.image.pixel(0, 0));
        EXPECT_GT(n, previous);
        EXPECT_NE(n % 3, 2);
        previous = n;
    }
}

TEST(ObjectCaptureTest, AFullSizePhoneMovieGivesFramesWithin1024Pixels) {
    const auto frame = ObjectCapture::extractFrame(MediaFixtures::get("portrait-1080.mp4"), 0.5);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image.height(), 1024);
    EXPECT_EQ(frame->image.width(), 576);
    if (frame->mask) EXPECT_EQ(frame->mask->size(), frame->image.size());
    EXPECT_FALSE(ObjectCapture::extractFrame(MediaFixtures::get("portrait-1080.mp4"), 5));
}

TEST(ObjectCaptureTest, MasksCoverTheForegroundOnly) {
    QImage flat(200, 200, QImage::Format_RGB32);
    flat.fill(QColor(120, 120, 120));
    EXPECT_FALSE(ObjectCapture::foregroundMask(flat));

    // A saturated disc on a plain ground: a mask of the picture's size, light on the disc.
    QImage disc = flat;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if ((x - 100) * (x - 100) + (y - 100) * (y - 100) < 40 * 40)
                disc.setPixel(x, y, qRgb(230, 30, 40));
    // The finder must find it: a lone saturated object in the middle of a plain ground.
    const auto mask = ObjectCapture::foregroundMask(disc);
    ASSERT_TRUE(mask) << "no subject found on a saturated disc";
    EXPECT_EQ(mask->size(), disc.size());
    for (const QPoint inside : {QPoint(100, 100), QPoint(130, 100), QPoint(100, 72)})
        EXPECT_GT(qGray(mask->pixel(inside)), 128) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(5, 5), QPoint(150, 100), QPoint(100, 150), QPoint(194, 194)})
        EXPECT_LT(qGray(mask->pixel(outside)), 128) << outside.x() << "," << outside.y();
}

TEST(ObjectCaptureTest, DetailNamesAndProgressLines) {
    EXPECT_EQ(ObjectCapture::parseDetail("preview"), 0);
    EXPECT_EQ(ObjectCapture::parseDetail("reduced"), 1);
    EXPECT_EQ(ObjectCapture::parseDetail("medium"), 2);
    EXPECT_EQ(ObjectCapture::parseDetail("Medium"), 3);
    EXPECT_EQ(ObjectCapture::parseDetail("full"), 3);
    EXPECT_EQ(ObjectCapture::formatProgressLine(0.375), "CAPTURE 37 %");
    EXPECT_EQ(ObjectCapture::formatProgressLine(0.999), "CAPTURE 99 %");
    EXPECT_EQ(ObjectCapture::formatProgressLine(1.0), "CAPTURE 100 %");
    EXPECT_EQ(ObjectCapture::formatProgressLine(0), "CAPTURE 0 %");
}

// Without the photogrammetry program on the PATH (and no engine installed) every variant answers
// that capture is unavailable, whatever the frames; with it, fewer than 12 frames are refused
// before it runs.
TEST(ObjectCaptureTest, WithoutTheProgramReconstructionIsUnavailableWhateverTheFrames) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::filesystem::path output =
        std::filesystem::temp_directory_path() / "capture-never-written.ply";
    const auto expectMessage = [&](std::string_view message, std::size_t count, auto&& run) {
        try {
            run();
            ADD_FAILURE() << "no failure with " << count << " frames";
        } catch (const AIError& error) {
            EXPECT_EQ(error.what(), std::string(message)) << count;
        }
    };
    ::setenv("PATH", "/nonexistent-bin", 1);
    EXPECT_FALSE(ObjectCapture::isSupported());
    for (std::size_t count : {0u, 11u, 12u, 48u}) {
        std::vector<ObjectCapture::Frame> frames(count);
        for (auto& frame : frames) frame.image = QImage(4, 4, QImage::Format_RGB32);
        const std::string_view unavailable = ObjectCapture::unavailableMessage;
        expectMessage(unavailable, count, [&] { ObjectCapture::captureForAgent(frames, 1, output); });
        expectMessage(unavailable, count, [&] { ObjectCapture::reconstructModel(frames, 1, output); });
        int reports = 0;
        expectMessage(unavailable, count, [&] {
            ObjectCapture::captureForSheet(frames, 1, output, [&](double) { ++reports; });
        });
        EXPECT_EQ(reports, 0);
    }
    ::setenv("PATH", path.c_str(), 1);
    if (ObjectCapture::isSupported()) {
        std::vector<ObjectCapture::Frame> eleven(11);
        for (auto& frame : eleven) frame.image = QImage(4, 4, QImage::Format_RGB32);
        expectMessage(ObjectCapture::notEnoughFramesMessage, 11,
                      [&] { ObjectCapture::captureForAgent(eleven, 1, output); });
    }
    EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
}  // namespace pelmora
