// Picture jobs against the queue stand-in: the request each row gets, the price, which result
// files are kept and how they are named, tagged and saved; stickers and elements.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "cloud/GenerationFixture.h"
#include "platform/net/Base64.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::GenerationTest;
using testing::failureText;
using testing::startJob;

// Checks generateImage through its visible effects: the submission sent, the price booked, the
// files fetched and the assets that reach the library. The fixture serves four small PNGs, and
// each test scripts how many of them the finished job returns, so the count asked for and the
// count received can differ. Jobs run on the own-key route and are driven to their end before
// anything is compared. Widths identify the pictures: p1.png is 9 pixels wide and p4.png is 12.
std::string pngBytes(int width, int height, QColor color, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

// The id must name a known row, since the optional is dereferenced here.
AIModel row(const std::string& id) {
    return *AIModel::find(id);
}

// The key is set in SetUp, so each test starts with a working route and the failures below come
// from results or storage.
class PictureJobTest : public GenerationTest {
protected:
    void SetUp() override {
        GenerationTest::SetUp();
        useKey();
        fal.setStatusNames({"COMPLETED"});
        // File `i` is 8 + i pixels wide, which lets a test see which file became which asset.
        for (int i = 1; i <= 4; ++i)
            fal.serve("p" + std::to_string(i) + ".png", pngBytes(8 + i, 6, Qt::blue), "image/png");
    }
    // A result of `n` pictures served by the stand-in.
    void returnPictures(int n) {
        // Starts as an empty array so that n = 0 sends [] and not null, which is what a default
        // json value would give.
        json images = json::array();
        for (int i = 1; i <= n; ++i)
            images.push_back({{"url", fal.fileURL("p" + std::to_string(i) + ".png")}});
        fal.setResultJSON({{"images", images}});
    }
};

TEST_F(PictureJobTest, EachRowGetsItsPathMembersAndPrice) {
    const std::string ref1 = pngBytes(4, 4, Qt::red), ref2 = pngBytes(5, 5, Qt::green);
    const std::string url1 = GenerationCenter::pngDataURL(ref1);
    const std::string url2 = GenerationCenter::pngDataURL(ref2);
    const std::string suffix(GenerationCenter::stickerSuffix);
    struct Case {
        std::string id, aspect;
        std::optional<std::string> resolution;
        int count;
        std::vector<std::string> references;
        bool transparent;
        std::string path;
        json body;
        double usd;
    };
    // Rows that take "image_size" get a named size, and the names depend on the row: 9:16 becomes
    // portrait_4_3 for gpt-image-2 but portrait_16_9 for flux-dev. The nano-banana rows get the
    // aspect unchanged. For transparency gpt-image-2 has a "background" member and keeps the
    // prompt, while flux-dev has the sticker suffix added to its prompt. References switch a row
    // to its edit path. Resolution changes the price: nano-banana-2 costs 0.06 at 0.5K and 0.08
    // with none given.
    const Case cases[] = {
        {"gpt-image-2", "9:16", std::nullopt, 1, {}, false, "fal-ai/gpt-image-2",
         {{"prompt", "a cat"}, {"num_images", 1}, {"image_size", "portrait_4_3"}, {"quality", "medium"}},
         0.06},
        {"gpt-image-2", "3:2", std::nullopt, 1, {}, true, "fal-ai/gpt-image-2",
         {{"prompt", "a cat"}, {"num_images", 1}, {"image_size", "landscape_4_3"},
          {"quality", "medium"}, {"background", "transparent"}},
         0.06},
        {"gpt-image-2", "1:1", std::nullopt, 1, {}, false, "fal-ai/gpt-image-2",
         {{"prompt", "a cat"}, {"num_images", 1}, {"image_size", "square_hd"}, {"quality", "medium"}},
         0.06},
        {"flux-dev", "9:16", std::nullopt, 1, {}, true, "fal-ai/flux/dev",
         {{"prompt", "a cat" + suffix}, {"num_images", 1}, {"image_size", "portrait_16_9"}},
         0.025},
        {"seedream-5-lite", "1:1", std::nullopt, 1, {}, false,
         "fal-ai/bytedance/seedream/v5/lite/text-to-image",
         {{"prompt", "a cat"}, {"num_images", 1}, {"image_size", "square_hd"}}, 0.035},
        {"seedream-5-lite", "4:5", std::nullopt, 1, {}, false,
         "fal-ai/bytedance/seedream/v5/lite/text-to-image",
         {{"prompt", "a cat"}, {"num_images", 1}, {"image_size", "portrait_4_3"}}, 0.035},
        {"nano-banana-pro", "16:9", "4K", 2, {}, false, "fal-ai/nano-banana-pro",
         {{"prompt", "a cat"}, {"num_images", 2}, {"aspect_ratio", "16:9"}, {"resolution", "4K"},
          {"output_format", "png"}},
         0.6},
        {"nano-banana-2", "1:1", "0.5K", 1, {}, false, "fal-ai/nano-banana-2",
         {{"prompt", "a cat"}, {"num_images", 1}, {"aspect_ratio", "1:1"}, {"resolution", "0.5K"},
          {"output_format", "png"}},
         0.06},
        {"nano-banana-2", "4:5", std::nullopt, 1, {ref1, ref2}, false, "fal-ai/nano-banana-2/edit",
         {{"prompt", "a cat"}, {"num_images", 1}, {"image_urls", {url1, url2}},
          {"aspect_ratio", "4:5"}, {"output_format", "png"}},
         0.08},
        // "image_url" takes the first reference alone.
        {"flux-dev", "16:9", std::nullopt, 1, {ref1, ref2}, false, "fal-ai/flux/dev/image-to-image",
         {{"prompt", "a cat"}, {"num_images", 1}, {"image_url", url1}, {"image_size", "landscape_16_9"}},
         0.025},
    };
    // One picture comes back in every case, even where two are asked for. That case still expects
    // 0.6 for its two 4K pictures.
    returnPictures(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " " + c.aspect);
        // runPriced reads the spending before and after the job, so earlier cases do not count
        // towards `usd`.
        const auto [result, usd] = runPriced(center->generateImage(
            "a cat", row(c.id), c.aspect, c.resolution, c.count, c.references, c.transparent, false));
        ASSERT_FALSE(result.failed()) << failureText(result);
        const auto [path, body] = lastSubmission();
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(body, c.body);
        EXPECT_NEAR(usd, c.usd, 1e-12);
    }
}

TEST_F(PictureJobTest, KeepsTheFirstCountResultsNamedTaggedAndSavedAsPNG) {
    struct Case {
        int count, served;
        std::vector<std::string> names;
    };
    // With 1 asked and 4 returned, one is kept and its name has no number. With 3 asked and 2
    // returned, both are kept and numbered from 1. With 2 asked and none returned, the job still
    // succeeds with an empty list, whereas an enhancement fails on an empty result.
    const Case cases[] = {
        {1, 4, {"A cat on the sofa"}},
        {3, 2, {"A cat on the sofa 1", "A cat on the sofa 2"}},
        {2, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        returnPictures(c.served);
        const auto result = finish(startJob(center->generateImage(
            "a cat on the sofa", row("nano-banana-2"), "1:1", std::nullopt, c.count, {}, false, false)));
        ASSERT_FALSE(result.failed()) << failureText(result);
        const std::vector<Asset>& assets = std::get<1>(result.outcome);
        // Must stop the test on a mismatch, because the loop below indexes c.names by the asset
        // count.
        ASSERT_EQ(assets.size(), c.names.size());
        for (std::size_t i = 0; i < assets.size(); ++i) {
            EXPECT_EQ(assets[i].name, c.names[i]);
            EXPECT_EQ(assets[i].kind, AssetKind::image);
            // "a" , "on" and "the" are left out of the tags.
            EXPECT_EQ(assets[i].tags, (std::vector<std::string>{"cat", "sofa"}));
            EXPECT_EQ(assets[i].origin, AssetOrigin::generated("Nano Banana 2", "a cat on the sofa"));
            EXPECT_TRUE(assets[i].fileName.ends_with(".png"));
            const auto file = MediaLibrary::makeAssetURL(assets[i]);
            QImageReader reader(QString::fromStdString(file->string()));
            EXPECT_EQ(reader.format(), "png");
            // Asset 0 comes from p1.png at 9 pixels and asset 1 from p2.png at 10, so this checks
            // the order as well as the saved content.
            EXPECT_EQ(reader.read().width(), 9 + static_cast<int>(i));
        }
        // The card goes away on success, also when no picture came back.
        EXPECT_TRUE(library->pending().empty());
    }
    // Only the kept files were fetched: one, then two.
    EXPECT_EQ(fal.count("/files/"), 3);
}

TEST_F(PictureJobTest, ADataURLResultIsDecodedWithoutARequest) {
    const std::string png = pngBytes(3, 3, Qt::yellow);
    fal.setResultJSON({{"images", {{{"url", GenerationCenter::pngDataURL(png)}}}}});
    const auto result = finish(startJob(center->generateImage(
        "sun", row("flux-dev"), "1:1", std::nullopt, 1, {}, false, false)));
    ASSERT_FALSE(result.failed()) << failureText(result);
    // The picture is inside the result itself, so the file route stays untouched.
    EXPECT_EQ(fal.count("/files/"), 0);
    ASSERT_EQ(std::get<1>(result.outcome).size(), 1u);
    EXPECT_EQ(std::get<1>(result.outcome)[0].pixelWidth, 3);
}

TEST_F(PictureJobTest, StickersAndElements) {
    returnPictures(1);
    std::vector<std::vector<Asset>> shared;
    // The handler keeps a reference to the local `shared`, so jobs that may call it have to end
    // within this test.
    center->setElementSharing([&](const std::vector<Asset>& assets) { shared.push_back(assets); });
    settings->setShareToCommunity(false);

    // A row that makes transparency itself: no cut-out, marked transparent.
    auto made = finish(startJob(center->generateImage(
        "a fox", row("gpt-image-2"), "1:1", std::nullopt, 1, {}, true, true)));
    ASSERT_FALSE(made.failed()) << failureText(made);
    // The served PNG is made from an RGB32 image without alpha, so the mark comes from the row's
    // own ability and not from the pixels.
    EXPECT_TRUE(std::get<1>(made.outcome)[0].hasAlpha);
    // The last argument marks the picture as an element, which adds the "element" tag after those
    // taken from the prompt.
    EXPECT_EQ(std::get<1>(made.outcome)[0].tags, (std::vector<std::string>{"fox", "element"}));
    EXPECT_TRUE(library->assets().front().hasAlpha);
    EXPECT_TRUE(shared.empty());

    // A sticker drawn on white whose cut-out finds no subject stays opaque and is not marked.
    made = finish(startJob(center->generateImage(
        "a fox", row("flux-dev"), "1:1", std::nullopt, 1, {}, true, true)));
    ASSERT_FALSE(made.failed()) << failureText(made);
    EXPECT_FALSE(std::get<1>(made.outcome)[0].hasAlpha);
    // New assets go to the front: the marked fox from the first job is still in the library, but
    // no longer first.
    EXPECT_FALSE(library->assets().front().hasAlpha);
    EXPECT_TRUE(shared.empty());

    // Shared only while sharing is on.
    settings->setShareToCommunity(true);
    made = finish(startJob(center->generateImage(
        "a fox", row("nano-banana-2"), "1:1", std::nullopt, 1, {}, false, true)));
    ASSERT_FALSE(made.failed()) << failureText(made);
    // Sharing needs both the setting and the element flag. Here both are on, and the handler is
    // called once with the saved asset.
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0][0].id, std::get<1>(made.outcome)[0].id);
    made = finish(startJob(center->generateImage(
        "a fox", row("nano-banana-2"), "1:1", std::nullopt, 1, {}, false, false)));
    // The setting is still on, but the last job was not an element, so the count stays at 1.
    EXPECT_EQ(shared.size(), 1u);
}

TEST_F(PictureJobTest, FailuresShowOnTheCard) {
    // Pictures came back but none could be written.
    returnPictures(2);
    // The job must end inside the lambda, while a plain file still blocks the media folder.
    const auto unsaved = withoutMediaFolder([&] {
        return finish(startJob(center->generateImage(
            "a cat", row("nano-banana-2"), "1:1", std::nullopt, 2, {}, false, false)));
    });
    EXPECT_EQ(failureText(unsaved), "Couldn't save the file");
    // One card stands for the whole job, although two pictures were asked for.
    ASSERT_EQ(library->pending().size(), 1u);
    EXPECT_TRUE(library->pending()[0].failed);
    EXPECT_EQ(library->pending()[0].status, "Couldn't save the file");
    clock.advanceSeconds(8);
    EXPECT_TRUE(library->pending().empty());

    fal.setResultJSON({{"images", {{{"url", fal.fileURL("missing.png")}}}}});
    const auto missing = finish(startJob(center->generateImage(
        "a cat", row("nano-banana-2"), "1:1", std::nullopt, 1, {}, false, false)));
    // The server's answer is passed on in the failure text, status first and then the body.
    EXPECT_EQ(failureText(missing), R"(Error 404: {"detail":"Not found"})");
    // Neither failure leaves an asset behind.
    EXPECT_TRUE(library->assets().empty());
}

}  // namespace
}  // namespace pelmora
