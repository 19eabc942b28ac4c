// The bounded caches under the memory watch: filled past their limits they keep within them,
// a rise in memory pressure (read by the real source from a pressure file) lowers the limits
// and the caches give back what lies beyond, and once the pressure is over they may fill again.

#include <gtest/gtest.h>

#include <string>

#include <QImage>

#include "platform/ScratchFolder.h"
#include "platform/core/CachePurges.h"
#include "render/AssetImageCache.h"
#include "render/CaptionRenderer.h"
#include "state/MemoryWatch.h"

namespace pelmora {
namespace {

using testing::ScratchFolder;

void writeStall(const ScratchFolder& proc, double some) {
    proc.write("pressure/memory", "some avg10=" + std::to_string(some) +
                                      " avg60=0.00 avg300=0.00 total=12\n"
                                      "full avg10=0.00 avg60=0.00 avg300=0.00 total=3\n");
}

class CacheLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        assetImageCache().removeAll();
        CaptionRenderer::cache().removeAll();
    }
    void TearDown() override {
        MemoryWatch::handleEased();
        assetImageCache().removeAll();
        CaptionRenderer::cache().removeAll();
    }

    // Puts `n` pictures of 4 MiB into the asset pictures and `n` captions, checking after each
    // that neither cache passes the limits in force.
    void fill(int n, const std::string& prefix) {
        AssetImageCache& pictures = assetImageCache();
        auto& captions = CaptionRenderer::cache();
        for (int i = 0; i < n; ++i) {
            QImage picture(1024, 1024, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            const std::string key = prefix + std::to_string(i);
            pictures.put(key, picture, std::size_t(picture.sizeInBytes()));
            captions.put(key, QImage(8, 8, QImage::Format_ARGB32_Premultiplied), 1);
            ASSERT_LE(pictures.totalCost(), pictures.effectiveLimits().totalCost) << key;
            ASSERT_LE(captions.count(), captions.effectiveLimits().count) << key;
        }
    }
};

TEST_F(CacheLimitsTest, CachesKeepWithinLimitsThatMemoryPressureLowers) {
    AssetImageCache& pictures = assetImageCache();
    auto& captions = CaptionRenderer::cache();
    const std::size_t fullCost = pictures.limits().totalCost;
    const std::size_t fullCount = captions.limits().count;
    ASSERT_EQ(fullCost, kAssetImageCacheCost);
    ASSERT_EQ(fullCount, 48u);

    fill(80, "calm");  // 320 MiB offered
    EXPECT_GT(pictures.totalCost(), fullCost * 3 / 4);
    EXPECT_EQ(captions.count(), fullCount);

    ScratchFolder proc;
    MemoryPressureSource source(&MemoryWatch::handleEvent, proc.path());
    source.setEasedHandler(&MemoryWatch::handleEased);

    struct Step {
        double stall;
        double share;  // of the full limits
    };
    for (const Step step : {Step{15, MemoryWatch::kWarningLimitShare},
                            Step{50, MemoryWatch::kCriticalLimitShare}}) {
        writeStall(proc, step.stall);
        source.poll();
        EXPECT_EQ(CachePurges::shared().limitShare(), step.share) << step.stall;
        // Given back at once, and kept within the lowered limits while new pictures arrive.
        EXPECT_LE(pictures.totalCost(), std::size_t(double(fullCost) * step.share)) << step.stall;
        EXPECT_LE(captions.count(), std::size_t(double(fullCount) * step.share)) << step.stall;
        fill(80, "pressed" + std::to_string(int(step.stall)));
        EXPECT_LE(pictures.totalCost(), std::size_t(double(fullCost) * step.share)) << step.stall;
    }

    // The pressure is over: the full limits hold again and the caches may fill up to them.
    writeStall(proc, 0);
    source.poll();
    EXPECT_EQ(CachePurges::shared().limitShare(), 1.0);
    EXPECT_EQ(pictures.effectiveLimits().totalCost, fullCost);
    EXPECT_EQ(captions.effectiveLimits().count, fullCount);
    fill(80, "eased");
    EXPECT_GT(pictures.totalCost(), fullCost * 3 / 4);
    EXPECT_EQ(captions.count(), fullCount);
}

}  // namespace
}  // namespace pelmora
