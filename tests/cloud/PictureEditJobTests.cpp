// Prompt edits, generative fill and enhancement against the queue stand-in: the row chosen and
// its fallbacks, requests, prices, cards and the saved picture.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "cloud/GenerationFixture.h"

namespace pelmora {
namespace {

using nlohmann::json;
using testing::GenerationTest;
using testing::failureText;
using testing::startJob;

// Each test drives a real GenerationCenter job from start to end: it chooses a route, starts the
// job, looks at the card, then lets finish() turn the event loop and the test clock. Afterwards
// the submission the queue received, the rise in spentUSD and the returned asset are compared with
// a table row. The fixture's SetUp scripts the answer that the success tests share, while the
// failure test replaces it case by case. Cases in one test share the same library, settings and
// clock, so spending is measured as a difference and assets add up.
constexpr const char* editSignInHint =
    "Sign in to Pelmora (Settings \xE2\x86\x92 Account) or add your fal key to generate.";

// The buffer writes into `bytes` through its pointer. toStdString copies by length, so the zero
// bytes inside a PNG survive.
std::string editPngBytes(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

class PictureEditTest : public GenerationTest {
protected:
    void SetUp() override {
        GenerationTest::SetUp();
        // The first status poll already finds the job complete, so no test has to script a queue
        // position.
        fal.setStatusNames({"COMPLETED"});
        // The service may answer in another format: the file is still saved as ".png".
        QImage result(12, 10, QImage::Format_RGB32);
        // 12 by 10 differs from the 6 by 5 source, so a width check tells the result from the
        // input.
        result.fill(Qt::green);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        result.save(&buffer, "jpeg");
        fal.serve("edit.jpg", jpeg.toStdString(), "image/jpeg");
        // The body is no picture. It stands second in the list to show that an edit leaves later
        // results alone.
        fal.serve("second.png", "x", "image/png");
        fal.setResultJSON({{"images", {{{"url", fal.fileURL("edit.jpg")}},
                                       {{"url", fal.fileURL("second.png")}}}}});
    }
    const std::string picture = editPngBytes(6, 5, Qt::red);
    // Built from `picture`, so it must stay declared after it: members are initialised in
    // declaration order.
    const std::string pictureURL = GenerationCenter::pngDataURL(picture);
};

TEST_F(PictureEditTest, PromptEditsChooseTheirRowAndRequest) {
    useKey();
    struct Case {
        std::string setting;
        std::optional<std::string> given;
        std::string prompt;
        std::string path;
        json body;
        double usd;
        std::string card, name;
    };
    // The model given to the call wins over the setting, and the setting counts when none is
    // given. An unknown setting ends at Nano Banana 2, and so does a given speech model, even
    // though the setting there, flux-dev, could edit. The rows also differ in the picture member:
    // "image_urls" holds a list, "image_url" a single string. An empty prompt is sent as it is,
    // but the asset is then named "AI creation".
    const Case cases[] = {
        {"seedream-5-lite", std::nullopt, "make it night", "fal-ai/bytedance/seedream/v5/lite/edit",
         {{"prompt", "make it night"}, {"num_images", 1}, {"image_urls", {pictureURL}}}, 0.035,
         "Seedream 5 Lite", "Make it night"},
        {"flux-dev", std::nullopt, "make it night", "fal-ai/flux/dev/image-to-image",
         {{"prompt", "make it night"}, {"num_images", 1}, {"image_url", pictureURL}}, 0.025,
         "Flux Dev", "Make it night"},
        {"no-such-model", std::nullopt, "make it night", "fal-ai/nano-banana-2/edit",
         {{"prompt", "make it night"}, {"num_images", 1}, {"image_urls", {pictureURL}},
          {"aspect_ratio", "auto"}, {"output_format", "png"}},
         0.08, "Nano Banana 2", "Make it night"},
        // A row without an edit path gives way to the first image row.
        {"flux-dev", "minimax-speech", "", "fal-ai/nano-banana-2/edit",
         {{"prompt", ""}, {"num_images", 1}, {"image_urls", {pictureURL}}, {"aspect_ratio", "auto"},
          {"output_format", "png"}},
         0.08, "Nano Banana 2", "AI creation"},
        {"flux-dev", "nano-banana-pro", "sharper", "fal-ai/nano-banana-pro/edit",
         {{"prompt", "sharper"}, {"num_images", 1}, {"image_urls", {pictureURL}},
          {"aspect_ratio", "auto"}, {"output_format", "png"}},
         0.15, "Nano Banana Pro", "Sharper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting + " " + c.given.value_or("-"));
        settings->setImageModel(c.setting);
        auto job = startJob(center->editImage(
            picture, c.prompt, c.given ? AIModel::find(*c.given) : std::nullopt));
        // The card is there before any event has run. Exactly one also means that the card of the
        // previous case has gone.
        ASSERT_EQ(library->pending().size(), 1u);
        EXPECT_EQ(library->pending()[0].model, c.card);
        EXPECT_EQ(library->pending()[0].prompt, c.prompt);
        // Read after the start, so the check below also shows that the price is booked while the
        // job runs, not when it is started.
        const double before = settings->spentUSD();
        const auto result = finish(job);
        ASSERT_FALSE(result.failed()) << failureText(result);
        const auto [path, body] = lastSubmission();
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(body, c.body);
        // The total is a running sum of doubles, so the difference is compared with a tolerance.
        EXPECT_NEAR(settings->spentUSD() - before, c.usd, 1e-12);
        const Asset& edited = std::get<1>(result.outcome);
        EXPECT_EQ(edited.name, c.name);
        EXPECT_EQ(edited.origin, AssetOrigin::edited("ai:" + c.card));
        EXPECT_TRUE(edited.tags.empty());
        EXPECT_TRUE(edited.fileName.ends_with(".png"));
        // The width of the served picture, not the 6 of the source.
        EXPECT_EQ(edited.pixelWidth, 12);
    }
    EXPECT_EQ(fal.count("second.png"), 0);
    // One asset for each of the five cases.
    EXPECT_EQ(library->assets().size(), 5u);
}

TEST_F(PictureEditTest, FillAndEnhance) {
    useKey();
    const std::string mask = editPngBytes(6, 5, Qt::white);
    struct Case {
        std::string card, prompt, path;
        json body;
        double usd;
        std::string name, tool;
    };
    // "\xC3\x97" and "2" are separate literals because a hex escape takes in every hex digit that
    // follows: joined, it would read as \x972.
    const Case cases[] = {
        {"Generative fill", "a red balloon", "fal-ai/flux-pro/v1/fill",
         {{"image_url", pictureURL}, {"mask_url", GenerationCenter::pngDataURL(mask)},
          {"prompt", "a red balloon"}, {"output_format", "png"}},
         0.05, "A red balloon", "ai:fill"},
        {"Real-ESRGAN", "Enhance image", "fal-ai/real-esrgan",
         {{"image_url", pictureURL}, {"scale", 2}}, 0.01, "Enhanced \xC3\x97" "2", "ai:upscale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        // Enhancing takes no prompt, so the card's "Enhance image" is the job's own text. Both
        // branches must give the same Running type for the conditional to compile.
        auto job = c.card == "Real-ESRGAN" ? startJob(center->enhanceImage(picture))
                                            : startJob(center->fillImage(picture, mask, c.prompt));
        ASSERT_EQ(library->pending().size(), 1u);
        EXPECT_EQ(library->pending()[0].model, c.card);
        EXPECT_EQ(library->pending()[0].prompt, c.prompt);
        const double before = settings->spentUSD();
        const auto result = finish(job);
        ASSERT_FALSE(result.failed()) << failureText(result);
        const auto [path, body] = lastSubmission();
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(body, c.body);
        EXPECT_NEAR(settings->spentUSD() - before, c.usd, 1e-12);
        EXPECT_EQ(std::get<1>(result.outcome).name, c.name);
        EXPECT_EQ(std::get<1>(result.outcome).origin, AssetOrigin::edited(c.tool));
    }
}

TEST_F(PictureEditTest, FailuresShowOnTheCard) {
    // No route: the card appears, then shows the hint for 8 seconds.
    auto job = startJob(center->editImage(picture, "night", std::nullopt));
    ASSERT_EQ(library->pending().size(), 1u);
    const auto none = finish(job);
    EXPECT_EQ(failureText(none), editSignInHint);
    ASSERT_EQ(library->pending().size(), 1u);
    EXPECT_TRUE(library->pending()[0].failed);
    EXPECT_EQ(library->pending()[0].status, editSignInHint);
    // The card's removal waits on the test clock, so the 8 seconds pass at once.
    clock.advanceSeconds(8);
    EXPECT_TRUE(library->pending().empty());
    // A job without a route ends before anything is sent to the queue.
    EXPECT_TRUE(fal.requests().empty());

    useKey();
    // The three cases fail at different steps: an empty list has nothing to take, "@@" is not
    // Base64, and the last URL names a file that was never served, so the server's own body
    // appears in the text. They also show that a single "image" object is read as well as the
    // "images" list used in SetUp.
    const struct {
        json result;
        std::string text;
    } cases[] = {
        {{{"images", json::array()}}, "No image came back"},
        {{{"image", {{"url", "data:image/png;base64,@@"}}}}, "Unreadable response"},
        {{{"image", {{"url", fal.fileURL("gone.png")}}}}, R"(Error 404: {"detail":"Not found"})"},
    };
    for (const auto& c : cases) {
        fal.setResultJSON(c.result);
        EXPECT_EQ(failureText(finish(startJob(center->enhanceImage(picture)))), c.text);
    }
    fal.setResultJSON({{"image", {{"url", fal.fileURL("edit.jpg")}}}});
    // The job has to finish inside the lambda, because the media folder is back in place once it
    // returns.
    const auto unsaved = withoutMediaFolder([&] {
        return finish(startJob(center->fillImage(picture, picture, "x")));
    });
    EXPECT_EQ(failureText(unsaved), "Couldn't save the file");
    EXPECT_TRUE(library->assets().empty());
}

}  // namespace
}  // namespace pelmora
