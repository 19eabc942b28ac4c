// The promptable segmenter on a photo Debian ships whose silhouette is its exact mask (the
// horse): prompted with a box around the horse, its single mask is the horse, at the
// checkpoint's own size and at the smaller ones the subject finder may use, with the encoder's
// products in bfloat16 where the processor has it and in float32. The encoder's and the
// decoder's numbers match those another implementation of the same checkpoint gives.

#include "platform/ml/sam/SamNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/ml/ModelError.h"
#include "support/SamTestModel.h"

namespace pelmora::ml {
namespace {

const std::filesystem::path kHorse = "/usr/lib/python3/dist-packages/skimage/data/horse.png";

// The horse flattened onto white, as RGB rows.
QImage horse() {
    const QImage read(QString::fromStdString(kHorse.string()));
    EXPECT_FALSE(read.isNull()) << kHorse;
    QImage opaque(read.size(), QImage::Format_RGB888);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, read);
    return opaque;
}

double silhouetteOverlap(const QImage& picture, const SamMask& mask) {
    int both = 0, either = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const bool horsePixel = qGray(picture.pixel(x, y)) < 128;
            const bool masked = mask.logits[std::size_t(y) * std::size_t(mask.width) + std::size_t(x)] > 0;
            both += horsePixel && masked;
            either += horsePixel || masked;
        }
    }
    return either ? double(both) / either : 0;
}

// One test, so that each size's network is loaded once: loading is most of the time under the
// address sanitizer.
TEST(SamNetwork, MasksTheHorseInItsBoxAtEachSize) {
    const std::filesystem::path folder = testing::samFolder();
    ASSERT_FALSE(folder.empty());
    const QImage picture = horse();
    ASSERT_EQ(picture.size(), QSize(400, 328));
    const SamBox box{20, 15, 380, 318};
    struct Case {
        int side;
        double leastOverlap;
        float leastPredicted;
        SamProducts products = SamProducts::fastest;
    };
    for (const Case& c : {Case{0, 0.97, 0.9f}, Case{640, 0.95, 0.9f}, Case{512, 0.9, 0.8f},
                          Case{512, 0.9, 0.8f, SamProducts::float32}}) {
        SCOPED_TRACE(c.side);
        const SamNetwork network(folder, c.side, c.products);
        if (c.products == SamProducts::float32) EXPECT_FALSE(network.bfloat16Products());
        const std::string products = network.bfloat16Products() ? "BFloat16" : "";
        if (c.side == 0) {
            EXPECT_EQ(network.longestEdge(), 1024);
            EXPECT_EQ(network.inputSize(400, 328), (std::pair{1024, 840}));
            EXPECT_EQ(network.inputSize(1080, 1350), (std::pair{819, 1024}));
            // The same numbers as transformers' SamModel gives for this picture (its
            // processor rounds the resized picture to bytes, hence the tolerance).
            const std::vector<float> e =
                network.imageEmbedding(picture.constBits(), picture.width(), picture.height(),
                                       int(picture.bytesPerLine()));
            ASSERT_EQ(e.size(), std::size_t(256 * 64 * 64));
            double sum = 0, squares = 0;
            for (const float v : e) {
                sum += v;
                squares += double(v) * v;
            }
            const double mean = sum / double(e.size());
            EXPECT_NEAR(mean, 0.011778, 0.001);
            EXPECT_NEAR(std::sqrt(squares / double(e.size()) - mean * mean), 0.157770, 0.002);
            const auto at = [&](int channel, int y, int x) { return e[std::size_t((channel * 64 + y) * 64 + x)]; };
            const float first[] = {-0.0504422f, -0.05750407f, -0.06391484f, -0.06446543f, -0.06311764f};
            const float inside[] = {0.01487872f, -0.0001076f, -0.01453823f, -0.01683937f, -0.03562836f};
            double farthest = 0;
            for (int i = 0; i < 5; ++i) {
                EXPECT_NEAR(at(0, 0, i), first[i], 0.005);
                EXPECT_NEAR(at(100, 30, 20 + i), inside[i], 0.005);
                farthest = std::max({farthest, std::abs(double(at(0, 0, i)) - first[i]),
                                     std::abs(double(at(100, 30, 20 + i)) - inside[i])});
            }
            RecordProperty("embeddingFarthest" + products, std::to_string(farthest));
            RecordProperty("embeddingMean" + products, std::to_string(mean));
        } else {
            EXPECT_EQ(network.longestEdge(), c.side);
        }
        // The hand's box, and the detector's, which nearly reaches the frame.
        const std::vector<SamMask> masks = network.segment(picture.constBits(), picture.width(), picture.height(),
                                                           int(picture.bytesPerLine()), {box, {16, 8, 390, 316}});
        ASSERT_EQ(masks.size(), 2u);
        for (std::size_t i = 0; i < masks.size(); ++i) {
            const SamMask& mask = masks[i];
            ASSERT_EQ(mask.width, picture.width());
            ASSERT_EQ(mask.height, picture.height());
            ASSERT_EQ(mask.logits.size(), std::size_t(picture.width() * picture.height()));
            const double iou = silhouetteOverlap(picture, mask);
            RecordProperty("horseIoU" + std::to_string(network.longestEdge()) + products +
                               (i ? "DetectorBox" : "HandBox"),
                           std::to_string(iou));
            EXPECT_GE(iou, c.leastOverlap);
            EXPECT_GT(mask.predictedIoU, c.leastPredicted);
        }
        if (c.side == 0) {
            // transformers' estimates at 1024: 1.0073 for the single mask; of the three others,
            // 1.0009 for the hand's box, and for the detector's the backdrop (its IoU with the
            // horse 0.41) at 0.991, above the horse (0.977).
            EXPECT_NEAR(masks[0].predictedIoU, 1.0073f, 0.01f);
            const std::vector<SamMask> three =
                network.segment(picture.constBits(), picture.width(), picture.height(), int(picture.bytesPerLine()),
                                {box, {16, 8, 390, 316}}, 0, 0, SamOutput::bestOfThree);
            ASSERT_EQ(three.size(), 2u);
            EXPECT_NEAR(three[0].predictedIoU, 1.0009f, 0.01f);
            EXPECT_GE(silhouetteOverlap(picture, three[0]), 0.97);
            EXPECT_NEAR(three[1].predictedIoU, 0.991f, 0.01f);
            EXPECT_LT(silhouetteOverlap(picture, three[1]), 0.6);
        }
    }
}

// Pictures it can't use give no mask and a single pixel a mask of one, never a crash.
TEST(SamNetwork, OddPicturesGiveAnEmptyMaskOrASmallOne) {
    const std::filesystem::path folder = testing::samFolder();
    ASSERT_FALSE(folder.empty());
    const SamNetwork network(folder, 256);
    EXPECT_TRUE(network.segment(nullptr, 4, 4, 12, {{0, 0, 4, 4}}).empty());
    const std::uint8_t pixel[3] = {10, 20, 30};
    EXPECT_TRUE(network.segment(pixel, 1, 1, 2, {{0, 0, 1, 1}}).empty());
    const std::vector<SamMask> one = network.segment(pixel, 1, 1, 3, {{0, 0, 1, 1}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one.front().logits.size(), 1u);
    // Two boxes on one encoding, the masks at the size asked for.
    const std::vector<SamMask> two = network.segment(pixel, 1, 1, 3, {{0, 0, 1, 1}, {0, 0, 0.5f, 0.5f}}, 8, 6);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two.back().logits.size(), 48u);
}

// A folder without the checkpoint, or with a damaged weights file, is a clear error.
TEST(SamNetwork, RefusesAMissingOrDamagedCheckpoint) {
    const std::filesystem::path folder = testing::samFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_THROW(SamNetwork(folder.parent_path()), ModelError);
    const std::filesystem::path damaged = std::filesystem::temp_directory_path() / "pelmora-sam-damaged";
    std::filesystem::remove_all(damaged);
    std::filesystem::create_directories(damaged);
    for (const char* name : {"config.json", "preprocessor_config.json"})
        std::filesystem::copy_file(folder / name, damaged / name);
    {
        // The first megabyte of the weights: a header that promises more than the file holds.
        std::ifstream in(folder / "model.safetensors", std::ios::binary);
        std::vector<char> head(1 << 20);
        in.read(head.data(), std::streamsize(head.size()));
        std::ofstream(damaged / "model.safetensors", std::ios::binary).write(head.data(), in.gcount());
    }
    EXPECT_THROW(SamNetwork(damaged, 256), ModelError);
    std::filesystem::remove_all(damaged);
}

}  // namespace
}  // namespace pelmora::ml
