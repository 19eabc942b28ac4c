// The detector on ordinary photos that Debian packages ship: what is in them is found with its
// COCO class, a high score and a box around it, at the checkpoint's own size and the smaller
// one the subject finder uses (384 pixels on the shorter side).

#include "platform/ml/detr/DetrNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QImage>

#include "platform/ml/ModelError.h"
#include "support/DetrTestModel.h"

namespace pelmora::ml {
namespace {

const std::filesystem::path kSkimage = "/usr/lib/python3/dist-packages/skimage/data";
const std::filesystem::path kMatplotlib = "/usr/share/matplotlib/mpl-data/sample_data";

struct Expected {
    std::filesystem::path file;
    const char* name;
    float x0, y0, x1, y1;  // the thing's box drawn by hand, unit coordinates
};

std::vector<DetrDetection> detectIn(const DetrNetwork& network, const std::filesystem::path& file) {
    const QImage picture = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB888);
    EXPECT_FALSE(picture.isNull()) << file;
    return network.detect(picture.constBits(), picture.width(), picture.height(),
                          int(picture.bytesPerLine()), 0.5f);
}

// One test, so that each size's network is loaded once: loading is most of the time under the
// address sanitizer.
TEST(DetrNetwork, FindsWhatOrdinaryPhotosShowAtBothSizes) {
    const std::filesystem::path folder = testing::detrFolder();
    ASSERT_FALSE(folder.empty());
    const std::vector<Expected> photos = {
        {kMatplotlib / "grace_hopper.jpg", "person", 0.0f, 0.05f, 1.0f, 1.0f},
        {kSkimage / "chelsea.png", "cat", 0.0f, 0.0f, 1.0f, 1.0f},
        {kSkimage / "coffee.png", "cup", 0.25f, 0.0f, 0.72f, 0.8f},
        {kSkimage / "motorcycle_left.png", "motorcycle", 0.05f, 0.05f, 1.0f, 1.0f},
    };
    for (const int shortest : {0, 384}) {
        const DetrNetwork network(folder, shortest);
        // The checkpoint's own sizing (shortest edge 800, longest 1333), and the smaller one.
        if (shortest == 0) {
            EXPECT_EQ(network.inputSize(1080, 1350), (std::pair{800, 1000}));
            EXPECT_EQ(network.inputSize(4000, 1000), (std::pair{1332, 333}));
            EXPECT_EQ(network.inputSize(1, 1), (std::pair{800, 800}));
        } else {
            EXPECT_EQ(network.inputSize(1350, 1080), (std::pair{480, 384}));
            EXPECT_EQ(network.inputSize(1080, 1350), (std::pair{384, 480}));
            // A single pixel is enlarged and answers without a crash; no pixels, nothing.
            const std::uint8_t pixel[3] = {10, 20, 30};
            EXPECT_NO_THROW(network.detect(pixel, 1, 1, 3, 0.9f));
            EXPECT_TRUE(network.detect(nullptr, 4, 4, 12, 0.5f).empty());
        }
        for (const Expected& photo : photos) {
            SCOPED_TRACE(photo.file.filename().string() + " at " + std::to_string(shortest));
            const std::vector<DetrDetection> found = detectIn(network, photo.file);
            ASSERT_FALSE(found.empty());
            const auto best = std::find_if(found.begin(), found.end(),
                                           [&](const DetrDetection& d) { return d.name == photo.name; });
            ASSERT_NE(best, found.end()) << "best: " << found.front().name;
            EXPECT_GT(best->score, 0.9f);
            EXPECT_GE(best->x, photo.x0 - 0.05f);
            EXPECT_GE(best->y, photo.y0 - 0.05f);
            EXPECT_LE(best->x + best->width, photo.x1 + 0.05f);
            EXPECT_LE(best->y + best->height, photo.y1 + 0.05f);
            EXPECT_GT(best->width * best->height, 0.5f * (photo.x1 - photo.x0) * (photo.y1 - photo.y0));
        }
    }
}

// A folder without a checkpoint is a clear error.
TEST(DetrNetwork, RefusesAFolderWithoutTheCheckpoint) {
    const std::filesystem::path folder = testing::detrFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_THROW(DetrNetwork(folder.parent_path()), ModelError);
}

}  // namespace
}  // namespace pelmora::ml
